#include "pages/CChildView7.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/mfc/MessageMap.h"

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView7, CPageView)

BEGIN_MESSAGE_MAP(CChildView7, CPageView)
    ON_WM_PAINT()
    ON_MESSAGE(WM_TABLE_MODIFIED, &CChildView7::OnTableModified)
    ON_COMMAND(ID_DOC_SAVE, &CChildView7::OnSave)
    ON_COMMAND(ID_DOC_SAVE_AS, &CChildView7::OnSaveAs)
    ON_COMMAND(ID_DOC_UNDO, &CChildView7::OnIgnored)
    ON_COMMAND(ID_DOC_REDO, &CChildView7::OnIgnored)
END_MESSAGE_MAP()

LRESULT CChildView7::OnTableModified(WPARAM, LPARAM)
{
    if (modified == 0 && mainFrame)
        mainFrame->MarkTabModified(this);
    modified = 1;
    return 1;
}

void CChildView7::OnPaint()
{
    // The grid covers the client area: nothing to draw here.
    ::ValidateRect(m_hWnd, nullptr);
}

void CChildView7::OnSave()
{
    if (PageHost* host = Host())
        host->SaveItemAs(kSaveTable);
}

void CChildView7::OnSaveAs()
{
    if (PageHost* host = Host())
        host->SaveItemAs(kSaveTable + kSaveAsOffset);
}
