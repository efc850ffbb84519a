#pragma once
// The view of the shortcut keys page: a read-only rich edit filling the view that lists the
// keys of the map editor and of the sticky notes, with the usual edit menu on a right click
// (only copying and selecting everything can apply to read-only text).
#include "controls/CAutoRichEditCtrl.h"
#include "pages/CPageView.h"
#include "platform/gdi/CFont.h"

class CMenu;

class CChildView2 : public CPageView {
    DECLARE_DYNAMIC(CChildView2)
public:
    static constexpr UINT kEditId = 11145;
    static constexpr UINT kSelectAll = 29696;

    // The page's text in code page 936, lines separated by CR LF.
    static CString ShortcutText();

    // Builds the right-click menu for the control's current state (the caller owns `menu`).
    void BuildContextMenu(CMenu& menu);
    CAutoRichEditCtrl& Edit() { return m_edit; }
    // The text's length in characters, as selections count them.
    long CharacterCount() const;

    CFont m_font;
    CAutoRichEditCtrl m_edit;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
};
