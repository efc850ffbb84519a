#include "spreadsheet/CellArena.h"
#include "spreadsheet/ExcelBook.h"
#include "spreadsheet/ExcelCell.h"
#include "tests/spreadsheet/SpreadsheetTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Row = std::vector<ExcelCell, CellArenaAllocator<ExcelCell>>;

} // namespace

// The arena's own blocks (the ones a release build uses): rows that grow cell by cell, past the
// first block and into several later ones, keep what they hold, and pieces never overlap.
TEST(CellArena, RowsGrowingAcrossBlocksKeepTheirCells)
{
    CellArena arena(false);
    const CellArenaAllocator<ExcelCell> allocator(arena);
    constexpr unsigned kRows = 600;  // 600 rows of 256 cells: several blocks of 2 MiB
    constexpr unsigned kColumns = 256;
    std::vector<Row> rows(kRows, Row(allocator));
    auto text = [](unsigned r, unsigned c) {
        return u"text held by the row " + std::u16string(1, static_cast<char16_t>(u'a' + (r * 7 + c) % 26));
    };
    // Column by column: every row grows once per column, so each gives up its room many times.
    for (unsigned c = 0; c < kColumns; ++c) {
        for (unsigned r = 0; r < kRows; ++r) {
            rows[r].emplace_back();
            if (c % 2 == 0)
                rows[r].back().SetWideString(text(r, c));
            else
                rows[r].back().SetInteger(static_cast<int32_t>(r * 1000 + c));
        }
    }
    EXPECT_GT(arena.MappedBytes(), CellArena::kFirstBlockBytes + CellArena::kBlockBytes);
    for (unsigned r = 0; r < kRows; ++r) {
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(rows[r].data()) % CellArena::kAlignment, 0u);
        for (unsigned c = 0; c < kColumns; ++c) {
            if (c % 2 == 0)
                ASSERT_EQ(rows[r][c].WideText(), text(r, c)) << r << "," << c;
            else
                ASSERT_EQ(rows[r][c].GetInteger(), static_cast<int32_t>(r * 1000 + c)) << r << "," << c;
        }
    }
}

// A sheet of a few cells maps one small block; the blocks grow as the sheet does.
TEST(CellArena, BlocksGrowWithTheSheet)
{
    CellArena arena(false);
    arena.Allocate(100);
    EXPECT_EQ(arena.MappedBytes(), CellArena::kFirstBlockBytes);
    while (arena.MappedBytes() == CellArena::kFirstBlockBytes)
        arena.Allocate(1000);
    const std::size_t second = CellArena::kFirstBlockBytes * CellArena::kGrowth;
    EXPECT_EQ(arena.MappedBytes(), CellArena::kFirstBlockBytes + second);
    while (arena.MappedBytes() == CellArena::kFirstBlockBytes + second)
        arena.Allocate(1000);
    EXPECT_EQ(arena.MappedBytes(), CellArena::kFirstBlockBytes + second + CellArena::kBlockBytes);
}

TEST(CellArena, PiecesAreAlignedApartAndReused)
{
    CellArena arena(false);
    // Sizes that are not multiples of the alignment, one larger than a whole block.
    const size_t sizes[] = {1, 24, 48, 4096, 100000, CellArena::kBlockBytes + 5, 16, 7};
    std::vector<std::pair<char*, size_t>> pieces;
    for (size_t size : sizes) {
        auto* p = static_cast<char*>(arena.Allocate(size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % CellArena::kAlignment, 0u) << size;
        std::memset(p, static_cast<int>(pieces.size() + 1), size);
        pieces.emplace_back(p, size);
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto& [p, size] = pieces[i];
        for (size_t at : {size_t{0}, size - 1})
            ASSERT_EQ(p[at], static_cast<char>(i + 1)) << "piece " << i << " was written over";
    }
    // The last piece handed out gives its room back at once; an earlier one waits.
    const auto [last, lastSize] = pieces.back();
    arena.Free(last, lastSize);
    EXPECT_EQ(arena.Allocate(lastSize), last);
    arena.Free(pieces.front().first, pieces.front().second);
    EXPECT_NE(arena.Allocate(1), pieces.front().first);
    arena.Free(nullptr, 10);  // ignored
}

// Cells of one shared string hold one text between them; a cell given other text leaves the
// others as they were.
TEST(ExcelCellText, SharedTextStaysWithTheCellsThatShowIt)
{
    auto shared = std::make_shared<const std::u16string>(u"shown by many cells");
    ExcelCell a, b;
    a.SetSharedText(shared);
    b.SetSharedText(shared);
    EXPECT_EQ(a.GetWideString(), b.GetWideString());
    ExcelCell copy(a);
    b.SetWideString(u"changed");
    a.SetInteger(3);
    EXPECT_EQ(copy.WideText(), u"shown by many cells");
    EXPECT_EQ(b.WideText(), u"changed");
    EXPECT_EQ(*shared, u"shown by many cells");
    ExcelCell empty;
    empty.SetSharedText(std::make_shared<const std::u16string>());
    EXPECT_EQ(empty.GetType(), static_cast<unsigned>(ExcelCell::kUndefined));
    empty.SetSharedText(nullptr);
    EXPECT_EQ(empty.GetType(), static_cast<unsigned>(ExcelCell::kUndefined));
    EXPECT_EQ(empty.GetWideString(), nullptr);
}

// A read book's cells of one shared string hold that text once; saving and reading again keeps
// every cell's text.
TEST(ExcelCellText, ReadCellsShareTheirStringsText)
{
    const std::string path = testfiles::OutPath("shared-text.xls");
    {
        ExcelBook book;
        book.CreateNew(1);
        ExcelSheet* sheet = book.GetWorksheet(0);
        for (unsigned r = 0; r < 300; ++r) {
            sheet->Cell(r, 0)->SetString("the same text in every row");
            sheet->Cell(r, 1)->SetString(("row " + std::to_string(r)).c_str());
        }
        ASSERT_TRUE(book.SaveAs(path.c_str()));
    }
    ExcelBook book(path.c_str());
    ExcelSheet* sheet = book.GetWorksheet(0);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->GetRowCount(), 300u);
    const char16_t* first = sheet->Cell(0, 0)->GetWideString();
    ASSERT_NE(first, nullptr);
    for (unsigned r = 0; r < 300; ++r) {
        EXPECT_EQ(sheet->Cell(r, 0)->GetWideString(), first) << r;
        const std::string number = std::to_string(r);
        EXPECT_EQ(sheet->Cell(r, 1)->WideText(), u"row " + std::u16string(number.begin(), number.end()));
    }
    sheet->Cell(5, 0)->SetString("changed");
    EXPECT_EQ(sheet->Cell(6, 0)->WideText(), u"the same text in every row");
    const std::string again = testfiles::OutPath("shared-text-again.xls");
    ASSERT_TRUE(book.SaveAs(again.c_str()));
    ExcelBook back(again.c_str());
    EXPECT_EQ(back.GetWorksheet(0)->Cell(5, 0)->WideText(), u"changed");
    EXPECT_EQ(back.GetWorksheet(0)->Cell(299, 0)->WideText(), u"the same text in every row");
}
