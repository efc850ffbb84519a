#pragma once
// The map view's own state and behaviour apart from the framework: it owns the map document
// (and is its host), the layout and the painter, and the blink thread while it has a window.
// The window it draws in is a plain window handle; the window procedure of the canvas window
// class (and later the view's message map) hands messages to the handlers here.
#include "mapdoc/CMapDocument.h"
#include "mapview/CBlinkThread.h"
#include "mapview/MapLayout.h"
#include "mapview/MapPainter.h"
#include "platform/window/WinUser.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBasicEdit;
class CxImage;
class MapCanvas;

// What the property bar is told after every selection change and committed edit. Kinds: 0 tree
// node, 10 the central topic, 1 free node, 2 relation line, 3 picture node.
struct SelectionProperties {
    int Kind = 0;
    int ShapeType = 0;
    CString Title;
    CString FontFace;
    COLORREF TextColor = 0;
    COLORREF BorderColor = 0;
};

// The main window's copy buffer: one string shared by every map view of the process, which a
// shell's CopyBuffer may hand out.
CString& SharedCopyBuffer();

// What the view tells the main frame and the tabbed frame base around it; the shell implements
// every call.
class MapViewShell {
public:
    virtual ~MapViewShell() = default;
    // The view that was created last becomes the main window's current map view.
    virtual void SetCurrentMapView(MapCanvas* view) = 0;
    virtual void HideTabBarIfSingle() = 0;
    // Removes the tab of a closing view and its entries in the frame's lists of ids and frames.
    virtual void RemoveTab(MapCanvas* view) = 0;
    virtual void HideSideBarsIfNoMap() = 0;
    // The selection report for the property bar; the record is valid during the call only.
    virtual void NotifySelectionProperties(const SelectionProperties& properties) = 0;
    // The copy buffer every map view copies into and pastes from.
    virtual CString& CopyBuffer() = 0;
    // A picture pasted from the clipboard: the main window hands it to its active map view
    // (InsertImageFromMainFrame) and returns true; on false the view that pasted takes it.
    virtual bool HandImageToMainFrame(MapCanvas* from, std::unique_ptr<CxImage>& image) = 0;
    // The main window's digest pane shows a digest text read from a map file.
    virtual void ShowDigestText(const CString& text) = 0;
    // The map's first change since it was opened or saved: the main window marks its tab.
    virtual void MarkTabModified() = 0;
    // A map file that could not be read whole: the main window says why.
    virtual void ReportError(const CString& message) = 0;
    // The left bar's picture of palette symbol `index` encoded as an icon, empty without one;
    // and a custom symbol's picture read from a map file handed to the left bar's palette.
    virtual std::string SymbolIcon(int index) = 0;
    virtual bool SetCustomSymbolIcon(int index, const std::string& iconBytes) = 0;
    // A double click opened a node's attachment: kind 4 shows the node's pages in the bottom bar,
    // 8 and 16 hand its text to the main window's text hook, 32 and 64 to its link hook (with
    // whether Shift was held).
    virtual void OpenAttachment(int kind, const CString& title, const CString& code, bool shift) = 0;
};

// What an open in-place editor edits; at most one at a time.
enum class EditKind { None, Title, Memo, LinkText, FreeNode, NodeArm, NewFreeNode };

// The format remembered by the format painter.
struct RememberedFormat {
    bool Valid = false;
    COLORREF Border = 0;
    int Type = 0;
    COLORREF Edge = 0;
    COLORREF Color = 0;
    int Size = 100;
    CString Font;
};

// Private messages of the canvas window.
constexpr UINT WM_RELEASE_EDITOR = 0x8842;  // deletes editors closed during their own handlers
constexpr UINT WM_CHECK_SELECTION = 0x8843;  // reports a selection changed without a report (below)


