// Invalidation, the paint cycle, device contexts on windows, and presenting top-level
// surfaces. Every window paints into its top-level window's surface; the update region is
// kept per window in client coordinates.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/window/Internals.h"
#include "platform/window/SurfaceGlue.h"
#include "platform/window/WindowTable.h"

#include <optional>

using window::WindowPtr;
namespace detail = window::detail;
namespace glue = window::glue;

namespace {

// Gives the client area in its own coordinates, with the top-left at 0,0. For example, a client of
// {4,20,104,70} within the window gives {0,0,100,50}.
RECT ClientBox(const window::WindowRecord& w)
{
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

// w.client is held in window coordinates. The window has a non-client area exactly when any edge
// of it differs from the window bounds {0,0,Width,Height}.
bool HasFrame(const window::WindowRecord& w)
{
    return w.client.left != 0 || w.client.top != 0 || w.client.right != w.Width() || w.client.bottom != w.Height();
}

// A window is due a WM_PAINT for any one of three reasons: a non-empty update region, a requested
// internal paint, or a pending frame.
bool NeedsPaint(const window::WindowRecord& w)
{
    return !w.update.IsEmpty() || w.internalPaint || w.framePending;
}

// Searches depth first, testing the window before its children and the children in list order. A
// hidden, iconic or redraw-locked window ends the search for its whole subtree, so its children
// are never reported even when they need paint.
HWND FindPaintIn(const WindowPtr& w)
{
    if (!(w->style & WS_VISIBLE) || w->iconic || w->redrawLocked)
        return nullptr;
    if (NeedsPaint(*w))
        return w->hwnd;
    for (HWND child : w->children) {
        if (WindowPtr c = detail::Find(child)) {
            if (HWND found = FindPaintIn(c))
                return found;
        }
    }
    return nullptr;
}

// Finds the top-level record whose surface holds this window's pixels.
WindowPtr SurfaceOwner(const window::WindowRecord& w)
{
    return detail::Find(detail::TopLevelOf(w.hwnd));
}

// What a client DC leaves out of the client area: the visible children, the siblings above.
struct Covering {
    // True when the visible children's rectangles are cut out of the DC.
    bool children = false;
    // True when the visible siblings that come earlier in the parent's child list are cut out.
    bool siblings = false;
};

// The window's own choice (WS_CLIPCHILDREN, WS_CLIPSIBLINGS), as GetDC and painting take it.
Covering StyleCovering(const window::WindowRecord& w)
{
    return Covering{(w.style & WS_CLIPCHILDREN) != 0, (w.style & WS_CLIPSIBLINGS) != 0};
}

// Leaves out of a client DC what covers the client area. Rectangles are in the window's client
// coordinates.
void ExcludeCovering(HDC dc, const window::WindowRecord& w, Covering covering)
{
    // Child rectangles are used as they stand, so a child's rect is in its parent's client
    // coordinates, which are the same coordinates this DC draws in.
    auto exclude = [&](const RECT& r) { ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom); };
    if (covering.children) {
        for (HWND child : w.children) {
            WindowPtr c = detail::Find(child);
            if (c && (c->style & WS_VISIBLE))
                exclude(c->rect);
        }
    }
    // Top-level windows have no siblings to clip against, so only child windows go on past this
    // point.
    if (!covering.siblings || !w.IsChild())
        return;
    WindowPtr parent = detail::Find(w.parent);
    if (!parent)
        return;
    for (HWND sibling : parent->children) {
        if (sibling == w.hwnd)
            break;  // siblings after this one lie below it
        WindowPtr s = detail::Find(sibling);
        if (s && (s->style & WS_VISIBLE))
            exclude(rects::Offset(s->rect, -(w.rect.left + w.client.left), -(w.rect.top + w.client.top)));
    }
}

// origin places the window's 0,0 on the top-level surface, and clip is in surface coordinates. The
// result is null when there is no top-level record or it has no surface yet. A covering of nullopt
// means nothing is excluded.
HDC MakeWindowDC(const window::WindowRecord& w, POINT origin, RECT clip, std::optional<Covering> covering)
{
    WindowPtr top = SurfaceOwner(w);
    if (!top || !top->surface)
        return nullptr;
    // The whole clip is recorded as damage before anything is drawn, so the next present hands
    // over whatever is drawn through this DC.
    detail::AddDamage(top->hwnd, clip);
    HDC dc = glue::MakeDC(*top->surface, origin, clip);
    if (!dc)
        return nullptr;
    // A window region (of the window or an ancestor) keeps the drawing inside it.
    if (std::optional<gdi::Region> shape = detail::ShapeInTop(w))
        gdi::SetSurfaceDCVisibleRegion(dc, &*shape);
    if (covering)
        ExcludeCovering(dc, w, *covering);
    return dc;
}

// A small surface for DCs that belong to no window (GetDC(NULL)): measuring works on it.
gdi::Surface* ScreenSurface()
{
    // Created once, on the first call. Its 16x16 size matches the clip that GetDC(NULL) uses.
    static std::shared_ptr<gdi::Surface> screen = glue::MakeSurface(16, 16);
    return screen.get();
}

} // namespace

