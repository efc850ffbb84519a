#pragma once
// Pictures as another program puts them on the clipboard: 32-bit bottom-up DIBs in global memory
// blocks.
#include "platform/base/DibTypes.h"
#include "platform/base/GlobalMemory.h"

#include <cstddef>
#include <cstring>

// A header for a picture `width` pixels wide and two high, followed by `size` bytes of pixels
// (fewer than the header claims when a test wants a lying block).
inline HGLOBAL DibBlock(LONG width, const void* pixels, std::size_t size)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, pixels, size);
    GlobalUnlock(block);
    return block;
}

// A 2x2 picture: bottom row red, blue; top row green, white.
inline HGLOBAL TwoByTwoDib()
{
    const DWORD pixels[4] = {0x00FF0000, 0x000000FF, 0x0000FF00, 0x00FFFFFF};
    return DibBlock(2, pixels, sizeof pixels);
}
