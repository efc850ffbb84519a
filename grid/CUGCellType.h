#pragma once
// How cells of one kind are drawn and how they react to the mouse and keys. The base is the
// normal type every grid registers as index 0: text with a border, background, bitmap and
// alignment, spilling left-aligned text into empty neighbours.
#include "platform/base/Geometry.h"
#include "platform/base/WinTypes.h"

class CDC;
class CBitmap;
class CUGCell;
class CUGCtrl;

// Extended style bits of the normal type.
constexpr long UGCT_NORMALMULTILINE = 2;
constexpr long UGCT_NORMALELLIPSIS = 4;
constexpr long UGCT_NORMALLABELTEXT = 8;
constexpr long UGCT_DISABLED = 0x4000;

// Border bits.
constexpr short UG_BDR_LTHIN = 0x1;
constexpr short UG_BDR_TTHIN = 0x2;
constexpr short UG_BDR_RTHIN = 0x4;
constexpr short UG_BDR_BTHIN = 0x8;
constexpr short UG_BDR_LMEDIUM = 0x10;
constexpr short UG_BDR_TMEDIUM = 0x20;
constexpr short UG_BDR_RMEDIUM = 0x40;
constexpr short UG_BDR_BMEDIUM = 0x80;
constexpr short UG_BDR_LTHICK = 0x100;
constexpr short UG_BDR_TTHICK = 0x200;
constexpr short UG_BDR_RTHICK = 0x400;
constexpr short UG_BDR_BTHICK = 0x800;
constexpr short UG_BDR_RECESSED = 0x1000;
constexpr short UG_BDR_RAISED = 0x2000;

// The parameter that shows a cell's text as a row of stars.
constexpr long UG_TEXT_MOSAIC = 99999999;

struct UGGUID {
    unsigned long data1;
    unsigned short data2;
    unsigned short data3;
    unsigned char data4[8];
};

class CUGCellType {
public:
    CUGCellType();
    virtual ~CUGCellType() = default;
    CUGCellType(const CUGCellType&) = delete;
    CUGCellType& operator=(const CUGCellType&) = delete;

    void SetGrid(CUGCtrl* ctrl) { m_ctrl = ctrl; }
    CUGCtrl* GetGrid() const { return m_ctrl; }
    void SetID(int id) { m_ID = id; }
    int GetID() const { return m_ID; }
    int CanTextEdit() const { return m_canTextEdit; }
    int CanOverLap(CUGCell* cell) const;

    virtual int DrawBitmap(CDC* dc, CBitmap* bitmap, RECT* rect, COLORREF backColor);
    virtual void DrawBorder(CDC* dc, RECT* rect, RECT* rectOut, CUGCell* cell);
    virtual void DrawText(CDC* dc, RECT* rect, int offset, int col, long row, CUGCell* cell, int selected,
                          int current);
    virtual void DrawBackground(CDC* dc, RECT* rect, COLORREF backColor, long row, int col, CUGCell* cell,
                                bool current, bool selected);
    virtual int GetOverflowOffset(CDC* dc, int col, long row, int* startCol, CUGCell* cell);
    virtual const char* GetName();
    virtual const UGGUID* GetGUID();
    virtual int GetEditArea(RECT* rect);
    virtual int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point);
    virtual int OnRClicked(int col, long row, int updn, RECT* rect, POINT* point);
    virtual int OnDClicked(int col, long row, RECT* rect, POINT* point);
    virtual int OnKeyDown(int col, long row, UINT* vcKey);
    virtual int OnKeyUp(int col, long row, UINT* vcKey);
    virtual int OnCharDown(int col, long row, UINT* vcKey);
    virtual int OnMouseMove(int col, long row, POINT* point, UINT flags);
    virtual void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current);
    virtual int OnDrawFocusRect(CDC* dc, RECT* rect, int col, long row);
    // Printing: OnDraw hands a printer context to OnPrintDraw; the grid's printer draws each
    // cell through DrawScaled, which scales the cell's font to the printed rectangle.
    virtual void OnPrintDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current);
    virtual void DrawScaled(CDC* dc, RECT* rect, int col, long row, CUGCell* cell);
    virtual void OnSetFocus(int col, long row, CUGCell* cell);
    virtual void OnKillFocus(int col, long row, CUGCell* cell);
    virtual void OnChangedCellWidth(int col, long row, int* width);
    virtual void OnChangingCellWidth(int col, long row, int* width);
    virtual void OnChangedCellHeight(int col, long row, int* height);
    virtual void OnChangingCellHeight(int col, long row, int* height);
    virtual void GetBestSize(CDC* dc, CSize* size, CUGCell* cell);
    virtual void OnScrolled(int col, long row, CUGCell* cell);
    virtual int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param);

    // Cells of the grid area (not headings) drawn by the normal type in this process;
    // benchmarks and tests read it to see how much a painting pass really drew.
    static long long DrawnCells();
    static void ResetDrawnCells();

    // The drawing scale used while printing (1.0 on the screen).
    double GetScale() const { return m_dScaleFactor; }

protected:
    int m_canTextEdit = 1;
    int m_drawLabelText = 0;
    int m_canOverLap = 1;
    double m_dScaleFactor = 1.0;
    CUGCtrl* m_ctrl = nullptr;
    int m_ID = 0;
};