namespace window::detail {

// rect is in w's client coordinates, and null means the whole client area. Nothing happens unless
// IsVisibleChain holds for w. Each child that overlaps the area gets the overlap in its own client
// coordinates, through recursion.
void InvalidateClient(const WindowPtr& w, const RECT* rect, bool erase, bool allChildren)
{
    if (!w || !IsVisibleChain(*w))
        return;
    RECT box = ClientBox(*w);
    RECT area = rect ? rects::Intersect(*rect, box) : box;
    if (rects::IsEmpty(area))
        return;
    w->update.Add(area);
    if (erase)
        w->erasePending = true;
    // With WS_CLIPCHILDREN and without allChildren, the children's update regions are left alone.
    // The parent's region still covers the area the children occupy.
    if (!allChildren && (w->style & WS_CLIPCHILDREN))
        return;
    for (HWND child : w->children) {
        WindowPtr c = Find(child);
        if (!c || !(c->style & WS_VISIBLE))
            continue;
        RECT overlap = rects::Intersect(area, c->rect);
        if (rects::IsEmpty(overlap))
            continue;
        // The overlap is tested against the child's whole window rect, so an area that touches the
        // child's frame marks that frame for repaint.
        if (HasFrame(*c))
            c->framePending = true;
        // For example, a child rect of {10,10,110,60} with client offset 2,2 and an overlap of
        // {20,20,50,40} gives {8,8,38,28}. The recursive call then clips this to the child's
        // ClientBox, which drops any part that lies in the frame.
        RECT inChild = rects::Offset(overlap, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        InvalidateClient(c, &inChild, erase, allChildren);
    }
}

void InvalidateFrame(const WindowPtr& w)
{
    // Only windows with a non-client area get the flag. Otherwise NeedsPaint would stay true with
    // nothing to draw.
    if (w && HasFrame(*w))
        w->framePending = true;
}

void InvalidateParentArea(const WindowRecord& w)
{
    WindowPtr parent = Find(w.parent);
    // w.rect is in the parent's client coordinates. Erase and allChildren are both forced, so the
    // whole area is repainted, including any children under it.
    if (parent)
        InvalidateClient(parent, &w.rect, true, true);
}

void CreateSurface(const WindowPtr& top)
{
    // Each side is at least 1, so a window of zero size still gets a surface.
    top->surface = glue::MakeSurface(std::max(top->Width(), 1), std::max(top->Height(), 1));
}

void ResizeSurface(const WindowPtr& top)
{
    // A hidden window is painted whole when it is shown: what its surface held is not kept.
    if (top->surface)
        glue::ResizeSurface(*top->surface, std::max(top->Width(), 1), std::max(top->Height(), 1),
                            (top->style & WS_VISIBLE) != 0);
    // The whole window is marked as damage after a resize, whether or not a surface exists.
    top->damage = RECT{0, 0, top->Width(), top->Height()};
}

void AddDamage(HWND top, const RECT& surfaceRect)
{
    if (WindowPtr w = Find(top))
        w->damage = rects::Union(w->damage, surfaceRect);
}

HWND FindPaintTarget(HWND filter)
{
    // With a filter, only that window's subtree is searched. Without one, the result is the first
    // top-level, in TopLevels order, that has anything to paint.
    if (filter) {
        WindowPtr w = FindHere(filter);
        return w && IsVisibleChain(*w) ? FindPaintIn(w) : nullptr;
    }
    for (HWND top : WindowTable::Instance().TopLevels()) {
        WindowPtr w = FindHere(top);
        if (!w)
            continue;
        if (HWND found = FindPaintIn(w))
            return found;
    }
    return nullptr;
}

// Returns true only when the frame is the sole pending work. It also clears framePending, so a
// second call returns false.
bool PaintsFrameOnly(HWND hwnd)
{
    WindowPtr w = Find(hwnd);
    if (!w || !w->framePending || !w->update.IsEmpty() || w->internalPaint)
        return false;
    w->framePending = false;
    return true;
}

LRESULT DefaultEraseBackground(const WindowPtr& w, HDC dc)
{
    HBRUSH brush = w->windowClass->background;
    // Returns 0 when the class has no brush or there is no DC. Callers then keep the erase
    // pending.
    if (!brush || !dc)
        return 0;
    // The box is in client coordinates, and the DC's origin places it on the surface.
    glue::FillBrush(dc, ClientBox(*w), brush);
    return 1;
}

void DefaultNcPaint(const WindowPtr& w)
{
    if (!HasFrame(*w))
        return;
    HDC dc = GetWindowDC(w->hwnd);
    if (!dc)
        return;
    RECT r{0, 0, w->Width(), w->Height()};
    // Draws one ring, 1 pixel wide, on the edge of r, then shrinks r by 1 on every side. The rings
    // therefore nest from the outside in, in the order of the calls. For example, a thick frame
    // uses four rings, and any client-edge rings fall inside those.
    auto frame = [&](COLORREF topLeft, COLORREF bottomRight) {
        glue::FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
        glue::FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
        glue::FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        glue::FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    // A top-level window with a full caption (WS_BORDER and WS_DLGFRAME both set) draws no border
    // rings here. Only the extended edge styles below still apply to it.
    bool desktopFrame = !w->IsChild() && (w->style & WS_CAPTION) == WS_CAPTION;
    if (!desktopFrame) {
        if (w->style & WS_THICKFRAME) {
            frame(face, dark);
            frame(light, shadow);
            frame(face, face);
            frame(face, face);
        } else if ((w->style & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME)) {
            frame(face, dark);
            frame(light, shadow);
            frame(face, face);
        } else if (w->style & WS_BORDER) {
            frame(GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        }
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        frame(shadow, light);
        frame(dark, face);
    }
    if (w->exStyle & WS_EX_STATICEDGE)
        frame(shadow, light);
    glue::FreeDC(dc);
    // Called after the DC is freed, because DrawScrollBars takes its own window DC.
    DrawScrollBars(w);
}

} // namespace window::detail

namespace window {

gdi::Surface* TopLevelSurface(HWND top)
{
    WindowPtr w = detail::Find(top);
    // The result is null for child windows and unknown handles, since only top-levels own
    // surfaces.
    return w && !w->IsChild() ? w->surface.get() : nullptr;
}

namespace {

// Hands the changed part of every top-level surface to the host, through `present`.
void PresentEach(void (Host::*present)(HWND, const RECT&))
{
    Host* host = CurrentHost();
    for (HWND top : WindowTable::Instance().TopLevels()) {
        WindowPtr w = detail::FindHere(top);
        // Windows with no damage are skipped without calling the host.
        if (!w || rects::IsEmpty(w->damage))
            continue;
        // The damage is clipped to the current size, since it can be larger after a shrink. For
        // example, {0,0,800,600} at 640x480 becomes {0,0,640,480}.
        RECT part = rects::Intersect(w->damage, RECT{0, 0, w->Width(), w->Height()});
        // The damage is cleared even when there is no host or the window is hidden, so those
        // changes are not kept for a later present.
        w->damage = RECT{};
        if (host && !rects::IsEmpty(part) && (w->style & WS_VISIBLE))
            (host->*present)(top, part);
    }
}

} // namespace

// Hands each top-level's damage to Host::Present.
void PresentChanges() { PresentEach(&Host::Present); }

// Hands each top-level's damage to Host::PresentNow.
void PresentChangesNow() { PresentEach(&Host::PresentNow); }

} // namespace window

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd) {
        // A null hwnd invalidates every top-level window in full, and the call returns TRUE.
        for (HWND top : window::WindowTable::Instance().TopLevels())
            InvalidateRect(top, nullptr, erase);
        return TRUE;
    }
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // allChildren is false, so a WS_CLIPCHILDREN window leaves its children's regions unchanged.
    detail::InvalidateClient(w, rect, erase != FALSE, false);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    if (!rect) {
        // A null rect clears the update region, the erase flag and the internal paint flag.
        // framePending is left set.
        w->update.Clear();
        w->erasePending = false;
        w->internalPaint = false;
        return TRUE;
    }
    w->update.Subtract(*rect);
    // A partial validate clears the erase flag only once the region is empty, and never clears
    // internalPaint.
    if (w->update.IsEmpty())
        w->erasePending = false;
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // WM_PAINT is sent synchronously to this window alone; children are not painted. The result is
    // TRUE even when nothing is sent.
    if (detail::IsVisibleChain(*w) && !w->redrawLocked && NeedsPaint(*w))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

namespace {

void UpdateTree(HWND hwnd)
{
    UpdateWindow(hwnd);
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return;
    // The children are copied first because the WM_PAINT handlers may create or destroy children
    // while the loop runs.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        UpdateTree(child);
}

} // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    // A null hwnd keeps only RDW_ERASE; every other flag is ignored.
    if (!hwnd)
        return InvalidateRect(nullptr, nullptr, (flags & RDW_ERASE) != 0);
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // When a region is given, RDW_FRAME and RDW_ALLCHILDREN are not applied.
    if ((flags & RDW_INVALIDATE) && region) {
        InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0);
    } else if (flags & RDW_INVALIDATE) {
        detail::InvalidateClient(w, rect, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0);
        if (flags & RDW_FRAME)
            detail::InvalidateFrame(w);
    }
    // internalPaint makes NeedsPaint true even when the update region is empty.
    if (flags & RDW_INTERNALPAINT)
        w->internalPaint = true;
    // The validate runs after the invalidate, so the same rect given with both flags ends up
    // valid. It uses rect and never region.
    if (flags & RDW_VALIDATE)
        ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN)
            UpdateTree(hwnd);
        else
            UpdateWindow(hwnd);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    RECT bounds = w->update.Bounds();
    // *rect is written even when the region is empty, in which case it gets the empty box and the
    // call returns FALSE.
    if (rect)
        *rect = bounds;
    if (rects::IsEmpty(bounds))
        return FALSE;
    // Asked to erase: the background of the invalid part is erased now, as BeginPaint would,
    // and BeginPaint then has nothing left to erase.
    if (erase && w->erasePending) {
        const POINT origin = detail::ClientOriginInTop(*w);
        const RECT clip = rects::Intersect(rects::Offset(bounds, origin.x, origin.y), detail::VisibleClientInTop(*w));
        // If no DC can be made (no surface), erasePending stays set.
        if (HDC dc = MakeWindowDC(*w, origin, clip, StyleCovering(*w))) {
            w->erasePending = false;
            if (!SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0))
                w->erasePending = true;  // nobody erased: BeginPaint reports it in fErase
            ReleaseDC(hwnd, dc);
        }
    }
    return TRUE;
}

