#include "mapdoc/MpxFormat.h"

#include "mapdoc/CBasicTool.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MapText.h"
#include "mapdoc/TextFileRead.h"
#include "mapdoc/TextFileWrite.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

constexpr char kSeparator = ',';

// The separator of a file is the character that follows "MPX" in its first record
// (a comma, or a semicolon in files made with a decimal comma).
char SeparatorOf(const CString& firstLine)
{
    if (firstLine.GetLength() < 4)
        return kSeparator;
    const char c = firstLine[3];
    const bool usable = c == ',' || c == ';' || c == '\t' || c == '|';
    return usable ? c : kSeparator;
}

} // namespace

void MpxFormat::WriteTask(CTextFileWrite& file, int level, const CString& title)
{
    CString record;
    record.Format("70,%d,%d,", ++m_mpxId, level);
    file << record << CBasicTool().QuoteField(title, kSeparator);
    file.WriteEndOfLine();
}

void MpxFormat::AppendMpxTaskRecords(CTextFileWrite& file, const CTreeNode* node, int level)
{
    if (!node)
        return;
    // Pre-order with an explicit stack, so deep trees are safe.
    std::vector<std::pair<const CTreeNode*, int>> stack{{node, level}};
    while (!stack.empty()) {
        auto [n, l] = stack.back();
        stack.pop_back();
        WriteTask(file, l, n->Title.Text);
        const size_t mark = stack.size();
        for (const CTreeNode* child = n->FirstChild; child; child = child->NextSibling)
            stack.emplace_back(child, l + 1);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

bool MpxFormat::ExportMpx(const CString& path)
{
    CTextFileWrite file(path, CTextFileBase::ASCII);
    for (const char* line : {"MPX,Quorvane.2,4.0", "0,Copyright (C) Tovrelde", "0,Quorvane.2 thinking map",
                             "60,ID,Outline Level,Name", "61,90,3,1"}) {
        file << line;
        file.WriteEndOfLine();
    }
    m_mpxId = 0;
    WriteTask(file, 1, m_doc.RightRoot->Title.Text);
    for (const CTreeNode* root : {m_doc.RightRoot, m_doc.LeftRoot}) {
        for (const CTreeNode* child = root->FirstChild; child; child = child->NextSibling)
            AppendMpxTaskRecords(file, child, 2);
    }
    file.Close();
    return !file.Failed();
}

bool MpxFormat::Refuse(const char* cause)
{
    m_failure = Gbk(cause);
    return false;
}

bool MpxFormat::ImportMpx(const CString& path)
{
    m_failure.Empty();
    std::error_code error;
    const auto size = std::filesystem::file_size(files::NativePath(path.view()), error);
    if (error || size > static_cast<unsigned long long>(kMaxFileBytes))
        return false;
    CTextFileRead file(path);
    CBasicTool tool;
    CString line;
    if (!file.IsOpen() || !file.ReadLine(line) || !tool.IsMpxText(line))
        return false;
    const char separator = SeparatorOf(line);

    int levelField = 0;
    int nameField = 0;
    CString centre;
    bool haveCentre = false;
    bool firstTask = true;
    // The outline level of the central topic: 1 in the files this program writes, 0 in
    // those of project planners, whose first task is the project's own summary task.
    int centreLevel = 1;
    std::vector<OutlineLine> outline;
    while (file.ReadLine(line)) {
        // A quoted field may hold line breaks: the record goes on in the next line. Each
        // piece is scanned once as it is appended, so long records join in linear time.
        RecordQuoteState quotes(separator);
        quotes.Feed(line.view());
        CString more;
        while (quotes.InsideQuotes() && file.ReadLine(more)) {
            line += "\n";
            line += more;
            quotes.Feed("\n");
            quotes.Feed(more.view());
        }
        if (quotes.InsideQuotes())
            return Refuse("文件在一个带引号的字段中间结束, 内容不完整.");
        if (tool.IsFieldRecord(line)) {
            tool.FindFieldColumn(line, separator, "90");  // the task id: located, not used
            levelField = tool.FindFieldColumn(line, separator, "3");
            nameField = tool.FindFieldColumn(line, separator, "1");
        } else if (tool.IsTaskRecord(line)) {
            const int level = tool.GetIntField(line, separator, levelField);
            if (firstTask && level == 0)
                centreLevel = 0;
            firstTask = false;
            if (level < centreLevel)
                return Refuse("文件中有一个任务的大纲级别比中心主题还高.");  // nothing read so far is applied
            const CString name = tool.GetField(line, separator, nameField);
            if (level == centreLevel) {
                centre = name;
                haveCentre = true;
            } else {
                outline.push_back(OutlineLine{level - centreLevel - 1, name});
            }
        }
    }
    if (!haveCentre && outline.empty())
        return Refuse("文件中没有任务记录, 可能不完整.");
    if (haveCentre) {
        centre = TitleText(centre);
        for (CTreeNode* root : {m_doc.RightRoot, m_doc.LeftRoot}) {
            root->Title.Text = centre;
            root->Title.Style = BuildLineStyleCodes(centre, 0);
            m_doc.NodeChanged(root);
        }
    }
    MapPlainText(m_doc).LinesToNodes(outline);
    return true;
}
