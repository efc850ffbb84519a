#pragma once
// The host a map document answers to while a step of work reads or builds it on a thread of its
// own (WorkerWait): every call reaches the map's own host on the window thread, where the
// windows, bars and message boxes it touches live. Installed for as long as it lives.
#include "mapdoc/CMapHost.h"

class CMapDocument;

namespace shell {

class WorkerWait;

class WindowThreadMapHost : public CMapHost {
public:
    // `host` is the document's own host; it comes back when this one goes.
    WindowThreadMapHost(CMapDocument& doc, CMapHost& host, WorkerWait& wait);
    ~WindowThreadMapHost() override;
    WindowThreadMapHost(const WindowThreadMapHost&) = delete;
    WindowThreadMapHost& operator=(const WindowThreadMapHost&) = delete;

    void Invalidate() override;
    void OnMapReset() override;
    void OnNodeDestroyed(CBasicNode* node) override;
    void NodesComing(std::size_t count) override;
    void MarkTabModified() override;
    void ShowDigestText(int which, const CString& text) override;
    std::string GetSymbolIcon(int index) override;
    bool SetCustomSymbolIcon(int index, const std::string& iconBytes) override;
    MapPicture PlaceholderPicture() override;
    CString PickImageFile(const CString& filter) override;
    void ReportError(const CString& message) override;

private:
    CMapDocument& m_doc;
    CMapHost& m_host;
    WorkerWait& m_wait;
};

} // namespace shell
