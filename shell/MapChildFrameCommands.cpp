// The map frame's menu commands: undo and redo, clipboard and node commands, format toggles,
// zoom, imports and exports through the file dialogs, printing, the side bars' node pages, and
// the question before a modified map closes. Every command that changes the map commits it.
#include "shell/MapChildFrame.h"

#include "controls/GetFileNameError.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MindManagerFormat.h"
#include "mapdoc/MpxFormat.h"
#include "mapview/ViewCommands.h"
#include "platform/controls/MessageBox.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/window/WinUser.h"
#include "shell/MapFrameHost.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/ShellMessageBox.h"
#include "shell/ProgressAfterWait.h"
#include "shell/WindowThreadMapHost.h"
#include "shell/WorkerWait.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Pairs each map file format's import and export command with its file-dialog filter and the
// extension used for the suggested export name. KindOf finds a row by either command, so an id may
// appear in one row only.
struct FileKind {
    UINT importId;
    UINT exportId;
    // In MFC filter form: description, then pattern, ended by "||". It goes through Gbk before the
    // dialog sees it.
    const char* filter;     // UTF-8
    const char* extension;  // with its dot
};

// Import and ExportFile use KindOf's row directly, so every id OnMapCommand routes to them needs a
// row here. The picture and PDF exports build their own filters instead.
const FileKind kFileKinds[] = {
    {shell::ID_MAP_IMPORT_TMAP, shell::ID_MAP_EXPORT_TMAP, "QuorvaneXML文件(*.tmap)|*.tmap||", ".tmap"},
    {shell::ID_MAP_IMPORT_MMAP, shell::ID_MAP_EXPORT_MMAP, "MindManager文件(*.mmap)|*.mmap||", ".mmap"},
    {shell::ID_MAP_IMPORT_MM, shell::ID_MAP_EXPORT_MM, "FreeMind文件(*.mm)|*.mm||", ".mm"},
    {shell::ID_MAP_IMPORT_TEXT, shell::ID_MAP_EXPORT_TEXT, "文本文件(*.)|*.txt||", ".txt"},
    {shell::ID_MAP_IMPORT_MPX, shell::ID_MAP_EXPORT_MPX, "Project文件(*.mpx)|*.mpx||", ".mpx"},
};

// Every command the frame itself carries (beyond undo, redo and the propagation switch).
const UINT kMapCommands[] = {
    shell::ID_MAP_PRINT, shell::ID_MAP_IMPORT_TMAP, shell::ID_MAP_IMPORT_MMAP, shell::ID_MAP_IMPORT_MM,
    shell::ID_MAP_IMPORT_TEXT, shell::ID_MAP_IMPORT_MPX, shell::ID_MAP_EXPORT_TEXT, shell::ID_MAP_EXPORT_TMAP,
    shell::ID_MAP_EXPORT_MMAP, shell::ID_MAP_EXPORT_MM, shell::ID_MAP_EXPORT_IMAGE, shell::ID_MAP_EXPORT_MPX,
    shell::ID_MAP_EXPORT_PDF, shell::ID_MAP_COPY_IMAGE, shell::ID_MAP_CUT, shell::ID_MAP_CUT_NODE, shell::ID_MAP_COPY,
    shell::ID_MAP_COPY_NODE, shell::ID_MAP_COPY_FORMAT, shell::ID_MAP_PASTE, shell::ID_MAP_PASTE_TEXT,
    shell::ID_MAP_PASTE_FORMAT, shell::ID_MAP_DELETE, shell::ID_MAP_CLEAR_SYMBOL, shell::ID_MAP_FAVOURITES_REPLACE,
    shell::ID_MAP_FAVOURITES_ADD, shell::ID_MAP_CLEAR, shell::ID_MAP_MOSAIC, shell::ID_MAP_HIDE_LINES,
    shell::ID_MAP_BLINK, shell::ID_MAP_BOUNDARY, shell::ID_MAP_DATE, shell::ID_MAP_NODE_ARM, shell::ID_MAP_MEMO,
    shell::ID_MAP_GROW_TEXT, shell::ID_MAP_SHRINK_TEXT, shell::ID_MAP_RED, shell::ID_MAP_BLACK,
    shell::ID_MAP_RESET_GAPS, shell::ID_MAP_ZOOM_IN, shell::ID_MAP_ZOOM_OUT, shell::ID_MAP_ZOOM_RESET,
    shell::ID_MAP_EXPAND, shell::ID_MAP_FOLD, shell::ID_MAP_REFRESH, shell::ID_MAP_BOTTOM_BAR,
    shell::ID_MAP_PROPERTY_BAR, shell::ID_MAP_BLINKING, shell::ID_MAP_CLOCK, shell::ID_MAP_TO_STICKY_NOTE,
    shell::ID_MAP_WATCH, shell::ID_MAP_UNWATCH, shell::ID_NODE_IMPORT_TEXT, shell::ID_NODE_IMPORT_TABLE,
    shell::ID_NODE_IMPORT_PICTURE, shell::ID_NODE_IMPORT_FILES, shell::ID_NODE_EXPORT_TEXT,
    shell::ID_NODE_EXPORT_TABLE, shell::ID_NODE_EXPORT_PICTURES, shell::ID_NODE_EXPORT_FILES, 32783, 32784, 32866};

