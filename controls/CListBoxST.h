#pragma once
// A list box of variable-height rows, each with an optional icon from an image list and
// word-wrapped text. Every row carries a record the control owns: the caller's data, an
// image index, extra text format flags and a disabled flag. Disabled rows are drawn grey,
// ignore double clicks and get no focus rectangle.
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CListBox.h"

#include <memory>
#include <unordered_map>

class CListBoxST : public CListBox {
public:
    // Fields of a record update.
    static constexpr BYTE kMaskData = 0x1;
    static constexpr BYTE kMaskPointer = 0x2;
    static constexpr BYTE kMaskImage = 0x4;
    static constexpr BYTE kMaskFlags = 0x8;
    static constexpr DWORD kDisabled = 0x1;

    struct Record {
        DWORD_PTR data = 0;
        void* pointer = nullptr;
        int image = -1;
        UINT format = 0;
        DWORD flags = 0;
    };

    CListBoxST();
    ~CListBoxST() override;

    // Appends a row with that image; LB_ERR / LB_ERRSPACE as the list answers them.
    int AddString(LPCSTR text, int image = -1);
    int SetItemData(int index, DWORD_PTR data);
    // The row's data, -1 without a record.
    DWORD_PTR GetItemData(int index) const;
    // Sets the fields named by `mask`, making the record when the row has none; -1 for a bad row.
    int SetItemRecord(int index, DWORD_PTR data, void* pointer, int image, DWORD flags, BYTE mask);
    const Record* ItemRecord(int index) const;
    BOOL IsItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled) { SetItemRecord(index, 0, nullptr, 0, enabled ? 0 : kDisabled, kMaskFlags); }
    void SetImageList(CImageList* images);
    // 0 highlights the text, 1 from the icon column to the right edge, 2 the whole row.
    void SetRowSelect(BYTE style, BOOL repaint = TRUE);
    // Where a double click on an enabled row is reported (message, wParam, row data as lParam).
    void SetDblClkTarget(HWND target, UINT message, WPARAM wParam)
    {
        m_target = target;
        m_targetMessage = message;
        m_targetWParam = wParam;
    }

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    virtual void OnDrawText(CDC* dc, const CRect& area, COLORREF back);
    virtual void OnDrawIconBackground(CDC* dc, const CRect& column, COLORREF back);
    virtual void OnDrawIcon(CDC* dc, const CRect& column, const Record& record, bool disabled);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnDblClk();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    Record* RecordOf(int index) const;
    void FreeRecord(int index);
    int IconColumn() const { return m_images ? m_iconWidth + 6 : 0; }
    CRect TextRect(CDC& dc, const CString& text, const CRect& area, UINT format) const;

    HWND m_target = nullptr;
    UINT m_targetMessage = 0;
    WPARAM m_targetWParam = 0;
    BYTE m_rowSelect = 0;
    CImageList* m_images = nullptr;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    std::unordered_map<const Record*, std::unique_ptr<Record>> m_records;
};
