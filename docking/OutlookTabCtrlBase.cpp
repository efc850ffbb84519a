/*
 * Keeps the selector's items, works out where the caption, page, divider, large stack and compact
 * row sit, and turns mouse input into hover, press, divider drag and selection. RecalcLayout is
 * the hub: Update, OnSize and the divider handlers call it. It fixes item order, rectangles, the
 * shown page and the tooltip tools that paint, hit testing and the mouse handlers then read. A
 * mouse target is a Target value that is either a fixed code or an item pointer, shared through
 * m_hot and m_pressed by the mouse handlers, StateOf and the drawing hooks. The divider is
 * reported as a non-client hit, so a press on it arrives through the non-client handlers and the
 * drag then continues under capture in OnMouseMove.
 */
#include "docking/OutlookTabCtrlBase.h"

#include "docking/VirtualWindowClient.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Timer id 1, polled every 10 ms while something is hot, so the highlight is dropped once the
// cursor leaves the buttons even though no mouse move arrives from outside the control.
constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverMs = 10;

// The class is registered at most once per process, by the initialiser of the function-local
// static; the name is returned either way and is what Create passes to CreateEx.
const char* RegisterSelectorClass()
{
    static const bool done = [] {
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "BrellixOutlookTabCtrl";
        return ::RegisterClass(&wc) != 0;
    }();
    (void)done;
    return "BrellixOutlookTabCtrl";
}

// Moves a page to a rectangle of the control's client area, whichever window the page is a
// child of (the control or the control's parent).
void MovePage(HWND control, HWND page, CRect r)
{
    // A null or destroyed page is skipped. The rectangle's two points are mapped from the
    // control's client coordinates into those of the page's parent; width and height are floored
    // at zero, since a cramped control can leave the page rectangle inverted.
    if (!page || !::IsWindow(page))
        return;
    ::MapWindowPoints(control, ::GetParent(page), reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(page, r.left, r.top, std::max<LONG>(0, r.Width()), std::max<LONG>(0, r.Height()), TRUE);
}

} // namespace

BEGIN_MESSAGE_MAP(OutlookTabCtrlBase, CWnd)
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_PAINT()
    ON_WM_NCHITTEST()
    ON_WM_SETCURSOR()
    ON_WM_SIZE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

OutlookTabCtrlBase::OutlookTabCtrlBase() = default;

OutlookTabCtrlBase::~OutlookTabCtrlBase()
{
    if (m_hWnd)
        DestroyWindow();
}

// Copies each font through its LOGFONT, so the control owns its fonts and the caller keeps the
// handles given. The old fonts are deleted first, so a null handle, or one GetObject cannot read,
// leaves that font uncreated.
void OutlookTabCtrlBase::SetFonts(HFONT caption, HFONT button)
{
    LOGFONT lf;
    m_fontCaption.DeleteObject();
    m_fontButton.DeleteObject();
    if (caption && ::GetObject(caption, sizeof lf, &lf))
        m_fontCaption.CreateFontIndirect(&lf);
    if (button && ::GetObject(button, sizeof lf, &lf))
        m_fontButton.CreateFontIndirect(&lf);
}