// Linear search over kFileKinds. Returns null for an id in no row, for example
// ID_MAP_EXPORT_IMAGE.
const FileKind* KindOf(UINT id)
{
    for (const FileKind& k : kFileKinds)
        if (k.importId == id || k.exportId == id)
            return &k;
    return nullptr;
}

// Case-insensitive suffix test, so "Map.PNG" ends with ".png". A text shorter than the tail never
// matches, and an empty tail matches every text because Right(0) is empty.
bool EndsWithNoCase(const CString& text, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return text.GetLength() >= n && text.Right(n).CompareNoCase(tail) == 0;
}

// The titles of both heads' first-level nodes, right side first.
std::vector<CString> FirstLevelTitles(const CMapDocument& doc)
{
    // Either head may be null and is then skipped. Only direct children are walked, through
    // FirstChild and NextSibling, so a map with two right children and one left child yields three
    // titles, the right pair first.
    std::vector<CString> titles;
    for (const CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (const CTreeNode* n = root ? root->FirstChild : nullptr; n; n = n->NextSibling)
            titles.push_back(n->Title.Text);
    return titles;
}

} // namespace

// Null while the frame has no host, so each side-bar call must test the result; SendToSideBars and
// ShowNodeInBottomBar return silently then.
shell::SideBarHost* MapChildFrame::Bars() const
{
    shell::MapFrameHost* host = Host();
    return host ? &host->Bars() : nullptr;
}

BOOL MapChildFrame::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // The base class's message map is tried first. Only what it leaves falls through to the
    // frame's own tables, so a mapped handler wins over OnMapCommand for the same id.
    if (CMDIChildWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (code == static_cast<int>(CN_COMMAND)) {
        // Asked only whether the frame takes the command (the framework's handler probe).
        if (handlerInfo)
            return IsMapCommand(id) ? TRUE : FALSE;
        // The return value reports whether the command was taken; ids outside OnMapCommand's
        // switch give FALSE.
        return OnMapCommand(id) ? TRUE : FALSE;
    }
    // Menu and toolbar update requests arrive here for each item being refreshed, so
    // OnUpdateMapCommand only enables and checks.
    if (code == static_cast<int>(CN_UPDATE_COMMAND_UI))
        return OnUpdateMapCommand(id, static_cast<CCmdUI*>(extra)) ? TRUE : FALSE;
    return FALSE;
}

