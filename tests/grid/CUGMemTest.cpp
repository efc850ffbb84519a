/*
 * Tests check the sparse cell store CUGMem against direct expectations and against a plain model,
 * and then check CellArena, which hands out the memory for the store's rows. PutText and PutNumber
 * store one cell and assert success. TextAt reads a cell back as one comparable string, with
 * "(none)" meaning nothing is stored and "(unset)" meaning the stored cell has no text. FixedHost
 * gives the store a grid extent and a column translation table, and CoinHost gives random sort
 * verdicts. In the randomised test a vector of column-to-value maps is changed in step with the
 * store, and every checked cell is compared after each step.
 */
#include "spreadsheet/CellArena.h"
#include "grid/CUGDataSourceHost.h"
#include "grid/CUGLocale.h"
#include "grid/CUGMem.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// ASSERT_EQ inside a void helper returns only from the helper, so after a failed store the calling
// test goes on with the next line.
void PutText(CUGMem& mem, int col, long row, const char* text)
{
    CUGCell cell;
    cell.SetText(text);
    ASSERT_EQ(mem.SetCell(col, row, &cell), 0);
}

void PutNumber(CUGMem& mem, int col, long row, double number)
{
    CUGCell cell;
    cell.SetNumber(number);
    ASSERT_EQ(mem.SetCell(col, row, &cell), 0);
}

// GetCell returns non-zero when nothing is stored at the spot, which maps to "(none)". A stored
// cell without text maps to "(unset)". A number comes back as the text the cell shows for it.
std::string TextAt(CUGMem& mem, int col, long row)
{
    CUGCell cell;
    if (mem.GetCell(col, row, &cell) != 0)
        return "(none)";
    const char* text = cell.GetTextAsString();
    return text ? text : "(unset)";
}

// A grid with a fixed extent and a table of column translations.
class FixedHost : public CUGDataSourceHost {
public:
    // Both fields start at -1. The randomised test sets cols once, sets rows only for the length
    // of a search, and then puts rows back to -1.
    long rows = -1;
    int cols = -1;
    std::vector<int> translations;
    long GetNumberRows() const override { return rows; }
    int GetNumberCols() const override { return cols; }
    // Returns the index of the first entry equal to col, or col itself when no entry matches. For
    // example, with {0, 5, 6, 1} column 1 gives 3.
    int FindColByTranslation(int col) const override
    {
        for (size_t i = 0; i < translations.size(); ++i)
            if (translations[i] == col)
                return static_cast<int>(i);
        return col;
    }
    // Every entry at or above from moves by delta. For example, {0, 1, 2, 3} with from 1 and delta
    // 1 becomes {0, 2, 3, 4}.
    void ShiftColTranslations(int from, int delta) override
    {
        for (int& t : translations)
            if (t >= from)
                t += delta;
    }
};

class MemTest : public ::testing::Test {
protected:
    // Each test starts from a default locale, which the model's ParseNumber calls read.
    void SetUp() override { CUGLocale::SetCurrent(CUGLocale{}); }
};

// A failed read must leave the caller's cell as it was, so a column default built into the cell
// survives. A cell stored at column 2 makes row 5 known, yet column 1 of that row still reads as
// never stored.
TEST_F(MemTest, GetOfANeverStoredCellLeavesTheGivenCellAlone)
{
    CUGMem mem;
    CUGCell cell;
    cell.SetText("column default");
    EXPECT_EQ(mem.GetCell(0, 0, &cell), 1);
    PutText(mem, 2, 5, "x");
    EXPECT_EQ(mem.GetCell(0, 0, &cell), 1);
    EXPECT_EQ(mem.GetCell(1, 5, &cell), 1);
    EXPECT_STREQ(cell.GetTextAsString(), "column default");
    EXPECT_EQ(mem.GetLastRowIndex(), 5);
}

TEST_F(MemTest, StoredCellsMergeIntoTheGivenOneAndStoreWithTheirMask)
{
    CUGMem mem;
    CUGCell stored;
    // With the flags cleared, the stored cell's mask holds only the text colour set next.
    stored.SetPropertyFlags(0);
    stored.SetTextColor(RGB(255, 0, 0));
    ASSERT_EQ(mem.SetCell(1, 1, &stored), 0);
    CUGCell built;
    built.SetText("mine");
    // Only the stored cell's set properties are merged in, so the colour arrives and the caller's
    // text "mine" stays.
    ASSERT_EQ(mem.GetCell(1, 1, &built), 0);
    EXPECT_EQ(built.GetTextColor(), RGB(255, 0, 0));
    EXPECT_STREQ(built.GetTextAsString(), "mine");
    // Storing again replaces the mask: the colour is gone.
    CUGCell replacement;
    replacement.SetPropertyFlags(0);
    replacement.SetParam(3);
    mem.SetCell(1, 1, &replacement);
    CUGCell peeked;
    ASSERT_TRUE(mem.PeekCell(1, 1, &peeked));
    // Only the parameter flag is left, because the replacement's mask replaced the old one.
    EXPECT_EQ(peeked.GetPropertyFlags(), UGCELL_PARAM_SET);
}

