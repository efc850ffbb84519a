// The canvas's editing commands. Sections:
//   inserting and deleting     node kinds, relative inserts, branch and node deletes, lines
//   copy buffer and clipboard  branch and node copies, cuts, pastes, tab-indented text
//   marks and formats          symbols, attachment marks, memos, colours, fonts, painter, toggles
//   free nodes and pictures    placing at the pointer, pictures handed over by the main window
//   maps built from data       tab text import, week and ten-day plans, digests
//   context menu and report    the titled menu, its commands, the selection report
#include "mapview/CBasicEdit.h"
#include "mapview/CTitleMenu.h"
#include "mapview/MapCanvas.h"
#include "mapview/ViewCommands.h"

#include "imaging/CxImage.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MapText.h"
#include "mapdoc/TextFile.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/window/Clipboard.h"

#include <cstring>
#include <ctime>

namespace {

// Colour passed to every tree-node insert these commands make, including the nodes of a date plan.
constexpr COLORREF kDefaultNodeColor = 0x800080;
// The two codes BuildDatePlanMap accepts, as the header gives them; any other code builds nothing.
constexpr int kWeekPlan = 99999999;
constexpr int kTenDayPlan = 99999998;

// Default title of an insert kind, in the order of InsertNodeWithText's switch: 0 first child, 1
// sibling after, 2 parent, 3 sibling before. Any other kind gets an empty title, and
// InsertNodeWithText then returns at its own default case, so nothing is inserted.
CString Title(int kind)
{
    switch (kind) {
    case 0: return Gbk("新思考点");
    case 1: return Gbk("下平行思考点");
    case 2: return Gbk("父思考点");
    case 3: return Gbk("上平行思考点");
    default: return CString();
    }
}

// Control bytes other than tabs and line breaks cannot be shown in a title: pasted text loses them.
CString WithoutControlBytes(const CString& text)
{
    // The result is never longer than the input, so one reservation of the input's length covers
    // it.
    std::string out;
    out.reserve(static_cast<size_t>(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Bytes of 32 and above pass, so bytes of a multibyte character (all 128 or more) are
        // never split off; e.g. "a", 0x01, "b", tab, "c" becomes "ab", tab, "c".
        if (b >= 32 || b == '\t' || b == '\n' || b == '\r')
            out += static_cast<char>(b);
    }
    // Built with an explicit length, so the copy stops at out.size() and not at an embedded
    // terminator.
    return CString(out.c_str(), static_cast<int>(out.size()));
}

} // namespace

// ---- inserting and deleting ---------------------------------------------------------------------

void MapCanvas::InsertNode(int kind) { InsertNodeWithText(kind, Title(kind)); }

// The kind's default title, as InsertNode gives it.
void MapCanvas::InsertAndShow(int kind) { InsertAndShowWithText(kind, Title(kind)); }

void MapCanvas::InsertAndShowWithText(int kind, const CString& title)
{
    // Returning before the NotedEdit below is made means no insert, no repaint and no commit
    // without a selected thinking point.
    if (!Selected())
        return;
    // The insert names the one parent whose children it changes: a large map's commit prints
    // again only that parent's piece of the text.
    CMapDocument::NotedEdit noted(m_doc);
    // The NotedEdit lives until this method returns, so the insert, the repaint and Tail all run
    // inside its scope.
    InsertNodeWithText(kind, title);
    // Drawn first: the new node has its place once the map is laid out, and only then can it be
    // scrolled into view. The document names the new node (or says that places changed, for a
    // new parent), so the frame lays out only what that moves, not the whole map.
    RepaintNamed();
    // UpdateWindow paints at once instead of waiting for the queued paint; without a window (as in
    // tests) nothing is painted here.
    if (m_hwnd)
        UpdateWindow(m_hwnd);
    Tail();
}

void MapCanvas::InsertNodeWithText(int kind, const CString& title)
{
    // Kinds follow Title(): 0 first child, 1 sibling after, 2 parent, 3 sibling before.
    CTreeNode* sel = Selected();
    if (!sel)
        return;
    const bool root = m_doc.IsRootNode(sel);
    // The central topic takes no siblings: kinds 1 and 3 on it do nothing, while kinds 0 and 2 act
    // on the head of CurrentSide (1 right, any other value left).
    if (root && (kind == 1 || kind == 3))
        return;
    // The central topic hands new children to the head of the current side.
    CTreeNode* ref = root ? RootOfSide(CurrentSide) : sel;
    CTreeNode* made = nullptr;
    switch (kind) {
    case 0: made = m_doc.InsertFirstChild(ref, title, kDefaultNodeColor, true, false); break;
    case 1: made = m_doc.InsertSiblingAfter(ref, title, kDefaultNodeColor, true, false); break;
    case 2: made = m_doc.InsertParent(ref, title, kDefaultNodeColor, true, false); break;
    case 3: made = m_doc.InsertSiblingBefore(ref, title, kDefaultNodeColor, true, false); break;
    default: return;
    }
    // A null result leaves the selection as it was; a node that is a root is not selected either.
    if (made && !m_doc.IsRootNode(made))
        SelectNode(made);
}

// Unlike InsertNodeWithText, this acts on the given node as it is, with no redirection to a head,
// and writes the document's selection directly instead of calling SelectNode.
void MapCanvas::InsertRelative(CTreeNode* node, int kind, const CString& title)
{
    if (!node)
        return;
    const bool root = m_doc.IsRootNode(node);
    CTreeNode* made = nullptr;
    switch (kind) {
    case 0: made = m_doc.InsertFirstChild(node, title, kDefaultNodeColor, true, false); break;
    case 1:
    case 11:
        // Kinds 11 and 13 are 1 and 3 without the root guard: InsertRelative(root, 11, t) calls
        // InsertSiblingAfter on the root itself.
        if (kind == 1 && root)
            return;
        made = m_doc.InsertSiblingAfter(node, title, kDefaultNodeColor, true, false);
        break;
    case 2: made = m_doc.InsertParent(node, title, kDefaultNodeColor, true, false); break;
    case 3:
    case 13:
        if (kind == 3 && root)
            return;
        made = m_doc.InsertSiblingBefore(node, title, kDefaultNodeColor, true, false);
        break;
    // Kind 9 goes to AppendChild instead of InsertFirstChild.
    case 9: made = m_doc.AppendChild(node, title, kDefaultNodeColor, true, false); break;
    default: return;
    }
    if (made && !m_doc.IsRootNode(made))
        m_doc.SelectedNode = made;
}

// The first kind of selection found is deleted, in this order: a non-root tree node, a relation
// line, a free node, a picture. A selected central topic is never deleted and lets the other kinds
// be tried.
void MapCanvas::DeleteSelection()
{
    CTreeNode* sel = Selected();
    if (sel && !m_doc.IsRootNode(sel)) {
        m_doc.DeleteBranch(sel, false);
        // Re-selects through the canvas whatever node the document holds as selected after
        // DeleteBranch.
        SelectNode(m_doc.SelectedNode);
    } else if (m_doc.SelectedLine >= 0) {
        DeleteLinkLine();
    } else if (m_doc.SelectedFloat) {
        m_doc.DeleteFloatNode(m_doc.SelectedFloat, false);
        // Cleared here so the selection no longer names the deleted free node; the picture branch
        // below does the same.
        m_doc.SelectedFloat = nullptr;
    } else if (m_doc.SelectedImage) {
        m_doc.DeleteImageNode(m_doc.SelectedImage, false);
        m_doc.SelectedImage = nullptr;
    }
    Invalidate();
}

// A node with children is removed while its children stay in the map; a leaf is removed as a
// branch. With the central topic selected nothing happens at all.
void MapCanvas::DeleteSelectedNodeOnly()
{
    CTreeNode* sel = Selected();
    if (sel && !m_doc.IsRootNode(sel)) {
        if (sel->FirstChild)
            m_doc.DeleteNodeKeepChildren(sel, false);
        else
            m_doc.DeleteBranch(sel, false);
        SelectNode(m_doc.SelectedNode);
        Invalidate();
        return;
    }
    // Only with no tree node selected does this fall back to DeleteSelection, which then deletes a
    // selected line, free node or picture.
    if (!sel)
        DeleteSelection();
}

// The line's slot stays in RelationLines and is reset to a free slot (InUse 0), so the indices of
// the other lines do not shift.
void MapCanvas::DeleteLinkLine()
{
    const int index = m_doc.SelectedLine;
    if (index < 0 || index >= static_cast<int>(m_doc.RelationLines.size()))
        return;
    CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(index)];
    line.InUse = 0;
    line.Type = 0;
    line.Start = line.End = nullptr;
    // The default text, style, font and size a reset slot carries, the style built in black.
    line.Text = Gbk("关联线文字");
    line.Style = BuildLineStyleCodes(line.Text, 0x000000);
    line.Font = Gbk("新宋体");
    line.Size = 100;
    m_doc.SelectedLine = -1;
    // An open editor on this line's text is cancelled, not committed, so its text is not written
    // into the reset slot.
    if (m_editKind == EditKind::LinkText && m_editLine == index)
        EndEdit(false);
}

