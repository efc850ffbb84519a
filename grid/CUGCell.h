#pragma once
// The property record of one grid cell. Each property has a bit in the mask; a clear bit
// means "not given here", so merging records in order lets each later one override only
// what it sets (column default, stored cell, notification, linked cell).
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CPen;
class CFont;
class CBitmap;
class CUGCell;

// Adjusts a cell while the grid builds it (property 0x200000).
class CUGCellStyle {
public:
    virtual ~CUGCellStyle() = default;
    virtual void Apply(CUGCell& cell) = 0;
};

// Property bits of the mask.
constexpr DWORD UGCELL_TEXT_SET = 0x1;
constexpr DWORD UGCELL_MASK_SET = 0x2;
constexpr DWORD UGCELL_LABEL_SET = 0x4;
constexpr DWORD UGCELL_DATATYPE_SET = 0x8;
constexpr DWORD UGCELL_PARAM_SET = 0x10;
constexpr DWORD UGCELL_CELLTYPE_SET = 0x20;
constexpr DWORD UGCELL_CELLTYPEEX_SET = 0x40;
constexpr DWORD UGCELL_TEXTCOLOR_SET = 0x80;
constexpr DWORD UGCELL_BACKCOLOR_SET = 0x100;
constexpr DWORD UGCELL_HTEXTCOLOR_SET = 0x200;
constexpr DWORD UGCELL_HBACKCOLOR_SET = 0x400;
constexpr DWORD UGCELL_BORDER_SET = 0x800;
constexpr DWORD UGCELL_BORDERCOLOR_SET = 0x1000;
constexpr DWORD UGCELL_FONT_SET = 0x2000;
constexpr DWORD UGCELL_BITMAP_SET = 0x4000;
constexpr DWORD UGCELL_ALIGNMENT_SET = 0x8000;
constexpr DWORD UGCELL_EXTRAMEMORY_SET = 0x10000;
constexpr DWORD UGCELL_JOIN_SET = 0x20000;
constexpr DWORD UGCELL_CELLSTYLE_SET = 0x200000;
constexpr DWORD UGCELL_LINKED_SET = 0x800000;
constexpr DWORD UGCELL_READONLY_SET = 0x1000000;
constexpr DWORD UGCELL_NUMBERDEC_SET = 0x2000000;
constexpr DWORD UGCELL_DONOT_LOCALIZE = 0x4000000;
constexpr DWORD UGCELL_MULTILINE_SET = 0x80000000;

// Data types.
constexpr short UGCELLDATA_STRING = 1;
constexpr short UGCELLDATA_NUMBER = 2;
constexpr short UGCELLDATA_NUMERIC_TEXT = 3;
constexpr short UGCELLDATA_TIME = 4;
constexpr short UGCELLDATA_CURRENCY = 5;

// Alignment bits.
constexpr short UG_ALIGNLEFT = 1;
constexpr short UG_ALIGNRIGHT = 2;
constexpr short UG_ALIGNCENTER = 4;
constexpr short UG_ALIGNBOTTOM = 16;
constexpr short UG_ALIGNVCENTER = 32;

// Decimals beyond this are clamped when a number is formatted.
constexpr int UGCELL_MAX_DECIMALS = 30;

class CUGCell {
public:
    CUGCell();
    virtual ~CUGCell() = default;
    CUGCell(const CUGCell&) = default;
    CUGCell& operator=(const CUGCell&) = default;

    int SetText(const char* text);
    int GetTextLength() const;
    // The text to show: numbers are formatted first; null when no text is set.
    const char* GetTextAsString();
    // The stored text as it is (no formatting); empty when unset.
    const CString& GetRawText() const { return m_text; }
    int SetNumber(double number);
    double GetNumber() const;
    int SetNumberDecimals(int decimals);
    int GetNumberDecimals() const;
    short GetDataType() const;
    int SetDataType(short type);
    // Whether a cell of data type `type` takes `text` as its value: a number type a text that
    // is a number, the time type a date; a text type every text. A text another type cannot read
    // would become 0 in it.
    static bool TakesText(short type, std::string_view text);

    int SetLabelText(const char* text);
    const char* GetLabelText() const;
    int GetLabelText(CString& out) const;
    int SetMask(const char* mask);
    const char* GetMask() const;

    int SetParam(long param);
    long GetParam() const;
    int SetCellType(int index);
    int GetCellType() const;
    int SetCellTypeEx(long bits);
    long GetCellTypeEx() const;

    int SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    int SetBackColor(COLORREF color);
    COLORREF GetBackColor() const;
    int SetHighlightTextColor(COLORREF color);
    COLORREF GetHighlightTextColor() const;
    int SetHighlightBackColor(COLORREF color);
    COLORREF GetHighlightBackColor() const;