// WS_BORDER is taken out of the style and kept in m_border, so the border is reserved by
// OnNcCalcSize and drawn by OnNcPaint through DrawBorder instead of by Windows. WS_CLIPCHILDREN
// keeps painting off pages that are children of the control. A failing CreateToolTip destroys the
// window and returns FALSE; SWP_FRAMECHANGED makes Windows recompute the frame through
// OnNcCalcSize.
BOOL OutlookTabCtrlBase::Create(CWnd* parent, DWORD style, const RECT& rect, UINT id)
{
    auto gui = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    SetFonts(gui, gui);
    m_border = (style & WS_BORDER) ? 1 : 0;
    style &= ~WS_BORDER;
    if (!CreateEx(0, RegisterSelectorClass(), "", style | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    if (!CreateToolTip()) {
        DestroyWindow();
        return FALSE;
    }
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    return TRUE;
}

void OutlookTabCtrlBase::RecordSize(CImageList& list, int& width, int& height)
{
    // An empty list reports 0 x 0, so the size measures ignore it.
    width = height = 0;
    if (list.GetSafeHandle())
        list.GetIconSize(&width, &height);
}

void OutlookTabCtrlBase::SetImageLists(CImageList* large, CImageList* compact, CImageList* largeDisabled,
                                       CImageList* compactDisabled)
{
    // Each given list is copied with Create and its icon size recorded, replacing any size assumed
    // by SetImageListsWhenDrawn; a null one keeps both the old list and its size.
    auto take = [](CImageList& kept, CImageList* given, int& w, int& h) {
        if (!given)
            return;
        kept.Create(given);
        RecordSize(kept, w, h);
    };
    take(m_large, large, m_largeWidth, m_largeHeight);
    take(m_compactList, compact, m_compactWidth, m_compactHeight);
    take(m_largeDisabled, largeDisabled, m_largeDisabledWidth, m_largeDisabledHeight);
    take(m_compactDisabled, compactDisabled, m_compactDisabledWidth, m_compactDisabledHeight);
}

void OutlookTabCtrlBase::SetImageListsWhenDrawn(CSize large, std::function<void()> makeLarge, CSize compact,
                                                std::function<void()> makeCompact)
{
    m_makeLarge = std::move(makeLarge);
    m_makeCompact = std::move(makeCompact);
    // Sizes are taken only for a kind that has a maker; an empty maker cancels a pending one and
    // leaves the recorded size.
    if (m_makeLarge) {
        m_largeWidth = large.cx;
        m_largeHeight = large.cy;
    }
    if (m_makeCompact) {
        m_compactWidth = compact.cx;
        m_compactHeight = compact.cy;
    }
}

// OnPaint calls this for every visible button; after the first call for a kind the stored maker is
// empty, so later calls do nothing.
void OutlookTabCtrlBase::MakePendingImages(bool large)
{
    // Taken first: the maker sets the lists, which asks nothing of this again.
    if (std::function<void()> make = std::exchange(large ? m_makeLarge : m_makeCompact, nullptr))
        make();
}

// Items are owned by m_items through unique_ptr, so the returned handle stays valid as the vector
// grows. If nothing is selected, the first visible enabled item becomes selected, which makes the
// first item added the selection. Other items' pages are hidden; no page is moved here,
// RecalcLayout places the selected one.
OutlookTabCtrlBase::HITEM OutlookTabCtrlBase::AddItem(HWND page, LPCSTR caption, int largeImage, int compactImage)
{
    auto item = std::make_unique<Item>();
    item->page = page;
    item->caption = caption ? caption : "";
    item->largeImage = largeImage;
    item->compactImage = compactImage;
    HITEM handle = item.get();
    m_items.push_back(std::move(item));
    if (!m_selected) {
        for (const auto& candidate : m_items) {
            if (candidate->visible && !candidate->disabled) {
                m_selected = candidate.get();
                break;
            }
        }
    }
    if (m_selected != handle && page && ::IsWindow(page))
        ::ShowWindow(page, SW_HIDE);
    return handle;
}

OutlookTabCtrlBase::HITEM OutlookTabCtrlBase::GetItemHandle(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

int OutlookTabCtrlBase::VisibleCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i->visible != 0; }));
}

// Counts visible items up to the first visible compact one. RecalcLayout keeps every compact item
// after every large one, so afterwards this is the number of large buttons; before it, [large,
// compact, large] counts 1.
int OutlookTabCtrlBase::GetLargeButtonCount() const
{
    int count = 0;
    for (const auto& item : m_items) {
        if (!item->visible)
            continue;
        if (item->compact)
            break;
        ++count;
    }
    return count;
}

int OutlookTabCtrlBase::GetCompactButtonCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                          [](const auto& i) { return i->visible && i->compact; }));
}

// Walking back from the last item, makes the last visible large item compact, one per call. Hidden
// items passed on the way are marked compact too, keeping them in the compact tail. Takes effect
// at the next RecalcLayout.
void OutlookTabCtrlBase::ShowFewerButtons()
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        Item& item = **it;
        if (!item.visible) {
            item.compact = 1;
            continue;
        }
        if (item.compact)
            continue;
        item.compact = 1;
        return;
    }
}

