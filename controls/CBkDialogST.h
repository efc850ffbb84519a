#pragma once
// A dialog that paints a bitmap as its background in one of thirteen placement modes, can
// build a window region from the bitmap's non-transparent pixels, and lets the user drag the
// window by any point of its client area.
#include "platform/mfc/CDialog.h"

#include <vector>

class CBkDialogST : public CDialog {
public:
    enum Mode {
        BKDLGST_MODE_TILE = 0, BKDLGST_MODE_CENTER, BKDLGST_MODE_STRETCH, BKDLGST_MODE_TILETOP,
        BKDLGST_MODE_TILEBOTTOM, BKDLGST_MODE_TILELEFT, BKDLGST_MODE_TILERIGHT, BKDLGST_MODE_TOPLEFT,
        BKDLGST_MODE_TOPRIGHT, BKDLGST_MODE_TOPCENTER, BKDLGST_MODE_BOTTOMLEFT, BKDLGST_MODE_BOTTOMRIGHT,
        BKDLGST_MODE_BOTTOMCENTER, BKDLGST_MAX_MODES,
    };
    static constexpr DWORD BKDLGST_OK = 0;
    static constexpr DWORD BKDLGST_INVALIDRESOURCE = 1;
    static constexpr DWORD BKDLGST_FAILEDREGION = 3;
    static constexpr COLORREF kNoRegion = 0xFFFFFFFF;

    CBkDialogST() = default;
    explicit CBkDialogST(UINT templateId, CWnd* parent = nullptr);
    ~CBkDialogST() override;

    DWORD SetBitmap(UINT bitmapId, COLORREF transparent = kNoRegion);
    DWORD SetBitmap(HBITMAP bitmap, COLORREF transparent = kNoRegion);  // takes ownership
    void SetMode(BYTE mode, BOOL repaint = TRUE);
    void ActivateEasyMoveMode(BOOL active) { m_dragByClient = active ? 1 : 0; }

    // The region built from the bitmap (null without one). The dialog keeps it; its window gets
    // a copy as its window region (once the window exists), so the window takes the bitmap's
    // shape: what the transparent colour covers shows the desktop and lets clicks through.
    HRGN Region() const { return m_region; }
    SIZE BitmapSize() const { return SIZE{m_width, m_height}; }

    // Where each copy of the bitmap goes for a client area of `client` (the stretched mode gives
    // one rectangle of the client's size).
    static std::vector<RECT> Placements(BYTE mode, SIZE client, SIZE bitmap);

protected:
    virtual void OnPostEraseBackground(CDC* dc) {}
    BOOL OnInitDialog() override;
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Release();
    // Gives the window a copy of the region as its window region (nothing before the window
    // exists; OnInitDialog does it then).
    void ApplyRegion();
    static HRGN RegionFromBitmap(HBITMAP bitmap, COLORREF transparent);

    HBITMAP m_bitmap = nullptr;
    HRGN m_region = nullptr;
    int m_width = 0;
    int m_height = 0;
    BYTE m_mode = BKDLGST_MODE_TILETOP;
    int m_dragByClient = 1;
};
