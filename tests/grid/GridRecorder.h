/*
 * Records each grid notification it overrides as one line of text in the public log, in arrival
 * order: the event name, then its column and row arguments, with old and new positions joined by
 * "->". The allow fields and helpId are the values the overrides hand back to the grid, so a test
 * sets them before driving the grid to have a move, a view move or an edit finish accepted or
 * refused. addRowsOnHitBottom lets OnHitBottom grow the grid. lastMenuCommand and menuSection keep
 * the latest menu values seen. Only filters the log down to the entries a test compares, keeping
 * their order.
 */
#pragma once
// A grid that writes the notifications it receives into a log, and can refuse moves; the
// fixture of the grid's model and window tests.
#include "grid/CUGCtrl.h"

#include <string>
#include <vector>

namespace gridtest {

class RecordingGrid : public CUGCtrl {
public:
    // Entries are only ever appended, by Note; nothing in this class removes them.
    std::vector<std::string> log;
    // Returned unchanged by OnCanMove; it starts at 1.
    int allowMove = 1;
    int allowViewMove = 1;
    // When positive, OnHitBottom sets the row count to the rows it was told about plus this many,
    // e.g. rows 50 and 10 give SetNumberRows(60, FALSE); zero or less leaves the grid as it is.
    long addRowsOnHitBottom = 0;
    // -1 until the first OnMenuCommand, then the item of the latest one.
    int lastMenuCommand = -1;
    int allowEditFinish = 1;
    // Section of the latest OnMenuStart, 0 before any.
    int menuSection = 0;

    void Note(const std::string& s) { log.push_back(s); }
    // Decimal text of a value; int, BOOL and key arguments are widened to long through here, e.g.
    // N(-1) is "-1".
    static std::string N(long v) { return std::to_string(v); }