// ---- copy buffer and clipboard ----------------------------------------------------------------------

bool MapCanvas::CopyToClipboard(const CString& text)
{
    // Fails when another window holds the clipboard open; EmptyClipboard then drops the
    // clipboard's old contents before the text is put.
    if (!OpenClipboard(m_hwnd))
        return false;
    EmptyClipboard();
    // CF_TEXT: the CString's bytes are put as they are, with their length.
    const bool placed =
        window::PutClipboardText(CF_TEXT, std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    CloseClipboard();
    return placed;
}

// Empty when the clipboard cannot be opened or holds no CF_TEXT data.
CString MapCanvas::ClipboardText()
{
    CString text;
    if (!OpenClipboard(m_hwnd))
        return text;
    if (std::optional<std::string> bytes = window::ClipboardText(CF_TEXT))
        text = CString(std::move(*bytes));
    CloseClipboard();
    return text;
}

// All three buffers are emptied first, so a refused copy (no selection, or the central topic)
// leaves them empty rather than holding an older copy. The XML goes to m_copyXml and the shared
// buffer, the plain text to m_copyText and the clipboard.
void MapCanvas::CopyBranch()
{
    m_copyXml.Empty();
    m_copyText.Empty();
    m_shell->CopyBuffer().Empty();
    CTreeNode* sel = Selected();
    if (!sel || m_doc.IsRootNode(sel))
        return;
    // BranchToXml leaves its result in m_doc.CopyBuffer, which the next two lines read.
    m_doc.BranchToXml(sel);
    m_copyXml = m_doc.CopyBuffer;
    m_shell->CopyBuffer() = m_doc.CopyBuffer;
    CString text;
    MapPlainText(m_doc).BranchToPlainText(sel, 0, text);
    // When the text begins with CRLF those two characters are dropped, so the clipboard text
    // starts with the branch's first title.
    if (text.Left(2) == "\r\n")
        text = text.Mid(2);
    m_copyText = text;
    CopyToClipboard(text);
}

// Unlike CopyBranch, the central topic may be copied here; the plain text is the node's title
// alone.
void MapCanvas::CopyNode()
{
    m_copyXml.Empty();
    m_copyText.Empty();
    m_shell->CopyBuffer().Empty();
    CTreeNode* sel = Selected();
    if (!sel)
        return;
    m_doc.NodeToXml(sel);
    m_copyXml = m_doc.CopyBuffer;
    m_shell->CopyBuffer() = m_doc.CopyBuffer;
    m_copyText = sel->Title.Text;
    CopyToClipboard(m_copyText);
}

// The root is refused before CopyBranch runs, so a refused cut leaves the buffers holding the
// previous copy.
void MapCanvas::CutBranch()
{
    CTreeNode* sel = Selected();
    if (!sel || m_doc.IsRootNode(sel))
        return;
    CopyBranch();
    m_doc.DeleteBranch(sel, false);
    SelectNode(m_doc.SelectedNode);
}

// The central topic is copied but never removed; any other node goes to DeleteSelectedNodeOnly,
// which keeps its children.
void MapCanvas::CutNode()
{
    CTreeNode* sel = Selected();
    if (!sel)
        return;
    CopyNode();
    if (m_doc.IsRootNode(sel))
        return;
    DeleteSelectedNodeOnly();
}

void MapCanvas::PasteFromCopyBuffer()
{
    // Read from the shell's buffer, so a branch copied in another map view pastes here too.
    const CString buffer = m_shell->CopyBuffer();
    if (!Selected() || buffer.IsEmpty())
        return;
    m_doc.PasteMapXml(buffer);
}

void MapCanvas::PasteClipboardText()
{
    if (!Selected())
        return;
    // The clipboard's CF_TEXT, one node per line, under the selection (LinesToNodes).
    LinesToNodes(ClipboardText());
    Invalidate();
}

// Works on the selected node: ImportTabText relies on this by moving the selection to each head
// before calling it.
void MapCanvas::LinesToNodes(const CString& text)
{
    if (!Selected() || text.IsEmpty())
        return;
    // Control bytes are stripped before MapPlainText turns the lines into nodes.
    MapPlainText(m_doc).LinesToNodes(WithoutControlBytes(text));
}

// The clipboard is closed before the picture is handed on. A bitmap that cannot be converted
// leaves nothing pasted.
void MapCanvas::PasteImage()
{
    if (!OpenClipboard(m_hwnd))
        return;
    std::unique_ptr<CxImage> image;
    if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) {
        image = std::make_unique<CxImage>();
        if (!image->CreateFromHBITMAP(static_cast<HBITMAP>(bitmap)))
            image.reset();
    }
    CloseClipboard();
    // The shell gets the picture first and may take it through the reference; only when it returns
    // false and the pointer still holds the picture does this view insert it.
    if (image && !m_shell->HandImageToMainFrame(this, image) && image)
        InsertImageFromMainFrame(std::move(image));
    Invalidate();
}

