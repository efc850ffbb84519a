#pragma once
// A chart of labelled positive amounts drawn as a pie, as bars or both, with percentage labels
// and the window text as its title. A click picks a bar or slice (its label turns bold) and is
// reported to the parent as WM_NOTIFY code 1 with an NSChartNotify record.
#include "platform/base/Collections.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CWnd.h"

#include <memory>
#include <vector>

class CNSChartValue : public CObject {
public:
    double m_dValue = 0.0;
    CString m_sLabel;
};

// The click notice: the record's fields in order at their natural places.
struct NSChartNotify {
    NMHDR hdr;
    int iItem;        // -1 when no value was hit
    char sLabel[61];  // code page 936, cut at a character boundary and always terminated
    double dValue;    // 0 when no value was hit
};

class CNSChartCtrl : public CWnd {
public:
    static constexpr const char* kClassName = "ATL_MyChartCtrl";
    static constexpr int kMaxColours = 100;
    static constexpr UINT kBar = 0x1;
    static constexpr UINT kPie = 0x2;

    CNSChartCtrl();
    ~CNSChartCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Refuses amounts that are not above 0 (also NaN and infinities).
    BOOL AddValue(double amount, LPCSTR label, BOOL redraw = FALSE);
    void Reset();
    void SetChartType(UINT bits);
    void SetPalette(int mode);
    BOOL AddColour(COLORREF colour);

    static double AxisMax(double largest);
    // A tick of the bar chart's value axis as text: a whole number without decimals, any other
    // with as few as show it, to the hundredth ("3", "1.5", "0.25").
    static CString TickText(double value);
    // The texts of the axis's top and half-way ticks for the values held now.
    CString TopTickText() const { return TickText(AxisMax(m_dLargest)); }
    CString HalfTickText() const { return TickText(AxisMax(m_dLargest) / 2); }
    int Count() const { return static_cast<int>(m_values.size()); }
    int Picked() const { return m_nPicked; }
    int ColourCount() const { return static_cast<int>(m_colours.size()); }
    double Total() const { return m_dTotal; }
    // Geometry for a client rectangle: the pie's radius (0 or less: no pie), its centre, the
    // bar of value i, and the value under a point (-1 for none).
    static int PieRadius(const CRect& client);
    static CPoint PieCentre(const CRect& client);
    CRect BarRect(int index, const CRect& client) const;
    int HitTest(CPoint point) const;
    // The record a click sends.
    NSChartNotify MakeNotify(int index) const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void DrawMessage(CDC& dc, const CRect& client, const CString& text);
    void DrawBars(CDC& dc, const CRect& client);
    void DrawPie(CDC& dc, const CRect& client);
    CString Share(int index) const;

    std::vector<COLORREF> m_colours;
    std::vector<std::unique_ptr<CBrush>> m_brushes;
    std::vector<std::unique_ptr<CNSChartValue>> m_values;
    CFont m_boldFont;
    CFont m_titleFont;
    int m_nPicked = -1;
    double m_dLargest = 0.0;
    double m_dTotal = 0.0;
    UINT m_nKind = kPie;
    CBitmap m_cache;
    bool m_cacheReady = false;
};