class MapCanvas : public CMapHost {
public:
    // Line and page steps of the scroll bars, and the wheel's step.
    static constexpr int kLineStep = 20;
    static constexpr int kPageStep = 200;
    static constexpr int kWheelStep = 100;

    explicit MapCanvas(MapViewShell& shell);
    ~MapCanvas() override;
    MapCanvas(const MapCanvas&) = delete;
    MapCanvas& operator=(const MapCanvas&) = delete;

    // The canvas window class ("BrellixMapCanvas"): double clicks and both scroll bars.
    static const char* WindowClass();
    // Creates a child window of `parent` showing this canvas.
    HWND Create(HWND parent, const RECT& rect, UINT id);
    HWND Window() const { return m_hwnd; }
    // For a window made elsewhere (the view's framework window): the canvas draws in it and
    // its handlers take its messages; null when the window is gone.
    void SetWindow(HWND hwnd) { m_hwnd = hwnd; }

    CMapDocument& Document() { return m_doc; }
    MapLayout& Layout() { return m_layout; }
    MapPainter& Painter() { return m_painter; }
    bool BlinkThreadRunning() const { return m_blink && m_blink->IsRunning(); }

    // ---- message handlers ---------------------------------------------------------------------
    int OnCreate();
    void OnDestroy();
    // Lays the map out and sets the scroll bars from its extents, then draws the frame: a bar shown
    // or hidden changes the client area first, so the frame is drawn once, for the area that results.
    void OnPaint();
    // Paints the whole client area into `target` (a window or printer DC, or a memory DC).
    void PaintInto(HDC target, const RECT& client);
    // The layout the next paint draws, for a client area of `client` scrolled to `scrollPos`,
    // taken without the window: a large map just read is laid out on a thread of its own while
    // its window waits to be painted, so that the paint only draws. Calls no window.
    void LayOutAhead(SIZE client, POINT scrollPos);
    LRESULT OnBlinkTick();
    BOOL OnMouseWheel(short delta);
    void OnScroll(int bar, UINT code, int thumb);
    // The thumb's 32-bit position while it is dragged.
    static int TrackPosition(HWND hwnd, int bar);
    // Keyboard (MapCanvasKeys.cpp).
    void OnKeyDown(UINT key);
    void OnChar(UINT ch);
    void OnImeChar(UINT ch);
    // The in-place editor's notice (MapCanvasEdit.cpp); wParam 1 commit, 0 cancel.
    LRESULT OnEditorDone(WPARAM commit);
    void ReleaseRetiredEditors();
    // ---- mouse and drag modes (MapCanvasMouse.cpp) -------------------------------------------
    // `flags` are the message's key flags (MK_CONTROL, MK_SHIFT); points are client points.
    void OnLButtonDown(POINT client, UINT flags = 0);
    void OnMouseMove(POINT client, UINT flags = 0);
    void OnLButtonUp(POINT client, UINT flags = 0);
    void OnLButtonDblClk(POINT client, UINT flags = 0);
    // A right press cancels an armed placement, else opens the context menu at the point.
    void OnRButtonDown(POINT client);
    // The relation line in use that a map point touches, -1 for none.
    int HitTestLinkLine(POINT mapPoint) const;
    // The points of a cubic curve at t = h, 2h, ..., nh with h = 1 / (n + 1).
    static void FlattenBezier(const POINT curve[4], int n, POINT* out);
    // Whether a link line starts at the free node (and its slot).
    bool IsFloatNodeLinkStart(const CFloatNode* node, int* slot = nullptr) const;
    // True when the selected free node already starts a link line, or one ends at `node`.
    bool IsFloatNodeLinkBlocked(const CBasicNode* node) const;
    // The main window's toolbar: place a free node, or a picture, at the next left press.
    void ArmFreeNodePlacement();
    void ArmImagePlacement();
    bool FreeNodePlacementArmed() const { return m_armFree; }
    bool ImagePlacementArmed() const { return m_armImage; }
    // The drag state machine's mode: 0 idle, 1 and 2 line handles, 3 panning, 4 and 5 spacing,
    // 6 a node dragged, 8 a free node and 9 a picture moved, 14 and 15 a new child dragged out,
    // 16 and 17 a link dragged out of the selected free node.
    int DragMode() const { return m_layout.DragMode; }
    CTreeNode* SpacingTarget() const { return m_layout.EdgeHandleNode; }
    CTreeNode* InsertTarget() const { return m_layout.InsertTarget; }
    CBasicNode* LinkTarget() const { return m_linkTarget; }
    CFloatNode* AbsorbedFreeNode() const { return m_absorbed; }
    // The frame's propagation switch: a dropped branch takes its new parent's colours.
    bool PropagateFormat = false;

