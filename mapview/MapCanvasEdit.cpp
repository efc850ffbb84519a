// Editing the map's texts in place: where the editor opens for each kind of object, what it is
// loaded with, and how its text is stored back. Every text is typed in the one colour the map
// keeps for it (a title's or free node's text colour, a relation line's text colour, the memo
// colour, black for a connection word), so what is typed looks the same after an undo
// or when the map is opened again. The editor notifies the canvas from inside its
// own key handler, so a closed editor's window is destroyed at once but the object is deleted
// only once that handler has returned (a posted WM_RELEASE_EDITOR).
#include "mapview/CBasicEdit.h"
#include "mapview/MapCanvas.h"

#include "mapdoc/CMemoNode.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

#include <algorithm>

namespace {

constexpr UINT kEditorId = 1234;
// The colour a connection word's words are kept and read back in.
constexpr COLORREF kArmTextColor = 0x000000;
constexpr int kEditorTabWidth = 4;

// Texts that a new node or memo starts with: the editor opens with them wholly selected, so
// that typing replaces them.
bool IsDefaultText(const CString& text)
{
    static const CString defaults[] = {Gbk("中心主题"), Gbk("新思考点"), Gbk("父思考点"), Gbk("下平行思考点"),
                                       Gbk("上平行思考点"), Gbk("新备注")};
    for (const CString& d : defaults)
        if (text == d)
            return true;
    return false;
}

CString FaceOf(const CBasicNode* node)
{
    return node && !node->Font.IsEmpty() ? node->Font : Gbk("新宋体");
}

RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// The margins move the left and right edges by `left`, the top by `top`, the bottom by `bottom`.
RECT WithMargins(RECT r, int left, int top, int bottom)
{
    r.left += left;
    r.right += left;
    r.top += top;
    r.bottom += bottom;
    return r;
}

} // namespace

// The edited node is still in the map: owned by the document (checked before it is touched) and
// still carrying the code it had when the edit began, so a new node at a reused address is not it.
bool MapCanvas::EditedNodeAlive() const
{
    return m_editNode && m_doc.OwnsNode(m_editNode) && m_editNode->Code == m_editCode;
}

bool MapCanvas::EditorAlive() const { return m_editor && m_editor->m_hWnd && IsWindow(m_editor->m_hWnd); }

bool MapCanvas::OpenEditor(EditKind kind, RECT mapRect, int reserveExtra, const CString& text, const CString& style,
                           bool collapse, const CString& face, int size)
{
    if (!m_hwnd)
        return false;
    EndEdit(true);
    RECT r{mapRect.left + m_layout.ScrollOriginX - 2, mapRect.top + m_layout.ScrollOriginY - 2,
           mapRect.right + m_layout.ScrollOriginX + 2, mapRect.bottom + m_layout.ScrollOriginY + 2};
    const int fontSize = std::clamp(m_layout.Zoom * size / 100, 10, 1000);
    m_editor = std::make_unique<CBasicEdit>(CWnd::FromHandle(m_hwnd), r, kEditorId, kEditorTabWidth, fontSize, face, 1);
    if (!EditorAlive()) {
        m_editor.reset();
        return false;
    }
    m_editor->UpdateFontMetrics();
    RECT client{};
    GetClientRect(m_hwnd, &client);
    SCROLLINFO v{};
    v.cbSize = sizeof(v);
    v.fMask = SIF_RANGE;
    const bool vertical = (GetWindowLong(m_hwnd, GWL_STYLE) & WS_VSCROLL) && GetScrollInfo(m_hwnd, SB_VERT, &v) &&
                          v.nMax > v.nMin;
    const int reserve = vertical ? GetSystemMetrics(SM_CXVSCROLL) + reserveExtra : 0;
    m_editor->GrowBaseWidth = std::max(1, static_cast<int>(client.right) - static_cast<int>(r.left) - reserve);
    m_editor->WidenCharCell(1);
    if (kind != EditKind::NewFreeNode) {
        m_editor->SetText(text);
        m_editor->SetLineStyles(style);
    }
    const int last = m_editor->GetLineCount() - 1;
    m_editor->SetCaretPosition(m_editor->GetLineLength(last), last);
    if (collapse)
        m_editor->SetSelection(m_editor->GetLineLength(last), last, m_editor->GetLineLength(last), last);
    m_editor->SetFocus();
    m_editKind = kind;
    return true;
}

