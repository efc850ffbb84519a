/*
 * Image lists are heap-allocated HIMAGELIST__ objects, registered in a set so that every entry
 * point can reject unknown handles through Valid. Each image is a cx*cy vector of 0xAARRGGBB
 * pixels where alpha 0 means transparent; an empty vector is a blank image. Adding a bitmap reads
 * it into 32-bit pixels with BitmapPixels, and AddImages then cuts it into cx-wide strips, using a
 * mask bitmap or a key colour to decide transparency. Drawing copies an image, applies background,
 * mask, saturation and blend effects, crops it and alpha-blends it through DrawPixels.
 */
#include "platform/controls/ImageList.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Icons.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace controls {
namespace {

std::set<HIMAGELIST>& Lists()
{
    static std::set<HIMAGELIST> lists;
    return lists;
}

// A handle counts only while it is in Lists, i.e. from ImageList_Create until ImageList_Destroy.
HIMAGELIST__* Valid(HIMAGELIST list) { return list && Lists().count(list) ? list : nullptr; }

COLORREF ToColorRef(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// Mixes each colour channel toward with and keeps alpha. Example: red channel 200 toward 0 at 50
// percent gives (200*50+0*50)/100=100.
uint32_t Blend(uint32_t argb, COLORREF with, int percent)
{
    auto mix = [&](int shift, int target) {
        const int value = static_cast<int>((argb >> shift) & 0xFF);
        return static_cast<uint32_t>((value * (100 - percent) + target * percent) / 100) << shift;
    };
    return (argb & 0xFF000000u) | mix(16, GetRValue(with)) | mix(8, GetGValue(with)) | mix(0, GetBValue(with));
}

uint32_t Grey(uint32_t argb)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Lightened luminance, as a disabled picture looks.
    const uint32_t y = std::min<uint32_t>(255, (r * 30 + g * 59 + b * 11) / 100 / 2 + 112);
    return (argb & 0xFF000000u) | (y << 16) | (y << 8) | y;
}

// Splits `pixels` (width x height) into cx-wide images; `transparent` says which pixels go.
template <typename Transparent>
int AddImages(HIMAGELIST__* list, int width, int height, const std::vector<uint32_t>& pixels, Transparent transparent)
{
    const int first = static_cast<int>(list->images.size());
    // Columns past the last whole cx strip are dropped. Example: width 40 with cx 16 adds 2 images
    // and ignores 8 columns.
    const int count = width / list->cx;
    for (int n = 0; n < count; ++n) {
        std::vector<uint32_t> image(static_cast<std::size_t>(list->cx * list->cy), 0);
        // Rows beyond cy are ignored; if the bitmap is shorter than cy, the missing rows stay
        // transparent.
        for (int y = 0; y < std::min(height, list->cy); ++y)
            for (int x = 0; x < list->cx; ++x) {
                const int sx = n * list->cx + x;
                const uint32_t p = pixels[static_cast<std::size_t>(y * width + sx)];
                // Kept pixels are forced opaque, so any alpha in the source is discarded.
                image[static_cast<std::size_t>(y * list->cx + x)] = transparent(sx, y, p) ? 0 : (p | 0xFF000000u);
            }
        list->images.push_back(std::move(image));
    }
    // The index of the first added image, or -1 when the bitmap is narrower than cx.
    return count > 0 ? first : -1;
}

} // namespace

bool BitmapPixels(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& pixels)
{
    BITMAP info{};
    if (!bitmap || GetObject(bitmap, sizeof info, &info) != sizeof info)
        return false;
    width = info.bmWidth;
    height = std::abs(info.bmHeight);
    BITMAPINFO header = TopDownInfo32(width, height);
    // The buffer is filled even when false is returned, so callers must check the result.
    pixels.assign(static_cast<std::size_t>(width * height), 0);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Every pixel is marked opaque; transparency comes only from a mask or key colour later.
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    // True only when all rows were copied.
    return lines == height;
}

