#pragma once
// Movable memory blocks that know their size, as the clipboard and DIB exchange use them.
// A handle is checked against the live blocks, so a stale or foreign one gives 0/NULL.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // NULL once freed; the block itself when it can't be
// The block whose memory holds `memory` (anywhere inside it), or NULL.
HGLOBAL GlobalHandle(LPCVOID memory);
