#pragma once
// The transparency of the controls' bitmaps: a monochrome mask of the pixels that have one
// colour, which turn black in the bitmap itself so that the two paint the picture over any
// background.
#include "platform/gdi/GdiTypes.h"

// A monochrome mask (1 where `bitmap` has `colour`); those pixels of the bitmap turn black.
// With `sampleAt`, a colour of 0xFF000000 stands for the bitmap's pixel there. Null when the
// bitmap cannot be read or the mask cannot be made.
HBITMAP CreateColourMask(HBITMAP bitmap, COLORREF colour, const POINT* sampleAt = nullptr);
