#pragma once
// The order in which every interchange format writes a map: the central topic (the right
// root), then its right-side branches, then the branches of the left root as further
// children of the central topic; each node before its children. The left root itself is
// never visited. The walk keeps its own stack, so maps of any depth are safe.
#include "mapdoc/CTreeNode.h"

#include <vector>

class CMapDocument;

struct MapWalkStep {
    const CTreeNode* Node = nullptr;
    int Depth = 0;      // 0 for the central topic
    bool Left = false;  // the node belongs to the left root's tree
};

class MapWalk {
public:
    explicit MapWalk(const CMapDocument& doc);

    // Visits every node in writing order. `enter` runs before a node's children, `leave`
    // after them (with the same step), so nested formats can close what they opened.
    template <class Enter, class Leave> void Run(Enter&& enter, Leave&& leave);
    template <class Enter> void Run(Enter&& enter)
    {
        Run(enter, [](const MapWalkStep&) {});
    }

private:
    struct Frame {
        MapWalkStep Step;
        const CTreeNode* Next = nullptr;
        bool LeftPending = false;   // the central topic still has the left root's children to give
        bool ChildrenLeft = false;  // the children handed out now belong to the left tree
    };

    const CTreeNode* m_right;
    const CTreeNode* m_left;
};

template <class Enter, class Leave> void MapWalk::Run(Enter&& enter, Leave&& leave)
{
    if (!m_right)
        return;
    std::vector<Frame> stack;
    const MapWalkStep top{m_right, 0, false};
    enter(top);
    stack.push_back(Frame{top, m_right->FirstChild, m_left != nullptr, false});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (!frame.Next && frame.LeftPending) {
            frame.LeftPending = false;
            frame.ChildrenLeft = true;
            frame.Next = m_left->FirstChild;
            continue;
        }
        if (!frame.Next) {
            const MapWalkStep done = frame.Step;
            stack.pop_back();
            leave(done);
            continue;
        }
        const CTreeNode* child = frame.Next;
        frame.Next = child->NextSibling;
        const MapWalkStep step{child, frame.Step.Depth + 1, frame.ChildrenLeft};
        stack.push_back(Frame{step, child->FirstChild, false, step.Left});
        enter(step);
    }
}