// Sets the item's state and returns true when the id is one of the frame's. False leaves the item
// to the framework's default handling.
bool MapChildFrame::OnUpdateMapCommand(UINT id, CCmdUI* ui)
{
    CMapDocument& doc = Document();
    switch (id) {
    // Undo asks the document; redo only checks that RedoList is not empty.
    case shell::ID_EDIT_UNDO: ui->Enable(doc.CanUndo()); return true;
    case shell::ID_EDIT_REDO: ui->Enable(!doc.RedoList.empty()); return true;
    case shell::ID_MAP_PROPAGATE:
        ui->Enable(TRUE);
        // Mirrors the frame's integer switch, which ID_MAP_PROPAGATE flips in OnMapCommand.
        ui->SetCheck(PropagateFormat ? 1 : 0);
        return true;
    case shell::ID_MAP_BOTTOM_BAR:
    case shell::ID_MAP_PROPERTY_BAR: {
        // Checked while the main frame keeps the bar shown with its maps.
        const shell::MapFrameHost* host = Host();
        const bool shown = host && (id == shell::ID_MAP_BOTTOM_BAR ? host->BottomBarShown() : host->RightBarShown());
        ui->Enable(TRUE);
        ui->SetCheck(shown ? 1 : 0);
        return true;
    }
    default: break;
    }
    // The same table answers IsMapCommand. An id handled in OnMapCommand but missing here is
    // neither enabled nor reported as taken. Undo, redo and ID_MAP_PROPAGATE are handled by the
    // switch above instead.
    if (std::find(std::begin(kMapCommands), std::end(kMapCommands), id) != std::end(kMapCommands)) {
        // Every map command of the menu is offered while the map is open.
        ui->Enable(TRUE);
        return true;
    }
    return false;
}

bool MapChildFrame::IsMapCommand(UINT id)
{
    // ID_MAP_PROPAGATE is added by hand because it is not in kMapCommands. Undo and redo are not
    // claimed here.
    return id == shell::ID_MAP_PROPAGATE ||
           std::find(std::begin(kMapCommands), std::end(kMapCommands), id) != std::end(kMapCommands);
}

