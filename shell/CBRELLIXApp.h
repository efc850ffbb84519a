#pragma once
// The application object: brings the program up in a fixed order (restart handshake, store,
// main frame, menus, data folder, settings, start-up password, recovery of autosave files,
// the main window shown) and down again (the restart mutex given up), and makes the children
// of every kind: new maps, documents and tables, items opened from the store and the
// single-instance tool pages.
#include "controls/StoreMessageBoxAdapter.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CWinApp.h"
#include "shell/ShellLibrary.h"
#include "store/StoreLock.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class CMainFrame;
class CMDIChildWnd;
namespace shell {
class EarlyStart;
class ProgressAfterWait;
}
class MapChildFrame;

class CBRELLIXApp : public CWinApp {
public:
    // How start-up ended.
    enum class StartEnd { NotStarted, Shown, StoreFailed, StoreInUse, FrameFailed, PasswordRefused, StickyNotesExit };
    // How long a restarted program waits for its predecessor to let go of the store.
    static constexpr int kRestartLockWaitMs = 10000;
    // The child kinds, in the order of their menu and accelerator pairs.
    enum ChildKind { kMap, kShortcutKeys, kCalendar, kSummary, kLocate, kDocument, kTable, kOptions, kRecent, kKinds };

    CBRELLIXApp();
    ~CBRELLIXApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // ---- set before InitInstance (main and tests) -------------------------------------------
    std::string m_commandLine;  // this process's command line unless set
    bool m_showMaximized = true;
    shell::EarlyStart* m_earlyStart = nullptr;  // the store check made beside the display's start, if any

    // ---- what start-up did -------------------------------------------------------------------
    StartEnd m_startEnd = StartEnd::NotStarted;
    CString m_storeFailure;      // the cause the store gave when it could not be opened
    CString m_damagedStoreKeptAs;  // where a damaged store was put aside, when the user chose so
    int m_leftBarStartPage = 0;
    bool m_floatWindowHidden = false;
    int m_recoveryAnswer = 0;    // the low byte of the recovery question's answer (0: not asked)
    // Time of each start-up step in milliseconds, in order.
    std::vector<std::pair<const char*, double>> m_stepTimes;

    CMainFrame* MainFrame() const;
    // The lock this program holds on its store (moved along when the program replaces the file).
    store::StoreLock& StoreLockOfLibrary() { return m_storeLock; }

    // ---- commands ---------------------------------------------------------------------------
    void OnFileNew();
    void OnNewDocument();
    void OnNewTable();
    void OnShowShortcuts();
    void OnShowCalendar();
    void OnShowSummary();
    void OnShowLocate();
    void OnShowRecent();
    void OnShowOptions();
    void OnAppAbout();
    void OnAppExit();  // "退出": the main window closes through its close prompt

    // ---- children from the store and from files ----------------------------------------------
    // Opens an item under `id` with its name and stored content: kind 0 a map (XML), 1 a
    // document (RTF), 2 a table (SpreadsheetML). False when no child could be made. A large map
    // is read, laid out and drawn while `wait` (or, without one, a wait of its own) tells of it.
    bool NewMapTabWithText(int id, const CString& name, CString content, int kind,
                           shell::ProgressAfterWait* wait = nullptr);
    // Opens an autosave file at start-up: as the library item it names when it was written for
    // this library (see CMainFrame::OnRecoveredMap), else as a new map. False when the child could not be made or
    // the file could not be read (the new tab is then closed again).
    bool OpenMapFile(const CString& path);
    // A stored template (id up to 90,000,000) as a new, unsaved map under a fresh id; a
    // built-in one (above) as a new map.
    void OpenMapBuffer(int id);

    // The recovery offer for this library's autosave files in the data folder (RecoveryOffer);
    // true when there were some to offer.
    bool OfferRecovery();
    // A new map child with the map menu (not yet registered by the main frame).
    MapChildFrame* NewMapChild();

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Opens the tool page of `command` (a kind of the page kinds table), or brings it forward.
    void ShowToolPage(UINT command);
    // A new child of the page kind that `command` opens, with that kind's menu and accelerators
    // (not yet registered by the main frame); null when it could not be made.
    CMDIChildWnd* NewPageChild(UINT command);
    bool CheckStartPassword();
    // Takes the store's lock (from the early start when it took it); false, after telling the
    // user, when another running program holds the store.
    bool TakeStoreLock(bool restarted);
    // Tells the user that another running program holds the store (naming it when known).
    void SayStoreInUse();
    // A damaged store at start-up: the user chooses to restore the backup (when there is one),
    // to start on a new store, or to quit. The damaged file is put aside first in both ways on;
    // true when the start goes on.
    bool ResolveDamagedStore(const shell::StoreCheck& check);
    void Step(const char* name);
    // The menu and accelerator table of a child kind, loaded on the first call.
    void KindResources(int kind, HMENU& menu, HACCEL& accel);

    store::StoreLock m_storeLock;
    StoreMessageBoxAdapter m_messageBox;  // the store's questions go through the program's box
    bool m_installedMessageBox = false;
    HMENU m_menus[kKinds] = {};
    HACCEL m_accels[kKinds] = {};
    std::chrono::steady_clock::time_point m_stepStart;
};
