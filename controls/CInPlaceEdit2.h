#pragma once
// The in-place editor of one line of a card: an edit window the card list opens over the line.
// Keys that move between lines, add or delete lines become card commands to the window that
// holds the card list; when the editor goes away, however it ends, its text goes back into the
// line and the holder is told to store it. The object deletes itself after its window is gone.
#include "controls/CCardEditor.h"

class CInPlaceEdit2 : public CCardEditor {
public:
    CInPlaceEdit2(const CString& text, CCardEditItem* item) : CCardEditor(text), m_pItem(item) {}

    BOOL PreTranslateMessage(MSG* msg) override;
    // The card list calls this before it deletes the line: the editor then reports nothing to
    // a line that no longer exists.
    void DetachItem() { m_pItem = nullptr; }
    CCardEditItem* Item() const { return m_pItem; }

protected:
    void OnKillFocus(CWnd* next);
    void OnNcDestroy();
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()

private:
    void Send(WPARAM code, LPARAM lParam);

    CCardEditItem* m_pItem = nullptr;
};