    // ---- view operations -----------------------------------------------------------------------
    // 1 in, 0 out, 2 reset; an effective change redraws the whole window at once.
    void Zoom(int mode);
    void EnsureVisible(const CTreeNode* node);
    void UpdateScrollBars();
    POINT ScrollPosition() const;
    // Shows or hides the clock panel; switching it on sizes the panel to the text it shows.
    void SetClockOn(bool on);

    // ---- selection and keyboard moves (MapCanvasKeys.cpp) -----------------------------------------
    void SelectNode(CTreeNode* node);
    void SelectPreviousSibling();
    void SelectNextSibling();
    void SelectLeft();
    void SelectRight();
    void SelectTowardsSide(int side);
    void MoveNodeUp();
    void MoveNodeDown();
    void MoveNodeLeft();
    void MoveNodeRight();
    void MoveNodeBeforePrevious();
    void MoveNodeAfterNext();
    // The edit just made becomes an undo step and the autosave file's text. A large map's edit is
    // drawn and put on the screen first and its step printed apart (CMapDocument::CommitChangeApart).
    void CommitChange();
    int CurrentSide = 1;

    // ---- in-place editing (MapCanvasEdit.cpp) ---------------------------------------------------
    void EditSelection();
    void EditFloatNode();
    void EditLinkText();
    void EditNodeArm();
    void EditMemo();
    void OpenEditorForTyping(UINT ch);
    void ApplyNodeTitleEdit(bool commit);
    void ApplyFreeNodeTextEdit(bool commit);
    void ApplyLinkLineTextEdit(bool commit);
    void ApplyNodeArmTextEdit(bool commit);
    void ApplyMemoEdit(bool commit);
    void ApplyNewFreeNodeEdit(bool commit);
    // Ends an open edit as a press elsewhere does (commit) or as Esc does.
    void EndEdit(bool commit);
    CBasicEdit* Editor() const { return m_editor.get(); }
    EditKind EditingKind() const { return m_editKind; }
    // A double click on empty canvas arms a new free node at a map point relative to the left root.
    void SetPendingFreeNode(POINT relative, SIZE size);
    bool PendingFreeNode() const { return m_pendingFree; }

