// The canvas's keyboard: the key table, typed characters, and the selection and node moves the
// arrow keys make. Every key that changes the map ends with a commit (an undo step and the
// autosave file); selection moves only redraw, scroll the node into view and report it.
#include "mapview/CBasicEdit.h"
#include "mapview/MapCanvas.h"

namespace {

bool Down(int key) { return GetKeyState(key) < 0; }

} // namespace

void MapCanvas::Tail()
{
    EnsureVisible(Selected());
    NotifySelectionProperties(0, 0);
    CommitChange();
}

void MapCanvas::ReportTreeSelection()
{
    EnsureVisible(Selected());
    NotifySelectionProperties(0, 0);
}

void MapCanvas::SelectNode(CTreeNode* node)
{
    m_doc.SelectedNode = node;
    if (node && !m_doc.IsRootNode(node))
        CurrentSide = node->Direct;
    else if (node)
        CurrentSide = node == m_doc.RightRoot ? 1 : 0;
}

void MapCanvas::OnKeyDown(UINT key)
{
    const bool ctrl = Down(VK_CONTROL);
    const bool shift = Down(VK_SHIFT);
    auto edit = [&](auto op) {
        op();
        Redraw();
        Tail();
    };
    auto move = [&](auto op) {
        op();
        Redraw();
        ReportTreeSelection();
    };
    // With no node selected (a picture or a free node is, or nothing) an insert key has nothing
    // to insert beside: the map stays as it was, with no undo step and no change mark.
    auto insert = [&](int kind) {
        if (!Selected())
            return;
        // The document names the new node (or says that places changed, for a new parent): the
        // frame lays out only what that moves, not the whole map.
        InsertNode(kind);
        RepaintNamed();
        UpdateWindow(m_hwnd);
        Tail();
    };
    switch (key) {
    case VK_RETURN: return insert(shift ? 3 : 1);
    case VK_INSERT: return insert(shift ? 2 : 0);
    case VK_DELETE:
        return edit([&] {
            if (shift)
                DeleteSelectedNodeOnly();
            else
                DeleteSelection();
        });
    case VK_UP:
        if (!ctrl)
            return move([&] { SelectPreviousSibling(); });
        return edit([&] {
            if (shift)
                MoveNodeBeforePrevious();
            else
                MoveNodeUp();
        });
    case VK_DOWN:
        if (!ctrl)
            return move([&] { SelectNextSibling(); });
        return edit([&] {
            if (shift)
                MoveNodeAfterNext();
            else
                MoveNodeDown();
        });
    case VK_LEFT:
        if (!ctrl)
            return move([&] { SelectLeft(); });
        return edit([&] { MoveNodeLeft(); });
    case VK_RIGHT:
        if (!ctrl)
            return move([&] { SelectRight(); });
        return edit([&] { MoveNodeRight(); });
    case VK_F2:
        EnsureVisible(Selected());
        Redraw();
        EditSelection();
        return;
    case VK_F5: Redraw(); return;
    case VK_OEM_PLUS:
        SetExpanded(1);
        CommitChange();
        return;
    case VK_OEM_MINUS:
        SetExpanded(0);
        CommitChange();
        return;
    case VK_OEM_PERIOD:
        Zoom(1);
        CommitChange();
        return;
    case VK_OEM_COMMA:
        Zoom(0);
        CommitChange();
        return;
    default: break;
    }
    if (!ctrl)
        return;
    if (key >= '0' && key <= '9') {
        SetSymbol(static_cast<int>(key - '0'));
        CommitChange();
        return;
    }
    switch (key) {
    case 'C':
        CopyBranch();
        Redraw();
        break;
    case 'K':
        CopyNode();
        Redraw();
        break;
    case 'X':
    case 'D':
    case 'V':
    case 'T':
        if (key == 'X')
            CutBranch();
        else if (key == 'D')
            CutNode();
        else if (key == 'V')
            PasteFromCopyBuffer();
        else
            PasteClipboardText();
        CommitChange();
        Redraw();
        NotifySelectionProperties(0, 0);
        break;
    default: break;
    }
}