namespace {

HRGN RegionOf(const UpdateRegion& update)
{
    // The caller owns the returned region and must DeleteObject it.
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : update.Rects()) {
        HRGN piece = CreateRectRgnIndirect(&r);
        CombineRgn(all, all, piece, RGN_OR);
        DeleteObject(piece);
    }
    return all;
}

// The rectangles of a region. The drawing layer hands out no band list, so a complex region
// is read row by row with PtInRegion; the regions that reach the window layer are small.
std::vector<RECT> RectsOf(HRGN region)
{
    std::vector<RECT> pieces;
    RECT box{};
    int kind = GetRgnBox(region, &box);
    // A null or failed region gives an empty vector, so callers do nothing.
    if (kind == NULLREGION || kind == ERROR || rects::IsEmpty(box))
        return pieces;
    if (kind == SIMPLEREGION) {
        pieces.push_back(box);
        return pieces;
    }
    // Each row becomes 1-pixel-high runs. The cost is one or two PtInRegion calls per pixel of the
    // box, and a round region 100 pixels tall gives at least 100 rectangles.
    for (int y = box.top; y < box.bottom; ++y) {
        int x = box.left;
        while (x < box.right) {
            while (x < box.right && !PtInRegion(region, x, y))
                ++x;
            int start = x;
            while (x < box.right && PtInRegion(region, x, y))
                ++x;
            if (x > start)
                pieces.push_back(RECT{start, y, x, y + 1});
        }
    }
    return pieces;
}

} // namespace