    int OnCanMove(int oc, long orow, int nc, long nr) override
    {
        // A move from column 1 row 2 to column 3 row 4 logs "CanMove 1,2->3,4".
        Note("CanMove " + N(oc) + "," + N(orow) + "->" + N(nc) + "," + N(nr));
        return allowMove;
    }
    int OnCanViewMove(int oc, long orow, int nc, long nr) override
    {
        Note("CanViewMove " + N(oc) + "," + N(orow) + "->" + N(nc) + "," + N(nr));
        return allowViewMove;
    }
    void OnHitBottom(long rows, long past, long found) override
    {
        Note("HitBottom " + N(rows) + " " + N(past) + " " + N(found));
        // Grows from the row count passed in, not from whatever the grid holds when this runs.
        if (addRowsOnHitBottom > 0)
            SetNumberRows(rows + addRowsOnHitBottom, FALSE);
    }
    void OnColChange(int o, int n) override { Note("ColChange " + N(o) + "->" + N(n)); }
    void OnRowChange(long o, long n) override { Note("RowChange " + N(o) + "->" + N(n)); }
    void OnCellChange(int oc, int nc, long orow, long nr) override
    {
        // The grid passes both columns before both rows, but the entry is written column,row on
        // each side, the same shape as the CanMove entry.
        Note("CellChange " + N(oc) + "," + N(orow) + "->" + N(nc) + "," + N(nr));
    }
    void OnLeftColChange(int o, int n) override { Note("LeftColChange " + N(o) + "->" + N(n)); }
    void OnTopRowChange(long o, long n) override { Note("TopRowChange " + N(o) + "->" + N(n)); }
    void OnSelectionChanged(int right, long top, int left, long bottom, int blocks) override
    {
        // Arguments arrive right, top, left, bottom and are written left,top-right,bottom then the
        // block count, e.g. "Selection 1,1-2,3 x1".
        Note("Selection " + N(left) + "," + N(top) + "-" + N(right) + "," + N(bottom) + " x" + N(blocks));
    }
    void OnLClicked(int col, long row, int updn, RECT*, POINT*, int) override
    {
        Note("LClicked " + N(col) + "," + N(row) + " " + N(updn));
    }
    void OnRClicked(int col, long row, int updn, RECT*, POINT*, int) override
    {
        Note("RClicked " + N(col) + "," + N(row) + " " + N(updn));
    }
    void OnDClicked(int col, long row, RECT*, POINT*, BOOL) override { Note("DClicked " + N(col) + "," + N(row)); }
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override
    {
        // param is narrowed to long for the text; the handler answers 1 whatever the message.
        Note("CellTypeNotify " + N(id) + " " + N(col) + "," + N(row) + " " + N(msg) + " " + N(static_cast<long>(param)));
        return 1;
    }
    // The key pointer is read without a check, so callers must pass a key.
    void OnKeyDown(UINT* key, BOOL) override { Note("KeyDown " + N(static_cast<long>(*key))); }
    void OnCharDown(UINT* key, BOOL) override { Note("CharDown " + N(static_cast<long>(*key))); }
    void OnColSized(int col, int* width) override { Note("ColSized " + N(col) + " " + N(*width)); }
    void OnTopHdgLClicked(int col, long row, int updn, RECT*, POINT*, BOOL) override
    {
        Note("TopHdgLClicked " + N(col) + "," + N(row) + " " + N(updn));
    }
    void OnSideHdgLClicked(int col, long row, int updn, RECT*, POINT*, BOOL) override
    {
        Note("SideHdgLClicked " + N(col) + "," + N(row) + " " + N(updn));
    }
    void OnTopHdgRClicked(int col, long row, int updn, RECT*, POINT*, BOOL) override
    {
        Note("TopHdgRClicked " + N(col) + "," + N(row) + " " + N(updn));
    }
    void OnSideHdgRClicked(int col, long row, int updn, RECT*, POINT*, BOOL) override
    {
        Note("SideHdgRClicked " + N(col) + "," + N(row) + " " + N(updn));
    }
    void OnTopHdgDClicked(int col, long row, RECT*, POINT*, BOOL) override { Note("TopHdgDClicked " + N(col) + "," + N(row)); }
    void OnSideHdgDClicked(int col, long row, RECT*, POINT*, BOOL) override { Note("SideHdgDClicked " + N(col) + "," + N(row)); }
    void OnViewMoved(int section, long o, long n) override
    {
        Note("ViewMoved " + N(section) + " " + N(o) + "->" + N(n));
    }
    void OnTabSelected(int id) override { Note("TabSelected " + N(id)); }
    int OnMenuStart(int col, long row, int section) override
    {
        Note("MenuStart " + N(col) + "," + N(row) + " " + N(section));
        menuSection = section;
        return 1;
    }
    void OnMenuCommand(int col, long row, int section, int item) override
    {
        Note("MenuCommand " + N(col) + "," + N(row) + " " + N(section) + " " + N(item));
        lastMenuCommand = item;
    }

    // Answers 1 and leaves the editor pointer untouched.
    int OnEditStart(int col, long row, CUGEditBase**) override
    {
        Note("EditStart " + N(col) + "," + N(row));
        return 1;
    }
    int OnEditFinish(int col, long row, CUGEditBase*, const char* text, BOOL cancel) override
    {
        // A null text is logged as empty, so a cancelled finish with no text reads "EditFinish c,r
        // 1" with two spaces.
        Note("EditFinish " + N(col) + "," + N(row) + " " + (text ? text : "") + " " + N(cancel));
        return allowEditFinish;
    }
    int OnEditContinue(int oc, long orow, int* nc, long* nr) override
    {
        // Logs the proposed next cell read through the pointers, which it leaves unchanged, and
        // answers 1.
        Note("EditContinue " + N(oc) + "," + N(orow) + "->" + N(*nc) + "," + N(*nr));
        return 1;
    }

    int helpId = 0;  // the id every help request is answered with
    int OnGetHelpId(int col, long row, int section) override
    {
        Note("GetHelpId " + N(col) + "," + N(row) + " " + N(section));
        return helpId;
    }

    // The entries of the log that start with one of the prefixes.
    std::vector<std::string> Only(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            for (const std::string& p : prefixes) {
                // rfind starting at position 0 can only match at the start, so this is a prefix
                // test; the break keeps a line that matches two prefixes from being added twice.
                if (line.rfind(p, 0) == 0) {
                    out.push_back(line);
                    break;
                }
            }
        }
        return out;
    }
};

} // namespace gridtest