// A title is typed in the node's text colour: the map keeps a title's colour as that colour
// alone, so what is typed looks the same after an undo or when the map is opened again.
void MapCanvas::BeginTitleEdit(CTreeNode* n)
{
    m_editNode = n;
    m_editCode = n->Code;
    m_editor->Colors[4] = n->Color;
}

// A free node's title likewise, in its text colour.
void MapCanvas::BeginFreeNodeEdit(CFloatNode* f)
{
    m_editFloat = f;
    m_editor->Colors[4] = f->Color;
}

void MapCanvas::CloseEditor()
{
    m_editKind = EditKind::None;
    m_editNode = nullptr;
    m_editFloat = nullptr;
    m_editLine = m_editArm = -1;
    if (!m_editor)
        return;
    if (m_hwnd && EditorAlive() && GetFocus() == m_editor->m_hWnd)
        SetFocus(m_hwnd);
    if (EditorAlive())
        m_editor->DestroyWindow();
    m_retiredEditors.push_back(std::move(m_editor));
    if (m_hwnd)
        PostMessage(m_hwnd, WM_RELEASE_EDITOR, 0, 0);
}

void MapCanvas::ReleaseRetiredEditors() { m_retiredEditors.clear(); }

// ---- opening ----------------------------------------------------------------------------------------

void MapCanvas::EditSelection()
{
    if (CTreeNode* n = Selected()) {
        const bool root = m_doc.IsRootNode(n);
        const int* l = n->Layout;
        RECT r = Box(l[kX], l[kY] + l[kMemoBlock], l[kWidth], l[kHeight] - l[kMemoBlock]);
        const int ml = (root ? 30 : 10) + (n->Symbol.Shown ? 26 : 0);
        r = WithMargins(r, ml, root ? 20 : 6, root ? 20 : 6);
        if (OpenEditor(EditKind::Title, r, 16, n->Title.Text, n->Title.Style, !IsDefaultText(n->Title.Text),
                       FaceOf(n), n->Size))
            BeginTitleEdit(n);
        return;
    }
    if (m_doc.SelectedFloat) {
        EditFloatNode();
        return;
    }
    if (m_pendingFree) {
        const RECT r = Box(m_layout.CentreX + m_pendingPos.x, m_layout.CentreY + m_pendingPos.y,
                           std::max<int>(m_pendingSize.cx, 20), std::max<int>(m_pendingSize.cy, 16));
        OpenEditor(EditKind::NewFreeNode, r, 0, CString(), CString(), true, Gbk("新宋体"), 100);
    }
}

void MapCanvas::EditFloatNode()
{
    CFloatNode* f = m_doc.SelectedFloat;
    if (!f)
        return;
    const int* l = f->Layout;
    if (OpenEditor(EditKind::FreeNode, Box(l[kX], l[kY], l[kWidth], l[kHeight]), 0, f->Title.Text, f->Title.Style,
                   true, FaceOf(f), f->Size))
        BeginFreeNodeEdit(f);
}

void MapCanvas::EditLinkText()
{
    const int index = m_doc.SelectedLine;
    if (index < 0 || index >= static_cast<int>(m_doc.RelationLines.size()))
        return;
    CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(index)];
    if (!line.InUse)
        return;
    RECT r = Box(line.Geometry[0], line.Geometry[1], std::max(line.Geometry[2], 40), std::max(line.Geometry[3], 16));
    if (line.Geometry[2] <= 0 && line.Start && line.End) {
        // Curved lines record no text box: the middle between their ends.
        const int x = (line.Start->Layout[kX] + line.End->Layout[kX]) / 2;
        const int y = (line.Start->Layout[kY] + line.End->Layout[kY]) / 2;
        r = Box(x, y, 80, 20);
    }
    const CString face = line.Font.IsEmpty() ? Gbk("新宋体") : line.Font;
    if (!OpenEditor(EditKind::LinkText, r, 0, line.GetText(), BuildLineStyleCodes(line.GetText(), line.Color), true,
                    face, line.Size))
        return;
    m_editLine = index;
    m_editor->Colors[4] = line.Color;
}