void MapCanvas::OnChar(UINT ch)
{
    // The expand, fold and zoom keys type nothing; "+" (Shift and "=") both expands and types.
    if (ch < 32 || ch == '=' || ch == ',' || ch == '-' || ch == '.')
        return;
    OpenEditorForTyping(ch);
}

void MapCanvas::OnImeChar(UINT ch) { OpenEditorForTyping(ch); }

// ---- selection moves ----------------------------------------------------------------------------

void MapCanvas::SelectPreviousSibling()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n))
        return;
    if (CTreeNode* prev = n->GetPrevSibling())
        SelectNode(prev);
}

void MapCanvas::SelectNextSibling()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n))
        return;
    if (n->NextSibling)
        SelectNode(n->NextSibling);
}

void MapCanvas::SelectLeft()
{
    SelectTowardsSide(0);
}

void MapCanvas::SelectRight()
{
    SelectTowardsSide(1);
}

// A move towards a side (0 left, 1 right): from the other head to this side's head, from this side's head
// or a node on this side outwards to its first child (opening it), and from a node on the other side
// inwards to its parent.
void MapCanvas::SelectTowardsSide(int side)
{
    CTreeNode* n = Selected();
    if (!n)
        return;
    CTreeNode* ownHead = side == 0 ? m_doc.LeftRoot : m_doc.RightRoot;
    CTreeNode* otherHead = side == 0 ? m_doc.RightRoot : m_doc.LeftRoot;
    if (n == otherHead) {
        SelectNode(ownHead);
        CurrentSide = side;
        return;
    }
    if (n == ownHead || n->Direct == side) {
        if (!n->FirstChild)
            return;
        n->Open = 1;
        SelectNode(n->FirstChild);
        return;
    }
    if (n->Parent)
        SelectNode(n->Parent);
}

// ---- moves by exchanging contents -----------------------------------------------------------------

void MapCanvas::MoveNodeUp()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n))
        return;
    if (CTreeNode* prev = n->GetPrevSibling()) {
        m_doc.SwapNodes(n, prev);
        SelectNode(prev);
    }
}

void MapCanvas::MoveNodeDown()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n) || !n->NextSibling)
        return;
    CTreeNode* next = n->NextSibling;
    m_doc.SwapNodes(n, next);
    SelectNode(next);
}

void MapCanvas::MoveNodeLeft()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n))
        return;
    CTreeNode* other = nullptr;
    if (n->Direct == 1)
        other = m_doc.IsRootNode(n->Parent) ? nullptr : n->Parent;  // towards the centre
    else
        other = n->FirstChild;  // outwards
    if (!other)
        return;
    m_doc.SwapNodes(n, other);
    SelectNode(other);
}

void MapCanvas::MoveNodeRight()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n))
        return;
    CTreeNode* other = nullptr;
    if (n->Direct == 0)
        other = m_doc.IsRootNode(n->Parent) ? nullptr : n->Parent;
    else
        other = n->FirstChild;
    if (!other)
        return;
    m_doc.SwapNodes(n, other);
    SelectNode(other);
}

// ---- moves by relinking -----------------------------------------------------------------------------

void MapCanvas::MoveNodeBeforePrevious()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n) || !n->Parent)
        return;
    CTreeNode* prev = n->GetPrevSibling();
    if (!prev)
        return;
    CTreeNode* parent = n->Parent;
    prev->NextSibling = n->NextSibling;  // out of the chain
    if (parent->FirstChild == prev) {
        parent->FirstChild = n;
    } else {
        CTreeNode* before = prev->GetPrevSibling();
        before->NextSibling = n;
    }
    n->NextSibling = prev;
}

void MapCanvas::MoveNodeAfterNext()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n) || !n->Parent || !n->NextSibling)
        return;
    CTreeNode* parent = n->Parent;
    CTreeNode* next = n->NextSibling;
    if (parent->FirstChild == n)
        parent->FirstChild = next;
    else
        n->GetPrevSibling()->NextSibling = next;
    n->NextSibling = next->NextSibling;
    next->NextSibling = n;
}