// The erase argument is ignored. The result is the region kind returned by the RGN_COPY.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || !region)
        return ERROR;
    HRGN update = RegionOf(w->update);
    int kind = CombineRgn(region, update, nullptr, RGN_COPY);
    DeleteObject(update);
    return kind;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    // A null region invalidates the whole client area, as InvalidateRect with a null rect does.
    if (!region)
        return InvalidateRect(hwnd, nullptr, erase);
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // Each piece is invalidated on its own, and each piece recurses into the children it overlaps.
    for (const RECT& r : RectsOf(region))
        detail::InvalidateClient(w, &r, erase != FALSE, false);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    if (!region)
        return ValidateRect(hwnd, nullptr);
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // erasePending and internalPaint are left as they are.
    for (const RECT& r : RectsOf(region))
        w->update.Subtract(r);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w || !paint)
        return nullptr;
    // The caret is hidden before any drawing, and EndPaint restores it.
    detail::CaretHideForPaint(hwnd);
    if (w->framePending) {
        w->framePending = false;
        // The frame is painted first, through WM_NCPAINT with wParam 1.
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    RECT bounds = w->update.Bounds();
    bool erase = w->erasePending;
    // A region is built only for more than one rectangle, since a single rectangle equals its
    // bounds.
    HRGN exact = w->update.Rects().size() > 1 ? RegionOf(w->update) : nullptr;
    // The state is cleared before WM_ERASEBKGND and the caller's painting. Invalidations made
    // during painting are therefore kept for the next cycle.
    w->update.Clear();
    w->erasePending = false;
    w->internalPaint = false;

    POINT origin = detail::ClientOriginInTop(*w);
    RECT clip = rects::Intersect(rects::Offset(bounds, origin.x, origin.y), detail::VisibleClientInTop(*w));
    HDC dc = MakeWindowDC(*w, origin, clip, StyleCovering(*w));
    if (exact) {
        // Paint only what was invalid, not the whole box around it.
        if (dc)
            ExtSelectClipRgn(dc, exact, RGN_AND);
        DeleteObject(exact);
    }
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // rcPaint is in client coordinates, not in surface coordinates.
    paint->rcPaint = bounds;
    paint->fErase = erase ? TRUE : FALSE;
    if (erase && dc)
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        glue::FreeDC(paint->hdc);
    detail::CaretRestoreAfterPaint(hwnd);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        gdi::Surface* screen = ScreenSurface();
        // This DC records no damage, so nothing drawn on it is ever presented.
        return screen ? glue::MakeDC(*screen, POINT{0, 0}, RECT{0, 0, 16, 16}) : nullptr;
    }
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return nullptr;
    return MakeWindowDC(*w, detail::ClientOriginInTop(*w), detail::VisibleClientInTop(*w), StyleCovering(*w));
}