void MapCanvas::EditNodeArm()
{
    const int index = m_doc.SelectedArm;
    if (index < 0 || index >= static_cast<int>(m_doc.NodeArms.size()))
        return;
    CNodeArm& arm = m_doc.NodeArms[static_cast<size_t>(index)];
    if (!arm.InUse || !arm.Target || arm.Target->Kind != kTreeNode)
        return;
    const auto* target = static_cast<const CTreeNode*>(arm.Target);
    const CTreeNode* parent = target->Parent ? target->Parent : target;
    const int x = (parent->Layout[kX] + parent->Layout[kWidth] + target->Layout[kX]) / 2;
    const int y = (parent->Layout[kY] + target->Layout[kY]) / 2;
    if (!OpenEditor(EditKind::NodeArm, Box(x, y, 80, 20), 0, arm.Text, BuildLineStyleCodes(arm.Text, kArmTextColor),
                    true, FaceOf(target), target->Size))
        return;
    m_editArm = index;
    m_editor->Colors[4] = kArmTextColor;
}

void MapCanvas::EditMemo()
{
    CTreeNode* n = Selected();
    if (!n || !n->Memo)
        return;
    const int* l = n->Layout;
    const RECT r = Box(l[kX], l[kY], std::max(l[kWidth], 60), std::max(l[kMemoBlock], 20));
    if (!OpenEditor(EditKind::Memo, r, 0, n->Memo->Text, BuildLineStyleCodes(n->Memo->Text, CMemoNode::kTextColor),
                    !IsDefaultText(n->Memo->Text), FaceOf(n), n->Size))
        return;
    m_editNode = n, m_editCode = n->Code;
    m_editor->Colors[4] = CMemoNode::kTextColor;
}

void MapCanvas::OpenEditorForTyping(UINT ch)
{
    if (!EditorAlive()) {
        if (CTreeNode* n = Selected()) {
            const int* l = n->Layout;
            const bool root = m_doc.IsRootNode(n);
            const RECT r = WithMargins(Box(l[kX], l[kY], l[kWidth], l[kHeight]), root ? 30 : 10, root ? 20 : 6,
                                       root ? 20 : 6);
            if (!OpenEditor(EditKind::Title, r, 30, n->Title.Text, n->Title.Style, !IsDefaultText(n->Title.Text),
                            FaceOf(n), n->Size))
                return;
            BeginTitleEdit(n);
        } else if (CFloatNode* f = m_doc.SelectedFloat) {
            const int* l = f->Layout;
            if (!OpenEditor(EditKind::FreeNode, Box(l[kX], l[kY], l[kWidth], l[kHeight]), 30, f->Title.Text,
                            f->Title.Style, !IsDefaultText(f->Title.Text), FaceOf(f), f->Size))
                return;
            BeginFreeNodeEdit(f);
        } else if (m_pendingFree) {
            const RECT r = Box(m_layout.CentreX + m_pendingPos.x, m_layout.CentreY + m_pendingPos.y,
                               std::max<int>(m_pendingSize.cx, 20), std::max<int>(m_pendingSize.cy, 16));
            if (!OpenEditor(EditKind::NewFreeNode, r, 30, CString(), CString(), true, Gbk("新宋体"), 100))
                return;
        } else {
            return;
        }
    }
    SendMessage(m_editor->m_hWnd, ch >= 128 ? WM_IME_CHAR : WM_CHAR, ch, 0);
}

void MapCanvas::SetPendingFreeNode(POINT relative, SIZE size)
{
    m_pendingFree = true;
    m_pendingPos = relative;
    m_pendingSize = size;
}

// ---- ending ------------------------------------------------------------------------------------------

LRESULT MapCanvas::OnEditorDone(WPARAM commit)
{
    EndEdit(commit == 1);
    return 0;
}

void MapCanvas::EndEdit(bool commit)
{
    switch (m_editKind) {
    case EditKind::Memo: ApplyMemoEdit(commit); break;
    case EditKind::LinkText: ApplyLinkLineTextEdit(commit); break;
    case EditKind::FreeNode: ApplyFreeNodeTextEdit(commit); break;
    case EditKind::NodeArm: ApplyNodeArmTextEdit(commit); break;
    case EditKind::NewFreeNode: ApplyNewFreeNodeEdit(commit); break;
    case EditKind::Title: ApplyNodeTitleEdit(commit); break;
    case EditKind::None:
        if (m_editor)
            CloseEditor();
        break;
    }
}

