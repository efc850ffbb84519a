#pragma once
// The workbook-globals substream of a BIFF8 workbook: its record classes (WINDOW1, FONT,
// FORMAT, XF, STYLE, BOUNDSHEET, the shared string table SST and its index EXTSST) and
// the group that holds them in memory.
#include "spreadsheet/VarnexRecord.h"

#include <vector>

namespace Varnex {

class Workbook {
public:
    class Window1 : public FixedRecord<18> {
    public:
        Window1() : FixedRecord(0x003D) {}
        void Fields(FieldExchange& body) override;

        WORD left = 120;
        WORD top = 120;
        WORD width = 15135;
        WORD height = 9300;
        WORD options = 0x0038;
        WORD activeSheet = 0;
        WORD firstTab = 0;
        WORD selectedTabs = 1;
        WORD tabRatio = 600;
    };

    class Font : public FieldRecord {
    public:
        Font();
        void Fields(FieldExchange& body) override;

        WORD height = 200;
        WORD options = 0;
        WORD colour = 0x7FFF;
        WORD weight = 400;
        WORD escapement = 0;
        BYTE underline = 0;
        BYTE family = 0;
        BYTE characterSet = 0;
        BYTE reserved = 0;
        ByteCountString name;

    protected:
        DWORD BodySize() const override { return static_cast<DWORD>(14 + name.Size()); }
    };

    class Format : public FieldRecord {
    public:
        Format();
        void Fields(FieldExchange& body) override;

        WORD index = 0;
        WordCountString text;

    protected:
        DWORD BodySize() const override { return static_cast<DWORD>(2 + text.Size()); }
    };

    class XF : public FixedRecord<20> {
    public:
        XF() : FixedRecord(0x00E0) {}
        void Fields(FieldExchange& body) override;

        WORD fontIndex = 0;
        WORD formatIndex = 0;
        WORD protection = 0xFFF5;
        BYTE alignment = 0x20;
        BYTE rotation = 0;
        BYTE indent = 0;
        BYTE usedAttributes = 0;
        DWORD borderLines = 0;
        DWORD borderColours = 0;
        WORD fillColours = 0x20C0;
    };

    class Style : public FieldRecord {
    public:
        Style() : FieldRecord(0x0293) {}
        void Fields(FieldExchange& body) override;

        WORD xfIndex = 0x8000;  // bit 15: a built-in style
        BYTE builtInId = 0;
        BYTE outlineLevel = 0xFF;
        WordCountString name;

    protected:
        DWORD BodySize() const override { return (xfIndex & 0x8000) ? 4 : static_cast<DWORD>(2 + name.Size()); }
    };

    class BoundSheet : public FieldRecord {
    public:
        BoundSheet();
        void Fields(FieldExchange& body) override;

        DWORD position = 0;
        BYTE visibility = 0;
        BYTE sheetType = 0;
        ByteCountString name;

    protected:
        DWORD BodySize() const override { return static_cast<DWORD>(6 + name.Size()); }
    };

    class SharedStringTable : public Record {
    public:
        SharedStringTable();
        size_t Read(const BYTE* p, size_t available) override;
        size_t Write(BYTE* p) override;
        // Lays the strings out over the record and its CONTINUE records and returns the
        // body size; the continue offsets are those of that layout.
        DWORD DataSize() override;
        DWORD RecordSize() override;

        DWORD total = 0;
        DWORD unique = 0;
        std::vector<WordCountString> strings;

    private:
        // The one layout routine behind DataSize and Write: fills `body` when given.
        DWORD Layout(std::vector<BYTE>* body);
    };

    // DATEMODE: 1 when the book counts dates from 1904, 0 from 1900.
    class DateMode : public FixedRecord<2> {
    public:
        DateMode() : FixedRecord(0x0022) {}
        void Fields(FieldExchange& body) override { body(from1904, 0); }

        WORD from1904 = 0;
    };

    class ExtSST : public FieldRecord {
    public:
        ExtSST() : FieldRecord(0x00FF) {}
        void Fields(FieldExchange& body) override;

        WORD stringsPerBucket = 0;
        std::vector<DWORD> positions;
        std::vector<WORD> offsets;
        std::vector<WORD> reserved;

    protected:
        DWORD BodySize() const override { return 2 + 8 * static_cast<DWORD>(positions.size()); }
    };

    Workbook();

    // Reads the globals substream from its BOF up to and including its EOF, or up to the
    // next BOF when the EOF is missing; returns the bytes consumed. Throws FormatError
    // when the stream ends first.
    size_t Read(const BYTE* p, size_t available);
    size_t Write(BYTE* p);
    DWORD RecordSize();

    BOF bof;
    Window1 window1;
    // Written only for books that count from 1904, so other books keep their layout.
    DateMode dateMode;
    // A FILEPASS record was read: the records behind it are enciphered.
    bool encrypted = false;
    std::vector<Font> fonts;
    std::vector<XF> xfs;
    std::vector<Style> styles;
    std::vector<Format> formats;
    std::vector<BoundSheet> boundSheets;
    SharedStringTable sst;
    ExtSST extSST;
    VarnexEOF eof;
};

} // namespace Varnex
