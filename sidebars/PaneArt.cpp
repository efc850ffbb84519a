/*
 * Draws each picture with GDI calls inside a resources::Drawn callback and registers it under its
 * id from the header, skipping any id that already has a resource of that kind. Box and Line each
 * make a one-pixel pen (Box also makes a solid brush), select it, draw, put the old objects back
 * and then delete their own, so the DC is left as it was found. RegisterAll runs the whole set
 * once per process through a static flag.
 */
#include "sidebars/PaneArt.h"

#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"

namespace paneart {
namespace {

void Box(HDC dc, RECT r, COLORREF pen, COLORREF fill)
{
    HPEN p = ::CreatePen(PS_SOLID, 1, pen);
    HBRUSH b = ::CreateSolidBrush(fill);
    HGDIOBJ oldPen = ::SelectObject(dc, p);
    HGDIOBJ oldBrush = ::SelectObject(dc, b);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(p);
    ::DeleteObject(b);
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    HPEN p = ::CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc, p);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
    ::SelectObject(dc, old);
    ::DeleteObject(p);
}

// A sheet with a small map on it: a centre box and three branches.
void TemplateSheet(HDC dc, COLORREF accent)
{
    // The sheet fills most of the 32 x 32 cell; the centre box spans x 12 to 20, and the four
    // branches leave its sides at y 16, its middle.
    Box(dc, {5, 2, 27, 30}, RGB(90, 90, 90), RGB(255, 255, 255));
    Box(dc, {12, 13, 20, 19}, accent, accent);
    Line(dc, 20, 16, 24, 8, RGB(80, 80, 80));
    Line(dc, 20, 16, 24, 24, RGB(80, 80, 80));
    Line(dc, 12, 16, 8, 11, RGB(80, 80, 80));
    Line(dc, 12, 16, 8, 22, RGB(80, 80, 80));
}

// A calendar page: a coloured head and a grid of days.
void PlanSheet(HDC dc)
{
    Box(dc, {4, 4, 28, 29}, RGB(90, 90, 90), RGB(255, 255, 255));
    Box(dc, {4, 4, 28, 10}, RGB(180, 40, 40), RGB(210, 60, 60));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // Columns start at x 7, 12, 17 and 22 and rows at y 13, 18 and 23, so the last 3-pixel
            // cell ends at 25 by 26, inside the sheet's corner at 28 by 29.
            const int x = 7 + col * 5, y = 13 + row * 5;
            Box(dc, {x, y, x + 3, y + 3}, RGB(120, 120, 120), RGB(200, 200, 200));
        }
}

// A magnifier over a list.
void QuerySheet(HDC dc)
{
    for (int i = 0; i < 4; ++i)
        Box(dc, {3, 5 + i * 6, 18, 8 + i * 6}, RGB(150, 150, 150), RGB(220, 220, 220));
    HPEN p = ::CreatePen(PS_SOLID, 3, RGB(40, 90, 160));
    HGDIOBJ oldPen = ::SelectObject(dc, p);
    // The null stock brush leaves the lens unfilled, so the list bars show through it; only the
    // pen made here is deleted, not the stock brush.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Ellipse(dc, 14, 8, 26, 20);
    ::MoveToEx(dc, 24, 18, nullptr);
    ::LineTo(dc, 29, 27);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(p);
}

void White(HDC dc, int width)
{
    // Strips are 16 pixels high, and the whole width is painted white first so that pixels no
    // picture covers are white.
    RECT all{0, 0, width, 16};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &all, white);
    ::DeleteObject(white);
}

// A yellow folder in the 16 x 16 cell at `x`.
void Folder(HDC dc, int x)
{
    Box(dc, {x + 1, 3, x + 7, 6}, RGB(160, 120, 20), RGB(240, 200, 80));
    Box(dc, {x + 1, 5, x + 15, 14}, RGB(160, 120, 20), RGB(250, 215, 100));
}

void RegisterIconOnce(UINT id, void (*draw)(HDC))
{
    // An id that is already present as a group icon or as a single icon counts as registered and
    // is left alone.
    if (resources::Find(nullptr, RT_GROUP_ICON, resources::Name(id)) ||
        resources::Find(nullptr, RT_ICON, resources::Name(id)))
        return;
    // The lambda adapts the one-argument drawing function to the callback and ignores the
    // callback's two int arguments.
    resources::RegisterIcon(id, {resources::Drawn(SIZE{32, 32}, [draw](HDC dc, int, int) { draw(dc); })});
}

} // namespace

void RegisterAll()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterIconOnce(kTemplateIcon, [](HDC dc) { TemplateSheet(dc, RGB(60, 140, 210)); });
    RegisterIconOnce(kBuiltInPlanIcon, &PlanSheet);
    RegisterIconOnce(kSavedQueryIcon, &QuerySheet);
    if (!resources::Find(nullptr, RT_BITMAP, resources::Name(kNoteTreeBitmap)))
        resources::RegisterBitmap(kNoteTreeBitmap, resources::Drawn(SIZE{48, 16}, [](HDC dc, int, int) {
            // The strip holds three 16-pixel cells side by side: the folder at x 0, the note at 16
            // and the outline entry at 32.
            White(dc, 48);
            // A group: a yellow folder.
            Folder(dc, 0);
            // A note: a pale sticky sheet with two lines and a folded corner.
            Box(dc, {18, 1, 30, 15}, RGB(170, 150, 60), RGB(255, 245, 160));
            Line(dc, 20, 5, 28, 5, RGB(150, 130, 60));
            Line(dc, 20, 8, 28, 8, RGB(150, 130, 60));
            Line(dc, 20, 11, 25, 11, RGB(150, 130, 60));
            // An outline entry: a bullet before a line of text.
            Box(dc, {34, 6, 38, 10}, RGB(40, 90, 160), RGB(70, 130, 200));
            Line(dc, 40, 8, 46, 8, RGB(90, 90, 90));
        }));
    if (!resources::Find(nullptr, RT_BITMAP, resources::Name(kLibraryTreeBitmap)))
        resources::RegisterBitmap(kLibraryTreeBitmap, resources::Drawn(SIZE{32, 16}, [](HDC dc, int, int) {
            White(dc, 32);
            Folder(dc, 0);
            // A map: a page with a centre box and its branches.
            Box(dc, {17, 1, 31, 15}, RGB(64, 64, 128), RGB(250, 250, 250));
            Box(dc, {22, 6, 26, 10}, RGB(30, 80, 190), RGB(60, 120, 220));
            Line(dc, 19, 4, 22, 7, RGB(90, 90, 90));
            Line(dc, 26, 9, 29, 12, RGB(90, 90, 90));
            Line(dc, 19, 12, 22, 9, RGB(90, 90, 90));
        }));
}

} // namespace paneart
