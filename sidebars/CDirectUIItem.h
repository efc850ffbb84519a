#pragma once
// The windowless items of a card list: a plain line that runs a command when clicked, a block
// of static text, a row of picture buttons (the symbol palettes) and an editable line (the
// lines of a sticky note). The card list hit-tests, paints and routes input to them; only an
// editable line ever owns a real window, its in-place editor, while it is being edited.
#include "controls/CardCommand.h"
#include "imaging/CxImage.h"
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"

#include <array>
#include <memory>

class CWndDirectUI;
class CInPlaceEdit2;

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

class CDirectUIItemStatic : public CDirectUIItem {
public:
    explicit CDirectUIItemStatic(const CString& text, int data = 0) : CDirectUIItem(text, -1, data) {}
    HCURSOR GetCursor() const override;
    int OnClick(CWndDirectUI&, int, int, int, int) override { return 0; }
    void UpdateImageIndex(HWND) override {}
    void Draw(CDC& dc, const CRect& rect, int listMode) override;
    int GetHeight(CDC& dc, int listMode, int width) override;
};

class CDirectUIItemButtons : public CDirectUIItem {
public:
    static constexpr int kMaxButtons = 16;
    static constexpr int kCell = 22;

    explicit CDirectUIItemButtons(int count);
    int OnClick(CWndDirectUI& host, int x, int y, int scrollX, int scrollY) override;
    void UpdateImageIndex(HWND) override {}
    void Draw(CDC& dc, const CRect& rect, int listMode) override;
    int GetHeight(CDC& dc, int listMode, int width) override;

    // Button `index` gets a picture decoded as PNG from resource `resourceId` of type "PNG"
    // (or from the bytes when `type` is 2) and the value its click sends.
    BOOL LoadImageFromResource(int index, UINT resourceId, int type, int value);
    BOOL LoadImageFromMemory(int index, const BYTE* bytes, int size, int type, int value);

    int Count() const { return m_count; }
    int Value(int index) const { return index >= 0 && index < m_count ? m_values[index] : 0; }
    CxImage* Image(int index) { return index >= 0 && index < m_count && m_images[index] ? m_images[index].get() : nullptr; }
    // The button under a point (list coordinates), -1 for none.
    int ButtonAt(int x, int y) const;
    // Columns and rows of the button grid inside an item `width` pixels wide.
    static int Columns(int width);
    static int Rows(int count, int width);

private:
    int m_count = 0;
    std::array<std::unique_ptr<CxImage>, kMaxButtons> m_images;
    std::array<CRect, kMaxButtons> m_buttonRects{};
    std::array<int, kMaxButtons> m_values{};
    int m_rows = 0;
};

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
