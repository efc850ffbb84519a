#pragma once
// A combo box that keeps its items as a most-recent-first history in the application profile:
// keys made of a prefix and a four-digit number (newest first), and one key for the text that
// was current. Adding a text moves it to the top and drops the oldest beyond the maximum.
#include "platform/mfc/CComboBox.h"

#include <vector>

class CHistoryCombo : public CComboBox {
public:
    explicit CHistoryCombo(bool allowSort = false) : m_allowSort(allowSort) {}

    // Reads the history of `section` under keys prefix + "%04d" (stopping at the first empty
    // value or at the maximum) and the current text; returns that current text.
    CString LoadHistory(const char* section, const char* keyPrefix, bool saveRestoreCurrent = true,
                        const char* currentKey = nullptr);
    // Writes the items (and, with `addCurrent`, the current text first added as newest),
    // deletes the keys left over from a longer history, and writes the current text.
    void SaveHistory(bool addCurrent = true);
    // In history mode: the trimmed text as item 0, its older duplicate and the items beyond
    // the maximum removed; -1 for an empty text. Otherwise a plain add.
    int AddString(const char* text);
    void SetMaxHistoryItems(int count);
    int MaxHistoryItems() const { return m_maxItems; }
    void SetOnlyExistingPaths(bool on) { m_onlyExisting = on; }
    void SetVisibleItems(int count) { m_visibleItems = count; }
    std::vector<CString> Items() const;
    // The key of the current text: the given one, else the prefix, else "Last".
    CString CurrentKey() const;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnDropDown();
    DECLARE_MESSAGE_MAP()

private:
    bool HistoryMode() const { return !m_section.IsEmpty() && !m_prefix.IsEmpty(); }
    CString ItemKey(int index) const;

    CString m_section;
    CString m_prefix;
    CString m_currentKey;
    bool m_saveRestoreCurrent = true;
    int m_maxItems = 100;
    bool m_allowSort = false;
    bool m_onlyExisting = false;
    int m_visibleItems = 10;
};
