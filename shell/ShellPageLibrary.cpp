#include "shell/ShellPageLibrary.h"

#include "shell/CMainFrame.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CTextDataBase.h"

namespace shell {

namespace {

// The library pane of the left bar, or null while there is none.
CTextDataBase* TreePane(CMainFrame& frame)
{
    SideBars* bars = frame.DockedBars();
    CTextDataBase* library = bars ? bars->Library() : nullptr;
    return library && library->Tree().GetSafeHwnd() ? library : nullptr;
}

} // namespace

int ShellPageLibrary::AddMapItem(const CString& name, const CString& tag, const CString& xml, int,
                                 std::int64_t date)
{
    SideBars* bars = m_frame.DockedBars();
    CTextDataBase* library = bars ? bars->Library() : nullptr;
    return library ? library->AddMapItem(name, tag, xml, date) : -1;
}

void ShellPageLibrary::SelectMap(int sid)
{
    CTextDataBase* library = TreePane(m_frame);
    if (!library)
        return;
    if (HTREEITEM item = library->FindItemBySid(sid))
        library->Tree().SelectItem(item);
}

void ShellPageLibrary::MapDeleted(int sid)
{
    if (CMDIChildWnd* open = m_frame.FindFrameBySid(sid))
        open->DestroyWindow();
    if (CTextDataBase* library = TreePane(m_frame))
        library->RemoveMapItem(sid);
    // The date pane and the watch list let it go too.
    SideBars* bars = m_frame.DockedBars();
    if (CMyBarLeft* navigation = bars ? bars->Navigation() : nullptr)
        navigation->DropLinesOfGoneItems();
}

} // namespace shell
