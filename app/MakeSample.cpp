// Makes the program's sample store "sample.qvs" from files in the program's own formats:
//
//   brellix_make_sample OUT.qvs FOLDER
//       every map of FOLDER (a map file *.tmap, or a tab-indented UTF-8 outline *.txt whose
//       first line is the central topic, turned into a map file first), every rich-text
//       document (*.rtf) and every SpreadsheetML table (*.xml, UTF-8), each kind in name
//       order, becomes a sample item (asample = 1) of a new store enciphered under the
//       library's key; each map gets its plain text and node-search rows as a save would
//       write them. Sample ids lie far above the ids a library hands out.
//   brellix_make_sample --outline OUTLINE.txt OUT.tmap
//       only turns an outline into a map file.
#include "mapdoc/CMapDocument.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFirstSampleMap = 9000001;
constexpr int kFirstSampleDocument = 10900001;
constexpr int kFirstSampleTable = 15900001;
constexpr long long kSampleDate = 1300000000;  // the samples' creation date (March 2011)

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CString Native(const std::filesystem::path& path) { return CString(files::FromNativePath(path.string())); }

// The central topic first; each depth-1 line a main branch, alternately right and left.
int MakeMapFromOutline(const std::filesystem::path& outline, const std::filesystem::path& out)
{
    std::istringstream lines(ReadFile(outline));
    CMapDocument doc;
    doc.NewMap();
    std::vector<CTreeNode*> parents;
    int branch = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t depth = line.find_first_not_of('\t');
        if (depth == std::string::npos)
            continue;
        const CString title(codepage::Utf8ToGbk(line.substr(depth)));
        if (parents.empty()) {
            doc.LeftRoot->Title.Text = title;
            doc.RightRoot->Title.Text = title;
            doc.NodeChanged(doc.LeftRoot);
            doc.NodeChanged(doc.RightRoot);
            parents.push_back(doc.RightRoot);
            continue;
        }
        if (depth == 0 || depth > parents.size()) {
            std::fprintf(stderr, "%s: a line too deep or a second central topic: %s\n", outline.c_str(), line.c_str());
            return 1;
        }
        CTreeNode* parent = parents[depth - 1];
        if (depth == 1)
            parent = (branch++ % 2 == 0) ? doc.RightRoot : doc.LeftRoot;
        parents.resize(depth);
        parents.push_back(doc.AppendChild(parent, title, 0, true, false));
    }
    if (parents.empty() || !doc.ExportTmapFile(Native(out))) {
        std::fprintf(stderr, "%s: no map written\n", out.c_str());
        return 1;
    }
    return 0;
}

std::vector<std::filesystem::path> FilesEndingWith(const std::filesystem::path& folder, const std::string& ending)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ending)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool InsertItem(Query& q, int sid, const CString& name, const CString& tag, const CString& xml, int slist)
{
    return q.execute("insert into sinfo(sid, spid, sdate, schange, sname, stag, sxml, stree, slist, sconcern, scolor, "
                     "sstate, asample) values (?, 1, ?, ?, ?, ?, ?, 9, ?, 0, 0, 0, 1)",
                     {sid, kSampleDate, kSampleDate, name, tag, xml, slist});
}

bool StoreMap(Query& q, int sid, const std::filesystem::path& file)
{
    CMapDocument doc;
    if (!doc.LoadMapXmlFile(Native(file)))
        return false;
    CString name = doc.GetTitleText();
    const int lineEnd = name.FindOneOf("\r\n");
    if (lineEnd >= 0)
        name = name.Left(lineEnd);
    const MapSaveTexts texts = doc.TakeSaveTexts();
    if (!InsertItem(q, sid, name, texts.PlainText, texts.FullXml.Joined(), 0))
        return false;
    const CString folder = Gbk("未分类");
    for (const NodeIndexRow& row : texts.Rows) {
        if (!q.execute("insert into snode values(?, ?, ?, ?, ?, ?, ?)",
                       {sid, folder, name, row.Title, row.FirstLevel, row.Icon, row.Code}))
            return false;
    }
    return true;
}

int MakeSampleStore(const std::filesystem::path& out, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::remove(out, error);
    const std::filesystem::path partial = out.string() + ".partial";
    std::filesystem::remove(partial, error);
    {
        Database db(Native(partial).GetString());
        Query q(db);
        bool ok = q.execute("BEGIN TRANSACTION;");
        for (const char* sql : CTextDataBaseCore::TableStatements())
            ok = ok && q.execute(sql);
        int sid = kFirstSampleMap;
        std::vector<std::filesystem::path> maps = FilesEndingWith(folder, ".tmap");
        for (const auto& outline : FilesEndingWith(folder, ".txt")) {
            const std::filesystem::path map = partial.string() + "." + outline.stem().string() + ".tmap";
            ok = ok && MakeMapFromOutline(outline, map) == 0;
            maps.push_back(map);
        }
        for (const auto& file : maps) {
            if (ok && !StoreMap(q, sid++, file)) {
                std::fprintf(stderr, "%s: not a map\n", file.c_str());
                ok = false;
            }
            if (file.parent_path() != folder)
                std::filesystem::remove(file, error);
        }
        sid = kFirstSampleDocument;
        for (const auto& file : FilesEndingWith(folder, ".rtf"))
            ok = ok && InsertItem(q, sid++, CString(codepage::Utf8ToGbk(file.stem().string())),
                                  CString(ReadFile(file)), CString(), 1);
        sid = kFirstSampleTable;
        for (const auto& file : FilesEndingWith(folder, ".xml"))
            ok = ok && InsertItem(q, sid++, CString(codepage::Utf8ToGbk(file.stem().string())),
                                  CString(codepage::Utf8ToGbk(ReadFile(file))), CString(), 2);
        if (!ok || !q.execute("END TRANSACTION;")) {
            std::fprintf(stderr, "%s: the sample store could not be written\n", out.c_str());
            return 1;
        }
    }
    std::filesystem::rename(partial, out, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--outline")
        return MakeMapFromOutline(argv[2], argv[3]);
    if (argc == 3)
        return MakeSampleStore(argv[1], argv[2]);
    std::fprintf(stderr, "usage: %s OUT.qvs FOLDER | --outline OUTLINE.txt OUT.tmap\n", argv[0]);
    return 2;
}
