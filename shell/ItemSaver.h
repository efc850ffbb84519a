#pragma once
// The save of an open library item (a map, a document or a table) for the main frame: the name
// and id it is stored under, the checks before it is written (a name in use, a stored text that
// did not read whole, a recovered map whose row changed since it was taken), a map's progress
// window and its wait, the store's answer, and the item's tab and changed mark afterwards.
// A map's texts are taken and its rows written on a thread of their own while the progress
// window, its bar moving, and the main window are drawn; input waits meanwhile. The progress
// window then pumps messages through the rest of the save's wait: a close of the item or of the
// main window asked for during the save is held until the save is over. The saver reaches the
// main frame only through ItemSaverHost.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"
#include "shell/ShellIds.h"

#include <memory>
#include <vector>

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

class ItemSaverHost;

class ItemSaver {
public:
    explicit ItemSaver(ItemSaverHost& host) : m_host(host) {}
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
    // One save as it goes: the item, the id and name it was stored under, and those it is
    // stored under now.
    struct Plan;

    // ---- the steps of a save ----
    // The name and id the item is stored under: its own, or for a save under a new name that
    // name, and for an item stored before a fresh id. False (said) when no id was given out.
    bool ChooseNameAndId(Plan& plan, const CString& saveAsName);
    // The name an item saved in place is stored under: its own, a new item's default, and for a
    // new map the first line of its central topic.
    static CString NameInPlace(const Plan& plan);
    // The checks before anything is written, each of which says why it stops the save: the
    // library pane is there, the store was replaced under the item, the name is another item's,
    // the stored text did not read whole, a recovered map's row changed. May change the id, the
    // name and what is kept of the stored row. False when the save is not to go on.
    bool MayWrite(Plan& plan);
    // What the store is handed: the item's id, name and kind, what is kept of its stored row,
    // and for a map that becomes a new item the map whose node pages it takes along.
    static ItemSave SaveOf(const Plan& plan);
    // Takes the item's content into `save` and stores it; for a map while its progress window
    // waits out the save wait, and a change made meanwhile is stored after it.
    SaveOutcome Store(Plan& plan, ItemSave& save, std::vector<NodeIndexRow>& nodeRows);
    // A change made to the map while its save waited, stored now with its texts taken afresh; a
    // failure leaves the first save in place and the map marked modified.
    void StoreLaterChange(Plan& plan, ItemSave& save, std::vector<NodeIndexRow>& nodeRows, CProgressWnd* progress);
    // The item as it was before the save, when nothing was stored: its id and name.
    void PutBack(const Plan& plan);
    // The saved item from here on: what an earlier reading left on it is cleared, a map's
    // autosave file names its row, the bars and the tab show the stored item.
    void ShowSaved(Plan& plan, ItemSave& save);

    // ---- questions and failures ----
    // The save failed; `cause` says why (in the store's words).
    void ReportFailure(const CString& cause);
    // A new id for an item of `kind`; 0 when none was given out, and the user is told why.
    int FreshIdOrSayWhy(ItemKind kind);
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
    // An item that did not read whole replaces its stored text only when the user agrees (default
    // 否), and the stored text is then kept as an item of its own (`keepStoredAs`, `keptId`), in
    // the same transaction. False when the save is not to go on.
    bool ConfirmUnreadTextReplaced(Plan& plan);
    // A recovered map saved over its own row, which changed since the map was taken from it: the
    // user is asked first (default 否), and on 是 the row's text is to be kept as a map of its own
    // (`keepStoredAs`, `keptId`). False when the save is not to go on.
    bool ConfirmRecoveredSave(MapChildFrame& map, int id, const CString& name, CString& keepStoredAs,
                              int& keptId);

    // ---- the progress window and the content ----
    // The progress window of a map's save, drawn before the save begins.
    std::unique_ptr<CProgressWnd> StartProgress();
    // The rest of the save wait (until the program's clock reads `endMs`) pumped, and the bar
    // stepped to its end.
    void EndProgress(CProgressWnd& progress, ULONGLONG endMs);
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
    // The map's texts and search rows, taken now (the map counts as saved from here on), and
    // its row properties, into `save`; the rows are kept in `nodeRows`.
    void TakeMapTexts(MapChildFrame& map, ItemSave& save, std::vector<NodeIndexRow>& nodeRows,
                      CProgressWnd* progress);
    // The owner window of the save's boxes.
    HWND Owner();

    ItemSaverHost& m_host;
    int m_running = 0;                   // saves in progress (their progress window pumps messages)
    bool m_closeMainAfter = false;       // a close of the main window arrived during a save
    HWND m_frameBeingSaved = nullptr;    // the item frame a running save writes
    bool m_closeFrameAfter = false;      // that frame was asked to close during the save
};

} // namespace shell
