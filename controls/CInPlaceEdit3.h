#pragma once
// The in-place editor of a card's title. Enter asks the window that holds the card list to
// take the text and rename the card; losing the focus only tells it the editor is closing, so
// a click elsewhere discards what was typed. The object deletes itself after its window is gone.
#include "controls/CCardEditor.h"

class CInPlaceEdit3 : public CCardEditor {
public:
    explicit CInPlaceEdit3(const CString& text) : CCardEditor(text) {}

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnKillFocus(CWnd* next);
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()

private:
    void Send(WPARAM code, LPARAM lParam);

};