// Returns true for every id it takes, including those it only passes on to the side bars. It
// returns false only for ids outside its switch.
bool MapChildFrame::OnMapCommand(UINT id)
{
    MapCanvas& canvas = m_view.Canvas();
    CMapDocument& doc = Document();
    // Read once before the switch, so a command sees the propagation switch as it stood when the
    // command began.
    const bool branch = PropagateFormat != 0;
    // An edit: the map is redrawn and the change committed.
    auto edit = [&](auto op) {
        // The operation runs before CommitChange, so the commit sees the map after the change; the
        // redraw comes last.
        op();
        doc.CommitChange(0);
        m_view.Invalidate(FALSE);
    };
    // For commands that leave the map as it is, such as the copies: the view is redrawn but
    // CommitChange is not called.
    auto redraw = [&](auto op) {
        op();
        m_view.Invalidate(FALSE);
    };
    switch (id) {
    case shell::ID_MAP_PRINT: canvas.PrintMap(); return true;
    case shell::ID_MAP_IMPORT_TMAP:
    case shell::ID_MAP_IMPORT_MMAP:
    case shell::ID_MAP_IMPORT_MM:
    case shell::ID_MAP_IMPORT_TEXT:
    case shell::ID_MAP_IMPORT_MPX: Import(id); return true;
    case shell::ID_MAP_EXPORT_TEXT:
    case shell::ID_MAP_EXPORT_TMAP:
    case shell::ID_MAP_EXPORT_MMAP:
    case shell::ID_MAP_EXPORT_MM:
    case shell::ID_MAP_EXPORT_MPX: ExportFile(id); return true;
    case shell::ID_MAP_EXPORT_IMAGE: ExportPicture(false); return true;
    case shell::ID_MAP_EXPORT_PDF: ExportPicture(true); return true;
    case shell::ID_MAP_COPY_IMAGE: canvas.CopyMapImage(); return true;
    case shell::ID_MAP_CUT: edit([&] { canvas.CutBranch(); }); return true;
    case shell::ID_MAP_CUT_NODE: edit([&] { canvas.CutNode(); }); return true;
    case shell::ID_MAP_COPY: redraw([&] { canvas.CopyBranch(); }); return true;
    case shell::ID_MAP_COPY_NODE: redraw([&] { canvas.CopyNode(); }); return true;
    case shell::ID_MAP_COPY_FORMAT: redraw([&] { canvas.CopyFormat(); }); return true;
    case shell::ID_MAP_PASTE: edit([&] { canvas.PasteFromCopyBuffer(); }); return true;
    case shell::ID_MAP_PASTE_TEXT: edit([&] { canvas.PasteClipboardText(); }); return true;
    case shell::ID_MAP_PASTE_FORMAT: edit([&] { canvas.PasteFormat(); }); return true;
    case shell::ID_MAP_DELETE: edit([&] { canvas.DeleteSelection(); }); return true;
    case shell::ID_MAP_CLEAR_SYMBOL: edit([&] { canvas.ClearSymbol(); }); return true;
    case shell::ID_MAP_CLEAR: edit([&] { doc.NewMap(); }); return true;
    case shell::ID_MAP_MOSAIC: edit([&] { canvas.ToggleMosaic(); }); return true;
    case shell::ID_MAP_HIDE_LINES: edit([&] { canvas.ToggleMultiLineHide(); }); return true;
    case shell::ID_MAP_BLINK: edit([&] { canvas.ToggleBlink(); }); return true;
    case shell::ID_MAP_BOUNDARY: edit([&] { canvas.ToggleBoundary(); }); return true;
    // The date and node-arm commands commit inside their own methods, because each can stop early
    // without a change.
    case shell::ID_MAP_DATE: OnInsertDate(); return true;
    case shell::ID_MAP_NODE_ARM: AddNodeArm(); return true;
    case shell::ID_MAP_MEMO: edit([&] { canvas.ToggleMemo(); }); return true;
    case shell::ID_MAP_GROW_TEXT: edit([&] { StepFontSize(doc, true, branch); }); return true;
    case shell::ID_MAP_SHRINK_TEXT: edit([&] { StepFontSize(doc, false, branch); }); return true;
    case shell::ID_MAP_RED: edit([&] { canvas.SetNodeTextColor(0x0000FF, branch); }); return true;
    case shell::ID_MAP_BLACK: edit([&] { canvas.SetNodeTextColor(0x000000, branch); }); return true;
    case shell::ID_MAP_RESET_GAPS: edit([&] { doc.ResetNodeOffsets(); }); return true;
    case shell::ID_MAP_ZOOM_IN: edit([&] { m_view.Zoom(1); }); return true;
    case shell::ID_MAP_ZOOM_OUT: edit([&] { m_view.Zoom(0); }); return true;
    case shell::ID_MAP_ZOOM_RESET: edit([&] { m_view.Zoom(2); }); return true;
    case shell::ID_MAP_EXPAND: edit([&] { canvas.SetExpanded(1); }); return true;
    case shell::ID_MAP_FOLD: edit([&] { canvas.SetExpanded(0); }); return true;
    // Only refresh erases the background (TRUE); every other redraw in this file passes FALSE.
    case shell::ID_MAP_REFRESH: m_view.Invalidate(TRUE); return true;
    case shell::ID_MAP_BLINKING:
        // The blinking and clock switches are not committed, and the clock switch is not redrawn
        // here either.
        canvas.ToggleBlinking();
        m_view.Invalidate(FALSE);
        return true;
    case shell::ID_MAP_PROPAGATE:
        // The switch lives on the frame as 0 or 1 and is copied to the canvas as a bool, so the
        // two must change together.
        PropagateFormat = PropagateFormat ? 0 : 1;
        canvas.PropagateFormat = PropagateFormat != 0;
        return true;
    case shell::ID_MAP_CLOCK: canvas.ToggleClock(); return true;
    case shell::ID_MAP_BOTTOM_BAR:
    case shell::ID_MAP_PROPERTY_BAR:
    case shell::ID_MAP_TO_STICKY_NOTE:
    case shell::ID_MAP_WATCH:
    case shell::ID_MAP_UNWATCH:
    case shell::ID_MAP_FAVOURITES_REPLACE:
    case shell::ID_MAP_FAVOURITES_ADD:
    case shell::ID_NODE_IMPORT_TEXT:
    case shell::ID_NODE_IMPORT_TABLE:
    case shell::ID_NODE_IMPORT_PICTURE:
    case shell::ID_NODE_IMPORT_FILES:
    case shell::ID_NODE_EXPORT_TEXT:
    case shell::ID_NODE_EXPORT_TABLE:
    case shell::ID_NODE_EXPORT_PICTURES:
    // These act on the side bars rather than on the map, so none of them commits here.
    case shell::ID_NODE_EXPORT_FILES: SendToSideBars(id); return true;
    case 32783:
    case 32784:
    case 32866: return true;  // kept for old menus: enabled, doing nothing
    default: return false;
    }
}