// Row -1 and column -1 hold headings. A row near two billion must not make the rows in between
// take storage, so exactly three rows are counted.
TEST_F(MemTest, HeadingRowsAndFarAwayRowsAreStoredSparsely)
{
    CUGMem mem;
    PutText(mem, 0, -1, "heading");
    PutText(mem, -1, 3, "side");
    PutText(mem, 0, 2000000000, "far");
    EXPECT_EQ(TextAt(mem, 0, -1), "heading");
    EXPECT_EQ(TextAt(mem, -1, 3), "side");
    EXPECT_EQ(TextAt(mem, 0, 2000000000), "far");
    EXPECT_EQ(mem.GetLastRowIndex(), 2000000000);
    EXPECT_EQ(mem.GetStoredRowCount(), 3u);
    // Rows between exist: inserting in the middle moves the far row.
    EXPECT_EQ(mem.InsertRow(1000), 0);
    EXPECT_EQ(TextAt(mem, 0, 2000000001), "far");
    // Beyond the 32-bit range nothing is stored.
    CUGCell cell;
    cell.SetText("x");
    EXPECT_EQ(mem.SetCell(0, 3000000000L, &cell), 1);
    EXPECT_EQ(mem.SetCell(0, -3000000000L, &cell), 1);
    // A null cell is refused with 1.
    EXPECT_EQ(mem.SetCell(0, 0, nullptr), 1);
}

// Inserting at row 0 succeeds even though row 0 holds nothing, because a later row is stored. The
// cell at (4, 5) moves to 6, back to 4 after two deletes, and then shifts by column.
TEST_F(MemTest, RowsAndColumnsCountFromZeroToTheFarthestStored)
{
    CUGMem mem;
    PutText(mem, 4, 5, "x");
    EXPECT_EQ(mem.InsertRow(0), 0);
    EXPECT_EQ(TextAt(mem, 4, 6), "x");
    EXPECT_EQ(mem.DeleteRow(0), 0);
    EXPECT_EQ(mem.DeleteRow(0), 0);
    EXPECT_EQ(TextAt(mem, 4, 4), "x");
    EXPECT_EQ(mem.DeleteCol(0), 0);
    EXPECT_EQ(TextAt(mem, 3, 4), "x");
    EXPECT_EQ(mem.InsertCol(0), 0);
    EXPECT_EQ(TextAt(mem, 4, 4), "x");
}

TEST_F(MemTest, InsertAndDeleteRows)
{
    CUGMem mem;
    // With nothing stored, inserting fails with 1, while deleting still returns 0.
    EXPECT_EQ(mem.InsertRow(0), 1); // no rows at all
    EXPECT_EQ(mem.DeleteRow(0), 0);
    for (int r = 0; r < 4; ++r)
        PutText(mem, 0, r, std::to_string(r).c_str());
    // Rows 0 to 3 hold "0" to "3". Inserting at 2 pushes "2" to row 3, leaves row 2 empty, and
    // raises the last row to 4.
    EXPECT_EQ(mem.InsertRow(2), 0);
    EXPECT_EQ(TextAt(mem, 0, 3), "2");
    EXPECT_EQ(TextAt(mem, 0, 2), "(none)");
    EXPECT_EQ(mem.GetLastRowIndex(), 4);
    // Row 5 lies past the last row, 4, so the insert fails. Deleting row 99 returns 0 and changes
    // nothing.
    EXPECT_EQ(mem.InsertRow(5), 1); // past the last row
    EXPECT_EQ(mem.DeleteRow(99), 0);
    EXPECT_EQ(mem.GetLastRowIndex(), 4);
    // Every row moves up by one: "1" reaches row 0, and "2", which was at 3, reaches row 2.
    EXPECT_EQ(mem.DeleteRow(0), 0);
    EXPECT_EQ(TextAt(mem, 0, 0), "1");
    EXPECT_EQ(TextAt(mem, 0, 2), "2");
    EXPECT_EQ(mem.GetLastRowIndex(), 3);
    // Four more deletes remove every row, the last row index becomes -1, and inserting fails
    // again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mem.DeleteRow(0), 0);
    EXPECT_EQ(mem.GetLastRowIndex(), -1);
    EXPECT_EQ(mem.InsertRow(0), 1);
}

