/*
 * Draws the sidebars' small pictures with plain GDI calls and registers each under a resource id,
 * so later loads by id find a picture. RegisterAll drives everything: it registers forty-one 16 x
 * 16 symbols as PNG resources and a set of button, slider, logo, background and page-icon bitmaps.
 * Each registration is skipped when a resource of that type and id is already found. Every shape
 * goes through Shape, which selects a fresh pen and brush around one drawing call. Magenta fills
 * mark the parts that are meant to show through.
 */
#include "sidebars/CardArt.h"

#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"

#include <array>
#include <string>

namespace cardart {
namespace {

// The fill for everything outside a symbol; the drawing code leaves it wherever no shape covers
// the cell.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Makes and deletes its own brush on each call, so no GDI object outlives the fill. The right and
// bottom edges are exclusive: RECT{2, 1, 4, 16} paints columns 2 and 3.
void Fill(HDC dc, RECT r, COLORREF c)
{
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
}

// Selects a solid pen and brush for one shape and puts the old ones back after.
template <typename F>
void Shape(HDC dc, COLORREF pen, COLORREF brush, F draw)
{
    // The pen is one pixel wide. The new pen and brush are deleted only after the old ones are
    // selected back, so neither is deleted while still selected into the DC.
    HPEN p = ::CreatePen(PS_SOLID, 1, pen);
    HBRUSH b = ::CreateSolidBrush(brush);
    HGDIOBJ oldPen = ::SelectObject(dc, p);
    HGDIOBJ oldBrush = ::SelectObject(dc, b);
    draw();
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(b);
    ::DeleteObject(p);
}

// The points are written in the symbol's own 16 x 16 frame, and dx, dy move them into place: {8,
// 0} with dx 32 becomes {40, 0}.
void Poly(HDC dc, std::initializer_list<POINT> points, int dx, int dy, COLORREF pen, COLORREF brush)
{
    std::vector<POINT> moved;
    for (POINT p : points)
        moved.push_back(POINT{p.x + dx, p.y + dy});
    // The lambda holds `moved` by reference, which works because Shape calls it before this
    // function returns.
    Shape(dc, pen, brush, [&] { ::Polygon(dc, moved.data(), static_cast<int>(moved.size())); });
}

// Centres one line of bold Arial, `height` pixels high, in r with a transparent background.
// DT_NOPREFIX prints '&' as itself.
void Label(HDC dc, RECT r, const char* text, COLORREF colour, int height)
{
    HFONT font = ::CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    ::DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
}

// ---- the basic symbols (16 x 16, magenta where nothing is drawn) -----------------------------

void General(HDC dc, int i, int x, int y)
{
    // Indexes 0 to 8 pick a shape. Any other index, including 9 from RegisterAll, draws the clock.
    switch (i) {
    case 0:  // a star
        Poly(dc, {{8, 0}, {10, 6}, {16, 6}, {11, 10}, {13, 16}, {8, 12}, {3, 16}, {5, 10}, {0, 6}, {6, 6}}, x, y,
             RGB(200, 140, 0), RGB(255, 200, 0));
        break;
    case 1:  // a flag
        Fill(dc, RECT{x + 2, y + 1, x + 4, y + 16}, RGB(90, 60, 30));
        Poly(dc, {{4, 1}, {15, 4}, {4, 8}}, x, y, RGB(180, 0, 0), RGB(230, 30, 30));
        break;
    case 2:  // a tick
        Poly(dc, {{1, 8}, {4, 5}, {7, 9}, {13, 1}, {16, 4}, {7, 15}}, x, y, RGB(0, 110, 0), RGB(0, 170, 0));
        break;
    case 3:  // a cross
        Poly(dc, {{2, 0}, {8, 6}, {14, 0}, {16, 2}, {10, 8}, {16, 14}, {14, 16}, {8, 10}, {2, 16}, {0, 14}, {6, 8}, {0, 2}},
             x, y, RGB(160, 0, 0), RGB(220, 0, 0));
        break;
    case 4:  // a question
        Shape(dc, RGB(0, 70, 160), RGB(40, 120, 220), [&] { ::Ellipse(dc, x, y, x + 16, y + 16); });
        Label(dc, RECT{x, y, x + 16, y + 16}, "?", RGB(255, 255, 255), 13);
        break;
    case 5:  // a warning
        Poly(dc, {{8, 0}, {16, 15}, {0, 15}}, x, y, RGB(160, 110, 0), RGB(255, 200, 0));
        Label(dc, RECT{x, y + 3, x + 16, y + 16}, "!", RGB(0, 0, 0), 11);
        break;
    case 6:  // a heart
        Shape(dc, RGB(190, 0, 60), RGB(230, 30, 90), [&] {
            ::Ellipse(dc, x, y + 1, x + 9, y + 9);
            ::Ellipse(dc, x + 7, y + 1, x + 16, y + 9);
        });
        // Pen and brush share one colour, so the triangle joins the two lobes without an outline
        // across them.
        Poly(dc, {{1, 6}, {15, 6}, {8, 15}}, x, y, RGB(230, 30, 90), RGB(230, 30, 90));
        break;
    case 7:  // an idea
        Shape(dc, RGB(170, 140, 0), RGB(255, 240, 120), [&] { ::Ellipse(dc, x + 2, y, x + 14, y + 12); });
        Fill(dc, RECT{x + 5, y + 12, x + 11, y + 16}, RGB(120, 120, 120));
        break;
    case 8:  // an arrow
        Poly(dc, {{0, 5}, {8, 5}, {8, 1}, {15, 8}, {8, 15}, {8, 11}, {0, 11}}, x, y, RGB(0, 90, 0), RGB(40, 170, 60));
        break;
    default:  // a clock
        Shape(dc, RGB(60, 60, 60), RGB(250, 250, 250), [&] { ::Ellipse(dc, x, y, x + 16, y + 16); });
        Fill(dc, RECT{x + 7, y + 3, x + 9, y + 9}, RGB(0, 0, 0));
        Fill(dc, RECT{x + 7, y + 7, x + 12, y + 9}, RGB(0, 0, 0));
        break;
    }
}

void Number(HDC dc, int i, int x, int y)
{
    static const COLORREF kColours[] = {RGB(220, 50, 50),  RGB(240, 130, 20), RGB(200, 170, 0), RGB(60, 160, 60),
                                        RGB(20, 150, 160), RGB(40, 100, 210), RGB(110, 70, 200), RGB(190, 60, 170),
                                        RGB(120, 90, 60),  RGB(90, 90, 90)};
    // `i` indexes the ten colours with no check, so it must be 0 to 9.
    Shape(dc, kColours[i], kColours[i], [&] { ::Ellipse(dc, x, y, x + 16, y + 16); });
    // The label is i + 1, so the last symbol shows "10" in a 10-pixel font, smaller so that two
    // digits fit.
    Label(dc, RECT{x, y, x + 16, y + 16}, std::to_string(i + 1).c_str(), RGB(255, 255, 255), i == 9 ? 10 : 12);
}

void Status(HDC dc, int i, int x, int y)
{
    // Every progress symbol starts as an empty white circle. Index 4 covers it with a full one,
    // and 1 to 3 add a pie.
    if (i <= 4) {  // progress 0, 25, 50, 75 and 100 %
        Shape(dc, RGB(0, 90, 170), RGB(255, 255, 255), [&] { ::Ellipse(dc, x, y, x + 16, y + 16); });
        if (i == 4) {
            Shape(dc, RGB(0, 90, 170), RGB(0, 120, 220), [&] { ::Ellipse(dc, x, y, x + 16, y + 16); });
        } else if (i > 0) {
            static const POINT kEnds[] = {{8, 0}, {16, 8}, {8, 16}, {0, 8}};
            // The pie runs from this end point, counterclockwise under the default arc direction,
            // to the top centre. For i = 2 the point is {8, 16}, the bottom, so the arc passes
            // through the right side and fills the right half.
            const POINT end = kEnds[i % 4];
            Shape(dc, RGB(0, 90, 170), RGB(0, 120, 220),
                  [&] { ::Pie(dc, x, y, x + 16, y + 16, x + end.x, y + end.y, x + 8, y); });
        }
        return;
    }
    // Indexes 5 to 8 have their own shapes, and 9 (the default) draws the down arrow.
    switch (i) {
    case 5:  // play
        Poly(dc, {{3, 1}, {14, 8}, {3, 15}}, x, y, RGB(0, 120, 0), RGB(40, 180, 40));
        break;
    case 6:  // pause
        Fill(dc, RECT{x + 3, y + 2, x + 7, y + 14}, RGB(200, 140, 0));
        Fill(dc, RECT{x + 9, y + 2, x + 13, y + 14}, RGB(200, 140, 0));
        break;
    case 7:  // stop
        Fill(dc, RECT{x + 2, y + 2, x + 14, y + 14}, RGB(200, 30, 30));
        break;
    case 8:  // up
        Poly(dc, {{8, 1}, {15, 9}, {11, 9}, {11, 15}, {5, 15}, {5, 9}, {1, 9}}, x, y, RGB(0, 110, 0), RGB(60, 190, 60));
        break;
    default:  // down
        Poly(dc, {{8, 15}, {15, 7}, {11, 7}, {11, 1}, {5, 1}, {5, 7}, {1, 7}}, x, y, RGB(150, 0, 0), RGB(220, 60, 60));
        break;
    }
}

void Colour(HDC dc, int i, int x, int y)
{
    static const COLORREF kColours[] = {RGB(230, 40, 40),  RGB(250, 140, 20), RGB(250, 220, 0), RGB(60, 180, 60),
                                        RGB(30, 170, 200), RGB(40, 90, 220),  RGB(140, 60, 210), RGB(240, 120, 190),
                                        RGB(140, 140, 140), RGB(30, 30, 30)};
    // A rounded 14 x 14 swatch inset by one pixel. `i` must be 0 to 9 to stay inside kColours.
    Shape(dc, RGB(60, 60, 60), kColours[i], [&] { ::RoundRect(dc, x + 1, y + 1, x + 15, y + 15, 5, 5); });
}

void Extension(HDC dc, int x, int y)
{
    Shape(dc, RGB(90, 90, 90), RGB(235, 235, 235), [&] { ::RoundRect(dc, x, y, x + 16, y + 16, 4, 4); });
    Fill(dc, RECT{x + 7, y + 3, x + 9, y + 13}, RGB(0, 100, 200));
    Fill(dc, RECT{x + 3, y + 7, x + 13, y + 9}, RGB(0, 100, 200));
}

void RegisterSymbol(UINT id, std::function<void(HDC, int, int)> draw)
{
    // A PNG already found under this id is kept and not redrawn.
    if (resources::Find(nullptr, resources::Name("PNG"), resources::Name(id)))
        return;
    // The lambda keeps its own copy of `draw`. It fills the whole cell with magenta first and then
    // draws the symbol at the origin.
    resources::RegisterPng(id, resources::Drawn(SIZE{16, 16}, [draw](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        draw(dc, 0, 0);
    }));
}

// ---- the sticky-notes window's buttons (16 x 16 on magenta) ----------------------------------

void Button(HDC dc, UINT id)
{
    // The cell starts all magenta, so an id with no case below gives an empty picture.
    Fill(dc, RECT{0, 0, 16, 16}, kMagenta);
    const COLORREF ink = RGB(60, 60, 60);
    switch (id) {
    case 256:  // exit
        Poly(dc, {{2, 0}, {8, 6}, {14, 0}, {16, 2}, {10, 8}, {16, 14}, {14, 16}, {8, 10}, {2, 16}, {0, 14}, {6, 8}, {0, 2}},
             0, 0, RGB(150, 0, 0), RGB(200, 40, 40));
        break;
    case 257:  // add a line
        Fill(dc, RECT{2, 3, 14, 5}, ink);
        Fill(dc, RECT{2, 7, 10, 9}, ink);
        Fill(dc, RECT{10, 9, 12, 16}, RGB(0, 140, 0));
        Fill(dc, RECT{7, 11, 15, 13}, RGB(0, 140, 0));
        break;
    case 258:  // delete a line
        Fill(dc, RECT{2, 3, 14, 5}, ink);
        Fill(dc, RECT{2, 7, 10, 9}, ink);
        Fill(dc, RECT{7, 11, 15, 13}, RGB(200, 0, 0));
        break;
    case 259:  // restore
        Fill(dc, RECT{2, 5, 12, 14}, ink);
        Fill(dc, RECT{3, 7, 11, 13}, RGB(255, 255, 255));
        Fill(dc, RECT{5, 2, 15, 4}, ink);
        break;
    case 264:  // search
        Shape(dc, ink, RGB(220, 240, 255), [&] { ::Ellipse(dc, 1, 1, 11, 11); });
        Poly(dc, {{9, 10}, {10, 9}, {15, 14}, {14, 15}}, 0, 0, ink, ink);
        break;
    case 291:  // archive
        Fill(dc, RECT{1, 2, 15, 6}, RGB(150, 110, 60));
        Fill(dc, RECT{2, 6, 14, 15}, RGB(200, 160, 100));
        Fill(dc, RECT{6, 8, 10, 10}, ink);
        break;
    case 292:  // new note
        Fill(dc, RECT{2, 1, 13, 15}, RGB(255, 230, 120));
        Fill(dc, RECT{9, 9, 11, 16}, RGB(0, 140, 0));
        Fill(dc, RECT{6, 11, 14, 13}, RGB(0, 140, 0));
        break;
    case 293:  // delete note
        Fill(dc, RECT{2, 1, 13, 15}, RGB(255, 230, 120));
        Fill(dc, RECT{5, 7, 15, 9}, RGB(200, 0, 0));
        break;
    case 296:  // maximise
        Fill(dc, RECT{1, 2, 15, 14}, ink);
        Fill(dc, RECT{2, 5, 14, 13}, RGB(255, 255, 255));
        break;
    case 297:
    case 298:
    case 299: {  // one, two or three columns
        // Ids 297, 298 and 299 give one, two or three bars, with widths w of 14, 7 and 4. With two
        // bars, the first covers columns 1 to 6 and the second 8 to 13, one pixel apart.
        const int columns = static_cast<int>(id - 296);
        const int w = 14 / columns;
        for (int c = 0; c < columns; ++c)
            Fill(dc, RECT{1 + c * w, 2, c * w + w, 14}, RGB(60, 110, 200));
        break;
    }
    case 300:  // back to the main window
        Fill(dc, RECT{1, 1, 15, 15}, RGB(60, 110, 200));
        Fill(dc, RECT{3, 5, 13, 13}, RGB(255, 255, 255));
        break;
    default:
        break;
    }
}

void RegisterBitmapOnce(UINT id, SIZE size, std::function<void(HDC, int, int)> draw)
{
    // Same rule as RegisterSymbol, but it checks bitmap resources and takes the size from the
    // caller.
    if (resources::Find(nullptr, RT_BITMAP, resources::Name(id)))
        return;
    resources::RegisterBitmap(id, resources::Drawn(size, std::move(draw)));
}

// The left bar's page icons: one simple picture per page, in the order of the image indexes.
void PageIcon(HDC dc, int index, int x, int size)
{
    static const COLORREF kColours[] = {RGB(230, 170, 40), RGB(200, 60, 60),  RGB(60, 150, 200), RGB(80, 160, 80),
                                        RGB(120, 90, 200), RGB(40, 130, 180), RGB(220, 120, 30), RGB(150, 110, 60),
                                        RGB(230, 70, 120), RGB(100, 100, 100), RGB(40, 160, 140), RGB(240, 200, 60)};
    // The inset m is size / 8: 3 for 24-pixel icons and 2 for 16-pixel ones. The white square
    // takes the middle third, so for 24 it spans 8 to 16.
    const int m = size / 8;
    // index % 12 wraps the twelve colours. Icons sit side by side in one strip, so only x moves
    // and y stays at 0.
    Shape(dc, RGB(70, 70, 70), kColours[index % 12],
          [&] { ::RoundRect(dc, x + m, m, x + size - m, size - m, size / 4, size / 4); });
    Fill(dc, RECT{x + size / 3, size / 3, x + size - size / 3, size - size / 3}, RGB(255, 255, 255));
}

} // namespace

void RegisterAll()
{
    // After the first call, every later call returns at once without touching the resources.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Ten symbols per set. Each lambda captures its own copy of i, so each registration draws its
    // own index.
    for (int i = 0; i < 10; ++i) {
        RegisterSymbol(kGeneralFirst + i, [i](HDC dc, int x, int y) { General(dc, i, x, y); });
        RegisterSymbol(kNumbersFirst + i, [i](HDC dc, int x, int y) { Number(dc, i, x, y); });
        RegisterSymbol(kStatusFirst + i, [i](HDC dc, int x, int y) { Status(dc, i, x, y); });
        RegisterSymbol(kColoursFirst + i, [i](HDC dc, int x, int y) { Colour(dc, i, x, y); });
    }
    RegisterSymbol(kExtension, [](HDC dc, int x, int y) { Extension(dc, x, y); });

    // These ids are the ones Button has cases for. Each is registered only if no bitmap of that id
    // is already found.
    for (UINT id : {256u, 257u, 258u, 259u, 264u, 291u, 292u, 293u, 296u, 297u, 298u, 299u, 300u})
        RegisterBitmapOnce(id, SIZE{16, 16}, [id](HDC dc, int, int) { Button(dc, id); });
    // The transparency button: white on the window's own colour.
    RegisterBitmapOnce(304, SIZE{16, 16}, [](HDC dc, int, int) {
        Fill(dc, RECT{0, 0, 16, 16}, RGB(255, 255, 255));
        Shape(dc, RGB(120, 120, 120), RGB(200, 220, 240), [&] { ::Ellipse(dc, 2, 2, 14, 14); });
    });
    // The background: a soft vertical band of the notes' colours.
    RegisterBitmapOnce(307, SIZE{64, 64}, [](HDC dc, int w, int h) {
        for (int y = 0; y < h; ++y)
            Fill(dc, RECT{0, y, w, y + 1}, RGB(236 - y / 8, 242 - y / 10, 250));
    });
    // The logo, 22 x 16, magenta outside.
    RegisterBitmapOnce(265, SIZE{22, 16}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        Fill(dc, RECT{1, 1, 15, 15}, RGB(255, 220, 100));
        Fill(dc, RECT{7, 4, 21, 14}, RGB(120, 180, 240));
    });
    // The percent slider's channel and the part up to the position.
    RegisterBitmapOnce(251, SIZE{74, 14}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        // A four-pixel grey band on rows 5 to 8. The green bitmap below repeats the same band for
        // the part up to the position.
        Fill(dc, RECT{0, 5, w, 9}, RGB(190, 190, 190));
    });
    RegisterBitmapOnce(252, SIZE{74, 14}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        Fill(dc, RECT{0, 5, w, 9}, RGB(40, 160, 60));
    });
    // A strip of twelve 24-pixel icons: icon i starts at x = i * 24, so its image index is its
    // place in the strip.
    RegisterBitmapOnce(kPageIconsLarge, SIZE{24 * 12, 24}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        for (int i = 0; i < 12; ++i)
            PageIcon(dc, i, i * 24, 24);
    });
    // The same twelve pictures at 16 pixels, each starting at x = i * 16.
    RegisterBitmapOnce(kPageIconsSmall, SIZE{16 * 12, 16}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        for (int i = 0; i < 12; ++i)
            PageIcon(dc, i, i * 16, 16);
    });
}

} // namespace cardart