void MapChildFrame::SendToSideBars(UINT id)
{
    // With no host, nothing happens. Otherwise each id becomes one call on the side bars, using
    // the selected node where the command needs one.
    shell::SideBarHost* bars = Bars();
    if (!bars)
        return;
    CMapDocument& doc = Document();
    const CTreeNode* node = doc.GetSelectedNode();
    switch (id) {
    case shell::ID_MAP_BOTTOM_BAR: {
        // The node's title and code are shown only for a selected node whose shown attachment has
        // Id 4. In every other case, including no selection, fixed placeholder texts are sent.
        const bool page = node && node->Attachment.Shown && node->Attachment.Id == 4;
        // This call passes -1 as its first argument, where ShowNodeInBottomBar passes 1.
        bars->ShowBottomBar(-1, IdText(), Name(), page ? node->Title.Text : Gbk("未选择"),
                            page ? node->Code : CString("N1217"));
        return;
    }
    case shell::ID_MAP_PROPERTY_BAR: bars->TogglePropertyBar(); return;
    case shell::ID_MAP_TO_STICKY_NOTE: bars->AddStickyNoteFromMap(doc.GetTitleText(), FirstLevelTitles(doc)); return;
    case shell::ID_MAP_WATCH:
    // The frame's id text is read with atoi, so text that does not start with a number yields 0.
    // The command id picks watching or unwatching.
    case shell::ID_MAP_UNWATCH: bars->SetMapWatched(std::atoi(IdText().GetString()), id == shell::ID_MAP_WATCH); return;
    case shell::ID_MAP_FAVOURITES_REPLACE:
    case shell::ID_MAP_FAVOURITES_ADD:
        // Without a selected node the favourite commands do nothing. Otherwise the last flag tells
        // replace (true) from add.
        if (node)
            bars->StoreFavouriteGroup(GetSelectedNodeText(doc), CollectChildTitles(doc),
                                      id == shell::ID_MAP_FAVOURITES_REPLACE);
        return;
    // The remaining ids, the node import and export commands, go to the bars unchanged.
    default: bars->NodePageCommand(id); return;
    }
}

void MapChildFrame::ShowNodeInBottomBar(const CString& title, const CString& code)
{
    // Reached from the view's OpenAttachment. Without a host there is no bottom bar, and nothing
    // happens.
    if (shell::SideBarHost* bars = Bars())
        bars->ShowBottomBar(1, IdText(), Name(), title, code);
}

void MapChildFrame::ViewShell::OpenAttachment(int kind, const CString& title, const CString& code, bool)
{
    // Only the node-page attachment has a place to open in; the text and link hooks of the other
    // kinds have nothing behind them.
    if (kind == 4)
        m_frame.ShowNodeInBottomBar(title, code);
}

void MapChildFrame::BeginPlaceFreeNode() { m_view.Canvas().ArmFreeNodePlacement(); }

void MapChildFrame::BeginPlaceImageElement() { m_view.Canvas().ArmImagePlacement(); }

