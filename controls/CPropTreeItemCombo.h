#pragma once
// A property chosen from a drop-down list; the value is the chosen entry's item data (each
// entry added here stores its index). Choosing an entry and losing the focus commit.
#include "controls/CPropTreeItem.h"
#include "platform/mfc/CComboBox.h"

class CPropTreeItemCombo : public CComboBox, public CPropTreeItem {
public:
    static constexpr int kDropHeight = 100;

    ~CPropTreeItemCombo() override;

    BOOL CreateComboBox(DWORD style = WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST);
    int AddString(LPCSTR text);
    void SetEditable(BOOL editable) { ReadOnly(!editable); }
    // The text of the entry whose data equals the value, empty when none.
    CString ChosenText();

    void DrawValue(CDC* dc, CRect& rect) override;
    void SetValue(LPARAM value) override;
    LPARAM GetValue() override { return m_lComboData; }
    void Reposition() override;
    void Refresh() override;
    void Commit() override;
    void Activate() override;

protected:
    void OnSelEndOk();
    void OnKillFocusReflect();
    DECLARE_MESSAGE_MAP()

protected:
    int FindData(LPARAM data);

    LPARAM m_lComboData = 0;
};
