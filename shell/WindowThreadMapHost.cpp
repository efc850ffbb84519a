/*
 * Passes each map-host call from the worker thread to the document's own host through
 * WorkerWait::CallHere, which runs it on the window thread and blocks the caller until it returns.
 * The constructor installs this object as the document's host and the destructor puts the original
 * back, so it must outlive the step it serves.
 */
#include "shell/WindowThreadMapHost.h"

#include "mapdoc/CMapDocument.h"
#include "shell/WorkerWait.h"

namespace shell {

WindowThreadMapHost::WindowThreadMapHost(CMapDocument& doc, CMapHost& host, WorkerWait& wait)
    : m_doc(doc), m_host(host), m_wait(wait)
{
    // From here on the document's host calls come to this object instead of `host`.
    m_doc.SetHost(this);
}

WindowThreadMapHost::~WindowThreadMapHost() { m_doc.SetHost(&m_host); }

void WindowThreadMapHost::Invalidate()
{
    m_wait.CallHere([this] { m_host.Invalidate(); });
}

void WindowThreadMapHost::OnMapReset()
{
    m_wait.CallHere([this] { m_host.OnMapReset(); });
}

void WindowThreadMapHost::OnNodeDestroyed(CBasicNode* node)
{
    m_wait.CallHere([this, node] { m_host.OnNodeDestroyed(node); });
}

void WindowThreadMapHost::NodesComing(std::size_t count)
{
    m_wait.CallHere([this, count] { m_host.NodesComing(count); });
}

void WindowThreadMapHost::MarkTabModified()
{
    m_wait.CallHere([this] { m_host.MarkTabModified(); });
}

void WindowThreadMapHost::ShowDigestText(int which, const CString& text)
{
    // Capturing the text by reference is sound because CallHere returns only after the call has
    // run.
    m_wait.CallHere([this, which, &text] { m_host.ShowDigestText(which, text); });
}

std::string WindowThreadMapHost::GetSymbolIcon(int index)
{
    std::string icon;
    // The result goes through a captured local, written on the window thread and read after
    // CallHere returns; a host exception comes back through CallHere's rethrow.
    m_wait.CallHere([this, index, &icon] { icon = m_host.GetSymbolIcon(index); });
    return icon;
}

bool WindowThreadMapHost::SetCustomSymbolIcon(int index, const std::string& iconBytes)
{
    bool set = false;
    m_wait.CallHere([this, index, &iconBytes, &set] { set = m_host.SetCustomSymbolIcon(index, iconBytes); });
    return set;
}

MapPicture WindowThreadMapHost::PlaceholderPicture()
{
    MapPicture picture;
    m_wait.CallHere([this, &picture] { picture = m_host.PlaceholderPicture(); });
    return picture;
}

CString WindowThreadMapHost::PickImageFile(const CString& filter)
{
    CString path;
    m_wait.CallHere([this, &filter, &path] { path = m_host.PickImageFile(filter); });
    return path;
}

void WindowThreadMapHost::ReportError(const CString& message)
{
    m_wait.CallHere([this, &message] { m_host.ReportError(message); });
}

} // namespace shell
