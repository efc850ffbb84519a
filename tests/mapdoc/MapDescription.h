#pragma once
// A map's central topic, both trees with every field an import sets, and its relation lines as
// one text, to compare two reads of the same file. A node's code shows as it is, except a fresh
// one (made by the map, "N" and a number that differs from one read to the next), which shows as
// "N*"; a line's ends show as the places of their nodes in the description.
#include "mapdoc/CMapDocument.h"

#include <map>
#include <string>

inline std::string DescribeMap(const CMapDocument& doc)
{
    auto codeOf = [](const CBasicNode* node) {
        const std::string code(node->Code.view());
        const bool fresh = code.size() > 1 && code[0] == 'N' &&
                           code.find_first_not_of("-0123456789", 1) == std::string::npos;
        return fresh ? std::string("N*") : code;
    };
    std::map<const CBasicNode*, int> places;
    std::string out = "map " + std::string(doc.MTime.view()) + "|" + std::string(doc.MAddr.view()) + "|" +
                      std::string(doc.MMemo.view()) + "\n";
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        for (CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root)) {
            places[n] = static_cast<int>(places.size());
            out += std::to_string(CTreeNode::GetDepth(n, root)) + " [" + std::string(n->Title.Text.view()) + "] " +
                   codeOf(n) + " style=" + std::string(n->Title.Style.view()) + " hgap=" + std::to_string(n->Hgap) +
                   " vshift=" + std::to_string(n->Vshift) + " type=" + std::to_string(n->Type) +
                   " color=" + std::to_string(n->Color) + " edge=" + std::to_string(n->Edge) +
                   " border=" + std::to_string(n->Border) + " open=" + std::to_string(n->Open) +
                   " conn=" + std::to_string(n->Conn) + " direct=" + std::to_string(n->Direct) + "\n";
        }
    }
    auto placeOf = [&](const CBasicNode* node) {
        const auto found = places.find(node);
        return node ? (found != places.end() ? std::to_string(found->second) : std::string("elsewhere"))
                    : std::string("none");
    };
    for (size_t i = 0; i < doc.RelationLines.size(); ++i) {
        const CLinkLine& line = doc.RelationLines[i];
        if (!line.InUse)
            continue;
        out += "line " + std::to_string(i) + ": " + placeOf(line.Start) + " -> " + placeOf(line.End) +
               " start " + std::to_string(line.SGap) + ";" + std::to_string(line.SSht) + " end " +
               std::to_string(line.EGap) + ";" + std::to_string(line.ESht) + "\n";
    }
    return out;
}