// ---- marks and formats -----------------------------------------------------------------------------------

void MapCanvas::SetSymbol(int index)
{
    // For the central topic ApplyToNode sets both heads; 16 by 16 pixels are reserved for the
    // symbol.
    ApplyToNode(Selected(), [&](CTreeNode* n) {
        n->Symbol.Id = index;
        n->Symbol.Shown = 1;
        n->IconWidth = n->IconHeight = 16;
    });
    Redraw();
}

void MapCanvas::ClearSymbol()
{
    // Zero icon size reserves no room for a symbol at the next layout.
    ApplyToNode(Selected(), [&](CTreeNode* n) {
        n->Symbol.Id = 0;
        n->Symbol.Shown = 0;
        n->IconWidth = n->IconHeight = 0;
    });
    Redraw();
}

// The mark is saved with the node as a symbol is: setting or clearing it is a change of the map
// (an undo step, the tab's "*", the autosave file), so that it is not lost at the next start
// with the node's pages behind it.
void MapCanvas::ToggleAttachmentMark()
{
    CTreeNode* sel = Selected();
    if (!sel)
        return;
    // Only a shown mark of kind 4 counts as set; any other attachment is replaced by kind 4 with
    // its text emptied.
    if (sel->Attachment.Shown && sel->Attachment.Id == 4) {
        ClearAttachmentMark();
    } else {
        ApplyToNode(sel, [&](CTreeNode* n) {
            n->Attachment.Id = 4;
            n->Attachment.Shown = 1;
            n->Attachment.Text.Empty();
        });
        Redraw();
    }
    // Both branches end here, so setting and clearing each become one commit.
    CommitChange();
}

