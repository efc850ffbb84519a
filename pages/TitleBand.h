#pragma once
// The white band of 30 pixels across the top of the calendar and recent-items pages: framed in
// 3-D, with the page's title on one line at the left, clear of the button at its right.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

class CDC;

namespace pages {

constexpr int kTitleBandHeight = 30;
constexpr int kTitleButtonRoom = 150;

// The title's rectangle in a view of `client`.
CRect TitleRect(const CRect& client);
void PaintTitleBand(CDC& dc, const CRect& client, const CString& title);
// The page button's place at the band's right: x = cx - 101, y = 6, 100 x 20.
CRect TitleButtonRect(int cx);

} // namespace pages