void MapCanvas::ApplyNodeTitleEdit(bool commit)
{
    if (!EditorAlive())
        return;
    // The node may have been deleted while the editor was open: looked up, never dereferenced.
    CTreeNode* n = m_editNode;
    if (!commit || !EditedNodeAlive()) {
        CloseEditor();
        return;
    }
    const CString text = m_editor->GetText(), style = m_editor->GetLineStyles();
    // Only the titled nodes change: a large map's commit prints again only their pieces.
    CMapDocument::NotedEdit noted(m_doc);
    ApplyToNode(n, [&](CTreeNode* node) {
        node->Title.Text = text;
        node->Title.Style = style;
        m_doc.NoteNodeChanged(node);
    });
    RepaintNamed();
    CloseEditor();
    CommitChange();
    NotifySelectionProperties(0, 0);
}

void MapCanvas::ApplyFreeNodeTextEdit(bool commit)
{
    if (!EditorAlive())
        return;
    CFloatNode* f = m_editFloat;
    if (!commit || !f || !m_doc.FloatNodes.Contains(f)) {
        CloseEditor();
        return;
    }
    f->Title.Text = m_editor->GetText();
    f->Title.Style = m_editor->GetLineStyles();
    Invalidate();
    CloseEditor();
    CommitChange();
    NotifySelectionProperties(0, 1);
}

void MapCanvas::ApplyLinkLineTextEdit(bool commit)
{
    if (!EditorAlive())
        return;
    const int index = m_editLine;
    if (!commit || index < 0 || index >= static_cast<int>(m_doc.RelationLines.size()) ||
        !m_doc.RelationLines[static_cast<size_t>(index)].InUse) {
        CloseEditor();
        return;
    }
    CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(index)];
    // The map keeps a line's words in its text colour alone: they are kept as they were typed
    // and drawn, so an undo or a map opened again shows them the same.
    line.Text = m_editor->GetText();
    line.Style = BuildLineStyleCodes(line.Text, line.Color);
    Invalidate();
    CloseEditor();
    CommitChange();
    NotifySelectionProperties(0, 2);
}

void MapCanvas::ApplyNodeArmTextEdit(bool commit)
{
    if (!EditorAlive())
        return;
    const int index = m_editArm;
    if (!commit || index < 0 || index >= static_cast<int>(m_doc.NodeArms.size()) ||
        !m_doc.NodeArms[static_cast<size_t>(index)].InUse) {
        CloseEditor();
        return;
    }
    CNodeArm& arm = m_doc.NodeArms[static_cast<size_t>(index)];
    // A connection word is kept in black alone, as the map file keeps it.
    arm.Text = m_editor->GetText();
    arm.Style = BuildLineStyleCodes(arm.Text, kArmTextColor);
    Invalidate();
    CloseEditor();
    CommitChange();
}

void MapCanvas::ApplyMemoEdit(bool commit)
{
    if (!EditorAlive())
        return;
    CTreeNode* n = m_editNode;
    if (!commit || !EditedNodeAlive() || !n->Memo) {
        CloseEditor();
        return;
    }
    // Kept in the memo colour alone, as it was typed and drawn, and as the map keeps it.
    n->Memo->Text = m_editor->GetText();
    n->Memo->Style = BuildLineStyleCodes(n->Memo->Text, CMemoNode::kTextColor);
    m_doc.NodeChanged(n);
    RepaintNamed();
    CloseEditor();
    CommitChange();
}

void MapCanvas::ApplyNewFreeNodeEdit(bool commit)
{
    if (!EditorAlive())
        return;
    const CString text = m_editor->GetText();
    // Nothing typed makes no node: an empty free node could be neither seen nor picked.
    if (!commit || text.IsEmpty()) {
        m_pendingFree = false;
        CloseEditor();
        return;
    }
    const CString style = m_editor->GetLineStyles();
    CFloatNode* f = m_doc.AddFloatNode(m_pendingPos.x, m_pendingPos.y, text, RGB(0, 0, 128));
    f->Title.Text = text;
    f->Title.Style = style;
    m_doc.SelectedFloat = f;
    m_doc.SelectedNode = nullptr;
    m_pendingFree = false;
    Invalidate();
    CloseEditor();
    CommitChange();
    NotifySelectionProperties(0, 1);
}