// Does not commit by itself; ToggleAttachmentMark commits after calling it.
void MapCanvas::ClearAttachmentMark()
{
    ApplyToNode(Selected(), [&](CTreeNode* n) {
        n->Attachment.Id = 0;
        n->Attachment.Shown = 0;
        n->Attachment.Text.Empty();
    });
    Redraw();
}

// The central topic has no memo to toggle.
void MapCanvas::ToggleMemo()
{
    CTreeNode* sel = Selected();
    if (!sel || m_doc.IsRootNode(sel))
        return;
    if (sel->Memo) {
        // An open memo editor on this node is ended with a commit before the memo is destroyed, so
        // its text is applied while the memo still exists.
        if (m_editKind == EditKind::Memo && m_editNode == sel)
            EndEdit(true);
        sel->Memo.reset();
    } else {
        // In the memo colour, as every memo is drawn once the map is read again.
        sel->Memo = std::make_unique<CMemoNode>(Gbk("新备注"));
    }
    // The node's size changes with or without a memo, so the next layout measures it again.
    m_doc.NodeChanged(sel);
    Redraw();
}

// While an editor is open the colour goes to the editor's selected text only and focus returns to
// it. Otherwise it goes to the selected tree node (both heads for the central topic), else to a
// selected free node's Color.
void MapCanvas::SetNodeTextColor(COLORREF color, bool wholeBranch)
{
    if (EditorAlive()) {
        m_editor->ColorSelection(color);
        m_editor->SetFocus();
        return;
    }
    if (CTreeNode* sel = Selected()) {
        ApplyToNode(sel, [&](CTreeNode* n) {
            n->Color = color;
            // Style codes are rebuilt from the title in the new colour.
            n->Title.Style = BuildLineStyleCodes(n->Title.Text, color);
            if (wholeBranch)
                SetBranchTextColor(n, color);
        });
    } else if (CFloatNode* f = m_doc.SelectedFloat) {
        f->Color = color;
    }
    Redraw();
}

// `node` overrides the selection. For the central topic both heads take the colour and wholeBranch
// is ignored.
void MapCanvas::SetNodeBorderColor(COLORREF color, bool wholeBranch, CTreeNode* node)
{
    CTreeNode* n = node ? node : Selected();
    if (!n)
        return;
    if (m_doc.IsRootNode(n)) {
        m_doc.LeftRoot->Border = m_doc.RightRoot->Border = color;
    } else {
        n->Border = color;
        if (wholeBranch)
            SetBranchBorderColor(n, color);
    }
    Redraw();
}

// Edge colour of `node` or else the selection; with wholeBranch, SetBranchEdgeColor also runs on
// the branch below it.
void MapCanvas::SetNodeEdgeColor(COLORREF color, bool wholeBranch, CTreeNode* node)
{
    CTreeNode* n = node ? node : Selected();
    if (!n)
        return;
    n->Edge = color;
    if (wholeBranch)
        SetBranchEdgeColor(n, color);
    Redraw();
}

// The central topic sets both heads' Type and ignores wholeBranch.
void MapCanvas::SetNodeType(int type, bool wholeBranch)
{
    CTreeNode* n = Selected();
    if (!n)
        return;
    if (m_doc.IsRootNode(n)) {
        m_doc.LeftRoot->Type = m_doc.RightRoot->Type = type;
    } else {
        n->Type = type;
        if (wholeBranch)
            SetBranchType(n, type);
    }
    Redraw();
}

// Goes to the first selection found: tree node, free node, relation line.
void MapCanvas::SetNodeFont(const CString& face, bool wholeBranch)
{
    if (CTreeNode* sel = Selected()) {
        ApplyToNode(sel, [&](CTreeNode* n) {
            n->Font = face;
            if (wholeBranch)
                SetBranchFont(n, face);
        });
        if (wholeBranch)
            m_doc.MapChanged();  // a branch of any size: every node is checked
    } else if (CFloatNode* f = m_doc.SelectedFloat) {
        f->Font = face;
    } else if (m_doc.SelectedLine >= 0 && m_doc.SelectedLine < static_cast<int>(m_doc.RelationLines.size())) {
        m_doc.RelationLines[static_cast<size_t>(m_doc.SelectedLine)].Font = face;
    }
    Redraw();
}

// Both colour and style codes change, so the title is drawn in the new colour.
void MapCanvas::SetFreeNodeTextColor(COLORREF color)
{
    CFloatNode* f = m_doc.SelectedFloat;
    if (!f)
        return;
    f->Color = color;
    f->Title.Style = BuildLineStyleCodes(f->Title.Text, color);
    Redraw();
}

// A tree node's change is named to the document, so RepaintNamed lays out only its branch; free
// nodes and lines repaint the whole window.
void MapCanvas::SetSelectedNodeText(const CString& text)
{
    if (CTreeNode* sel = Selected()) {
        ApplyToNode(sel, [&](CTreeNode* n) { n->Title.Text = text; });
        RepaintNamed();
        return;
    }
    if (CFloatNode* f = m_doc.SelectedFloat) {
        f->Title.Text = text;
    } else if (m_doc.SelectedLine >= 0 && m_doc.SelectedLine < static_cast<int>(m_doc.RelationLines.size())) {
        CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(m_doc.SelectedLine)];
        line.Text = text;
        line.Style = BuildLineStyleCodes(text, line.Color);
    }
    Invalidate();
}

