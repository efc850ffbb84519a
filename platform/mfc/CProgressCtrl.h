/*
 * Wraps a common-controls progress bar, with each method sending one PBM_ message and returning
 * its result.
 */
#pragma once
// The framework's progress bar.
#include "platform/controls/Progress.h"
#include "platform/mfc/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // Loads the common controls so PROGRESS_CLASS is registered before the window is made.
        InitCommonControls();
        return CWnd::CreateEx(0, PROGRESS_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    // Low goes in wParam and high in lParam, so both may exceed 16 bits.
    void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
    void GetRange(int& low, int& high) const
    {
        PBRANGE range;
        // TRUE asks for the low limit as the result; the PBRANGE is filled with both limits either
        // way.
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        low = range.iLow;
        high = range.iHigh;
    }
    // Returns the previous position. OffsetPos, SetStep and StepIt likewise return the previous
    // value.
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
