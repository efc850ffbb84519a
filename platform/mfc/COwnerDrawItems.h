#pragma once
// The framework's part of a control whose entries its owner may draw (list box, combo box): the
// parent reflects WM_MEASUREITEM and WM_DRAWITEM of an owner-drawn control back to it, and they
// arrive in MeasureItem and DrawItem.
#include "platform/mfc/CWnd.h"

class COwnerDrawItems : public CWnd {
public:
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_DRAWITEM) {
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        }
        if (message == WM_MEASUREITEM) {
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
            return TRUE;
        }
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    }
};