void DrawPixels(HDC dc, int x, int y, int cx, int cy, const std::vector<uint32_t>& pixels)
{
    BITMAPINFO header = TopDownInfo32(cx, cy);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return;
    auto* out = static_cast<uint32_t*>(bits);
    // Premultiplies each channel by alpha; for example 0x80FF0000 becomes 0x80800000.
    for (std::size_t i = 0; i < pixels.size(); ++i) {  // premultiplied for AlphaBlend
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        auto pre = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
        out[i] = (a << 24) | pre(16) | pre(8) | pre(0);
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, section);
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(dc, x, y, cx, cy, memory, 0, 0, cx, cy, blend);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(section);
}

const std::vector<uint32_t>& ImagePixels(const HIMAGELIST__& list, std::size_t index)
{
    const std::vector<uint32_t>& own = list.images[index];
    if (!own.empty())
        return own;
    // Blank images of one size share one transparent picture, made once and never changed.
    thread_local std::map<std::pair<int, int>, std::vector<uint32_t>> blanks;
    std::vector<uint32_t>& blank = blanks[{list.cx, list.cy}];
    if (blank.empty())
        blank.assign(static_cast<std::size_t>(list.cx * list.cy), 0);
    return blank;
}

bool ImageListPixel(HIMAGELIST list, int index, int x, int y, uint32_t& argb)
{
    HIMAGELIST__* l = Valid(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size()) || x < 0 || y < 0 || x >= l->cx || y >= l->cy)
        return false;
    const std::vector<uint32_t>& pixels = l->images[static_cast<std::size_t>(index)];
    // A blank image reads as 0, i.e. transparent, while the call still succeeds.
    argb = pixels.empty() ? 0 : pixels[static_cast<std::size_t>(y * l->cx + x)];
    return true;
}

} // namespace controls

using controls::Valid;

