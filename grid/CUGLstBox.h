#pragma once
// The list of choices a drop-list cell opens below itself. It lives while it has the focus:
// a choice (Enter, or a release of the left button over an entry) writes the entry into the
// cell through the type's notifications, Escape or a press outside the list closes it
// without writing, and losing the focus in any other way closes it too.
#include "platform/mfc/CListBox.h"

class CUGCtrl;
class CUGDropListType;

class CUGLstBox : public CListBox {
public:
    CUGLstBox() = default;

    // The grid, the type that opens the list and that type's index in the grid.
    void Setup(CUGCtrl* ctrl, CUGDropListType* type, int typeId)
    {
        m_ctrl = ctrl;
        m_type = type;
        m_typeId = typeId;
    }
    // The type's list cell, which the list resets when it closes.
    void SetListCell(int* col, long* row)
    {
        m_col = col;
        m_row = row;
    }
    int IsOpen() const { return m_open; }
    // Closes the list without a choice (the list cell becomes -1).
    void Close() { CloseWithoutChoice(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSetFocusMsg();
    void OnKillFocusMsg();
    LRESULT OnLButtonDownMsg(UINT message, WPARAM wParam, LPARAM lParam);
    void OnLButtonUpMsg(WPARAM wParam, LPARAM lParam);
    void OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
    // Writes the selected entry into the list cell and hands the focus back to the cell area
    // (which closes the list).
    void MakeChoice();
    // Closes the list without a choice by giving the focus back to the cell area.
    void CloseWithoutChoice();
    bool InsideClient(LPARAM lParam) const;

    CUGCtrl* m_ctrl = nullptr;
    int m_open = 0;
    int* m_col = nullptr;
    long* m_row = nullptr;
    int m_choiceMade = 0;
    CUGDropListType* m_type = nullptr;
    int m_typeId = 0;
    // Set when the list closes on purpose (a key or a press outside); a plain loss of the
    // focus leaves the list cell at -2 instead.
    bool m_closing = false;
    // A left press began over the entries (a release elsewhere chooses nothing).
    bool m_pressInside = false;
};
