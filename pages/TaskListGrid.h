#pragma once
// A grid that lists library items as entries of three rows: the values (name, category, date,
// kind, protection; the name cell carries the item's row id), the task information and the
// description, each of the last two one cell across all five columns. The row heading numbers
// the entries. A double click on an entry's name opens the item; nothing else is edited.
// The recent-items page and the summary page each use a variant of it.
#include "grid/CUGCtrl.h"
#include "pages/TaskRow.h"

class TaskListGrid : public CUGCtrl {
public:
    static constexpr int kColumns = 5;
    static constexpr int kRowsPerEntry = 3;
    static constexpr int kColumnWidth = 200;
    static constexpr UINT WM_OPEN_ITEM = 1035;
    static constexpr long kEditableParam = 120;

    // Lays the grid out for `entries` empty entries (what a previous fill left goes).
    void SetupColumns(int entries);
    // Fills entry `k`.
    void AddRow(int sid, int k, const CString& name, const CString& category, const CString& date,
                const CString& kind, const CString& protection, const CString& information,
                const CString& description);
    void AddRow(int k, const pages::TaskRow& row);

    // The entry count of the last layout.
    int Entries() const { return m_entries; }

    void OnSetup() override;
    void OnSetupLayout() override;
    void OnDClicked(int col, long row, RECT* rect, POINT* point, BOOL processed) override;
    void OnCharDown(UINT* vcKey, BOOL processed) override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag) override;
    void OnLClicked(int, long, int, RECT*, POINT*, int) override {}
    void OnRClicked(int, long, int, RECT*, POINT*, int) override {}

protected:
    // The background of odd entries.
    virtual COLORREF OddEntryColor() const = 0;
    // Called before the headings are written: a variant may colour them first.
    virtual void PrepareHeadings(int entries) { (void)entries; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_entries = 0;
};
