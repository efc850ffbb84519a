#pragma once
// The shared-images pane's list: "删除 ..." deletes the first selected image with its stored
// row; changes and double clicks go to the owner as WM_DROPLIST_NOTIFY_GALLERY.
#include "sidebars/CMyFileDropListCtrl.h"

class CMyFileDropListCtrl3 : public CMyFileDropListCtrl {
public:
    CMyFileDropListCtrl3()
        : CMyFileDropListCtrl("delete from yicon where bid = ?", false, true, WM_DROPLIST_NOTIFY_GALLERY)
    {
    }
};
