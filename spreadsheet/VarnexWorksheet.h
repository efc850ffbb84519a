#pragma once
// The worksheet substream of a BIFF8 workbook: its record classes (INDEX, DIMENSIONS,
// COLINFO, WINDOW2, MERGEDCELLS, ROW, DBCELL and the cell records, LABEL among them, with the
// records that follow a FORMULA), the RK number encoding and the group that holds one sheet's records.
#include "spreadsheet/VarnexRecord.h"

#include <array>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace Varnex {

// ---- RK numbers ----

struct RKValue {
    int kind = 1;  // 1 integer, 2 double
    int32_t integer = 0;
    double number = 0;
};
DWORD EncodeRKInteger(int32_t n);
DWORD EncodeRKDouble(double x);
// True when x has at most two decimal places (tested to four) and 10000 x fits in 32 bits.
bool IsHundredthsExact(double x);
RKValue DecodeRK(DWORD rk);
constexpr int32_t kRKIntegerMin = -536870912;
constexpr int32_t kRKIntegerMax = 536870911;

// A pointer that copies what it points to.
template <typename T>
class DeepPtr {
public:
    DeepPtr() = default;
    explicit DeepPtr(std::unique_ptr<T> p) : m_p(std::move(p)) {}
    DeepPtr(const DeepPtr& other) : m_p(other.m_p ? std::make_unique<T>(*other.m_p) : nullptr) {}
    DeepPtr(DeepPtr&&) noexcept = default;
    DeepPtr& operator=(const DeepPtr& other)
    {
        if (this != &other)
            m_p = other.m_p ? std::make_unique<T>(*other.m_p) : nullptr;
        return *this;
    }
    DeepPtr& operator=(DeepPtr&&) noexcept = default;
    T* get() const { return m_p.get(); }
    T* operator->() const { return m_p.get(); }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return static_cast<bool>(m_p); }

private:
    std::unique_ptr<T> m_p;
};

class Worksheet {
public:
    class Index : public FieldRecord {
    public:
        Index() : FieldRecord(0x020B), positions(1, 0) {}
        void Fields(FieldExchange& body) override;

        DWORD reserved0 = 0;
        DWORD firstRow = 0;
        DWORD lastRowPlus1 = 0;
        DWORD reserved12 = 0;
        std::vector<DWORD> positions;

    protected:
        DWORD BodySize() const override { return 16 + 4 * static_cast<DWORD>(positions.size()); }
    };

    class Dimensions : public FixedRecord<14> {
    public:
        Dimensions() : FixedRecord(0x0200) {}
        void Fields(FieldExchange& body) override;

        DWORD firstRow = 0;
        DWORD lastRowPlus1 = 0;
        WORD firstColumn = 0;
        WORD lastColumnPlus1 = 0;
        WORD reserved = 0;
    };

    class ColInfo : public FixedRecord<12> {
    public:
        ColInfo() : FixedRecord(0x007D) {}
        void Fields(FieldExchange& body) override;

        WORD firstColumn = 0;
        WORD lastColumn = 255;
        WORD width = 2560;
        WORD xfIndex = 0;
        WORD options = 0;
        WORD reserved = 0;
    };

    class ColInfos : public Record {
    public:
        ColInfos() { code = 0x007D; }
        // Reads one COLINFO record and appends it.
        size_t Read(const BYTE* p, size_t available) override;
        size_t Write(BYTE* p) override;
        DWORD RecordSize() override;

        std::vector<ColInfo> entries;
    };

    class Window2 : public FixedRecord<18> {
    public:
        Window2() : FixedRecord(0x023E) {}
        void Fields(FieldExchange& body) override;

        WORD options = 0x06B6;
        WORD firstRow = 0;
        WORD firstColumn = 0;
        WORD gridColour = 0x40;
        WORD reserved = 0;
        WORD pageBreakZoom = 0;
        WORD normalZoom = 0;
        DWORD reserved14 = 0;
    };

