#pragma once
// The file page's list of attached files: "删除 ..." deletes every selected file with its
// stored row; the owner hears nothing.
#include "sidebars/CMyFileDropListCtrl.h"

class CMyFileDropListCtrl2 : public CMyFileDropListCtrl {
public:
    CMyFileDropListCtrl2() : CMyFileDropListCtrl("delete from xfile2 where xid = ?", true, false, 0) {}
};
