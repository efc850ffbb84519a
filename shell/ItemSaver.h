#pragma once
// The save of an open library item (a map, a document or a table) for the main frame: the name
// and id it is stored under, the checks before it is written (a name in use, a stored text that
// did not read whole, a recovered map whose row changed since it was taken), a map's progress
// window and its wait, the store's answer, and the item's tab and changed mark afterwards.
// A map's texts are taken and its rows written on a thread of their own while the progress
// window, its bar moving, and the main window are drawn; input waits meanwhile. The progress
// window then pumps messages through the rest of the save's wait: a close of the item or of the
// main window asked for during the save is held until the save is over.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"

#include <memory>
#include <vector>

class CMainFrame;
class CMDIChildWnd;
class CProgressWnd;
class CTextDataBase;
class CWnd;
class MapChildFrame;
struct ItemSave;
struct NodeIndexRow;
struct SaveOutcome;

namespace pages {
class ItemFrame;
}

namespace shell {

class ItemSaver {
public:
    explicit ItemSaver(CMainFrame& main) : m_main(main) {}
    ItemSaver(const ItemSaver&) = delete;
    ItemSaver& operator=(const ItemSaver&) = delete;

    // Saves the item `frame` shows: under its own name when `saveAsName` is empty, else under
    // that name (a stored item then becomes a new one). False when nothing was stored.
    bool Save(CMDIChildWnd* frame, const CString& saveAsName);

    // A close of the main window asked for while a save runs: true when it is held back and
    // comes again once the save is over.
    bool HoldMainClose();
    // A close of `frame` asked for while a save writes it: true when it is held back likewise.
    bool HoldFrameClose(CWnd& frame);

private:
    // Counts the save as running while it lives, and posts the closes held meanwhile at its end.
    class Running;

    // Why a save failed, in the store's words (the lock it waited for, a full disk, ...).
    CString FailureText(const SaveOutcome& outcome) const;
    // A new item's save met another item's row under its id: said, and the item takes a new id.
    void ReportIdClash(CMDIChildWnd* frame, int id);
    // An item open while the store was replaced: its save goes over the row under its id only
    // when that row is still the one it came from. Otherwise the user is asked (default 否), and
    // on 是 the item is stored as a new one: `id` and `name` become a fresh id and a free name.
    // False when the save is not to go on.
    bool ConfirmSaveAfterReplace(CMDIChildWnd* frame, pages::ItemFrame& item, int& id, CString& name);
    // `name`, or the first of "name(恢复前)", "name(恢复前2)", ... that no stored map has.
    CString FreeItemName(const CString& name);
    // A recovered map saved over its own row, which changed since the map was taken from it: the
    // user is asked first (default 否), and on 是 the row's text is to be kept as a map of its own
    // (`keepStoredAs`, `keptId`). False when the save is not to go on.
    bool ConfirmRecoveredSave(MapChildFrame& map, int id, const CString& name, CString& keepStoredAs,
                              int& keptId);
    // The progress window of a map's save, drawn before the save begins.
    std::unique_ptr<CProgressWnd> StartProgress();
    // Pumps messages until the program's clock reads `endMs` (at least once).
    void WaitPumpingUntil(ULONGLONG endMs);
    // What the item holds, taken now into `save`: the one place where its changed mark is
    // cleared. A change after this marks it again, and only a later take clears that. A map's
    // progress window is kept drawn meanwhile, its bar moving.
    void TakeContent(CMDIChildWnd& frame, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                     CProgressWnd* progress);
    // Stores `save`, whose node rows are `nodeRows`; with a progress window, on a thread of its
    // own while the windows are drawn and the bar moves (input waits until the rows are written),
    // and then `save`'s plain text and `nodeRows` are let go of as the store has them.
    SaveOutcome Write(CTextDataBase& pane, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                      CProgressWnd* progress);
    // The saved item's tab shows its name, and its mark when it changed after the take.
    void ShowSavedTab(pages::ItemFrame& item, const CString& name);
    // The map's texts and search rows, taken now (the map counts as saved from here on), and
    // its row properties, into `save`; the rows are kept in `nodeRows`.
    void TakeMapTexts(MapChildFrame& map, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                      CProgressWnd* progress);

    CMainFrame& m_main;
    int m_running = 0;                   // saves in progress (their progress window pumps messages)
    bool m_closeMainAfter = false;       // a close of the main window arrived during a save
    HWND m_frameBeingSaved = nullptr;    // the item frame a running save writes
    bool m_closeFrameAfter = false;      // that frame was asked to close during the save
};

} // namespace shell
