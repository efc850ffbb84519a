#pragma once
// The watch-list pane of the left bar ("关注列表"): the maps the user chose to watch, grouped
// under one date line per day, and searchable by tag.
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
    // An empty text shows the whole watch list.
    void SearchWatchedByTag(const CString& text);

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    bool m_fillOnCreate = true;
};
