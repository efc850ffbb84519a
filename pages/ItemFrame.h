#pragma once
// What the main frame reads and writes on an open library item, whichever frame shows it: a map
// (the shell's map frame), a rich-text document or a table (TextItemFrame). The item's id and
// name are kept here, once; the frame answers for its view, its changed mark and the kind of save
// it takes. Tool pages are no items and do not implement it.
#include "platform/base/CString.h"

#include <optional>

class CWnd;

namespace pages {

class ItemFrame {
public:
    virtual ~ItemFrame() = default;

    // The item id as decimal text (the main frame keeps the number with its open children).
    const CString& IdText() const { return m_idText; }
    void SetIdText(const CString& id) { m_idText = id; }
    // The name the item is stored under; empty for a new document or table.
    const CString& Name() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }

    // The window its tab shows.
    virtual CWnd& View() = 0;
    // The main frame's save kind for it (kSaveMap, kSaveDocument, kSaveTable), which is also the
    // library list it is stored in.
    virtual int SaveKind() const = 0;
    // The name a save gives an item that has none.
    virtual CString NewItemName() const = 0;
    // The changed mark: set by the item's first change, cleared when it is saved.
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // An in-place editor open on the item ends as Return ends it: what was typed goes into the
    // item (and marks it changed). Run before the item is saved or closed and when it goes
    // behind another tab.
    virtual void EndInPlaceEdit() = 0;

    // The stored text the item was opened from did not read whole: the item shows what could be
    // read, and a save over the stored row asks first and keeps the stored text as an item of its
    // own (cleared once saved).
    bool m_storedTextUnread = false;

    // The row the item came from, as it was before the store was replaced under the program (a
    // restore it kept running after); none otherwise. A save compares it with the row now under
    // the item's id and writes over that row only when it is still the same (cleared once saved).
    struct RowBeforeReplace {
        bool found = false;
        CString name;
        CString date;  // as the store held it
    };
    std::optional<RowBeforeReplace> m_rowBeforeReplace;

protected:
    ItemFrame() = default;
    explicit ItemFrame(const CString& name) : m_name(name) {}
    ItemFrame(const ItemFrame&) = delete;
    ItemFrame& operator=(const ItemFrame&) = delete;

private:
    CString m_idText;
    CString m_name;
};

} // namespace pages
