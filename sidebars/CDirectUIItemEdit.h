#pragma once
// An editable line of a sticky note: it opens an in-place editor over itself while it is
// edited, and takes that editor with it when it is deleted.
#include "controls/CardCommand.h"
#include "platform/gdi/CFont.h"
#include "sidebars/CDirectUIItem.h"

class CInPlaceEdit2;

class CDirectUIItemEdit : public CDirectUIItem, public CCardEditItem {
public:
    CDirectUIItemEdit(const CString& text, CWndDirectUI* host, int data);
    ~CDirectUIItemEdit() override;

    HCURSOR GetCursor() const override;
    int OnClick(CWndDirectUI& host, int x, int y, int scrollX, int scrollY) override;
    int OnMouseLeave(CWndDirectUI& host) override;
    int OnMouseEnter(CWndDirectUI& host) override;
    void UpdateImageIndex(HWND) override {}
    void Draw(CDC& dc, const CRect& rect, int listMode) override;
    int GetHeight(CDC& dc, int listMode, int width) override;
    // Overrides the item's and the editor's SetText alike.
    void SetText(const CString& text) override { CDirectUIItem::SetText(text); }

    // CCardEditItem
    HWND HostWindow() const override;
    void EditorClosed() override { m_editor = nullptr; }
    void MakeCurrent() override;

    // Opens the in-place editor over the item (scroll offsets of the list given); nothing when
    // one is open. Closing stores the text through the editor's own end.
    void OpenEditor(int scrollX, int scrollY);
    void CloseEditor();
    CInPlaceEdit2* Editor() const { return m_editor; }

private:
    CInPlaceEdit2* m_editor = nullptr;
    CFont m_font;
    CWndDirectUI* m_host = nullptr;
};
