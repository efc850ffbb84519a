#pragma once
// A rebar whose toolbar bands show a chevron when they are cut off; pressing it opens a pop-up
// (CChevDrop) with the buttons that do not fit.
#include "docking/CChevDrop.h"
#include "platform/mfc/CReBar.h"

#include <memory>

class CChevBar : public CReBar {
    DECLARE_DYNAMIC(CChevBar)
public:
    ~CChevBar() override;
    // Adds `bar` as a band with `text`: a toolbar with an id other than -1 gets a chevron and
    // the sizes that let the rebar know when it is cut off. 1, or 0 when no band was added.
    BOOL AddBar(CWnd* bar, int id, LPCSTR text, DWORD bandStyle);
    // What pressing the chevron of band `band` does: the pop-up with the band's hidden buttons
    // below the chevron (`chevron` in rebar coordinates). False when nothing is hidden.
    BOOL ShowChevronDrop(UINT band, const RECT& chevron);
    CChevDrop* Popup() const { return m_pDropWindow.get(); }

protected:
    void OnChevronPushed(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CChevDrop> m_pDropWindow;
};
