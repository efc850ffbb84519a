/*
 * Each method sends one RB_ message to m_hWnd and converts the result, with BOOL results reduced
 * to TRUE or FALSE by Bool. CReBar keeps a CReBarCtrl as a second object over its own window. That
 * is why CReBar is a friend and may call ViewOf.
 */
#pragma once
// The framework's rebar control over the rebar's RB_ messages.
#include "platform/controls/CommCtrl.h"
#include "platform/controls/ReBar.h"
#include "platform/mfc/CWnd.h"

class CReBar;

class CReBarCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // Registers the common controls before REBARCLASSNAME is used.
        InitCommonControls();
        return CWnd::CreateEx(0, REBARCLASSNAME, "", style | WS_CHILD, rect, parent, id);
    }
    BOOL InsertBand(UINT index, REBARBANDINFO* band)
    {
        return Bool(SendMessage(RB_INSERTBAND, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(band)));
    }
    BOOL DeleteBand(UINT index) { return Bool(SendMessage(RB_DELETEBAND, index)); }
    BOOL SetBandInfo(UINT index, REBARBANDINFO* band)
    {
        return Bool(SendMessage(RB_SETBANDINFO, index, reinterpret_cast<LPARAM>(band)));
    }
    BOOL GetBandInfo(UINT index, REBARBANDINFO* band) const
    {
        return Bool(SendMessage(RB_GETBANDINFO, index, reinterpret_cast<LPARAM>(band)));
    }
    UINT GetBandCount() const { return static_cast<UINT>(SendMessage(RB_GETBANDCOUNT)); }
    UINT GetRowCount() const { return static_cast<UINT>(SendMessage(RB_GETROWCOUNT)); }
    // Total height of all rows, in pixels.
    UINT GetBarHeight() const { return static_cast<UINT>(SendMessage(RB_GETBARHEIGHT)); }
    UINT GetRowHeight(UINT row) const { return static_cast<UINT>(SendMessage(RB_GETROWHEIGHT, row)); }
    BOOL GetRect(UINT band, LPRECT rect) const { return Bool(SendMessage(RB_GETRECT, band, reinterpret_cast<LPARAM>(rect))); }
    // Returns -1 when no band has that id.
    int IDToIndex(UINT id) const { return static_cast<int>(SendMessage(RB_IDTOINDEX, id)); }
    BOOL ShowBand(UINT band, BOOL show = TRUE) { return Bool(SendMessage(RB_SHOWBAND, band, show)); }
    void MaximizeBand(UINT band) { SendMessage(RB_MAXIMIZEBAND, band); }
    void MinimizeBand(UINT band) { SendMessage(RB_MINIMIZEBAND, band); }
    BOOL SetBarInfo(REBARINFO* info) { return Bool(SendMessage(RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(info))); }

private:
    friend class CReBar;
    // A view of a rebar window that another object owns: destroying the view leaves it alone.
    void ViewOf(HWND hwnd)
    {
        // CReBar passes its own handle after creating the window, and null from its destructor.
        m_hWnd = hwnd;
        m_temporary = true;
    }
    // Maps any nonzero LRESULT to TRUE, so callers can compare with TRUE.
    static BOOL Bool(LRESULT result) { return result ? TRUE : FALSE; }
};
