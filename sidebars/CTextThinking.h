#pragma once
// The watch-list pane of the left bar ("关注列表"): the maps the user chose to watch, grouped
// under one date line per day, and searchable by tag.
#include "sidebars/DeferredFill.h"
#include "sidebars/ResultLinesPane.h"

class CTextThinking : public ResultLinesPane {
public:
    // Whether creating the pane fills it from the store (the default). A holder that fills it
    // once the store is up turns this off, so the store is not read twice.
    void SetFillOnCreate(bool fill) { m_fillOnCreate = fill; }
    static constexpr UINT kListId = 23323;
    static constexpr WPARAM kRequestSearch = 3;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Marks a map watched (1) or not (0); false when the store refused.
    static bool SetWatch(int sid, int flag);
    void ListWatched();
    // Lists the watched maps when the pane is first shown or its lines are first read; a pane
    // shown already lists them at once.
    void FillWhenShown() { m_fill.Defer(*this); }
    void FillNow() { m_fill.Run(); }
    bool FillPending() const { return m_fill.Pending(); }
    // An empty text shows the whole watch list.
    void SearchWatchedByTag(const CString& text);

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    bool m_fillOnCreate = true;
    DeferredFill m_fill{[this] { ListWatched(); }};
};
