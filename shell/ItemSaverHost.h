#pragma once
// What the save of an open library item (ItemSaver) asks of the main frame that holds the item:
// its window, the ids of its open items, the library the item is stored in, the side bars that
// show the stored rows, and the item's tab. The main frame implements every call; there are no
// default bodies.
#include "platform/base/CString.h"
#include "shell/ShellIds.h"

class CMDIChildWnd;
class CTextDataBase;
class CWnd;

namespace pages {
class ItemFrame;
}

namespace shell {

class ShellLibrary;
struct ItemDate;
class SideBarHost;

class ItemSaverHost {
public:
    virtual ~ItemSaverHost() = default;

    // The main window: it owns the save's boxes and progress window, and a close of it held
    // during a save is posted to it afterwards.
    virtual CWnd& MainWindow() = 0;
    // Every open editor (the item's in-place editor, the bars') ends as Return would.
    virtual void EndEditing(CWnd* frame) = 0;

    // ---- ids ----
    // The id of the open item `frame` shows (-1 when it is not in the list), and its new one.
    virtual int GetChildFrameId(CMDIChildWnd* frame) const = 0;
    virtual void SetItemIdOfFrame(CMDIChildWnd* frame, int newId) = 0;
    // A new id for an item of `kind` from the library's counters; 0 when none was given out. The
    // item counts as new (its save inserts a row and writes over none) until ForgetNewItemId.
    virtual int FreshId(ItemKind kind) = 0;
    virtual bool IsNewItemId(int id) const = 0;
    virtual void ForgetNewItemId(int id) = 0;

    // ---- the library and the bars ----
    // The library pane, which checks names and writes the rows (null without one), and the
    // library the rows are read from.
    virtual CTextDataBase* LibraryPane() const = 0;
    virtual ShellLibrary& Library() = 0;
    virtual SideBarHost& Bars() = 0;
    // Whether the store's row under `id` is no longer the one `item` was opened from (another
    // item's, or gone) since the store was replaced; `now`, when given, receives that row.
    virtual bool RowReplacedUnder(const pages::ItemFrame& item, int id, ItemDate* now = nullptr) const = 0;

    // The item is named `name`, and its tab shows the name, with the changed mark while the item
    // holds changes that are not stored.
    virtual void ShowItemName(pages::ItemFrame& item, const CString& name) = 0;
};

} // namespace shell