    int SetBorder(short bits);
    short GetBorder() const;
    int SetBorderPen(CPen* pen);
    CPen* GetBorderPen() const;
    int SetFont(CFont* font);
    CFont* GetFont() const;
    int SetBitmap(CBitmap* bitmap);
    CBitmap* GetBitmap() const;
    int SetAlignment(short bits);
    short GetAlignment() const;
    int SetReadOnly(int flag);
    int GetReadOnly() const;

    int SetJoinInfo(int origin, int col, long row);
    int GetJoinInfo(int* origin, int* col, long* row) const;

    int SetCellStyle(std::shared_ptr<CUGCellStyle> style);
    CUGCellStyle* GetCellStyle() const;
    int SetLinkedCell(std::shared_ptr<CUGCell> cell);
    CUGCell* GetLinkedCell() const;

    // Owner bytes travel with the cell; merged cells share the block, which lives as long
    // as any record refers to it.
    int SetExtraMemory(std::vector<unsigned char> bytes);
    const std::vector<unsigned char>* GetExtraMemory() const;
    int ClearExtraMemory();
    int ClearMemory();

    int IsPropertySet(DWORD bits) const { return (m_mask & bits) != 0 ? 1 : 0; }
    int SetPropertyFlags(DWORD mask);
    DWORD GetPropertyFlags() const { return m_mask; }

    int ClearAll();
    int SetDefaultInfo();
    int CopyInfoFrom(const CUGCell& source);
    int CopyInfoTo(CUGCell& target) const;
    int AddInfoFrom(const CUGCell& source);
    int AddInfoTo(CUGCell& target) const;

    int StoreCopy();
    int RestoreCopy();
    bool HasStoredCopy() const { return m_keptCopy != nullptr; }

    // A cell that sets nothing beyond its text, number and data type can be kept by a data
    // source in those three alone; merging them back is the same as merging the cell.
    bool IsTextOnly() const
    {
        return (m_mask & ~(UGCELL_TEXT_SET | UGCELL_DATATYPE_SET)) == 0 && !m_keptCopy;
    }
    double GetRawNumber() const { return m_number; }
    short GetRawDataType() const { return m_dataType; }
    int AddTextInfo(DWORD mask, short dataType, double number, const CString& text);

    // The properties of a cell that are plain values (colours, font, alignment, decimals,
    // border, cell type, ...), each only where its bit is in `mask`. The cells of a formatted
    // table share a handful of looks, so a data source can keep a cell as its text and a
    // shared look instead of a whole record.
    struct Look {
        DWORD mask = 0;
        short alignment = 0;
        short border = 0;
        COLORREF textColor = 0;
        COLORREF backColor = 0;
        COLORREF hTextColor = 0;
        COLORREF hBackColor = 0;
        int decimals = 0;
        int readOnly = 0;
        int cellType = 0;
        long cellTypeEx = 0;
        long param = 0;
        CPen* borderPen = nullptr;
        CFont* font = nullptr;
        CBitmap* bitmap = nullptr;
        bool operator==(const Look&) const = default;
        size_t Hash() const;
    };
    // The properties a look cannot hold: texts, shared blocks and joins.
    static constexpr DWORD kNotInLook = UGCELL_MASK_SET | UGCELL_LABEL_SET | UGCELL_CELLSTYLE_SET | UGCELL_LINKED_SET |
                                        UGCELL_JOIN_SET | UGCELL_EXTRAMEMORY_SET;
    // The cell's look (every bit beyond text and data type); false when the cell sets a
    // property a look cannot hold or keeps a copy. Merging the text and the look back with
    // AddTextInfo and AddLookInfo is then the same as merging the cell.
    bool GetLook(Look& look) const;
    int AddLookInfo(const Look& look);

private:
    void FormatNumberText();

    std::shared_ptr<const CUGCell> m_keptCopy;
    DWORD m_mask = 0;
    std::shared_ptr<CUGCellStyle> m_style;
    std::shared_ptr<CUGCell> m_linked;
    double m_number = 0.0;
    CString m_text;
    CString m_label;
    CString m_maskText;
    short m_dataType = UGCELLDATA_STRING;
    int m_readOnly = 0;
    long m_param = -1;
    int m_decimals = 0;
    int m_cellType = -1;
    long m_cellTypeEx = -1;
    COLORREF m_textColor = 0;
    COLORREF m_backColor = 0;
    COLORREF m_hTextColor = 0;
    COLORREF m_hBackColor = 0;
    short m_border = 0;
    CPen* m_borderPen = nullptr;
    CFont* m_font = nullptr;
    CBitmap* m_bitmap = nullptr;
    short m_alignment = UG_ALIGNLEFT;
    std::shared_ptr<const std::vector<unsigned char>> m_extra;
    int m_joinOrigin = 0;
    long m_joinRow = -1;
    int m_joinCol = -1;
};