    // ---- editing commands (MapCanvasCommands.cpp) -----------------------------------------------
    void InsertNode(int kind);
    void InsertNodeWithText(int kind, const CString& title);
    // An insert as the Insert and Enter keys make it, for the keys, the toolbar and the menus: the
    // map is drawn with the new node, the node scrolled into view and reported to the property
    // bar, and the change committed. Nothing, and no commit, without a selected thinking point.
    void InsertAndShow(int kind);
    void InsertAndShowWithText(int kind, const CString& title);
    bool HasSelectedTreeNode() const { return Selected() != nullptr; }
    void InsertRelative(CTreeNode* node, int kind, const CString& title);
    void DeleteSelection();
    void DeleteSelectedNodeOnly();
    void DeleteLinkLine();
    void CopyBranch();
    void CopyNode();
    void CutBranch();
    void CutNode();
    void PasteFromCopyBuffer();
    void PasteClipboardText();
    void PasteImage();
    void LinesToNodes(const CString& text);
    void SetSymbol(int index);
    void ClearSymbol();
    void ToggleAttachmentMark();
    void ClearAttachmentMark();
    void ToggleMemo();
    void SetNodeTextColor(COLORREF color, bool wholeBranch);
    void SetNodeBorderColor(COLORREF color, bool wholeBranch, CTreeNode* node = nullptr);
    void SetNodeEdgeColor(COLORREF color, bool wholeBranch, CTreeNode* node = nullptr);
    void SetNodeType(int type, bool wholeBranch);
    void SetNodeFont(const CString& face, bool wholeBranch);
    void SetFreeNodeTextColor(COLORREF color);
    void SetSelectedNodeText(const CString& text);
    void SetExpanded(int flag);
    void CopyFormat();
    void PasteFormat();
    void ToggleBoundary();
    void ToggleBlink();
    void ToggleMosaic();
    void ToggleMultiLineHide();
    void ToggleClock() { SetClockOn(!m_painter.Clock.On); Redraw(); }
    // Blinking of the map's blinking nodes, on from the start of the view's blink rhythm.
    void ToggleBlinking();
    void ClearArmOfNode();
    void InsertFreeNode();
    void InsertImageFromMainFrame(std::unique_ptr<CxImage> image);
    bool ImportTabText(const CString& path);
    // 99999999 a week plan from this week's Sunday, 99999998 ten days from today; `today`
    // stands in for the local date (tests).
    void BuildDatePlanMap(int code, const std::tm* today = nullptr);
    void ShowDigestText(const CString& text);
    // The context menu's commands: the menu's choice is sent to the canvas's window, whose
    // handler for this range runs OnContextCommand.
    static constexpr UINT kFirstContextCommand = 1622;
    static constexpr UINT kLastContextCommand = 1636;
    void ShowContextMenu(POINT screen);
    void OnContextCommand(UINT id);
    void NotifySelectionProperties(int flag, int kind);
    // What the property bar shows of the selection: of the selected thinking point (kind 0),
    // free point (1), relation line (2) or picture (3), or, with kind -1, of whichever of them
    // is selected. False when that kind has no selection.
    bool SelectionPropertiesOf(int kind, SelectionProperties& properties) const;
    // The selection is reported to the property bar where the canvas selects; an undo, a redo,
    // an import or a map loaded into the view changes it without a report. Every repaint the
    // canvas asks for posts one check (WM_CHECK_SELECTION), which reports the selection when it
    // is not the one reported last, so that the bar always shows (and edits) what is selected.
    void CheckSelectionReport();
    // A new title (text) for the selected thinking point (both halves of the central topic),
    // free point or relation line, typed outside the canvas: one undo step, written in the
    // item's own colour; an unchanged text changes nothing.
    void RetitleSelection(const CString& text);

    const CString& CopyXml() const { return m_copyXml; }
    const CString& CopyPlainText() const { return m_copyText; }
    const RememberedFormat& Format() const { return m_format; }
    // Where the next free node or picture is put (client point of the pointer), for commands that
    // place at the cursor; tests set it.
    POINT CursorClient() const;
    void SetCursorOverride(const POINT* client);
    // Whether the pointer is over the canvas itself (not over a bar or window in front of it).
    bool PointerOverCanvas() const;
    // Where a picture handed to the map goes (client point of its top left corner): at the
    // pointer when the pointer is over the canvas, else centred in what the canvas shows, so a
    // picture double-clicked in a side bar is not put where that bar is, out of sight.
    POINT PicturePlace(SIZE picture) const;