    class MergedCells {
    public:
        class MergedCell {
        public:
            MergedCell() = default;
            MergedCell(WORD r1, WORD r2, WORD c1, WORD c2) : firstRow(r1), lastRow(r2), firstColumn(c1), lastColumn(c2) {}
            virtual ~MergedCell() = default;
            MergedCell(const MergedCell&) = default;
            MergedCell& operator=(const MergedCell&) = default;
            virtual size_t Read(const BYTE* p);
            virtual size_t Write(BYTE* p) const;

            WORD firstRow = 0;
            WORD lastRow = 0;
            WORD firstColumn = 0;
            WORD lastColumn = 0;
        };

        static constexpr size_t kRangesPerRecord = 1027;
        // Reads consecutive MERGEDCELLS records into the list; 0 when p holds none.
        size_t Read(const BYTE* p, size_t available);
        size_t Write(BYTE* p) const;
        DWORD DataSize() const { return 8 * static_cast<DWORD>(ranges.size()); }
        DWORD RecordSize() const;

        std::vector<MergedCell> ranges;
    };

    class CellTable {
    public:
        class RowBlock {
        public:
            class Row : public FixedRecord<16> {
            public:
                Row() : FixedRecord(0x0208) {}
                void Fields(FieldExchange& body) override;

                WORD row = 0;
                WORD firstColumn = 0;
                WORD lastColumnPlus1 = 0;
                WORD height = 0xFF;
                WORD reserved8 = 0;
                WORD reserved10 = 0;
                DWORD flags = 0x00000100;
            };

            class DBCell : public FieldRecord {
            public:
                DBCell() : FieldRecord(0x00D7) {}
                void Fields(FieldExchange& body) override;

                DWORD firstRowOffset = 0;
                std::vector<WORD> offsets;

            protected:
                DWORD BodySize() const override { return 4 + 2 * static_cast<DWORD>(offsets.size()); }
            };

            class CellBlock {
            public:
                // The part every cell record starts with: row, column, XF index. These
                // records are small and many, so they are read from and written to the
                // stream directly, without keeping a copy of their body.
                class CellRecord : public FieldRecord {
                public:
                    size_t Read(const BYTE* p, size_t available) override;
                    size_t Write(BYTE* p) override;
                    // Row, column and XF index; the cell types add the fields behind them.
                    void Fields(FieldExchange& body) override;

                    WORD row = 0;
                    WORD column = 0;
                    WORD xfIndex = 0;

                protected:
                    CellRecord(WORD recordCode, DWORD bodySize);
                    DWORD BodySize() const override { return m_bodySize; }

                private:
                    DWORD m_bodySize;
                };

                class Blank : public CellRecord {
                public:
                    Blank() : CellRecord(0x0201, 6) {}
                };

                class BoolErr : public CellRecord {
                public:
                    BoolErr() : CellRecord(0x0205, 8) {}
                    void Fields(FieldExchange& body) override;

                    BYTE value = 0;
                    BYTE isError = 0;
                };

                class LabelSST : public CellRecord {
                public:
                    LabelSST() : CellRecord(0x00FD, 10) {}
                    void Fields(FieldExchange& body) override;

                    DWORD sstIndex = 0;
                };

                // LABEL: a text held in the record itself rather than in the shared-string
                // table, as many writers store it: the text has a 16-bit character count and a
                // flags byte (bit 0: 16-bit characters, else 8-bit ones).
                class Label : public FieldRecord {
                public:
                    Label() : FieldRecord(0x0204) {}
                    // A text that goes on in CONTINUE records is read as the format lays it
                    // out there: each piece of characters starts with a flags byte.
                    size_t Read(const BYTE* p, size_t available) override;
                    void Fields(FieldExchange& body) override;

                    WORD row = 0;
                    WORD column = 0;
                    WORD xfIndex = 0;
                    WordCountString text;

