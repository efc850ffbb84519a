#pragma once
// What the main frame reads and writes on an open child, whichever frame class it is: the map
// frame of the shell, or one of the document and tool-page frames of the pages. A child has a
// view (the window its tab shows); maps, documents and tables also have a name, their id as
// text, a modified flag and a stored content.
#include "platform/base/CString.h"

class CWnd;
class CChildFrame6;
class CChildFrame7;
class MapChildFrame;

namespace shell {

class ChildItem {
public:
    explicit ChildItem(CWnd* frame);

    explicit operator bool() const { return m_frame != nullptr; }
    CWnd* Frame() const { return m_frame; }
    MapChildFrame* Map() const { return m_map; }
    CChildFrame6* Document() const { return m_document; }
    CChildFrame7* Table() const { return m_table; }
    // A map, document or table (tool pages are none of these).
    bool IsItem() const { return m_map || m_document || m_table; }

    CWnd* View() const;
    CString Name() const;
    void SetName(const CString& name) const;
    void SetIdText(const CString& id) const;
    bool IsModified() const;
    void SetModified(bool modified) const;

    // The stored text of a document (RTF) or table (SpreadsheetML): put into the view when the
    // item is opened, read back when it is saved.
    void SetContent(const CString& text) const;
    CString Content() const;

private:
    CWnd* m_frame = nullptr;
    MapChildFrame* m_map = nullptr;
    CChildFrame6* m_document = nullptr;
    CChildFrame7* m_table = nullptr;
};

} // namespace shell
