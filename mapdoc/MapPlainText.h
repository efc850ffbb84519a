#pragma once
// The map as indented text: the plain text of the whole map (stored beside the map for
// searching and written as a text export), the text of one branch (what a copy puts on
// the clipboard), and the way back from an indented outline to nodes.
#include "platform/base/CString.h"

#include <vector>

class CMapDocument;
class CTreeNode;

// One line of an outline: its depth (0 for the top level) and its title.
struct OutlineLine {
    int Depth = 0;
    CString Title;
};

class MapPlainText {
public:
    explicit MapPlainText(CMapDocument& doc) : m_doc(doc) {}

    // The central title at depth 0, then every branch of the right and then of the left
    // side, one tab of indent per depth; a line break inside a title continues after
    // CR LF and the same indent. Lines are joined by CR LF, none after the last.
    CString GetMapPlainText() const;
    // Appends the lines of the node and its subtree (starting at `depth`) to `text`,
    // each preceded by CR LF unless `text` is still empty. The left root is skipped.
    void AppendPlainTextLines(const CTreeNode* node, int depth, CString& text) const;
    // Writes the map's plain text byte for byte (code page) to the path, through a
    // temporary file; false when it cannot be written (the old file is then untouched).
    bool ExportText(const CString& path) const;

    // Appends, for the node and its subtree in pre-order, CR LF, the indent of its depth
    // (starting at `depth`) and its title.
    void BranchToPlainText(const CTreeNode* node, int depth, CString& buffer) const;

    // Builds nodes from tab-indented text under the selected node: each line's depth is
    // its number of leading tabs, relative to the first line; carriage returns are
    // ignored, empty lines skipped. Each line becomes the last child of the line last made
    // one level higher. A line more than one level deeper than the one before ends the
    // building; a line above the first line's level goes under the selected node.
    void LinesToNodes(const CString& text);
    void LinesToNodes(const std::vector<OutlineLine>& lines);

    // Splits tab-indented text into outline lines as LinesToNodes reads it.
    static std::vector<OutlineLine> ParseOutline(const CString& text);

private:
    CMapDocument& m_doc;
};