void MapCanvas::SetExpanded(int flag)
{
    if (CTreeNode* sel = Selected()) {
        // The flag is stored as given, with no range check.
        sel->Open = flag;
        Redraw();
    }
}

// Remembers six values of the selected node; Valid turns PasteFormat on.
void MapCanvas::CopyFormat()
{
    CTreeNode* n = Selected();
    if (!n)
        return;
    m_format = RememberedFormat{true, n->Border, n->Type, n->Edge, n->Color, n->Size, n->Font};
}

// Writes all six remembered values onto the selected node; nothing happens until CopyFormat has
// run once.
void MapCanvas::PasteFormat()
{
    CTreeNode* n = Selected();
    if (!n || !m_format.Valid)
        return;
    n->Border = m_format.Border;
    n->Type = m_format.Type;
    n->Edge = m_format.Edge;
    n->Color = m_format.Color;
    n->Size = m_format.Size;
    n->Font = m_format.Font;
    m_doc.NodeChanged(n);
    Redraw();
}

void MapCanvas::ToggleBoundary()
{
    if (CTreeNode* n = Selected()) {
        // Any non-zero Round becomes 0 and 0 becomes 1.
        n->Round = n->Round ? 0 : 1;
        Redraw();
    }
}

void MapCanvas::ToggleBlink()
{
    if (CTreeNode* n = Selected()) {
        // Switching blinking off for the node also sets BlinkShown to 1.
        n->Blink = n->Blink ? 0 : 1;
        if (!n->Blink)
            n->BlinkShown = 1;
        Redraw();
    }
}

void MapCanvas::ToggleBlinking()
{
    // Map-wide: the painter's switch is flipped, not a node's flag.
    m_painter.SetBlinking(!m_painter.BlinkingOn);
    Invalidate();
}

void MapCanvas::ToggleMosaic()
{
    if (CTreeNode* n = Selected()) {
        // Bit 0 only; bit 1 (ToggleMultiLineHide) is kept, e.g. 2 becomes 3.
        n->Password ^= 1;
        Redraw();
    }
}

void MapCanvas::ToggleMultiLineHide()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n))
        return;
    // Bit 1 only, e.g. 1 becomes 3; the central topic is excluded.
    n->Password ^= 2;
    Redraw();
}

// Nothing when the node's Conn is 0. Every arm in use that targets the node is reset to its
// defaults, then Conn is cleared.
void MapCanvas::ClearArmOfNode()
{
    CTreeNode* n = Selected();
    if (!n || m_doc.IsRootNode(n) || !n->Conn)
        return;
    for (CNodeArm& arm : m_doc.NodeArms)
        if (arm.InUse && arm.Target == n)
            arm.InitDefaults();
    n->Conn = 0;
    Redraw();
}

// ---- free nodes and pictures ---------------------------------------------------------------------------------

void MapCanvas::SetCursorOverride(const POINT* client)
{
    // Null clears the override; a point makes CursorClient return it.
    m_cursorOverridden = client != nullptr;
    if (client)
        m_cursorOverride = *client;
}

// Without a window the screen position is returned unconverted.
POINT MapCanvas::CursorClient() const
{
    if (m_cursorOverridden)
        return m_cursorOverride;
    POINT p{0, 0};
    GetCursorPos(&p);
    if (m_hwnd)
        ScreenToClient(m_hwnd, &p);
    return p;
}

// The window under the pointer must be the canvas or one of its children, and the point must lie
// in the client area: over the canvas's own scroll bar WindowFromPoint gives the canvas, but the
// point falls outside the client rectangle, so the result is false.
bool MapCanvas::PointerOverCanvas() const
{
    if (!m_hwnd)
        return false;
    POINT screen{0, 0};
    GetCursorPos(&screen);
    const HWND hit = WindowFromPoint(screen);
    if (hit != m_hwnd && !IsChild(m_hwnd, hit))
        return false;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    POINT p = screen;
    ScreenToClient(m_hwnd, &p);
    return PtInRect(&client, p) != FALSE;
}

POINT MapCanvas::PicturePlace(SIZE picture) const
{
    // An override counts as the pointer being over the canvas.
    if (m_cursorOverridden || PointerOverCanvas())
        return CursorClient();
    RECT client{};
    if (m_hwnd)
        GetClientRect(m_hwnd, &client);
    // Centred: a client of 800 by 600 and a picture of 200 by 100 give (300, 250). Without a
    // window the rectangle is all zeros, giving (-100, -50).
    return POINT{(client.right - picture.cx) / 2, (client.bottom - picture.cy) / 2};
}

void MapCanvas::InsertFreeNode()
{
    const POINT c = CursorClient();
    // Client point to map point relative to the centre: with c.x 500, ScrollOriginX 40 and CentreX
    // 300, x is 160.
    const int x = c.x - m_layout.ScrollOriginX - m_layout.CentreX;
    const int y = c.y - m_layout.ScrollOriginY - m_layout.CentreY;
    CFloatNode* f = m_doc.AddFloatNode(x, y, Gbk("新自由思考点"), RGB(0, 0, 128));
    // The new free node becomes the only selection and is reported to the property bar as kind 1.
    m_doc.SelectedFloat = f;
    m_doc.SelectedNode = nullptr;
    m_doc.SelectedLine = -1;
    m_doc.SelectedImage = nullptr;
    m_pendingFree = false;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    NotifySelectionProperties(0, 1);
}