// The first count visible items become large and the rest compact; hidden items keep their flag. A
// count above the visible count makes all large, zero or less makes all compact.
void OutlookTabCtrlBase::SetLargeButtonCount(int count)
{
    int seen = 0;
    for (auto& item : m_items) {
        if (!item->visible)
            continue;
        item->compact = seen < count ? 0 : 1;
        ++seen;
    }
}

// Lays out, then repaints at once through RDW_UPDATENOW instead of waiting for a later WM_PAINT.
void OutlookTabCtrlBase::Update()
{
    RecalcLayout();
    if (m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---- measuring -------------------------------------------------------------------------------

int OutlookTabCtrlBase::TextHeight(CFont& font)
{
    // Measures "H" in the font on a memory DC compatible with the screen; the height stays 0 when
    // measuring fails.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font.m_hObject);
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, "H", 1, &size);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return size.cy;
}

int OutlookTabCtrlBase::GetCaptionHeight()
{
    return TextHeight(m_fontCaption) + 12;
}

int OutlookTabCtrlBase::GetLargeButtonHeight()
{
    // The tallest of the button text and both large image heights, plus 6: text 13 and images 24
    // give 30. Layout gives each large button one more pixel.
    return std::max({TextHeight(m_fontButton), m_largeHeight, m_largeDisabledHeight}) + 6;
}

int OutlookTabCtrlBase::GetCompactRowHeight()
{
    // Never shorter than a large button: 16-pixel compact images under 30-pixel large buttons
    // still give a 30-pixel row.
    return std::max(GetLargeButtonHeight(), std::max(m_compactHeight, m_compactDisabledHeight) + 6);
}

int OutlookTabCtrlBase::GetCompactButtonWidth()
{
    return std::max(m_compactWidth, m_compactDisabledWidth) + 6;
}

void OutlookTabCtrlBase::GetButtonLook(const ButtonState& state, bool* highlighted, bool* pushed)
{
    // With nothing pressed, a button is highlighted when exactly one of selected and hot holds and
    // pushed when both do, so a hot unselected button highlights and a hot selected one looks
    // pushed. During a press the selection stays highlighted and the pressed button looks pushed
    // only while the mouse is over it.
    if (m_pressed == kTargetNone) {
        *highlighted = state.selected != state.hot;
        *pushed = state.selected && state.hot;
    } else {
        *highlighted = state.selected;
        *pushed = state.hot && state.pressed;
    }
}

OutlookTabCtrlBase::ButtonState OutlookTabCtrlBase::StateOf(Target target) const
{
    ButtonState state;
    // kTargetNone never matches, so a null item, whose target is 0, or an empty selection gives an
    // all-false state.
    state.selected = target != kTargetNone && target == TargetOf(m_selected);
    state.hot = target != kTargetNone && target == m_hot;
    state.pressed = target != kTargetNone && target == m_pressed;
    return state;
}

OutlookTabCtrlBase::ButtonState OutlookTabCtrlBase::StateOf(HITEM item) const
{
    return StateOf(TargetOf(item));
}

void OutlookTabCtrlBase::GetButtonLookOf(HITEM item, bool* highlighted, bool* pushed)
{
    GetButtonLook(StateOf(item), highlighted, pushed);
}

// ---- layout ----------------------------------------------------------------------------------

void OutlookTabCtrlBase::RecalcLayout()
{
    if (!m_hWnd)
        return;
    // Every item before the first visible compact one is large, every one from it on compact.
    bool compactFound = false;
    // e.g. [A large, B compact, C large], all visible, becomes [A large, B compact, C compact];
    // hidden items take the flag of their place too.
    for (auto& item : m_items) {
        compactFound |= item->visible && item->compact;
        item->compact = compactFound ? 1 : 0;
    }
    m_firstLarge = m_lastLarge = nullptr;
    for (auto& item : m_items) {
        if (!item->visible || item->compact)
            continue;
        if (!m_firstLarge)
            m_firstLarge = item.get();
        m_lastLarge = item.get();
    }
    const int large = GetLargeButtonCount();
    const int compact = GetCompactButtonCount();
    const int h = GetLargeButtonHeight();
    const int w = GetCompactButtonWidth();
    const int rowHeight = GetCompactRowHeight();

    // Areas stack from the bottom: compact row, the menu button cut from its right end, large
    // slots of h + 1, the divider, and the page between caption and divider. Client 200 high,
    // caption 25, row 30 and three 29-pixel buttons give row 170-200, stack 80-170, divider 73-80,
    // page 25-73.
    GetClientRect(&m_rectClient);
    const CRect& c = m_rectClient;
    m_rectCaption.SetRect(c.left, c.top, c.right, c.top + (m_captionShown ? GetCaptionHeight() : 0));
    m_rectCompact.SetRect(c.left, c.bottom - rowHeight, c.right, c.bottom);
    m_rectMenu.SetRect(m_rectCompact.right - (m_menuButton ? w : 0), m_rectCompact.top, m_rectCompact.right,
                       m_rectCompact.bottom);
    m_rectCompact.right = m_rectMenu.left;
    m_rectLarge.SetRect(c.left, m_rectCompact.top - (h + 1) * large, c.right, m_rectCompact.top);
    m_rectDivider.SetRect(c.left, m_rectLarge.top - GetDividerHeight(), c.right, m_rectLarge.top);
    m_rectPage.SetRect(c.left, m_rectCaption.bottom, c.right, m_rectDivider.top);

    int x = m_rectCompact.left;
    // Alignment 0 right-aligns compact buttons that fit: row width 150, w 30 and three buttons
    // start at x 60; otherwise they start at the left edge.
    if (m_compactAlign == 0 && m_rectCompact.Width() > w * compact)
        x = m_rectCompact.right - w * compact;
    int k = 0;
    for (auto& item : m_items) {
        if (!item->visible) {
            item->button.SetRectEmpty();
        } else if (item->compact) {
            item->button.SetRect(x, m_rectCompact.top, x + w, m_rectCompact.bottom);
            x += w;
        } else {
            const int top = m_rectLarge.top + k * (h + 1);
            item->button.SetRect(m_rectLarge.left, top, m_rectLarge.right, std::min<int>(top + h + 1, m_rectLarge.bottom));
            ++k;
        }
    }

    HITEM before = m_selected;
    // A selection that is gone, hidden or disabled moves to the first visible enabled item, or to
    // none. The new page is placed and shown before the previous one is hidden.
    if (!m_selected || !m_selected->visible || m_selected->disabled) {
        m_selected = nullptr;
        for (auto& item : m_items) {
            if (item->visible && !item->disabled) {
                m_selected = item.get();
                break;
            }
        }
    }
    if (m_selected && m_selected->page && ::IsWindow(m_selected->page)) {
        MovePage(m_hWnd, m_selected->page, m_rectPage);
        if (!::IsWindowVisible(m_selected->page))
            ::ShowWindow(m_selected->page, SW_SHOW);
    }
    if (before != m_selected && before && before->page && ::IsWindow(before->page))
        ::ShowWindow(before->page, SW_HIDE);

    if (m_toolTip && m_toolTip->GetSafeHwnd()) {
        // Tools are dropped by id from the count down to 1, then re-added with ids 1, 2, ... in
        // item order, one per visible compact button over its rectangle, so the tips follow the
        // current layout.
        for (int id = m_toolTip->GetToolCount(); id >= 1; --id)
            m_toolTip->DelTool(this, static_cast<UINT_PTR>(id));
        UINT_PTR id = 0;
        for (auto& item : m_items) {
            if (item->visible && item->compact)
                m_toolTip->AddTool(this, item->caption.GetString(), &item->button, ++id);
        }
    }
}

OutlookTabCtrlBase::Target OutlookTabCtrlBase::HitTest(CPoint client) const
{
    // Items are tested first, and a disabled button yields kTargetNone without falling through. An
    // item target is the item's heap address, which is never 0, 1 or 2, so it cannot be taken for
    // a fixed code.
    for (const auto& item : m_items) {
        if (item->visible && item->button.PtInRect(client))
            return item->disabled ? kTargetNone : TargetOf(item.get());
    }
    if (m_rectDivider.PtInRect(client))
        return kTargetDivider;
    if (m_rectMenu.PtInRect(client))
        return kTargetMenu;
    return kTargetNone;
}

void OutlookTabCtrlBase::SelectItem(HITEM item)
{
    // Only a visible, enabled item other than the current one is selected. Neither CanSelectItem
    // nor OnItemSelected is called here; OnLButtonUp calls both around it.
    if (!item || item == m_selected || !item->visible || item->disabled)
        return;
    if (std::none_of(m_items.begin(), m_items.end(), [item](const auto& i) { return i.get() == item; }))
        return;
    MovePage(m_hWnd, item->page, m_rectPage);
    if (item->page && ::IsWindow(item->page))
        ::ShowWindow(item->page, SW_SHOW);
    if (m_selected && m_selected->page && ::IsWindow(m_selected->page))
        ::ShowWindow(m_selected->page, SW_HIDE);
    m_selected = item;
    if (m_hWnd)
        Invalidate(FALSE);
}

BOOL OutlookTabCtrlBase::PreTranslateMessage(MSG* msg)
{
    if (m_toolTip && m_toolTip->GetSafeHwnd())
        m_toolTip->RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

// ---- messages --------------------------------------------------------------------------------

void OutlookTabCtrlBase::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    // The default calculation runs first; the client rectangle is then shrunk by the border width
    // on each side, never below zero size.
    Default();
    if (!m_border || !params)
        return;
    const int b = GetBorderWidth();
    RECT& r = params->rgrc[0];
    r.left += b;
    r.top += b;
    r.right = std::max(r.left, r.right - b);
    r.bottom = std::max(r.top, r.bottom - b);
}

void OutlookTabCtrlBase::OnNcPaint()
{
    // With a border, the whole non-client area is drawn by DrawBorder and the default frame
    // painting is skipped.
    if (!m_border) {
        Default();
        return;
    }
    CWindowDC dc(this);
    DrawBorder(dc);
}

void OutlookTabCtrlBase::OnPaint()
{
    // Only DrawCaption gets the caption font selected. Buttons are drawn after the compact row
    // background, each clipped to its own rectangle between SaveDC and RestoreDC, so no hook
    // paints outside its button.
    VirtualWindowClient dc(this);
    if (!dc.IsValid())
        return;
    CFont* old = dc.SelectObject(&m_fontCaption);
    DrawCaption(dc, m_rectCaption);
    dc.SelectObject(old);
    DrawDivider(dc, m_rectDivider);
    if (m_menuButton)
        DrawMenuButton(dc, m_rectMenu);
    DrawButtonBackground(dc, ButtonState{}, m_rectCompact);
    for (auto& item : m_items) {
        if (!item->visible)
            continue;
        // The pictures of this button's kind are made just before it is drawn the first time.
        MakePendingImages(!item->compact);
        dc.SaveDC();
        dc.IntersectClipRect(&item->button);
        if (item->compact)
            DrawCompactButton(dc, item.get());
        else
            DrawLargeButton(dc, item.get(), true);
        dc.RestoreDC(-1);
    }
    // With no selection no page covers the page area, so it is filled with the window colour.
    if (!m_selected)
        dc.FillSolidRect(&m_rectPage, ::GetSysColor(COLOR_WINDOW));
}

LRESULT OutlookTabCtrlBase::OnNcHitTest(CPoint screen)
{
    CPoint client = screen;
    ScreenToClient(&client);
    // The divider gets a custom non-client hit code, so the cursor, presses and double clicks over
    // it come through the non-client handlers; when not draggable it stays client area.
    if (m_dividerDraggable && m_rectDivider.PtInRect(client))
        return kOutlookHitDivider;
    return Default();
}

BOOL OutlookTabCtrlBase::OnSetCursor(CWnd*, UINT hit, UINT)
{
    if (hit != kOutlookHitDivider)
        return static_cast<BOOL>(Default());
    ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
    return TRUE;
}

void OutlookTabCtrlBase::OnSize(UINT, int, int)
{
    RecalcLayout();
    Invalidate(FALSE);
}

void OutlookTabCtrlBase::OnNcLButtonDown(UINT hit, CPoint screen)
{
    if (hit != kOutlookHitDivider) {
        Default();
        return;
    }
    // Start point in client coordinates and the large count at the press; OnMouseMove measures the
    // drag from them. Capture turns the following moves and the release into client messages.
    m_dragStart = screen;
    ScreenToClient(&m_dragStart);
    m_dragStartLarge = GetLargeButtonCount();
    m_pressed = kTargetDivider;
    SetCapture();
}

void OutlookTabCtrlBase::OnNcLButtonDblClk(UINT hit, CPoint)
{
    if (hit != kOutlookHitDivider) {
        Default();
        return;
    }
    // Toggles: with any compact button all become large, otherwise all become compact.
    SetLargeButtonCount(GetCompactButtonCount() > 0 ? VisibleCount() : 0);
    Update();
}

void OutlookTabCtrlBase::OnMouseMove(UINT, CPoint point)
{
    if (m_pressed == kTargetDivider) {
        // Whole button heights moved, rounded half away from zero; moving up adds large buttons.
        const double moved = static_cast<double>(point.y - m_dragStart.y) / (GetLargeButtonHeight() + 1);
        const int steps = -static_cast<int>(std::lround(moved));
        const int count = std::clamp(m_dragStartLarge + steps, 0, VisibleCount());
        if (count != GetLargeButtonCount()) {
            SetLargeButtonCount(count);
            Update();
        }
        return;
    }
    const Target hit = HitTest(point);
    // Moving over nothing keeps the last hot target for the hover timer to clear; the timer starts
    // only on the change from nothing hot.
    if (hit == kTargetNone || hit == m_hot)
        return;
    const bool wasCold = m_hot == kTargetNone;
    m_hot = hit;
    Invalidate(FALSE);
    if (wasCold)
        m_hoverTimer = SetTimer(kHoverTimer, kHoverMs);
}

void OutlookTabCtrlBase::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        Default();
        return;
    }
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    const Target hit = client.PtInRect(cursor) ? HitTest(cursor) : kTargetNone;
    // The timer keeps running while the cursor is on a button or the menu button; off the client
    // area, over nothing or over the divider it stops and the hot target is cleared.
    if (hit != kTargetNone && hit != kTargetDivider)
        return;
    KillTimer(kHoverTimer);
    m_hoverTimer = 0;
    m_hot = kTargetNone;
    Invalidate(FALSE);
}

