#pragma once
// A map large enough that its commits are taken apart, built node by node for the tests of
// large maps' edits.
#include "mapdoc/CMapDocument.h"

#include <string>

// Two sides of 10 branches of 10 children of `leaves` leaves each, every node titled by its kind
// and its place in the order of making ("branch 0", "child 1", "leaf 2", ...). From 91 leaves
// on, the map has more nodes than a map whose commits stay whole.
inline void FillLargeMap(CMapDocument& doc, int leaves)
{
    int n = 0;
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (int a = 0; a < 10; ++a) {
            CTreeNode* branch = doc.AppendChild(root, "branch " + std::to_string(n++), 0x800080, true, false);
            for (int b = 0; b < 10; ++b) {
                CTreeNode* child = doc.AppendChild(branch, "child " + std::to_string(n++), 0x800080, true, false);
                for (int c = 0; c < leaves; ++c)
                    doc.AppendChild(child, "leaf " + std::to_string(n++), 0x800080, true, false);
            }
        }
}