void MapCanvas::InsertImageFromMainFrame(std::unique_ptr<CxImage> image)
{
    if (!image || !image->IsValid())
        return;
    BYTE* buffer = nullptr;
    LONG size = 0;
    // The picture is stored as BMP bytes whatever it was; CxImage's buffer is freed once copied
    // into the string.
    if (!image->EncodeToBuffer(buffer, size, CxImageFormat::Bmp))
        return;
    const std::string bytes(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
    CxImage::FreeMemory(buffer);
    // A selected picture node keeps its place and gets the new picture instead of a new node being
    // added.
    if (CImageNode* selected = m_doc.SelectedImage) {
        selected->Image = MapPicture{"BMP", bytes};
        selected->ImageType = "BMP";
        Invalidate();
        return;
    }
    // The fitted size only centres the picture when the pointer is not over the canvas.
    const SIZE shown = MapPainter::FitPicture(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()));
    const POINT c = PicturePlace(shown);
    CImageNode* node = m_doc.AddImageNodeFromData(c.x - m_layout.ScrollOriginX - m_layout.CentreX,
                                                   c.y - m_layout.ScrollOriginY - m_layout.CentreY, bytes, "BMP");
    if (node) {
        m_doc.SelectedImage = node;
        m_doc.SelectedNode = nullptr;
        m_doc.SelectedFloat = nullptr;
    }
    Invalidate();
}

// ---- maps built from data -----------------------------------------------------------------------------------

bool MapCanvas::ImportTabText(const CString& path)
{
    // Format: blank lines and lines starting with '#' are skipped; the first untabbed line is the
    // centre title; tabbed lines after it go to the right head; the next untabbed line starts the
    // left head's section (its own text is dropped); a further one ends the read. E.g. "Plan", tab
    // "A", "Left", tab "B" gives title Plan, right "\tA\n", left "\tB\n".
    CTextFile file;
    CString name = path, text;
    if (!file.ReadTextFile(name, text))
        return false;
    CString title, first, second;
    int section = 0;
    // `<=` lets a last line without a line break be read; after a final break, start equals the
    // length and yields an empty line, which is skipped.
    for (int start = 0; start <= text.GetLength();) {
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        CString line = text.Mid(start, end - start);
        start = end + 1;
        line.Remove('\r');
        if (line.IsEmpty() || line[0] == '#')
            continue;
        const bool tabbed = line[0] == '\t';
        if (section == 0) {
            // A tabbed line before any title ends the read with no title, and the method returns
            // true leaving the map as it was.
            if (tabbed)
                break;  // a tab line before any title
            title = line;
            section = 1;
        } else if (tabbed) {
            (section == 1 ? first : second) += line + "\n";
        } else if (section == 1) {
            section = 2;
        } else {
            break;
        }
    }
    if (title.IsEmpty())
        return true;
    ApplyToNode(m_doc.RightRoot, [&](CTreeNode* n) {
        n->Title.Text = title;
        n->Title.Style = BuildLineStyleCodes(title, 0x000000);
        n->Color = 0x000000;
    });
    // LinesToNodes works on the selection, so it is moved to each head in turn; afterwards the old
    // selection returns if the document still owns it, else the right head.
    CTreeNode* keep = Selected();
    m_doc.SelectedNode = m_doc.RightRoot;
    LinesToNodes(first);
    if (!second.IsEmpty()) {
        m_doc.SelectedNode = m_doc.LeftRoot;
        LinesToNodes(second);
    }
    m_doc.SelectedNode = m_doc.OwnsNode(keep) ? keep : m_doc.RightRoot;
    Invalidate();
    return true;
}

void MapCanvas::BuildDatePlanMap(int code, const std::tm* today)
{
    if (code != kWeekPlan && code != kTenDayPlan)
        return;
    std::tm day{};
    if (today) {
        day = *today;
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &day);
    }
    // Noon keeps the date the same when mktime moves the time across a clock change.
    day.tm_hour = 12;  // away from daylight-saving edges
    day.tm_isdst = -1;
    // mktime normalises the date and fills tm_wday, which the week plan needs next.
    std::mktime(&day);
    const bool week = code == kWeekPlan;
    if (week) {
        // Back to Sunday: a Wednesday the 10th (wday 3) gives the 7th; a Tuesday the 2nd gives day
        // 0, which mktime turns into the last day of the month before.
        day.tm_mday -= day.tm_wday;
        std::mktime(&day);
    }
    static const char* const names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const int count = week ? 7 : 10;
    // The first 4 of 7 days (5 of 10) go to the right head, the rest to the left, each appended in
    // date order.
    const int rightCount = week ? 4 : 5;
    CString firstDate, lastDate;
    for (int i = 0; i < count; ++i) {
        std::tm d = day;
        d.tm_mday += i;
        std::mktime(&d);
        CString title;
        // Month and day without leading zeros, e.g. "3-7, " before the weekday name.
        title.Format("%d-%d, ", d.tm_mon + 1, d.tm_mday);
        title += Gbk(names[d.tm_wday]);
        CString date;
        date.Format("%d-%d", d.tm_mon + 1, d.tm_mday);
        if (i == 0)
            firstDate = date;
        lastDate = date;
        m_doc.AppendChild(i < rightCount ? m_doc.RightRoot : m_doc.LeftRoot, title, kDefaultNodeColor, true, false);
    }
    // The centre reads "first ~ last", e.g. "3-7 ~ 3-13", then a line break and the plan's label.
    const CString centre = firstDate + " ~ " + lastDate + Gbk(week ? "\n本周计划图" : "\n未来十天计划图");
    ApplyToNode(m_doc.RightRoot, [&](CTreeNode* n) {
        n->Title.Text = centre;
        n->Title.Style = BuildLineStyleCodes(centre, 0x000000);
        n->Color = 0x000000;
    });
    Invalidate();
}