HDC GetWindowDC(HWND hwnd)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return nullptr;
    // The DC covers the whole window, frame included, and nothing is excluded, so it draws over
    // children and siblings.
    return MakeWindowDC(*w, detail::WindowOriginInTop(*w), detail::VisibleWindowInTop(*w), std::nullopt);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    HDC dc = nullptr;
    if (flags & (DCX_WINDOW | DCX_USESTYLE)) {
        // DCX_WINDOW takes precedence. With it, the clipping flags have no effect. DCX_USESTYLE
        // alone behaves as GetDC.
        dc = (flags & DCX_WINDOW) ? GetWindowDC(hwnd) : GetDC(hwnd);
    } else if (WindowPtr w = detail::FindHere(hwnd)) {
        // The flags alone say what is left out: without DCX_CLIPCHILDREN the DC draws over the
        // children too (a drag tracker that must show across the panes it passes).
        const Covering covering{(flags & DCX_CLIPCHILDREN) != 0, (flags & DCX_CLIPSIBLINGS) != 0};
        dc = MakeWindowDC(*w, detail::ClientOriginInTop(*w), detail::VisibleClientInTop(*w), covering);
    }
    // The clip region is ignored without either flag, and DCX_EXCLUDERGN wins when both are set.
    if (dc && clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)))
        ExtSelectClipRgn(dc, clip, (flags & DCX_EXCLUDERGN) ? RGN_DIFF : RGN_AND);
    return dc;
}

// The hwnd is ignored. Returns 1 when a DC was freed and 0 for null.
int ReleaseDC(HWND, HDC dc)
{
    if (!dc)
        return 0;
    glue::FreeDC(dc);
    return 1;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    WindowPtr w = detail::FindHere(hwnd);
    if (!w)
        return FALSE;
    // The scrolled contents are painted again rather than copied: the result is the same,
    // and the update region stays exact.
    if (!scrollRect) {
        // Only a whole-client scroll moves the children, by dx,dy in the parent's client
        // coordinates.
        for (HWND child : w->children) {
            if (WindowPtr c = detail::Find(child))
                c->rect = rects::Offset(c->rect, dx, dy);
        }
    }
    // For example, a 200x100 client with clipRect {0,0,200,50} invalidates {0,0,200,50}.
    RECT area = scrollRect ? *scrollRect : ClientBox(*w);
    if (clipRect)
        area = rects::Intersect(area, *clipRect);
    // allChildren is true only for the whole-client scroll, so moved children repaint even under
    // WS_CLIPCHILDREN.
    detail::InvalidateClient(w, &area, true, !scrollRect);
    return TRUE;
}