    // ---- pictures of the whole map (MapCanvasExport.cpp) ------------------------------------------
    // The whole map drawn as the window shows it, on white, with 12 pixels beyond its right and
    // 40 below its bottom; null (with `refused` saying why) when it would be too large.
    std::unique_ptr<PaintBuffer> RenderWholeMap(CString* refused = nullptr);
    // The same picture drawn band by band into one buffer as wide as the picture and `bandRows`
    // high: `deliver(band, rows)` takes the first `rows` rows of each band, top band first (false
    // stops the drawing). `size` gets the picture's size before the first band. False, with
    // `refused` saying why when the picture cannot be made, or when `deliver` stopped it.
    bool RenderWholeMapInBands(int bandRows, const std::function<bool(const PaintBuffer& band, int rows)>& deliver,
                               SIZE* size = nullptr, CString* refused = nullptr);
    static constexpr int kExportBandRows = 512;
    // Type 1 BMP (".bmp" added when missing), 3 PNG, 4 GIF; 2 (JPEG) writes nothing here. False
    // for an empty path and, with a message, when the picture cannot be made or written.
    bool SaveMapImage(const CString& path, int type);
    // Failures are shown in a message box and make the result false.
    bool SaveMapJpeg(const CString& path);
    bool SaveMapPdf(const CString& path);
    // The picture as a device-independent bitmap on the clipboard.
    bool CopyMapImage();
    // The picture fitted into the printer's page, aspect kept, at its top-left corner.
    void PrintMap();

    // ---- CMapHost ------------------------------------------------------------------------------
    void Invalidate() override;
    void OnMapReset() override;
    void OnNodeDestroyed(CBasicNode* node) override;
    void NodesComing(std::size_t count) override;
    // The main window's calls go to the shell.
    void MarkTabModified() override;
    void ShowDigestText(int which, const CString& text) override;
    std::string GetSymbolIcon(int index) override;
    bool SetCustomSymbolIcon(int index, const std::string& iconBytes) override;
    void ReportError(const CString& message) override;
    // A small grey-framed square: the picture of an image placeholder.
    MapPicture PlaceholderPicture() override;
    // The open-file dialog over this view; the current folder is left as it was.
    CString PickImageFile(const CString& filter) override;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Lays the map out for the client area and sets the scroll bars until the area stays as it is.
    void SettleScrollBars();
    void Redraw();
    // Asks for a frame after changes the document was told of node by node (NodeChanged): the
    // frame lays out the named nodes' branches alone and moves what follows them.
    void RepaintNamed();
    void Tail();
    void ReportTreeSelection();
    // The selected object of what SelectionPropertiesOf(kind) describes, or null.
    const void* SelectedObjectOf(int kind) const;
    void RememberReport(int kind, const SelectionProperties& properties);
    bool OpenEditor(EditKind kind, RECT mapRect, int reserveExtra, const CString& text, const CString& style,
                    bool collapse, const CString& face, int size);
    void CloseEditor();
    // The editor just opened edits the title of `n`, typed in its text colour.
    void BeginTitleEdit(CTreeNode* n);
    void BeginFreeNodeEdit(CFloatNode* f);
    bool EditorAlive() const;
    bool EditedNodeAlive() const;
    CTreeNode* Selected() const { return m_doc.SelectedNode; }
    CTreeNode* RootOfSide(int side) const { return side == 1 ? m_doc.RightRoot : m_doc.LeftRoot; }
    bool CopyToClipboard(const CString& text);
    CString ClipboardText();
    // The node and both heads when it is the central topic; each is then named to the document
    // as changed.
    template <class Set> void ApplyToNode(CTreeNode* node, Set set);

    MapViewShell* m_shell;
    CMapDocument m_doc;
    MapLayout m_layout{m_doc};
    MapPainter m_painter{m_layout};
    std::unique_ptr<CBlinkThread> m_blink;
    std::unique_ptr<PaintBuffer> m_buffer;
    HWND m_hwnd = nullptr;