// Handed straight to the shell's digest pane.
void MapCanvas::ShowDigestText(const CString& text) { m_shell->ShowDigestText(text); }

// ---- context menu and selection report ------------------------------------------------------------------------

void MapCanvas::ShowContextMenu(POINT screen)
{
    // Entries depend on the selection: the free node and picture inserts always; picture paste
    // only with a bitmap on the clipboard; the thinking-point entries with a tree selection;
    // branch entries only for a node that is not the central topic; text paste only with text on
    // the clipboard.
    CTitleMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    CTreeNode* sel = Selected();
    const bool tree = sel != nullptr;
    const bool child = tree && !m_doc.IsRootNode(sel);
    // Labels are UTF-8 literals converted with Gbk.
    auto add = [&](UINT id, const char* utf8) { menu.AppendMenu(MF_STRING, id, Gbk(utf8)); };
    auto separator = [&] { menu.AppendMenu(MF_SEPARATOR, 0, nullptr); };
    add(1625, "插入自由思考点 Ctrl + F");
    add(1634, "插入图像节点   Ctrl + I");
    add(1635, "插入图像占位符 Ctrl + H");
    if (IsClipboardFormatAvailable(CF_BITMAP))
        add(1636, "粘贴图像       Ctrl+M");
    if (tree) {
        separator();
        add(1622, "插入思考点     Insert");
    }
    if (child) {
        add(1624, "插入平行思考点 Enter");
        separator();
        add(1630, "剪切思考分支   Ctrl+X");
        add(1631, "剪切思考点     Ctrl+D");
        add(1628, "复制思考分支   Ctrl+C");
        add(1629, "复制思考点     Ctrl+K");
    }
    // The copy buffer is shared by every view, so a branch copied in another map shows here too.
    if (tree && !m_shell->CopyBuffer().IsEmpty())
        add(1632, "粘贴思考       Ctrl+V");
    if (tree && (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT)))
        add(1633, "粘贴文本       Ctrl+T");
    if (child) {
        separator();
        add(1626, "删除思考分支   Delete");
        add(1627, "删除思考点     Shift+Delete");
    }
    menu.AddTitle(CString());
    // TPM_RETURNCMD makes the call return the chosen id instead of posting it; 0 means the menu
    // was dismissed.
    const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y,
                                                          CWnd::FromHandle(m_hwnd)));
    // The window receives the choice as a command, as it would from any menu.
    if (id)
        ::SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
}

void MapCanvas::OnContextCommand(UINT id)
{
    // Ids outside the context range are ignored.
    if (id < kFirstContextCommand || id > kLastContextCommand)
        return;
    switch (id) {
    // Inserts end as the keys' do: the new node drawn, in view, reported and committed.
    case 1622: InsertAndShow(0); return;
    case 1623: InsertAndShow(3); return;
    case 1624: InsertAndShow(1); return;
    case 1625: InsertFreeNode(); break;
    case 1626: DeleteSelection(); break;
    case 1627: DeleteSelectedNodeOnly(); break;
    case 1628: CopyBranch(); break;
    case 1629: CopyNode(); break;
    case 1630: CutBranch(); break;
    case 1631: CutNode(); break;
    case 1632: PasteFromCopyBuffer(); break;
    case 1633: PasteClipboardText(); break;
    case 1634:
    case 1635: {
        const POINT c = CursorClient();
        const int x = c.x - m_layout.ScrollOriginX - m_layout.CentreX;
        const int y = c.y - m_layout.ScrollOriginY - m_layout.CentreY;
        // Placing from the menu disarms a pending toolbar picture placement.
        m_armImage = false;
        CImageNode* node = id == 1634 ? m_doc.AddImageNodeFromFile(x, y) : m_doc.AddImageNode(x, y, 0);
        // A cancelled file dialog (or a file that is no picture) leaves the map as it was.
        if (!node)
            return;
        m_doc.SelectedImage = node;
        m_doc.SelectedNode = nullptr;
        m_doc.SelectedFloat = nullptr;
        // The new picture node becomes the only selection and is reported as kind 3.
        NotifySelectionProperties(0, 3);
        break;
    }
    case 1636: PasteImage(); break;
    default: break;
    }
    Invalidate();
    // Every command that changes the map is an undo step and reaches the autosave file; copies are not.
    if (id != 1628 && id != 1629)
        CommitChange();
}

