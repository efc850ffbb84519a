#include "mapdoc/MapPlainText.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapWalk.h"
#include "mapdoc/XmlLimits.h"
#include "platform/base/AlignedMapping.h"
#include "platform/base/FileSystem.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

void AppendIndent(std::string& out, int depth) { out.append(static_cast<size_t>(depth < 0 ? 0 : depth), '\t'); }

// One line of the plain text: indent, then the title with every "\n" continued after
// CR LF and the same indent.
void AppendLine(std::string& out, const CString& title, int depth)
{
    AppendIndent(out, depth);
    for (char c : title.view()) {
        if (c == '\n') {
            out += "\r\n";
            AppendIndent(out, depth);
        } else {
            out += c;
        }
    }
}

// Visits the node and its subtree in pre-order with the depth of each, without recursion.
template <class Visit> void WalkSubtree(const CTreeNode* top, int depth, Visit&& visit)
{
    if (!top)
        return;
    std::vector<std::pair<const CTreeNode*, int>> stack{{top, depth}};
    while (!stack.empty()) {
        auto [node, d] = stack.back();
        stack.pop_back();
        visit(node, d);
        // Children are pushed last first, so the first child comes off the stack next.
        const size_t mark = stack.size();
        for (const CTreeNode* child = node->FirstChild; child; child = child->NextSibling)
            stack.emplace_back(child, d + 1);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

} // namespace

CString MapPlainText::GetMapPlainText() const
{
    // A large map's text is megabytes written once from start to end: huge pages, a fault for
    // every 2 MB instead of every 4 KB.
    std::string out;
    out.reserve(64 * (m_doc.LeftNodes.size() + m_doc.RightNodes.size()));
    AdviseHugePages(out);
    MapWalk(m_doc).Run([&](const MapWalkStep& step) {
        if (step.Node != m_doc.RightRoot)
            out += "\r\n";
        AppendLine(out, step.Node->Title.Text, step.Depth);
    });
    return CString(std::move(out));
}

void MapPlainText::AppendPlainTextLines(const CTreeNode* node, int depth, CString& text) const
{
    std::string out = text.str();
    WalkSubtree(node, depth, [&](const CTreeNode* n, int d) {
        if (n == m_doc.LeftRoot)
            return;
        if (!out.empty())
            out += "\r\n";
        AppendLine(out, n->Title.Text, d);
    });
    text = CString(std::move(out));
}

bool MapPlainText::ExportText(const CString& path) const
{
    return files::WriteAtomically(files::NativePath(path.view()), GetMapPlainText().view());
}

void MapPlainText::BranchToPlainText(const CTreeNode* node, int depth, CString& buffer) const
{
    std::string out = buffer.str();
    WalkSubtree(node, depth, [&](const CTreeNode* n, int d) {
        out += "\r\n";
        AppendIndent(out, d);
        out += n->Title.Text.str();
    });
    buffer = CString(std::move(out));
}

std::vector<OutlineLine> MapPlainText::ParseOutline(const CString& text)
{
    std::vector<OutlineLine> lines;
    const std::string_view view = text.view();
    size_t start = 0;
    while (start <= view.size()) {
        size_t end = view.find('\n', start);
        if (end == std::string_view::npos)
            end = view.size();
        std::string_view line = view.substr(start, end - start);
        int depth = 0;
        while (depth < static_cast<int>(line.size()) && line[static_cast<size_t>(depth)] == '\t')
            ++depth;
        std::string title;
        for (char c : line.substr(static_cast<size_t>(depth))) {
            if (c != '\r')
                title += c;
        }
        if (!title.empty())
            lines.push_back(OutlineLine{depth, CString(std::move(title))});
        start = end + 1;
    }
    return lines;
}

void MapPlainText::LinesToNodes(const CString& text) { LinesToNodes(ParseOutline(text)); }

void MapPlainText::LinesToNodes(const std::vector<OutlineLine>& lines)
{
    CTreeNode* top = m_doc.GetSelectedNode();
    if (!top || lines.empty())
        return;
    // parents[d] is the node that takes the lines of relative depth d.
    std::vector<CTreeNode*> parents{top};
    // The last child made under each parent, so appending stays cheap for wide parents.
    std::unordered_map<const CTreeNode*, CTreeNode*> lastChild;
    const int base = lines.front().Depth;
    // Lines deeper than a map may go stand beside the deepest level allowed, so that
    // their text is kept.
    int topDepth = 0;
    for (const CTreeNode* n = top->Parent; n; n = n->Parent)
        ++topDepth;
    const int deepest = kMaxTreeDepth - topDepth - 1;
    if (deepest < 0)
        return;
    int previous = 0;
    for (const OutlineLine& line : lines) {
        const int depth = std::min(line.Depth - base < 0 ? 0 : line.Depth - base, deepest);
        if (depth > previous + 1)
            break;
        CTreeNode* parent = parents[static_cast<size_t>(depth)];
        auto last = lastChild.find(parent);
        CTreeNode* node = nullptr;
        if (last != lastChild.end())
            node = m_doc.InsertSiblingAfter(last->second, line.Title, 0, true, false);
        else if (CTreeNode* existing = parent->GetLastChild())
            node = m_doc.InsertSiblingAfter(existing, line.Title, 0, true, false);
        else
            node = m_doc.InsertFirstChild(parent, line.Title, 0, true, false);
        if (!node)
            break;
        lastChild[parent] = node;
        parents.resize(static_cast<size_t>(depth) + 1);
        parents.push_back(node);
        previous = depth;
    }
}
