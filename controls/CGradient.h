#pragma once
// Fills any region column by column with a blend of two colours, optionally bent by a power
// curve; holes and odd shapes get the gradient only where the region lies.
#include "platform/gdi/CDC.h"

class CGradient {
public:
    static void FillRegion(CDC* dc, HRGN region, COLORREF start, COLORREF end, BOOL curve = FALSE, double power = 1.0);
    // The colour of column i of n (0 <= i < n).
    static COLORREF ColumnColour(int i, int n, COLORREF start, COLORREF end, BOOL curve, double power);
};
