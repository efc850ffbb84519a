/*
 * Wraps any child frame window by trying, at construction, casts to the map, document and table
 * frame classes. Each accessor then asks whichever of those pointers is set, in the order map,
 * document, table. When none matched, getters return null, false or an empty string, and setters
 * do nothing.
 */
#include "shell/ChildItem.h"

#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/CPageFrame.h"
#include "pages/PageHost.h"
#include "platform/base/CodePage.h"
#include "shell/MapChildFrame.h"

#include <string_view>

namespace shell {

ChildItem::ChildItem(CWnd* frame)
    : m_map(dynamic_cast<MapChildFrame*>(frame)),
      m_document(dynamic_cast<CChildFrame6*>(frame)),
      m_table(dynamic_cast<CChildFrame7*>(frame))
{
    // Only a map frame or a CPageFrame sets m_frame, so operator bool is false for any other
    // window.
    if (m_map || dynamic_cast<CPageFrame*>(frame))
        m_frame = frame;
}

CWnd* ChildItem::View() const
{
    if (m_map)
        return m_map->GetView();
    // The view of a non-map child comes through the CPageFrame held in m_frame; a window of
    // neither kind has no view.
    if (auto* page = dynamic_cast<CPageFrame*>(m_frame))
        return &page->View();
    return nullptr;
}

CString ChildItem::Name() const
{
    if (m_map)
        return m_map->m_strName;
    if (m_document)
        return m_document->m_strName;
    if (m_table)
        return m_table->m_strName;
    return CString();
}

void ChildItem::SetName(const CString& name) const
{
    if (m_map)
        m_map->m_strName = name;
    else if (m_document)
        m_document->m_strName = name;
    else if (m_table)
        m_table->m_strName = name;
}

void ChildItem::SetIdText(const CString& id) const
{
    if (m_map)
        m_map->m_strId = id;
    else if (m_document)
        m_document->m_strId = id;
    else if (m_table)
        m_table->m_strId = id;
}

bool ChildItem::IsModified() const
{
    if (m_map)
        return m_map->IsModified();
    // Documents and tables keep their modified flag as an integer in their view, and any nonzero
    // value counts as modified.
    if (m_document)
        return m_document->m_view.modified != 0;
    if (m_table)
        return m_table->m_view.modified != 0;
    return false;
}

void ChildItem::SetModified(bool modified) const
{
    if (m_map)
        m_map->SetModified(modified);
    else if (m_document)
        m_document->m_view.modified = modified ? 1 : 0;
    else if (m_table)
        m_table->m_view.modified = modified ? 1 : 0;
}

void ChildItem::SetContent(const CString& text) const
{
    if (m_document) {
        // The view covers the buffer with its explicit length. Because substr clamps, text shorter
        // than five characters, such as "ab", compares unequal and is set as plain text.
        const std::string_view stored(text.GetString(), static_cast<size_t>(text.GetLength()));
        // Documents kept before they were rich text hold plain text.
        if (stored.substr(0, 5) == "{\\rtf")
            m_document->m_view.SetRTF(std::string(stored));
        else
            m_document->m_view.Edit().SetText(std::string(stored));
        return;
    }
    // When the SpreadsheetML import fails, the view is left as it was and an error is shown over
    // the table's window.
    if (m_table && !m_table->m_view.ImportSpreadsheetXml(text.GetString()))
        pages::ShowError(m_table->m_hWnd, Gbk("表格内容无法读取, 保存时保留原来的内容。"));
}

CString ChildItem::Content() const
{
    if (m_document)
        return CString(m_document->m_view.GetRTF().c_str());
    if (m_table) {
        CMemory text;
        m_table->m_view.ExportSpreadsheetXml(text);
        // One copy of the text (a large table is many megabytes): up to its terminator.
        return CString(text.GetText());
    }
    return CString();
}

} // namespace shell
