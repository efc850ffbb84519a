#pragma once
// A windowless item of a card list: a plain line that runs a command when clicked. Its kinds
// are a block of static text, a row of picture buttons (the symbol palettes) and an editable
// line (the lines of a sticky note). The card list hit-tests, paints and routes input to them;
// only an editable line ever owns a real window, its in-place editor, while it is edited.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"

class CWndDirectUI;

// Command ids an item can carry.
constexpr int kCardOpenFavourite = 10006;  // WM_BAR_NOTIFY 3 with the item's data
constexpr int kCardAddLine = 55555;        // the "+" item of a note: WM_COMMAND to the list's parent

class CDirectUIItem {
public:
    enum State : int { kHovered = 1, kHidden = 4 };

    explicit CDirectUIItem(const CString& text, int commandId = -1, int data = 0);
    virtual ~CDirectUIItem() = default;
    CDirectUIItem(const CDirectUIItem&) = delete;
    CDirectUIItem& operator=(const CDirectUIItem&) = delete;

    virtual HCURSOR GetCursor() const;
    virtual int OnClick(CWndDirectUI& host, int x, int y, int scrollX, int scrollY);
    virtual int OnButtonDown(CWndDirectUI&) { return 0; }
    virtual int OnMouseLeave(CWndDirectUI& host);
    virtual int OnMouseEnter(CWndDirectUI& host);
    virtual int SetVisible(bool show);
    virtual void UpdateImageIndex(HWND window);
    virtual bool HitTest(int x, int y) const;
    virtual void Draw(CDC& dc, const CRect& rect, int listMode);
    // The item's height at this column width, measured once (again after SetText).
    virtual int GetHeight(CDC& dc, int listMode, int width);
    virtual const CString& GetText() const { return m_text; }
    virtual void SetText(const CString& text);

    int m_state = 0;
    CString m_text;
    CString m_secondText;
    CString m_storedText;  // what the owner last stored; compared with the text after an edit
    int m_imageIndex = -1;
    int m_commandId = -1;
    int m_kind = 0;  // 1 for an editable line
    int m_groupId = -1;
    int m_data = 0;
    CRect m_rect;
    int m_height = -1;

protected:
    static int LineHeight();
};
