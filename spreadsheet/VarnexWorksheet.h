#pragma once
// The worksheet substream of a BIFF8 workbook: its record classes (INDEX, DIMENSIONS,
// COLINFO, WINDOW2, MERGEDCELLS, ROW, DBCELL and the cell records with the records that
// follow a FORMULA), the RK number encoding and the group that holds one sheet's records.
#include "spreadsheet/VarnexRecord.h"

#include <array>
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
    class Index : public Record {
    public:
        Index();
        size_t Read(const BYTE* p, size_t available) override;
        size_t Write(BYTE* p) override;
        DWORD DataSize() override { return dataSize = 16 + 4 * static_cast<DWORD>(positions.size()); }
        DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }

        DWORD reserved0 = 0;
        DWORD firstRow = 0;
        DWORD lastRowPlus1 = 0;
        DWORD reserved12 = 0;
        std::vector<DWORD> positions;
    };

    class Dimensions : public Record {
    public:
        Dimensions();
        size_t Read(const BYTE* p, size_t available) override;
        size_t Write(BYTE* p) override;

        DWORD firstRow = 0;
        DWORD lastRowPlus1 = 0;
        WORD firstColumn = 0;
        WORD lastColumnPlus1 = 0;
        WORD reserved = 0;
    };

    class ColInfo : public Record {
    public:
        ColInfo();
        size_t Read(const BYTE* p, size_t available) override;
        size_t Write(BYTE* p) override;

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

    class Window2 : public Record {
    public:
        Window2();
        size_t Read(const BYTE* p, size_t available) override;
        size_t Write(BYTE* p) override;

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
            class Row : public Record {
            public:
                Row();
                size_t Read(const BYTE* p, size_t available) override;
                size_t Write(BYTE* p) override;

                WORD row = 0;
                WORD firstColumn = 0;
                WORD lastColumnPlus1 = 0;
                WORD height = 0xFF;
                WORD reserved8 = 0;
                WORD reserved10 = 0;
                DWORD flags = 0x00000100;
            };

            class DBCell : public Record {
            public:
                DBCell();
                size_t Read(const BYTE* p, size_t available) override;
                size_t Write(BYTE* p) override;
                DWORD DataSize() override { return dataSize = 4 + 2 * static_cast<DWORD>(offsets.size()); }
                DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }

                DWORD firstRowOffset = 0;
                std::vector<WORD> offsets;
            };

            class CellBlock {
            public:
                // The part every cell record starts with: row, column, XF index. These
                // records are small and many, so they are read from and written to the
                // stream directly, without keeping a copy of their body.
                class CellRecord : public Record {
                public:
                    size_t Read(const BYTE* p, size_t available) override;
                    size_t Write(BYTE* p) override;

                    WORD row = 0;
                    WORD column = 0;
                    WORD xfIndex = 0;

                protected:
                    CellRecord(WORD recordCode, DWORD bodySize);
                    // The fields behind the first 6 bytes of the body.
                    virtual void Decode(const BYTE* /*body*/, size_t /*size*/) {}
                    virtual void Encode(BYTE* /*body*/) const {}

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
                    BYTE value = 0;
                    BYTE isError = 0;

                protected:
                    void Decode(const BYTE* body, size_t size) override;
                    void Encode(BYTE* body) const override;
                };

                class LabelSST : public CellRecord {
                public:
                    LabelSST() : CellRecord(0x00FD, 10) {}
                    DWORD sstIndex = 0;

                protected:
                    void Decode(const BYTE* body, size_t size) override;
                    void Encode(BYTE* body) const override;
                };

                class Number : public CellRecord {
                public:
                    Number() : CellRecord(0x0203, 14) {}
                    double value = 0;

                protected:
                    void Decode(const BYTE* body, size_t size) override;
                    void Encode(BYTE* body) const override;
                };

                class RK : public CellRecord {
                public:
                    RK() : CellRecord(0x027E, 10) {}
                    DWORD value = 0;

                protected:
                    void Decode(const BYTE* body, size_t size) override;
                    void Encode(BYTE* body) const override;
                };

                class MulBlank : public Record {
                public:
                    MulBlank();
                    size_t Read(const BYTE* p, size_t available) override;
                    size_t Write(BYTE* p) override;
                    DWORD DataSize() override { return dataSize = 6 + 2 * static_cast<DWORD>(xfIndexes.size()); }
                    DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }

                    WORD row = 0;
                    WORD firstColumn = 0;
                    std::vector<WORD> xfIndexes;
                    WORD lastColumn = 0;
                };

                class MulRK : public Record {
                public:
                    struct Item {
                        WORD xfIndex = 0;
                        int32_t rk = 0;
                    };
                    MulRK();
                    size_t Read(const BYTE* p, size_t available) override;
                    size_t Write(BYTE* p) override;
                    DWORD DataSize() override { return dataSize = 6 + 6 * static_cast<DWORD>(items.size()); }
                    DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }

                    WORD row = 0;
                    WORD firstColumn = 0;
                    std::vector<Item> items;
                    WORD lastColumn = 0;
                };

                class Formula : public Record {
                public:
                    // The records that may stand behind a FORMULA. Their bodies are kept as they are.
                    class Array : public Record {
                    public:
                        Array();
                        size_t Read(const BYTE* p, size_t available) override;
                        size_t Write(BYTE* p) override;
                        DWORD DataSize() override { return dataSize = 12 + static_cast<DWORD>(tokens.size()); }
                        DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }
                        WORD firstRow = 0;
                        WORD lastRow = 0;
                        BYTE firstColumn = 0;
                        BYTE lastColumn = 0;
                        WORD options = 0;
                        DWORD reserved = 0;
                        std::vector<BYTE> tokens;
                    };
                    class ShrFmla : public Record {
                    public:
                        explicit ShrFmla(WORD recordCode = 0x00BC);
                        size_t Read(const BYTE* p, size_t available) override;
                        size_t Write(BYTE* p) override;
                        DWORD DataSize() override { return dataSize = 8 + static_cast<DWORD>(tokens.size()); }
                        DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }
                        WORD firstRow = 0;
                        WORD lastRow = 0;
                        BYTE firstColumn = 0;
                        BYTE lastColumn = 0;
                        WORD useCount = 0;
                        std::vector<BYTE> tokens;
                    };
                    class ShrFmla1 : public ShrFmla {
                    public:
                        ShrFmla1() : ShrFmla(0x04BC) {}
                    };
                    class Table : public Record {
                    public:
                        Table();
                        size_t Read(const BYTE* p, size_t available) override;
                        size_t Write(BYTE* p) override;
                        WORD firstRow = 0;
                        WORD lastRow = 0;
                        BYTE firstColumn = 0;
                        BYTE lastColumn = 0;
                        WORD options = 0;
                        std::array<WORD, 4> inputCells{};
                    };
                    class String : public Record {
                    public:
                        String();
                        size_t Read(const BYTE* p, size_t available) override;
                        size_t Write(BYTE* p) override;
                        DWORD DataSize() override { return dataSize = static_cast<DWORD>(bytes.size()); }
                        DWORD RecordSize() override { return recordSize = ChunkedSize(DataSize()); }
                        std::vector<BYTE> bytes;
                    };

                    Formula();
                    // Reads the FORMULA and the ARRAY, SHRFMLA, TABLE and STRING records behind it.
                    size_t Read(const BYTE* p, size_t available) override;
                    size_t Write(BYTE* p) override;
                    DWORD DataSize() override { return dataSize = 20 + static_cast<DWORD>(tokens.size()); }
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
                static constexpr bool kBoxed =
                    std::is_same_v<T, Formula> || std::is_same_v<T, MulRK> || std::is_same_v<T, MulBlank>;
                std::variant<std::monostate, Blank, BoolErr, LabelSST, Number, RK, DeepPtr<MulBlank>, DeepPtr<MulRK>,
                             DeepPtr<Formula>>
                    m_record;
            };

            // Reads one row block up to and including its DBCELL (or, in files without
            // DBCELL records, up to the first record behind the cell table).
            size_t Read(const BYTE* p, size_t available);

            std::vector<Row> rows;
            std::vector<CellBlock> cells;
            DBCell dbCell;
        };

        // Reads consecutive row blocks.
        size_t Read(const BYTE* p, size_t available);

        std::vector<RowBlock> blocks;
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