// With kind -1 the kinds are tried in order 0 to 3 and the first found answers, so a selected tree
// node wins over a line or picture. A picture has no title or font, and its text colour is all
// bits set.
bool MapCanvas::SelectionPropertiesOf(int kind, SelectionProperties& p) const
{
    if (kind < 0) {
        for (int each : {0, 1, 2, 3}) {
            if (SelectionPropertiesOf(each, p))
                return true;
        }
        return false;
    }
    switch (kind) {
    case 0: {
        CTreeNode* n = Selected();
        if (!n)
            return false;
        // The central topic is reported as kind 10, any other tree node as 0.
        p = SelectionProperties{m_doc.IsRootNode(n) ? 10 : 0, n->Type, n->Title.Text, n->Font, n->Color, n->Border};
        return true;
    }
    case 1: {
        CFloatNode* f = m_doc.SelectedFloat;
        if (!f)
            return false;
        p = SelectionProperties{1, f->BorderType, f->Title.Text, f->Font, f->Color, f->Border};
        return true;
    }
    case 2: {
        const int i = m_doc.SelectedLine;
        if (i < 0 || i >= static_cast<int>(m_doc.RelationLines.size()))
            return false;
        const CLinkLine& l = m_doc.RelationLines[static_cast<size_t>(i)];
        p = SelectionProperties{2, l.LineType, l.Text, l.Font, l.Color, l.LineColor};
        return true;
    }
    case 3: {
        CImageNode* image = m_doc.SelectedImage;
        if (!image)
            return false;
        p = SelectionProperties{3, image->BorderType, CString(), CString(), static_cast<COLORREF>(-1), image->Border};
        return true;
    }
    default: return false;
    }
}

void MapCanvas::NotifySelectionProperties(int flag, int kind)
{
    // Only flag 0 reports, and a negative kind reports nothing, so "whichever is selected" is not
    // resolved here.
    if (flag != 0 || kind < 0)
        return;
    SelectionProperties p;
    if (!SelectionPropertiesOf(kind, p))
        return;
    m_shell->NotifySelectionProperties(p);
    // Remembered so that CheckSelectionReport does not report the same selection again.
    RememberReport(kind, p);
}

const void* MapCanvas::SelectedObjectOf(int kind) const
{
    switch (kind) {
    case 0: return Selected();
    case 1: return m_doc.SelectedFloat;
    case 2: {
        const int i = m_doc.SelectedLine;
        if (i < 0 || i >= static_cast<int>(m_doc.RelationLines.size()))
            return nullptr;
        // A line is identified by the address of its slot in RelationLines.
        return &m_doc.RelationLines[static_cast<size_t>(i)];
    }
    case 3: return m_doc.SelectedImage;
    default: return nullptr;
    }
}

void MapCanvas::RememberReport(int kind, const SelectionProperties& properties)
{
    m_reported = ReportedSelection{true, SelectedObjectOf(kind), properties};
}

void MapCanvas::CheckSelectionReport()
{
    // Cleared first so that the next repaint can post a new check.
    m_selectionCheckPosted = false;
    // The kind the bar's edits go to: a thinking point first, as SelectionPropertiesOf(-1).
    int kind = -1;
    SelectionProperties p;
    for (int each : {0, 1, 2, 3}) {
        if (SelectionPropertiesOf(each, p)) {
            kind = each;
            break;
        }
    }
    if (kind < 0)
        return;
    const SelectionProperties& r = m_reported.properties;
    // Every field is compared along with the object, so a selection that stays the same but whose
    // title was changed by an undo is reported again.
    const bool same = m_reported.valid && m_reported.object == SelectedObjectOf(kind) && r.Kind == p.Kind &&
                      r.ShapeType == p.ShapeType && r.Title == p.Title && r.FontFace == p.FontFace &&
                      r.TextColor == p.TextColor && r.BorderColor == p.BorderColor;
    if (same)
        return;
    m_shell->NotifySelectionProperties(p);
    RememberReport(kind, p);
}

void MapCanvas::RetitleSelection(const CString& text)
{
    if (CTreeNode* sel = Selected()) {
        // An unchanged text returns before anything is named or committed; the new style codes are
        // built in the item's own colour.
        if (sel->Title.Text == text)
            return;
        ApplyToNode(sel, [&](CTreeNode* n) {
            n->Title.Text = text;
            n->Title.Style = BuildLineStyleCodes(text, n->Color);
        });
        RepaintNamed();
        CommitChange();
        return;
    }
    if (CFloatNode* f = m_doc.SelectedFloat) {
        if (f->Title.Text == text)
            return;
        f->Title.Text = text;
        f->Title.Style = BuildLineStyleCodes(text, f->Color);
    } else if (m_doc.SelectedLine >= 0 && m_doc.SelectedLine < static_cast<int>(m_doc.RelationLines.size())) {
        CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(m_doc.SelectedLine)];
        if (line.Text == text)
            return;
        line.Text = text;
        line.Style = BuildLineStyleCodes(text, line.Color);
    } else {
        return;
    }
    // Free nodes and lines are not named to the document, so the whole window is repainted before
    // the commit.
    Invalidate();
    CommitChange();
}

