#pragma once
// The grid's plain in-cell editor: a multi-line edit that grows over the neighbouring cells
// (right first, then down) while the text outgrows it, for cells whose text may spill over.
#include "grid/CUGEditBase.h"

class CUGEdit : public CUGEditBase {
public:
    CUGEdit() = default;

    // Turns growing on or off for later edits; answers the old setting.
    int SetAutoSize(int flag);
    int GetAutoSize() const { return m_autoSize; }
    int IsAutoSizeActive() const { return m_autoSizeActive; }

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Grows the editor to hold its text (when growing is on for this edit).
    void CalcEditRect();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnEditorSetFocus() override;

private:
    int m_autoSize = 1;
    int m_autoSizeActive = 0;
    int m_origHeight = 0;
    int m_currentHeight = 0;
    RECT m_startRect{};
};
