/*
 * Keeps a combo box's list as a newest-first history stored in the application profile.
 * LoadHistory records the section, key prefix and current-text key, then fills the list from the
 * numbered keys until the first empty value. In history mode, AddString pushes a trimmed text to
 * the top, removes its exact duplicates and trims the list to the maximum. SaveHistory writes the
 * list back, erases leftover higher-numbered keys and stores the current text. LoadHistory has to
 * run first: until it sets a section and a prefix, AddString is a plain add, and without a section
 * SaveHistory writes nothing.
 */
#include "controls/CHistoryCombo.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Highest item number the cleanup loop in SaveHistory probes; with "%04d" keys this is the last
// four-digit number.
constexpr int kLastKeyNumber = 999;

// The error_code overload reports a path whose existence cannot be checked as missing instead of
// throwing.
bool PathExists(const CString& path)
{
    std::error_code error;
    return std::filesystem::exists(files::NativePath(path.GetString()), error);
}

} // namespace

BEGIN_MESSAGE_MAP(CHistoryCombo, CComboBox)
    ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, &CHistoryCombo::OnDropDown)
END_MESSAGE_MAP()

BOOL CHistoryCombo::PreCreateWindow(CREATESTRUCT& cs)
{
    // Without sorting, list order is history order; sorting would move the newest item away from
    // index 0.
    if (!m_allowSort) cs.style &= ~static_cast<LONG>(CBS_SORT);
    return CComboBox::PreCreateWindow(cs);
}

BOOL CHistoryCombo::OnDropDown()
{
    // The list shows the chosen number of items.
    const int itemHeight = static_cast<int>(SendMessage(CB_GETITEMHEIGHT, 0));
    CRect rect;
    GetWindowRect(&rect);
    // A wParam of -1 asks for the edit field's height. The dropped height is that plus
    // m_visibleItems rows plus 2, e.g. 20 + 16 * 10 + 2 = 182. Returning FALSE lets the parent
    // receive CBN_DROPDOWN as well.
    const int edit = static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)));
    if (itemHeight > 0)
        SetWindowPos(nullptr, 0, 0, rect.Width(), edit + itemHeight * m_visibleItems + 2,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return FALSE;
}

CString CHistoryCombo::ItemKey(int index) const
{
    CString key;
    // For example, prefix "File" and index 7 give "File0007".
    key.Format("%s%04d", m_prefix.GetString(), index);
    return key;
}

CString CHistoryCombo::CurrentKey() const
{
    if (!m_currentKey.IsEmpty()) return m_currentKey;
    return m_prefix.IsEmpty() ? CString("Last") : m_prefix;
}

std::vector<CString> CHistoryCombo::Items() const
{
    std::vector<CString> items;
    for (int i = 0; i < GetCount(); ++i) {
        CString text;
        GetLBText(i, text);
        items.push_back(text);
    }
    return items;
}

int CHistoryCombo::AddString(const char* text)
{
    // Without a section and a prefix the control behaves as an ordinary combo box.
    if (!HistoryMode()) return CComboBox::AddString(text);
    CString item(text ? text : "");
    item.Trim();
    if (item.IsEmpty()) return -1;
    // The new text goes in at 0 first; the scan then runs from the end down to 1, so deletions
    // never shift rows still to visit and only older copies are removed.
    const int index = InsertString(0, item);
    if (index < 0) return index;
    // Paths on this system tell letter case apart: only the very same text is a duplicate.
    for (int i = GetCount() - 1; i >= 1; --i) {
        CString other;
        GetLBText(i, other);
        if (other == item) DeleteString(static_cast<UINT>(i));
    }
    // Re-applies the limit so the oldest row beyond the maximum drops off.
    SetMaxHistoryItems(m_maxItems);
    SetCurSel(0);
    return 0;
}

void CHistoryCombo::SetMaxHistoryItems(int count)
{
    // Negative counts clamp to 0. Without a window only the limit is stored; it is applied on the
    // next AddString.
    m_maxItems = std::max(count, 0);
    if (!GetSafeHwnd()) return;
    while (GetCount() > m_maxItems) DeleteString(static_cast<UINT>(GetCount() - 1));
}

CString CHistoryCombo::LoadHistory(const char* section, const char* keyPrefix, bool saveRestoreCurrent,
                                   const char* currentKey)
{
    m_section = section ? section : "";
    m_prefix = keyPrefix ? keyPrefix : "";
    m_currentKey = currentKey ? currentKey : "";
    m_saveRestoreCurrent = saveRestoreCurrent;
    if (m_section.IsEmpty() || !GetSafeHwnd()) return CString();
    // At most m_maxItems keys are read. A missing path is skipped, but the keys after it are still
    // read. The base AddString is used so loading neither reorders nor trims.
    for (int n = 0; n < m_maxItems; ++n) {
        const CString value = profile::GetString(m_section, ItemKey(n));
        if (value.IsEmpty()) break;
        if (m_onlyExisting && !PathExists(value)) continue;
        CComboBox::AddString(value);
    }
    if (!m_saveRestoreCurrent) return CString();
    const CString current = profile::GetString(m_section, CurrentKey());
    // A stored text that is in the list selects that row; otherwise only an editable drop-down
    // (the low two style bits) can show arbitrary text.
    const int found = current.IsEmpty() ? -1 : FindStringExact(-1, current);
    if (found >= 0)
        SetCurSel(found);
    else if ((GetStyle() & 0x3) == CBS_DROPDOWN)
        SetWindowText(current);
    return current;
}

void CHistoryCombo::SaveHistory(bool addCurrent)
{
    if (m_section.IsEmpty() || !GetSafeHwnd()) return;
    CString current;
    GetWindowText(current);
    if (addCurrent) {
        current.Trim();
        AddString(current);
    }
    // Keys 0 to count - 1 are written, never more than m_maxItems + 1 of them.
    const int count = std::min(GetCount(), m_maxItems + 1);
    for (int n = 0; n < count; ++n) {
        CString text;
        GetLBText(n, text);
        profile::WriteString(m_section, ItemKey(n), text);
    }
    // Keys of a longer history saved earlier go, up to the first that is already empty.
    for (int n = count; n <= kLastKeyNumber; ++n) {
        const CString key = ItemKey(n);
        if (profile::GetString(m_section, key).IsEmpty()) break;
        profile::WriteString(m_section, key, nullptr);
    }
    if (m_saveRestoreCurrent) {
        // Read again because AddString's SetCurSel(0) replaced the edit text with the trimmed
        // item.
        GetWindowText(current);
        profile::WriteString(m_section, CurrentKey(), current);
    }
}