                protected:
                    DWORD BodySize() const override { return 6 + static_cast<DWORD>(text.Size()); }
                };

                class Number : public CellRecord {
                public:
                    Number() : CellRecord(0x0203, 14) {}
                    void Fields(FieldExchange& body) override;

                    double value = 0;
                };

                class RK : public CellRecord {
                public:
                    RK() : CellRecord(0x027E, 10) {}
                    void Fields(FieldExchange& body) override;

                    DWORD value = 0;
                };

                class MulBlank : public FieldRecord {
                public:
                    MulBlank() : FieldRecord(0x00BE) {}
                    void Fields(FieldExchange& body) override;

                    WORD row = 0;
                    WORD firstColumn = 0;
                    std::vector<WORD> xfIndexes;
                    WORD lastColumn = 0;

                protected:
                    DWORD BodySize() const override { return 6 + 2 * static_cast<DWORD>(xfIndexes.size()); }
                };

                class MulRK : public FieldRecord {
                public:
                    struct Item {
                        WORD xfIndex = 0;
                        int32_t rk = 0;
                    };
                    MulRK() : FieldRecord(0x00BD) {}
                    void Fields(FieldExchange& body) override;

                    WORD row = 0;
                    WORD firstColumn = 0;
                    std::vector<Item> items;
                    WORD lastColumn = 0;

                protected:
                    DWORD BodySize() const override { return 6 + 6 * static_cast<DWORD>(items.size()); }
                };

                class Formula : public FieldRecord {
                public:
                    // The records that may stand behind a FORMULA. Their bodies are kept as they are.

                    // ARRAY, SHRFMLA and TABLE start with the range of cells they cover.
                    class RangeRecord : public FieldRecord {
                    public:
                        void Fields(FieldExchange& body) override;

                        WORD firstRow = 0;
                        WORD lastRow = 0;
                        BYTE firstColumn = 0;
                        BYTE lastColumn = 0;

                    protected:
                        using FieldRecord::FieldRecord;
                    };
                    class Array : public RangeRecord {
                    public:
                        Array() : RangeRecord(0x0221) {}
                        void Fields(FieldExchange& body) override;
                        WORD options = 0;
                        DWORD reserved = 0;
                        std::vector<BYTE> tokens;

                    protected:
                        DWORD BodySize() const override { return 12 + static_cast<DWORD>(tokens.size()); }
                    };
                    class ShrFmla : public RangeRecord {
                    public:
                        explicit ShrFmla(WORD recordCode = 0x00BC) : RangeRecord(recordCode) {}
                        // Keeps its own code (SHRFMLA or the older SHRFMLA1) whatever it reads.
                        size_t Read(const BYTE* p, size_t available) override;
                        void Fields(FieldExchange& body) override;
                        WORD useCount = 0;
                        std::vector<BYTE> tokens;

                    protected:
                        DWORD BodySize() const override { return 8 + static_cast<DWORD>(tokens.size()); }
                    };
                    class ShrFmla1 : public ShrFmla {
                    public:
                        ShrFmla1() : ShrFmla(0x04BC) {}
                    };
                    class Table : public RangeRecord {
                    public:
                        Table() : RangeRecord(0x0236) {}
                        void Fields(FieldExchange& body) override;
                        WORD options = 0;
                        std::array<WORD, 4> inputCells{};

                    protected:
                        DWORD BodySize() const override { return 16; }
                    };
                    class String : public FieldRecord {
                    public:
                        String() : FieldRecord(0x0207) {}
                        void Fields(FieldExchange& body) override;
                        std::vector<BYTE> bytes;

                    protected:
                        DWORD BodySize() const override { return static_cast<DWORD>(bytes.size()); }
                    };

                    Formula() : FieldRecord(0x0006) {}
                    // Reads the FORMULA and the ARRAY, SHRFMLA, TABLE and STRING records behind it.
                    size_t Read(const BYTE* p, size_t available) override;
                    size_t Write(BYTE* p) override;
                    void Fields(FieldExchange& body) override;
                    // The FORMULA with the records behind it.
                    DWORD RecordSize() override;