// The last two arguments are ignored. The list is owned through its handle until ImageList_Destroy
// deletes it.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto list = std::make_unique<HIMAGELIST__>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    HIMAGELIST handle = list.release();
    controls::Lists().insert(handle);
    return handle;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!Valid(list))
        return FALSE;
    controls::Lists().erase(list);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    HIMAGELIST__* l = Valid(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count)
{
    HIMAGELIST__* l = Valid(list);
    if (!l)
        return FALSE;
    // New images stay blank (no pixels) until something replaces them.
    l->images.resize(count);
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    HIMAGELIST__* l = Valid(list);
    if (!l || !cx || !cy)
        return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    HIMAGELIST__* l = Valid(list);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pixels, maskPixels;
    if (!l || !controls::BitmapPixels(image, w, h, pixels))
        return -1;
    // The mask is used only with ILC_MASK and when it can be read; otherwise every pixel is kept.
    const bool masked = mask && (l->flags & ILC_MASK) && controls::BitmapPixels(mask, mw, mh, maskPixels);
    return controls::AddImages(l, w, h, pixels, [&](int x, int y, uint32_t) {
        // A non-black mask pixel makes the image pixel transparent, and pixels outside the mask's
        // area are kept.
        return masked && x < mw && y < mh && (maskPixels[static_cast<std::size_t>(y * mw + x)] & 0xFFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF key)
{
    HIMAGELIST__* l = Valid(list);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!l || !controls::BitmapPixels(image, w, h, pixels))
        return -1;
    return controls::AddImages(l, w, h, pixels,
                               [&](int, int, uint32_t p) { return controls::ToColorRef(p) == (key & 0xFFFFFF); });
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    HIMAGELIST__* l = Valid(list);
    if (!l || index < 0 || index >= static_cast<int>(l->images.size()))
        return FALSE;
    HIMAGELIST__ scratch;
    scratch.cx = l->cx;
    scratch.cy = l->cy;
    scratch.flags = l->flags;
    // The stack list is entered in Lists only for the ImageList_Add call, because Valid would
    // reject it otherwise. It is removed before the function returns and is never deleted.
    controls::Lists().insert(&scratch);
    const int added = ImageList_Add(&scratch, image, mask);
    controls::Lists().erase(&scratch);
    if (added < 0)
        return FALSE;
    // Only the first cx strip is used; any further strips from a wide bitmap are discarded.
    l->images[static_cast<std::size_t>(index)] = std::move(scratch.images[0]);
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    HIMAGELIST__* l = Valid(list);
    if (!l)
        return FALSE;
    if (index == -1) {
        l->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(l->images.size()))
        return FALSE;
    // Later images shift down by one index.
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    HIMAGELIST__* l = Valid(list);
    const auto image = resources::ImageOf(icon);
    if (!l || !image || index < -1 || index >= static_cast<int>(l->images.size()))
        return -1;
    const resources::Pixels& own = image->pixels;
    const resources::Pixels pixels =
        own.width == l->cx && own.height == l->cy ? own : resources::Scale(own, l->cx, l->cy);
    std::vector<uint32_t> picture(pixels.argb.size());
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = (pixels.argb[i] >> 24) ? pixels.argb[i] : 0;  // the icon's own alpha is kept
    // An index of -1 appends and returns the new last index.
    if (index == -1) {
        l->images.push_back(std::move(picture));
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<std::size_t>(index)] = std::move(picture);
    return index;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST list)
{
    HIMAGELIST__* l = Valid(list);
    if (!l)
        return nullptr;
    HIMAGELIST copy = ImageList_Create(l->cx, l->cy, l->flags, 0, 0);
    // Images are copied by value, so the duplicate is independent of the original.
    copy->images = l->images;
    copy->background = l->background;
    return copy;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    HIMAGELIST__* l = Valid(list);
    if (!l)
        return CLR_NONE;
    const COLORREF previous = l->background;
    l->background = color;
    return previous;
}

BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* p)
{
    HIMAGELIST__* l = p ? Valid(p->himl) : nullptr;
    if (!l || p->i < 0 || p->i >= static_cast<int>(l->images.size()) || !p->hdcDst)
        return FALSE;
    // A copy is taken, so the effects below never change the stored image.
    std::vector<uint32_t> pixels = controls::ImagePixels(*l, static_cast<std::size_t>(p->i));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (uint32_t& px : pixels) {
        if ((px >> 24) == 0) {
            // Transparent pixels take the list background unless ILD_TRANSPARENT is set or the
            // background is CLR_NONE.
            if (!(p->fStyle & ILD_TRANSPARENT) && l->background != CLR_NONE)
                px = 0xFF000000u | (GetRValue(l->background) << 16) | (GetGValue(l->background) << 8) |
                     GetBValue(l->background);
            continue;
        }
        if (p->fStyle & ILD_MASK) {
            // ILD_MASK turns every opaque pixel black.
            px = 0xFF000000u;
            continue;
        }
        if (p->fState & ILS_SATURATE)
            px = controls::Grey(px);
        // Saturation is applied before blending, and ILD_BLEND50 takes precedence over
        // ILD_BLEND25.
        if (p->fStyle & ILD_BLEND50)
            px = controls::Blend(px, highlight, 50);
        else if (p->fStyle & ILD_BLEND25)
            px = controls::Blend(px, highlight, 25);
    }
    // A requested size can only crop the image from its top-left corner, never enlarge it.
    const int cx = p->cx > 0 ? std::min(p->cx, l->cx) : l->cx;
    const int cy = p->cy > 0 ? std::min(p->cy, l->cy) : l->cy;
    if (cx != l->cx || cy != l->cy) {
        std::vector<uint32_t> part(static_cast<std::size_t>(cx * cy));
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                part[static_cast<std::size_t>(y * cx + x)] = pixels[static_cast<std::size_t>(y * l->cx + x)];
        pixels.swap(part);
    }
    controls::DrawPixels(p->hdcDst, p->x, p->y, cx, cy, pixels);
    return TRUE;
}

// The call is passed on as IMAGELISTDRAWPARAMS so that drawing has a single path through
// ImageList_DrawIndirect.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    IMAGELISTDRAWPARAMS params;
    params.himl = list;
    params.i = index;
    params.hdcDst = dc;
    params.x = x;
    params.y = y;
    params.fStyle = style;
    return ImageList_DrawIndirect(&params);
}
