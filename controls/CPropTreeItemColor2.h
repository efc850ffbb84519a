#pragma once
// A date property: "yyyy-mm-dd" picked on a popup mini calendar. The value word is
// year × 10000 + month × 100 + day. Picking a day and losing the focus commit; a commit with
// no day picked keeps the date the item had.
#include "controls/CFPSMiniCalendarCtrl.h"
#include "controls/CPropTreeItem.h"

class CPropTreeItemColor2 : public CFPSMiniCalendarCtrl, public CPropTreeItem {
public:
    ~CPropTreeItemColor2() override;

    static CString DateText(int year, int month, int day);

    void DrawValue(CDC* dc, CRect& rect) override;
    void SetValue(LPARAM value) override;
    LPARAM GetValue() override { return static_cast<LPARAM>(m_nYear * 10000 + m_nMonth * 100 + m_nDay); }
    void Commit() override;
    void Activate() override;

protected:
    void OnDayPicked() override;
    void OnKillFocus(CWnd* next);
    DECLARE_MESSAGE_MAP()

private:
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
};