TEST_F(MemTest, InsertAndDeleteColumnsFollowTheTranslations)
{
    FixedHost host;
    host.translations = {0, 1, 2, 3};
    CUGMem mem;
    mem.SetHost(&host);
    // Inserting a column fails while no cell is stored.
    EXPECT_EQ(mem.InsertCol(0), 1);
    PutText(mem, 0, 0, "a");
    PutText(mem, 1, 0, "b");
    PutText(mem, 2, 0, "c");
    PutText(mem, 0, 1, "short");
    // In each row that has a cell at column 1 or beyond, those cells move one column right. Row 1
    // holds only column 0 and keeps it. The host's translations from 1 upward rise by one.
    EXPECT_EQ(mem.InsertCol(1), 0);
    EXPECT_EQ(TextAt(mem, 2, 0), "b");
    EXPECT_EQ(TextAt(mem, 3, 0), "c");
    EXPECT_EQ(TextAt(mem, 1, 0), "(none)");
    EXPECT_EQ(TextAt(mem, 0, 1), "short"); // that row had no record at column 1
    EXPECT_EQ(host.translations, (std::vector<int>{0, 2, 3, 4}));
    // Deleting column 2 drops "b" and pulls "c" back from 3 to 2. The translations fall by one
    // again.
    EXPECT_EQ(mem.DeleteCol(2), 0);
    EXPECT_EQ(TextAt(mem, 2, 0), "c");
    EXPECT_EQ(host.translations, (std::vector<int>{0, 1, 2, 3}));
    // The last record of a row only loses its cell.
    EXPECT_EQ(mem.DeleteCol(2), 0);
    EXPECT_EQ(TextAt(mem, 2, 0), "(none)");
    EXPECT_EQ(TextAt(mem, 0, 0), "a");
    // A translated column: grid column 3 shows data column 1.
    host.translations = {0, 5, 6, 1};
    EXPECT_EQ(mem.InsertCol(1), 0); // inserts at index 3, the grid column translated to 1
    // Entries 5 and 6 rise by one, while entry 1, the translated column, stays.
    EXPECT_EQ(host.translations, (std::vector<int>{0, 6, 7, 1}));
}

TEST_F(MemTest, DeleteCellAndEmpty)
{
    CUGMem mem;
    PutText(mem, 0, 0, "a");
    PutText(mem, 3, 0, "b");
    // Deleting a cell leaves the rest of its row. Deleting at an empty column or an unknown row
    // returns 1.
    EXPECT_EQ(mem.DeleteCell(0, 0), 0);
    EXPECT_EQ(TextAt(mem, 0, 0), "(none)");
    EXPECT_EQ(mem.DeleteCell(5, 0), 1);
    EXPECT_EQ(mem.DeleteCell(0, 9), 1);
    // Empty drops every row, so the last row index returns to -1.
    EXPECT_EQ(mem.Empty(), 0);
    EXPECT_EQ(mem.GetLastRowIndex(), -1);
    EXPECT_EQ(TextAt(mem, 3, 0), "(none)");
}

TEST_F(MemTest, FindWholeAndPartialText)
{
    CUGMem mem;
    PutText(mem, 0, 0, "q");
    PutText(mem, 0, 1, "xaby");
    CString ab = "ab";
    int col = 0;
    long row = 0;
    // Flag 1 allows a partial match, so "ab" is found inside "xaby" on row 1. With flag 0 the
    // whole text must match, and no cell does.
    EXPECT_EQ(mem.FindFirst(&ab, &col, &row, 1), 0);
    EXPECT_EQ(row, 1);
    col = 0;
    EXPECT_EQ(mem.FindFirst(&ab, &col, &row, 0), 1);
    CString empty;
    // Searching for an empty text fails, and so does any search of an empty store.
    EXPECT_EQ(mem.FindFirst(&empty, &col, &row, 1), 1);
    CUGMem none;
    EXPECT_EQ(none.FindFirst(&ab, &col, &row, 1 | 8), 1);
}

TEST_F(MemTest, IgnoringCaseNeverSplitsDoubleByteCharacters)
{
    CUGMem mem;
    const std::string folded = codepage::Utf8ToGbk("乤"); // second byte is 'a'
    PutText(mem, 0, 0, folded.c_str());
    CString upperA = "A";
    CString other(codepage::Utf8ToGbk("丄")); // same first byte, second byte 'A'
    int col = 0;
    long row = 0;
    // A case-insensitive partial search for "A" must not match the trailing byte of a double-byte
    // character, which is 'a'.
    EXPECT_EQ(mem.FindFirst(&upperA, &col, &row, 1 | 2), 1);
    // The lead bytes are the same and only the trailing byte differs in case, so the characters
    // must stay different when case is ignored.
    EXPECT_EQ(mem.FindFirst(&other, &col, &row, 1 | 2), 1);
    CString same(folded);
    // An exact search with the same bytes still finds the double-byte text.
    EXPECT_EQ(mem.FindFirst(&same, &col, &row, 2), 0);
    PutText(mem, 0, 1, "Hello");
    CString hello = "hELLO";
    // Single-byte letters are folded, so "hELLO" finds "Hello".
    EXPECT_EQ(mem.FindFirst(&hello, &col, &row, 2), 0);
    EXPECT_EQ(row, 1);
}