// now lets a caller fix the time; OnMapCommand passes nothing, so the local clock is read.
void MapChildFrame::OnInsertDate(const SYSTEMTIME* now)
{
    CTreeNode* node = Document().GetSelectedNode();
    // With no selection nothing is written and nothing is committed.
    if (!node)
        return;
    SYSTEMTIME t{};
    if (now)
        t = *now;
    else
        GetLocalTime(&t);
    char text[64];
    // Each field is zero-padded into "YYYY-MM-DD hh:mm:ss", nineteen characters, so the 64-byte
    // buffer always fits; wHour runs from 0 to 23.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    // Written through the canvas, then committed and redrawn in the same order as the edit helper
    // in OnMapCommand.
    m_view.Canvas().SetSelectedNodeText(CString(text));
    Document().CommitChange(0);
    m_view.Invalidate(FALSE);
}

void MapChildFrame::AddNodeArm()
{
    CMapDocument& doc = Document();
    CTreeNode* node = doc.GetSelectedNode();
    // A node takes at most one arm, and Conn marks it. A second try, like a root node or no
    // selection, only shows the hint.
    if (!node || doc.IsRootNode(node) || node->Conn) {
        shell::ShowMessageBox(m_hWnd, Gbk("请先选择一个思考点(中心主题除外),一个思考点只能有一个连接字."), Gbk("提示"),
                              MB_OK | MB_ICONINFORMATION, CString());
        return;
    }
    // TakeArmSlot returns an index into NodeArms. The slot is filled in place and the node's Conn
    // is set before the commit, so the commit sees both.
    const int slot = doc.TakeArmSlot();
    CNodeArm& arm = doc.NodeArms[static_cast<size_t>(slot)];
    arm.InUse = 1;
    arm.Target = node;
    node->Conn = 1;
    doc.CommitChange(0);
    m_view.Invalidate(FALSE);
}

CString MapChildFrame::DefaultExportName(const char* extension) const
{
    // Document() is not const, hence the cast. A map titled "Plan" suggests "Plan.mm" for the .mm
    // export. If GetFileNameError returns nonzero for that name, "MyMap.mm" is suggested instead.
    const CString name = const_cast<MapChildFrame*>(this)->Document().GetTitleText() + extension;
    return GetFileNameError(name.GetString()) == 0 ? name : CString("MyMap") + extension;
}

