#pragma once
// One tab of the tab strip: its label, the caller's data word, where layout put it and how it
// is shown. The strip owns every tab on the heap.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

#include <array>

// How much of a tab shows: only tabs with a shape other than TabShapeHidden are drawn and hit.
enum TabShape : unsigned char {
    TabShapeHidden = 0,
    TabShapeSelectedSliver = 1,  // the sliver left of the first visible tab, when it is the selected one
    TabShapeSliver = 2,          // that sliver for any other tab
    TabShapeWhole = 3,
    TabShapeUnderNext = 4,       // a whole tab whose right corner lies under the next tab
};

class CCustomTabCtrlItem {
public:
    CString m_label;
    CString m_tooltip;       // its tip text (empty: no tool)
    DWORD_PTR m_data = 0;
    CRect m_rectTab;         // strip (band) coordinates
    CRect m_rectLabel;       // empty while the tab is hidden
    std::array<POINT, 6> m_corners{};  // the outline its hit region and fill are built from
    TabShape m_shape = TabShapeHidden;
    BOOL m_selected = FALSE;
    BOOL m_highlighted = FALSE;
    BOOL m_highlightChanged = FALSE;
    int m_labelWidth = -1;   // measured with the bold font; -1 until measured
};
