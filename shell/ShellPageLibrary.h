#pragma once
// The library as the tool pages see it in the program: a map the calendar page adds is stored
// and appears in the library tree; a map it selects is selected there; a map whose row it
// removed leaves the tree and its open tab closes.
#include "pages/PageLibrary.h"

class CMainFrame;

namespace shell {

class ShellPageLibrary : public pages::PageLibrary {
public:
    explicit ShellPageLibrary(CMainFrame& frame) : m_frame(frame) {}

    int AddMapItem(const CString& name, const CString& tag, const CString& xml, int number,
                   std::int64_t date) override;
    void SelectMap(int sid) override;
    void MapDeleted(int sid) override;

private:
    CMainFrame& m_frame;
};

} // namespace shell
