#pragma once
// The watch-list pane of the left bar ("关注列表"): the maps the user chose to watch, grouped
// under one date line per day, and searchable by tag.
#include "sidebars/ResultLinesPane.h"

class CTextThinking : public ResultLinesPane {
public:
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
};