void MapChildFrame::Import(UINT id)
{
    const FileKind* kind = KindOf(id);
    // KindOf cannot return null here: OnMapCommand routes only the five import ids of kFileKinds
    // to this method.
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, Gbk(kind->filter).GetString(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    CMapDocument& doc = Document();
    // The map as it is, so that a file that cannot be read leaves it (and its history) alone.
    const CString before = doc.ExportMapXml();
    // Modified is kept too, because reloading the snapshot alone would not bring back the flag as
    // it was.
    const int modified = doc.Modified;
    // The map is emptied before reading, so the reader fills a fresh document.
    doc.NewMap();
    // Cleared so that only an error reported during this read counts. When it is set, the generic
    // message below is skipped.
    m_errorReported = false;
    bool read = false;
    CString cause;  // why the reader refused the file, when it says
    // A map file is read into the document apart, while the windows are drawn, and told of once
    // it lasts, counted from the user's answer in the dialog; the text import goes through the
    // view.
    shell::ProgressAfterWait wait(Gbk("导入"), Gbk("正在导入..."), dialog.AnsweredAt());
    if (id == shell::ID_MAP_IMPORT_TEXT) {
        // Tab-separated text is read by the canvas on this thread, outside ReadApart.
        read = m_view.Canvas().ImportTabText(path);
    } else {
        // The lambda runs through ReadApart and captures doc, path and cause by reference. cause
        // is written there and read below once ReadApart has returned.
        read = ReadApart(wait, [&] {
            switch (id) {
            case shell::ID_MAP_IMPORT_TMAP: return doc.LoadMapXmlFile(path);
            case shell::ID_MAP_IMPORT_MMAP: return MindManagerFormat(doc).LoadMindManagerFile(path);
            case shell::ID_MAP_IMPORT_MM: return FreeMindFormat(doc).LoadFreeMindFile(path);
            case shell::ID_MAP_IMPORT_MPX: {
                MpxFormat mpx(doc);
                const bool done = mpx.ImportMpx(path);
                // Only the .mpx reader supplies a cause. Other formats leave it empty, and the
                // message then shows the path alone.
                cause = mpx.Failure();
                return done;
            }
            default: return false;
            }
        });
    }
    if (!read) {
        // The wait is closed before the restore and the message.
        wait.Close();
        // Emptied again, since a failed reader may have left part of a map. Then the snapshot is
        // reloaded and the flag restored.
        doc.NewMap();
        doc.LoadMapXmlText(before);
        doc.Modified = modified;
        m_view.Invalidate(FALSE);
        if (!m_errorReported)
            shell::ShowMessageBox(m_hWnd, Gbk("无法打开!") + path + (cause.IsEmpty() ? CString() : "\n" + cause),
                                  Gbk("错误"), MB_OK | MB_ICONERROR, CString());
        return;
    }
    // Titles read from another format are drawn in their style's colour; the nodes keep it as
    // their text colour, so the map looks the same after an undo or when it is opened again.
    doc.TakeTextColorsFromTitles();
    // The map read is laid out and drawn while its undo step's text is printed: drawing only
    // reads it.
    doc.CommitChangeWhile(0, [&] { DrawReadMap(wait); });
}

bool MapChildFrame::ReadApart(shell::ProgressAfterWait& wait, const std::function<bool()>& read)
{
    // done is written inside the worker lambda and returned after RunApart comes back.
    bool done = false;
    wait.RunApart(
        GetSafeHwnd(),
        [&](shell::WorkerWait& worker) {
            // The host object lives only while read runs, tying the document and the canvas to the
            // worker for that span.
            const shell::WindowThreadMapHost host(Document(), m_view.Canvas(), worker);
            done = read();
        },
        kMapReadAt);
    return done;
}

void MapChildFrame::DrawReadMap(shell::ProgressAfterWait& wait)
{
    MapCanvas& canvas = m_view.Canvas();
    RECT client{};
    ::GetClientRect(canvas.Window(), &client);
    // Client size and scroll position are captured here, before the worker starts, and passed to
    // LayOutAhead.
    const SIZE size{client.right - client.left, client.bottom - client.top};
    const POINT scroll = canvas.ScrollPosition();
    wait.RunApart(GetSafeHwnd(), [&](shell::WorkerWait&) { canvas.LayOutAhead(size, scroll); }, kLaidOutAt);
    // The order matters. The progress reaches its laid-out mark, then the view is invalidated and
    // painted at once by UpdateWindow. Changes are presented, and only then is the wait closed, so
    // the progress stays up until the read map is on screen.
    wait.Reached(kLaidOutAt);
    m_view.Invalidate(FALSE);
    m_view.UpdateWindow();
    window::PresentChangesNow();
    wait.Close();
}

// Writes the whole map in the chosen format. The document is not changed, so nothing is committed.
void MapChildFrame::ExportFile(UINT id)
{
    const FileKind* kind = KindOf(id);
    CFileDialog dialog(FALSE, nullptr, DefaultExportName(kind->extension).GetString(), OFN_NOCHANGEDIR,
                       Gbk(kind->filter).GetString(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    CMapDocument& doc = Document();
    bool written = false;
    switch (id) {
    case shell::ID_MAP_EXPORT_TEXT: written = MapPlainText(doc).ExportText(path); break;
    case shell::ID_MAP_EXPORT_TMAP: written = doc.ExportTmapFile(path); break;
    case shell::ID_MAP_EXPORT_MMAP: written = MindManagerFormat(doc).ExportMindManager(path); break;
    case shell::ID_MAP_EXPORT_MM: written = FreeMindFormat(doc).ExportFreeMind(path); break;
    case shell::ID_MAP_EXPORT_MPX: written = MpxFormat(doc).ExportMpx(path); break;
    default: break;
    }
    // Each exporter reports through its bool; the default case leaves written false, so a failed
    // write shows the path in an error box.
    if (!written)
        shell::ShowMessageBox(m_hWnd, Gbk("无法保存文件!") + path, Gbk("错误"), MB_OK | MB_ICONERROR, CString());
}

// Returns 1 for BMP, 2 for JPEG, 3 for PNG and 4 for GIF, matching the filter order in
// ExportPicture. Otherwise it returns the dialog's filter index, which Windows counts from 1.
int MapChildFrame::PictureFormatOf(const CString& path, int filterIndex)
{
    // A typed extension of a format the dialog offers wins over the chosen filter: "export1.png"
    // under the BMP filter is a PNG file, not "export1.png.bmp".
    static constexpr struct {
        const char* extension;
        int index;
    } kExtensions[] = {{".bmp", 1}, {".jpg", 2}, {".jpeg", 2}, {".png", 3}, {".gif", 4}};
    // ".jpg" and ".jpeg" both give 2. The comparison ignores case, so "Map.GIF" gives 4.
    for (const auto& known : kExtensions) {
        if (EndsWithNoCase(path, known.extension))
            return known.index;
    }
    // With no known extension, for example "export1" under the PNG filter, index 3 comes back and
    // ExportPicture adds ".png".
    return filterIndex;
}

void MapChildFrame::ExportPicture(bool pdf)
{
    const char* filter = pdf ? "PDF文件(*.pdf)|*.pdf||"
                             : "BMP文件(*.bmp)|*.bmp|JPEG文件(*.jpg)|*.jpg|PNG文件(*.png)|*.png|GIF文件(*.gif)|*.gif||";
    // The picture export suggests the bare title, since the format is known only after the dialog;
    // PDF suggests the title with ".pdf".
    CFileDialog dialog(FALSE, nullptr, DefaultExportName(pdf ? ".pdf" : "").GetString(), OFN_NOCHANGEDIR,
                       Gbk(filter).GetString(), this);
    if (dialog.DoModal() != IDOK)
        return;
    CString path = dialog.GetPathName();
    MapCanvas& canvas = m_view.Canvas();
    if (pdf) {
        // A path without ".pdf" gets it appended. Nothing here reports whether the save worked.
        if (!EndsWithNoCase(path, ".pdf"))
            path += ".pdf";
        canvas.SaveMapPdf(path);
        return;
    }
    // Worked case: "plan.jpeg" under the GIF filter gives 2. It keeps its name because it already
    // ends in ".jpeg", and it is saved as JPEG.
    switch (PictureFormatOf(path, static_cast<int>(dialog.m_ofn.nFilterIndex))) {
    case 2:
        if (!EndsWithNoCase(path, ".jpg") && !EndsWithNoCase(path, ".jpeg"))
            path += ".jpg";
        canvas.SaveMapJpeg(path);
        return;
    case 3:
        if (!EndsWithNoCase(path, ".png"))
            path += ".png";
        canvas.SaveMapImage(path, 3);
        return;
    case 4:
        if (!EndsWithNoCase(path, ".gif"))
            path += ".gif";
        canvas.SaveMapImage(path, 4);
        return;
    // Index 1, and any value outside 2 to 4, saves in format 1 with the path as typed.
    default: canvas.SaveMapImage(path, 1); return;
    }
}

void MapChildFrame::OnClose()
{
    shell::MapFrameHost* host = Host();
    // While a save still reads this frame, the close is held back and the host repeats it once the
    // save is over.
    if (host && host->HoldCloseWhileSaving(*this))
        return;
    // What an open editor holds counts as typed: it goes into the map, and the question below
    // asks for it.
    if (host)
        host->EndEditing(this);
    else
        EndInPlaceEdit();
    // Asked after editing ends, so text just typed counts toward IsModified.
    if (IsModified()) {
        // Two custom buttons with the second as default. The low byte of the answer tells which
        // one was pressed.
        const int answer = shell::ShowMessageBox(m_hWnd, Gbk("有文件尚未保存,是否丢弃!"), Gbk("提示"), MB_DEFBUTTON2,
                                                 Gbk("是\n否"));
        // The second button keeps the frame open. Any other answer, including the first button,
        // lets it close and drops the changes.
        if ((answer & 0xFF) == store::kCustomButton2)
            return;
    }
    CMDIChildWnd::OnClose();
}