    std::unique_ptr<CBasicEdit> m_editor;
    std::vector<std::unique_ptr<CBasicEdit>> m_retiredEditors;
    EditKind m_editKind = EditKind::None;
    CTreeNode* m_editNode = nullptr;
    CString m_editCode;
    CFloatNode* m_editFloat = nullptr;
    int m_editLine = -1;
    int m_editArm = -1;
    bool m_pendingFree = false;
    POINT m_pendingPos{0, 0};
    SIZE m_pendingSize{0, 0};
    CString m_copyXml;
    CString m_copyText;
    RememberedFormat m_format;
    bool m_cursorOverridden = false;
    POINT m_cursorOverride{0, 0};

    // What a picture of the whole map is made from: the window's client size and scroll
    // positions, the picture's size, where the map's origin lies in it, and the time shown.
    struct WholeMapPlan {
        SIZE Client{0, 0};
        POINT Scroll{0, 0};
        int Width = 0;
        int Height = 0;
        POINT Origin{0, 0};
        std::uint64_t Ticks = 0;
        int Now[3] = {0, 0, 0};
    };
    // Lays the map out as the window has it and sizes its picture; false (with `refused` saying
    // why) when the picture would be too large (`asPicture`: to be held in memory whole).
    bool PlanWholeMap(WholeMapPlan& plan, CString* refused, bool asPicture = true);
    void PrintMapDrawing(HDC printer, const WholeMapPlan& plan, SIZE size);
    void PrintMapPicture(HDC printer, SIZE size);
    bool WriteWholeMapPng(const CString& path, CString& error);
    void ShowError(const CString& text);
    // The whole map's picture (RenderWholeMap), or null after saying why it cannot be made.
    std::unique_ptr<PaintBuffer> RenderWholeMapOrSay();
    // The whole map's picture as a device-independent bitmap, its size in `size`; null after
    // saying why when it cannot be made.
    HGLOBAL WholeMapDibOrSay(SIZE* size);
    void ShowBox(const CString& text, const CString& caption, UINT style);
    // Mouse state (MapCanvasMouse.cpp).
    POINT ToMap(POINT client) const;
    void SetDragMode(int mode);
    bool PressOnLineHandle(POINT client);
    bool PressOnClock(POINT client);
    bool PressOnFreeOrImage(POINT mapPoint, POINT client);
    void LinkByClick(POINT mapPoint, bool right, bool curve);
    bool PressOnTreeNode(POINT mapPoint, bool right);
    void PressOnEmptyCanvas(POINT client);
    void HoverTests(POINT client);
    bool InLinkRing(POINT mapPoint) const;
    void AutoScroll(POINT client);
    void DropNode(POINT client);
    void InsertDraggedChild(POINT client);
    void FinishLinkDrag(POINT client);
    bool DoubleClickOnTreeNode(POINT mapPoint, bool right, bool shift);
    CFloatNode* FreeNodeAt(POINT mapPoint, const CFloatNode* except = nullptr) const;
    const HitMap& HalfHits(bool right) const { return right ? m_layout.RightHitMap : m_layout.LeftHitMap; }
    bool RightHalf(POINT mapPoint) const;
    bool m_armFree = false;
    bool m_armImage = false;
    POINT m_last{0, 0};
    bool m_dragChanged = false;
    CFloatNode* m_absorbed = nullptr;
    CBasicNode* m_linkTarget = nullptr;
    // What the property bar was told last, and whether a check of it is posted.
    struct ReportedSelection {
        bool valid = false;
        const void* object = nullptr;
        SelectionProperties properties;
    };
    ReportedSelection m_reported;
    bool m_selectionCheckPosted = false;
};

template <class Set> void MapCanvas::ApplyToNode(CTreeNode* node, Set set)
{
    if (!node)
        return;
    // What is set may be the title or the face: the next layout measures the node again.
    if (m_doc.IsRootNode(node)) {
        set(m_doc.LeftRoot);
        set(m_doc.RightRoot);
        m_doc.NodeChanged(m_doc.LeftRoot);
        m_doc.NodeChanged(m_doc.RightRoot);
        return;
    }
    set(node);
    m_doc.NodeChanged(node);
}