TEST_F(MemTest, SortNumbersAndTextStably)
{
    CUGMem mem;
    PutNumber(mem, 0, 0, 10);
    PutNumber(mem, 0, 1, 9);
    PutNumber(mem, 0, 2, 100);
    PutText(mem, 0, -1, "heading");
    // Numbers sort by value: 9, 10, 100. The heading row -1 takes no part in the sort.
    EXPECT_EQ(mem.SortBy(0, 0), 0);
    EXPECT_EQ(TextAt(mem, 0, 0), "9");
    EXPECT_EQ(TextAt(mem, 0, 1), "10");
    EXPECT_EQ(TextAt(mem, 0, 2), "100");
    EXPECT_EQ(TextAt(mem, 0, -1), "heading");

    CUGMem text;
    PutText(text, 0, 0, "10");
    PutText(text, 0, 1, "9");
    PutText(text, 0, 2, "100");
    text.SortBy(0, 0);
    // Text sorts byte by byte, so "10" < "100" < "9". Descending order reverses that.
    EXPECT_EQ(TextAt(text, 0, 0), "10");
    EXPECT_EQ(TextAt(text, 0, 1), "100");
    EXPECT_EQ(TextAt(text, 0, 2), "9");
    text.SortBy(0, UG_SORT_DESCENDING);
    EXPECT_EQ(TextAt(text, 0, 0), "9");
    EXPECT_EQ(TextAt(text, 0, 2), "10");

    // Equal keys keep their order; the second column breaks ties.
    CUGMem two;
    // Sorting by key puts the "a" rows first in their old order (tags 2, 4, 5), then the "b" rows
    // (1, 3), giving "24513". In descending order by key and then tag, the result is b3, b1, a5,
    // a4, a2, giving "31542".
    const char* keys[] = {"b", "a", "b", "a", "a"};
    const char* tags[] = {"1", "2", "3", "4", "5"};
    for (int r = 0; r < 5; ++r) {
        PutText(two, 0, r, keys[r]);
        PutText(two, 1, r, tags[r]);
    }
    two.SortBy(0, 0);
    std::string order;
    for (int r = 0; r < 5; ++r)
        order += TextAt(two, 1, r);
    EXPECT_EQ(order, "24513");
    int cols[] = {0, 1};
    two.SortBy(cols, 2, UG_SORT_DESCENDING);
    order.clear();
    for (int r = 0; r < 5; ++r)
        order += TextAt(two, 1, r);
    EXPECT_EQ(order, "31542");
    CUGMem none;
    // An empty store has nothing to sort and returns 1.
    EXPECT_EQ(none.SortBy(0, 0), 1);
}

TEST_F(MemTest, SortPlacesRowsWithoutTextAfterTheRest)
{
    CUGMem mem;
    PutText(mem, 0, 0, "b");
    PutText(mem, 1, 2, "keep"); // row 2 has no cell in column 0
    PutText(mem, 0, 4, "a");    // rows 1 and 3 hold nothing
    // "a" (row 4) and "b" (row 0) come first. Old rows 1, 2 and 3, none with text in column 0,
    // follow in their old order at 2, 3 and 4, so "keep" lands on row 3. The last row stays 4 even
    // though that row is now empty.
    mem.SortBy(0, 0);
    EXPECT_EQ(TextAt(mem, 0, 0), "a");
    EXPECT_EQ(TextAt(mem, 0, 1), "b");
    EXPECT_EQ(TextAt(mem, 1, 3), "keep");
    EXPECT_EQ(mem.GetLastRowIndex(), 4);
}

TEST_F(MemTest, FindPrevTextCol)
{
    CUGMem mem;
    PutText(mem, 1, 0, "run on");
    PutNumber(mem, 3, 0, 5);
    int col = 6;
    // Searching from column 6 finds 3: the number there counts as text. The search looks only at
    // columns before the given one, so from 3 it finds 1.
    EXPECT_EQ(mem.FindPrevTextCol(&col, 0), 0);
    EXPECT_EQ(col, 3);
    col = 3;
    EXPECT_EQ(mem.FindPrevTextCol(&col, 0), 0);
    EXPECT_EQ(col, 1);
    col = 1;
    // Nothing lies before column 1, and row 7 has no cells, so both searches return 1.
    EXPECT_EQ(mem.FindPrevTextCol(&col, 0), 1);
    EXPECT_EQ(mem.FindPrevTextCol(&col, 7), 1);
}

// ---- randomised comparison with a plain model: rows 0..n-1, each a map of column to value.

