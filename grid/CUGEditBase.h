#pragma once
// What every in-cell editor shares: the keys that end an edit and say where the current cell
// goes next, the check of each typed character by the data source and the grid, and handing
// the text to the grid when the editor loses the focus (an edit the grid refuses to end keeps
// the editor open on its cell).
#include "platform/mfc/CEdit.h"

class CUGCtrl;
class CUGCell;

class CUGEditBase : public CEdit {
public:
    CUGEditBase() = default;

    // The grid the editor works for; found from its parents when not set.
    void SetGrid(CUGCtrl* ctrl) { m_ctrl = ctrl; }
    CUGCtrl* GetGrid();

    int GetContinueCol() const { return m_continueCol; }
    long GetContinueRow() const { return m_continueRow; }
    int GetCancel() const { return m_cancel; }
    int GetContinueFlag() const { return m_continueFlag; }
    UINT GetLastKey() const { return m_lastKey; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Steps of a derived editor when it gains or loses the focus, run before the shared ones.
    virtual void OnEditorSetFocus() {}
    virtual void OnEditorKillFocus() {}
    // A typed character that passed the checks; the plain editor types it.
    virtual void OnEditorChar(UINT ch, LPARAM lParam);
    // A double-byte character (lead byte high) that passed the checks, byte by byte.
    virtual void OnEditorDoubleByte(UINT lead, UINT trail, LPARAM lParam);
    // Asks the grid's data source and then the grid about a character (which either may
    // change); false when one refuses it.
    bool VerifyChar(UINT* ch);
    // Asks only the grid (the masked editor's second check).
    bool VerifyWithGrid(UINT* ch);
    // The edited cell as the edit began (null when the grid is not editing).
    CUGCell* EditedCell();
    // Ends the edit towards the cell at the offsets from the edited one.
    void ContinueBy(int dCol, long dRow);
    void CancelEdit();

    int m_continueCol = 0;
    long m_continueRow = 0;
    int m_cancel = 0;
    int m_continueFlag = 0;
    UINT m_lastKey = 0;
    CUGCtrl* m_ctrl = nullptr;

private:
    void OnSetFocusMsg(WPARAM wParam, LPARAM lParam);
    void OnKillFocusMsg(WPARAM wParam, LPARAM lParam);
    bool OnKeyDownMsg(WPARAM wParam);
    void OnImeCharMsg(WPARAM wParam, LPARAM lParam);
    void GiveFocusToGrid();
};
