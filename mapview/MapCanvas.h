#pragma once
// The map view's own state and behaviour apart from the framework: it owns the map document
// (and is its host), the layout and the painter, and the blink thread while it has a window.
// The window it draws in is a plain window handle; the window procedure of the canvas window
// class (and later the view's message map) hands messages to the handlers here.
#include "mapdoc/CMapDocument.h"
#include "mapview/CBlinkThread.h"
#include "mapview/MapLayout.h"
#include "mapview/MapPainter.h"
#include "platform/window/WinUser.h"

#include <memory>

class MapCanvas;

// What the view tells the main frame and the tabbed frame base around it when its window is
// made and destroyed; the shell implements it. Every call does nothing by default.
class MapViewShell {
public:
    virtual ~MapViewShell() = default;
    // The view that was created last becomes the main window's current map view.
    virtual void SetCurrentMapView(MapCanvas* view) {}
    virtual void HideTabBarIfSingle() {}
    // Removes the tab of a closing view and its entries in the frame's lists of ids and frames.
    virtual void RemoveTab(MapCanvas* view) {}
    virtual void HideSideBarsIfNoMap() {}
};

class MapCanvas : public CMapHost {
public:
    // Line and page steps of the scroll bars, and the wheel's step.
    static constexpr int kLineStep = 20;
    static constexpr int kPageStep = 200;
    static constexpr int kWheelStep = 100;

    explicit MapCanvas(MapViewShell* shell = nullptr);
    ~MapCanvas() override;
    MapCanvas(const MapCanvas&) = delete;
    MapCanvas& operator=(const MapCanvas&) = delete;

    // The canvas window class ("BrellixMapCanvas"): double clicks and both scroll bars.
    static const char* WindowClass();
    // Creates a child window of `parent` showing this canvas.
    HWND Create(HWND parent, const RECT& rect, UINT id);
    HWND Window() const { return m_hwnd; }
    // For a window made elsewhere (the view's framework window): the canvas draws in it and
    // its handlers take its messages; null when the window is gone.
    void SetWindow(HWND hwnd) { m_hwnd = hwnd; }

    CMapDocument& Document() { return m_doc; }
    MapLayout& Layout() { return m_layout; }
    MapPainter& Painter() { return m_painter; }
    bool BlinkThreadRunning() const { return m_blink && m_blink->IsRunning(); }

    // ---- message handlers ---------------------------------------------------------------------
    int OnCreate();
    void OnDestroy();
    void OnPaint();
    // Paints the whole client area into `target` (a window or printer DC, or a memory DC).
    void PaintInto(HDC target, const RECT& client);
    LRESULT OnBlinkTick();
    BOOL OnMouseWheel(short delta);
    void OnScroll(int bar, UINT code, int thumb);

    // ---- view operations -----------------------------------------------------------------------
    // 1 in, 0 out, 2 reset; an effective change redraws the whole window at once.
    void Zoom(int mode);
    void EnsureVisible(const CTreeNode* node);
    void UpdateScrollBars();
    POINT ScrollPosition() const;
    // Shows or hides the clock panel; switching it on sizes the panel to the text it shows.
    void SetClockOn(bool on);

    // ---- CMapHost ------------------------------------------------------------------------------
    void Invalidate() override;
    void OnMapReset() override;
    void OnNodeDestroyed(CBasicNode* node) override;

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Redraw();

    MapViewShell m_noShell;
    MapViewShell* m_shell = &m_noShell;
    CMapDocument m_doc;
    MapLayout m_layout{m_doc};
    MapPainter m_painter{m_layout};
    std::unique_ptr<CBlinkThread> m_blink;
    HWND m_hwnd = nullptr;
};