                    WORD row = 0;
                    WORD column = 0;
                    WORD xfIndex = 0;
                    std::array<BYTE, 8> result{};
                    WORD options = 0;
                    DWORD reserved = 0;
                    std::vector<BYTE> tokens;
                    int16_t kind = -1;
                    Array array;
                    ShrFmla shrFmla;
                    ShrFmla1 shrFmla1;
                    Table table;
                    String string;

                protected:
                    DWORD BodySize() const override { return 20 + static_cast<DWORD>(tokens.size()); }

                private:
                    // The record behind the formula that `recordCode` names, or null.
                    Record* Follower(int recordCode);
                };

                CellBlock() = default;

                // Reads the cell record at p; 0 for a code that is not a cell record.
                size_t Read(const BYTE* p, size_t available);
                size_t Write(BYTE* p);
                DWORD RecordSize();
                WORD GetRow() const;
                WORD GetColumn() const;
                // The record in use, when it is of type T.
                template <typename T>
                T* Get()
                {
                    if constexpr (kBoxed<T>) {
                        auto* boxed = std::get_if<DeepPtr<T>>(&m_record);
                        return boxed ? boxed->get() : nullptr;
                    } else {
                        return std::get_if<T>(&m_record);
                    }
                }
                template <typename T>
                T& Set()
                {
                    T* record = nullptr;
                    if constexpr (kBoxed<T>) {
                        record = m_record.template emplace<DeepPtr<T>>(std::make_unique<T>()).get();
                    } else {
                        record = &m_record.template emplace<T>();
                    }
                    type = static_cast<int16_t>(record->code);
                    return *record;
                }

                int16_t type = -1;

            private:
                Record* InUse();
                const Record* InUse() const;
                // The larger, rarer records are kept behind a pointer so that the many small
                // ones take little room.
                template <typename T>
                static constexpr bool kBoxed = std::is_same_v<T, Formula> || std::is_same_v<T, MulRK> ||
                                               std::is_same_v<T, MulBlank> || std::is_same_v<T, Label>;
                std::variant<std::monostate, Blank, BoolErr, LabelSST, Number, RK, DeepPtr<MulBlank>, DeepPtr<MulRK>,
                             DeepPtr<Formula>, DeepPtr<Label>>
                    m_record;
            };

            // Reads one row block up to and including its DBCELL (or, in files without
            // DBCELL records, up to the first record behind the cell table). The table's
            // onCellRecord, when there is one, is offered the block's cell records.
            size_t Read(const BYTE* p, size_t available, CellTable* table = nullptr);

            std::vector<Row> rows;
            std::vector<CellBlock> cells;
            DBCell dbCell;
        };

        // Reads consecutive row blocks.
        size_t Read(const BYTE* p, size_t available);

        std::vector<RowBlock> blocks;
        // When set, called with the table each time a row block has been read; it may take the
        // cell records read so far, so that a reader need not hold every record of a large
        // sheet at once.
        std::function<void(CellTable&)> onBlockRead;
        // When set, offered each cell record of a row block as long as no record of that block
        // waits as an object: it returns the bytes it took (the record is then not kept), or 0
        // to leave the record to be read as an object. A reader so makes cells of the common
        // records straight from the stream.
        std::function<size_t(CellTable&, const BYTE*, size_t)> onCellRecord;
    };

    Worksheet();
    // Reads one worksheet substream from its BOF up to and including its EOF.
    size_t Read(const BYTE* p, size_t available);
    size_t Write(BYTE* p);
    DWORD RecordSize();

    BOF bof;
    Index index;
    ColInfos colInfos;
    Dimensions dimensions;
    CellTable cellTable;
    Window2 window2;
    MergedCells mergedCells;
    VarnexEOF eof;
};

} // namespace Varnex