struct Value {
    // number chooses between n and text. Shown formats a number through a CUGCell, so the model
    // shows exactly the text the store would.
    bool number = false;
    double n = 0;
    std::string text;
    std::string Shown() const
    {
        if (!number)
            return text;
        CUGCell cell;
        cell.SetNumber(n);
        return cell.GetTextAsString();
    }
};
using ModelRow = std::map<int, Value>;

// Columns are compared in turn until one decides. A number on the left compares by value against
// the right's number or parsed text, with a missing right counting as 0. For example, 9 against
// the text "10" gives -1. A missing left sorts after any present right, a missing right sorts
// after a present left, and otherwise the shown texts compare byte-wise. Descending order swaps
// the operands, which reverses every outcome, so rows without a value then come first.
int ModelCompare(const ModelRow& a, const ModelRow& b, const std::vector<int>& cols, int flags)
{
    for (int c : cols) {
        // A cell stored with an empty text has no text at all.
        auto has = [c](const ModelRow& row) { return row.count(c) && (row.at(c).number || !row.at(c).text.empty()); };
        const Value* x = has(a) ? &a.at(c) : nullptr;
        const Value* y = has(b) ? &b.at(c) : nullptr;
        if (flags & UG_SORT_DESCENDING)
            std::swap(x, y);
        int result = 0;
        if (x && x->number) {
            const double p = x->n;
            const double q = y ? (y->number ? y->n : CUGLocale::Current().ParseNumber(y->text)) : 0.0;
            result = p < q ? -1 : (p > q ? 1 : 0);
        } else if (!x) {
            result = y ? 1 : 0;
        } else if (!y) {
            result = -1;
        } else {
            result = x->Shown().compare(y->Shown());
            result = result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
        if (result != 0)
            return result;
    }
    return 0;
}

// Only ASCII letters change, so bytes of double-byte characters are left as they are.
std::string Upper(std::string s)
{
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// A missing cell or an empty shown text never matches, not even an empty search text.
bool ModelMatches(const std::vector<ModelRow>& model, int col, long row, const std::string& wanted, int flags)
{
    const ModelRow& r = model[static_cast<size_t>(row)];
    auto it = r.find(col);
    if (it == r.end())
        return false;
    std::string shown = it->second.Shown();
    std::string want = wanted;
    if (shown.empty())
        return false;
    if (flags & UG_FIND_CASEINSENSITIVE) {
        shown = Upper(shown);
        want = Upper(want);
    }
    return (flags & UG_FIND_PARTIAL) ? shown.find(want) != std::string::npos : shown == want;
}

// Matches in the order a search starting before the first cell meets them.
std::vector<std::pair<int, long>> ModelMatchOrder(const std::vector<ModelRow>& model, int cols, int col,
                                                  const std::string& wanted, int flags)
{
    std::vector<std::pair<int, long>> order;
    const long rows = static_cast<long>(model.size());
    // Searching up reverses the row order, and with all columns also the column order within each
    // row. Otherwise only column col is checked.
    const bool up = flags & UG_FIND_UP;
    for (long i = 0; i < rows; ++i) {
        const long r = up ? rows - 1 - i : i;
        if (!(flags & UG_FIND_ALLCOLUMNS)) {
            if (ModelMatches(model, col, r, wanted, flags))
                order.emplace_back(col, r);
            continue;
        }
        for (int j = 0; j < cols; ++j) {
            const int c = up ? cols - 1 - j : j;
            if (ModelMatches(model, c, r, wanted, flags))
                order.emplace_back(c, r);
        }
    }
    return order;
}

TEST_F(MemTest, RandomOperationsAgreeWithAPlainModel)
{
    // The fixed seed makes a failure repeat. Each message names the round and step.
    std::mt19937 random(20261213);
    // The empty word stores a cell without text, which the model shows as "(unset)".
    const char* words[] = {"apple", "Apple", "banana", "kiwi", "10", "9", "100", "ab", "xaby", ""};
    constexpr int kCols = 5;
    for (int round = 0; round < 40; ++round) {
        FixedHost host;
        host.cols = kCols;
        CUGMem mem;
        mem.SetHost(&host);
        // Each round starts with 1 to 40 rows.
        std::vector<ModelRow> model(static_cast<size_t>(1 + random() % 40));
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 120; ++step) {
            const long rows = static_cast<long>(model.size());
            const int op = pick(10);
            // Rows are deleted only while more than one is left, so the model is never empty and
            // pick is never called with 0, which would take a remainder by zero.
            const long r = pick(static_cast<int>(rows));
            const int c = pick(kCols);
            if (op < 5) {
                Value v;
                v.number = pick(3) == 0;
                // Numbers run from -2 to 4.75 in steps of 0.25.
                v.n = pick(7) - 2 + pick(4) * 0.25;
                v.text = words[pick(10)];
                CUGCell cell;
                if (v.number)
                    cell.SetNumber(v.n);
                else
                    cell.SetText(v.text.c_str());
                mem.SetCell(c, r, &cell);
                model[static_cast<size_t>(r)][c] = v;
            } else if (op == 5) {
                // When r is past the store's last row the insert fails and the store keeps its
                // state. The model's rows from r onward are all empty anyway, so the two still
                // agree.
                mem.InsertRow(r);
                model.insert(model.begin() + r, ModelRow{});
            } else if (op == 6 && rows > 1) {
                mem.DeleteRow(r);
                model.erase(model.begin() + r);
            } else if (op == 7) {
                mem.DeleteCell(c, r);
                model[static_cast<size_t>(r)].erase(c);
            } else if (op == 8) {
                // The second sort column may repeat the first.
                std::vector<int> cols = {c};
                if (pick(2))
                    cols.push_back(pick(kCols));
                const int flags = pick(2) ? UG_SORT_DESCENDING : 0;
                // Make sure the store knows every model row (the model's rows all exist).
                CUGCell marker;
                // The marker has no flags set and sits at column kCols + 1, outside the columns
                // that are checked.
                marker.SetPropertyFlags(0);
                if (mem.GetLastRowIndex() < rows - 1)
                    mem.SetCell(kCols + 1, rows - 1, &marker);
                // A column mixing numbers with text or gaps has no consistent order (a number
                // compares by value when it comes first, by text when second), so the model
                // turns such a column into numbers throughout before comparing orders.
                for (int sc : cols) {
                    // A column counts as numeric when any model row holds a number there. Missing
                    // cells become 0 and text goes through the locale's ParseNumber, in the model
                    // and in the store alike.
                    bool numeric = false;
                    for (const ModelRow& mr : model)
                        numeric = numeric || (mr.count(sc) && mr.at(sc).number);
                    for (long rr = 0; numeric && rr < rows; ++rr) {
                        ModelRow& mr = model[static_cast<size_t>(rr)];
                        Value v;
                        v.number = true;
                        v.n = mr.count(sc) ? (mr[sc].number ? mr[sc].n : CUGLocale::Current().ParseNumber(mr[sc].text)) : 0.0;
                        mr[sc] = v;
                        CUGCell cell;
                        cell.SetNumber(v.n);
                        mem.SetCell(sc, rr, &cell);
                    }
                }
                mem.SortBy(cols.data(), static_cast<int>(cols.size()), flags);
                // stable_sort is needed because the store keeps equal rows in their old order.
                std::stable_sort(model.begin(), model.end(), [&](const ModelRow& a, const ModelRow& b) {
                    return ModelCompare(a, b, cols, flags) < 0;
                });
            } else {
                // The search is given the row count only while it runs.
                host.rows = rows;
                // Every value from 0 to 15 is tried, which covers every mix of the four flag bits.
                const int flags = pick(16);
                // The empty word, last in the list, is left out: the store refuses an empty
                // search, while the model's partial match would accept every cell.
                CString wanted = words[pick(9)];
                const auto expected = ModelMatchOrder(model, kCols, c, wanted.str(), flags);
                int col = c;
                // col starts at c, the column searched when not all columns are searched.
                long row = 0;
                int result = mem.FindFirst(&wanted, &col, &row, flags);
                ASSERT_EQ(result, expected.empty() ? 1 : 0) << "round " << round << " step " << step;
                // The loop makes one call more than there are matches, so the last FindNext must
                // wrap around to the first match (i % size).
                for (size_t i = 0; i < expected.size() + 1 && result == 0; ++i) {
                    const auto want = expected[i % expected.size()];
                    ASSERT_EQ(col, want.first) << "round " << round << " step " << step << " match " << i;
                    ASSERT_EQ(row, want.second) << "round " << round << " step " << step << " match " << i;
                    result = mem.FindNext(&wanted, &col, &row, flags);
                }
                host.rows = -1;
            }
            // The store's last row must never pass the model's rows.
            ASSERT_LT(mem.GetLastRowIndex(), static_cast<long>(model.size())) << "round " << round << " step " << step << " op " << op;
            // The whole table agrees after every step.
            for (long rr = 0; rr < static_cast<long>(model.size()); ++rr)
                for (int cc = 0; cc < kCols; ++cc) {
                    const ModelRow& mr = model[static_cast<size_t>(rr)];
                    // An absent model cell reads "(none)", and one shown empty reads "(unset)".
                    const std::string want = mr.count(cc) ? (mr.at(cc).Shown().empty() ? "(unset)" : mr.at(cc).Shown())
                                                          : "(none)";
                    ASSERT_EQ(TextAt(mem, cc, rr), want) << "round " << round << " step " << step << " op " << op;
                }
        }
    }
}

// An order that contradicts itself (as a column of mixed numbers and text gives) still leaves
// every row in the table exactly once.
class CoinHost : public CUGDataSourceHost {
public:
    std::mt19937 random{7};
    // Returns -1, 0 or 1 at random, seeded so the run repeats.
    int OnSortEvaluate(CUGCell*, CUGCell*, int) override { return static_cast<int>(random() % 3) - 1; }
};

TEST_F(MemTest, ContradictoryOrdersKeepEveryRow)
{
    CoinHost host;
    CUGMem mem;
    mem.SetHost(&host);
    // Values 0 to 499 sit on even rows 0 to 998, with empty rows in between. After a sort with
    // random verdicts each value must appear once and the extent must stay 998.
    for (int r = 0; r < 500; ++r)
        PutText(mem, 0, r * 2, std::to_string(r).c_str());
    ASSERT_EQ(mem.SortBy(0, 0), 0);
    std::vector<int> seen;
    for (long r = 0; r <= mem.GetLastRowIndex(); ++r) {
        const std::string text = TextAt(mem, 0, r);
        if (text != "(none)")
            seen.push_back(std::stoi(text));
    }
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
    EXPECT_EQ(mem.GetLastRowIndex(), 998);
}

// The rows' memory: blocks cut from slabs, freed blocks given out again for the same size,
// large or strongly aligned blocks from the heap, and the contents of live blocks left alone.
TEST(CellArenaTest, SlabsReuseAndLargeBlocks)
{
    CellArena arena(false, CellArena::kGridRows);
    std::vector<std::pair<char*, std::size_t>> blocks;
    std::mt19937 random(3);
    for (int i = 0; i < 5000; ++i) {
        // Sizes of 1 to 3000 bytes average about 1500, so 5000 blocks come to about 7.5 MB.
        const std::size_t size = 1 + random() % 3000;
        char* block = static_cast<char*>(arena.allocate(size, 8));
        // Blocks are 16-aligned even though 8 is asked for.
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        // Each block is filled with its own index byte, so an overlap between blocks shows as a
        // wrong byte.
        std::fill(block, block + size, static_cast<char>(i));
        blocks.emplace_back(block, size);
    }
    EXPECT_GE(arena.BlockCount(), 2u) << "7.5 MB of blocks need more than one 4 MB slab";
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(std::all_of(blocks[i].first, blocks[i].first + blocks[i].second,
                                [i](char c) { return c == static_cast<char>(i); }))
            << "block " << i << " was overwritten";
    // A freed block comes back for a request of its size; slabs are not added for it.
    const std::size_t slabs = arena.BlockCount();
    char* freed = blocks[10].first;
    arena.deallocate(freed, blocks[10].second, 8);
    EXPECT_EQ(arena.allocate(blocks[10].second, 8), freed);
    EXPECT_EQ(arena.BlockCount(), slabs);
    // Large and over-aligned blocks are the heap's.
    void* large = arena.allocate(CellArena::kGridRows.largestPiece + 1, 8);
    void* aligned = arena.allocate(64, 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    arena.deallocate(large, CellArena::kGridRows.largestPiece + 1, 8);
    arena.deallocate(aligned, 64, 64);
    EXPECT_EQ(arena.BlockCount(), slabs);
    for (auto& [block, size] : blocks)
        arena.deallocate(block, size, 8);
}

} // namespace

// ---- looks: cells that set plain values keep their text and a shared look ----------------------------

namespace {

// Every property a reader can ask a cell for, side by side.
std::string Everything(CUGCell cell)
{
    // Every property goes into one string, so a single assert compares them all. Pointers print as
    // addresses, so equal strings mean the same objects. snprintf cuts the line at 600 bytes.
    int origin = 0, joinCol = 0;
    long joinRow = 0;
    cell.GetJoinInfo(&origin, &joinCol, &joinRow);
    const char* text = cell.GetTextAsString();
    const char* label = cell.GetLabelText();
    const char* mask = cell.GetMask();
    char line[600];
    std::snprintf(line, sizeof line,
                  "mask %lx text '%s' number %g type %d label '%s' edit '%s' param %ld type %d/%ld colours %lx %lx "
                  "%lx %lx border %d pen %p font %p bitmap %p align %d ro %d join %d %d %ld dec %d style %p "
                  "linked %p extra %p copy %d",
                  static_cast<unsigned long>(cell.GetPropertyFlags()), text ? text : "(null)", cell.GetNumber(),
                  cell.GetDataType(), label ? label : "(null)", mask ? mask : "(null)", cell.GetParam(),
                  cell.GetCellType(), cell.GetCellTypeEx(), static_cast<unsigned long>(cell.GetTextColor()),
                  static_cast<unsigned long>(cell.GetBackColor()), static_cast<unsigned long>(cell.GetHighlightTextColor()),
                  static_cast<unsigned long>(cell.GetHighlightBackColor()), cell.GetBorder(),
                  static_cast<void*>(cell.GetBorderPen()), static_cast<void*>(cell.GetFont()),
                  static_cast<void*>(cell.GetBitmap()), cell.GetAlignment(), cell.GetReadOnly(), origin, joinCol, joinRow,
                  cell.GetNumberDecimals(), static_cast<void*>(cell.GetCellStyle()),
                  static_cast<void*>(cell.GetLinkedCell()), static_cast<const void*>(cell.GetExtraMemory()),
                  cell.HasStoredCopy() ? 1 : 0);
    return line;
}

class NoStyle : public CUGCellStyle {
public:
    // A style that does nothing, so a cell can hold a style pointer.
    void Apply(CUGCell&) override {}
};

} // namespace

// Whatever a cell sets, what the store gives back merged into a cell is what merging the cell
// itself gives: cells of plain values (kept as text and look), others (kept whole), and
// cells that change from one kind to the other in place.
TEST_F(MemTest, StoredCellsOfEveryKindMergeBackAsTheCellItself)
{
    int objects[3] = {};
    CPen* pen = reinterpret_cast<CPen*>(&objects[0]);  // never drawn with: only compared
    CFont* fonts[] = {nullptr, reinterpret_cast<CFont*>(&objects[1]), reinterpret_cast<CFont*>(&objects[2])};
    auto style = std::make_shared<NoStyle>();
    std::mt19937 random(3604);
    CUGMem mem;
    // Holds the last cell stored at each spot, which is the cell the store must give back.
    std::map<std::pair<int, long>, CUGCell> stored;
    for (int step = 0; step < 4000; ++step) {
        const int col = static_cast<int>(random() % 6);
        const long row = static_cast<long>(random() % 40);
        CUGCell cell;
        // Clearing the flags leaves the mask with only the properties the bits below set.
        cell.SetPropertyFlags(0);
        // Each bit of pick turns on one property, so steps mix any subset of them.
        const unsigned pick = random();
        if (pick & 1)
            cell.SetText(("t" + std::to_string(random() % 9)).c_str());
        if (pick & 2)
            cell.SetNumber(static_cast<double>(random() % 1000) / 8);
        if (pick & 4)
            cell.SetAlignment(static_cast<short>(random() % 3 == 0 ? UG_ALIGNRIGHT | UG_ALIGNBOTTOM : UG_ALIGNCENTER));
        if (pick & 8)
            cell.SetFont(fonts[random() % 3]);
        if (pick & 16)
            cell.SetTextColor(RGB(random() % 2 * 255, 0, 0));
        if (pick & 32)
            cell.SetBackColor(RGB(255, 255, random() % 2 * 200));
        if (pick & 64)
            cell.SetHighlightTextColor(RGB(0, 0, 9));
        if (pick & 128)
            cell.SetHighlightBackColor(RGB(0, 9, 0));
        if (pick & 256)
            cell.SetNumberDecimals(static_cast<int>(random() % 4));
        if (pick & 512)
            cell.SetPropertyFlags(cell.GetPropertyFlags() | UGCELL_MULTILINE_SET);
        if (pick & 1024)
            cell.SetParam(static_cast<long>(random() % 3));
        if (pick & 2048) {
            cell.SetBorder(3);
            cell.SetBorderPen(pen);
        }
        if (pick & 4096) {
            cell.SetReadOnly(1);
            cell.SetCellType(static_cast<int>(random() % 4));
            cell.SetCellTypeEx(static_cast<long>(random() % 4));
        }
        // Now and then a property no look holds.
        switch (random() % 16) {
        case 0: cell.SetLabelText("label"); break;
        case 1: cell.SetMask("###"); break;
        case 2: cell.SetJoinInfo(1, 2, 3); break;
        case 3: cell.SetCellStyle(style); break;
        case 4: cell.SetExtraMemory({1, 2, 3}); break;
        case 5: cell.StoreCopy(); break;
        default: break;
        }
        ASSERT_EQ(mem.SetCell(col, row, &cell), 0);
        stored[{col, row}] = cell;
        // Read back into a filled cell, as the grid merges a stored cell over its column's: the
        // cell just stored, and now and then every cell (a change must not reach another).
        for (const auto& [at, original] : stored) {
            // Every step checks the spot just stored, and every hundredth step checks them all.
            if (step % 100 != 99 && at != std::make_pair(col, row))
                continue;
            CUGCell expected;
            expected.SetText("under");
            expected.SetFont(fonts[1]);
            expected.SetBackColor(RGB(1, 2, 3));
            // actual starts as the same filled cell, while expected is that cell with the original
            // merged in by AddInfoFrom.
            CUGCell actual = expected;
            expected.AddInfoFrom(original);
            ASSERT_EQ(mem.GetCell(at.first, at.second, &actual), 0);
            ASSERT_EQ(Everything(actual), Everything(expected)) << "step " << step << " at " << at.first << ","
                                                                << at.second;
        }
    }
}
