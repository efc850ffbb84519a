/*
 * Holds the fixed table of the eight child-window kinds, built once on first use, and finds a kind
 * by the command that opens it. Captions are stored as UTF-8 and converted to code page 936 only
 * when asked for.
 */
#include "pages/PageKinds.h"

#include "pages/CChildFrame2.h"
#include "pages/CChildFrame3.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame5.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/CChildFrame8.h"
#include "pages/CChildFrame9.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"

namespace pages {

CString PageKind::Caption() const { return Gbk(caption); }

const std::vector<PageKind>& PageKinds()
{
    // Documents and tables are the two kinds that are not single-instance; their item id is the
    // base that row ids are added to.
    static const std::vector<PageKind> kinds = {
        {2, 32788, 82989988, true, "    快捷键  ", IDR_PAGE_MENU, RUNTIME_CLASS(CChildFrame2)},
        {3, 32878, 88991222, true, "    日历    ", IDR_PAGE_MENU, RUNTIME_CLASS(CChildFrame3)},
        {4, 32911, 82829868, true, "    摘要    ", IDR_PAGE_MENU, RUNTIME_CLASS(CChildFrame4)},
        {5, 32893, 25910888, true, "    定位    ", IDR_PAGE_MENU, RUNTIME_CLASS(CChildFrame5)},
        {6, 32912, kDocumentIdBase, false, "    新建文档    ", IDR_DOCUMENT_MENU, RUNTIME_CLASS(CChildFrame6)},
        {7, 32919, kTableIdBase, false, "    新建表格    ", IDR_TABLE_MENU, RUNTIME_CLASS(CChildFrame7)},
        {8, 32920, 21123399, true, "    选项    ", IDR_PAGE_MENU, RUNTIME_CLASS(CChildFrame8)},
        {9, 32879, 28222288, true, "    最近    ", IDR_PAGE_MENU, RUNTIME_CLASS(CChildFrame9)},
    };
    return kinds;
}

const PageKind* PageKindByCommand(UINT command)
{
    for (const PageKind& kind : PageKinds()) {
        // The returned pointer stays valid because the table is a function-local static that is
        // never changed.
        if (kind.command == command)
            return &kind;
    }
    return nullptr;
}

} // namespace pages