void OutlookTabCtrlBase::OnLButtonDown(UINT, CPoint point)
{
    // Only a target can be pressed; capture keeps the release coming here when it happens outside
    // the control.
    const Target hit = HitTest(point);
    if (hit == kTargetNone)
        return;
    m_pressed = hit;
    Invalidate(FALSE);
    SetCapture();
}

void OutlookTabCtrlBase::OnLButtonUp(UINT, CPoint point)
{
    if (m_pressed == kTargetNone)
        return;
    const Target hit = HitTest(point);
    const Target pressed = m_pressed;
    // A click fires only when released over the pressed target. The divider never fires, its
    // release only ends the drag; the menu button fires every time, an item only when not already
    // selected.
    const bool fires = hit == pressed && hit != kTargetDivider &&
                       (hit == kTargetMenu || hit != TargetOf(m_selected));
    // Press state and capture are dropped before any callback runs; ReleaseCapture also brings
    // OnCaptureChanged, which clears the hot target and the hover timer.
    m_pressed = kTargetNone;
    if (GetCapture() == this)
        ::ReleaseCapture();
    if (fires && hit == kTargetMenu) {
        OnMenuButtonClick(m_rectMenu);
    } else if (fires) {
        // CanSelectItem may refuse the item. Focus goes to the new page before OnItemSelected is
        // called.
        HITEM item = reinterpret_cast<HITEM>(hit);
        if (CanSelectItem(item)) {
            SelectItem(item);
            if (item->page && ::IsWindow(item->page))
                ::SetFocus(item->page);
            OnItemSelected(item);
        }
    }
    Invalidate(FALSE);
}

void OutlookTabCtrlBase::OnCaptureChanged(CWnd* wnd)
{
    // Capture moving to this same window changes nothing; any other loss ends hover, a press and a
    // divider drag.
    if (wnd && wnd->GetSafeHwnd() == m_hWnd)
        return;
    if (m_hoverTimer) {
        KillTimer(kHoverTimer);
        m_hoverTimer = 0;
    }
    m_hot = kTargetNone;
    m_pressed = kTargetNone;
    Invalidate(FALSE);
}
