#pragma once
// The main frame's commands that work on the program as a whole: the store maintenance
// commands of the tools menu (samples, deleting all data, templates, custom symbols, shared
// images), cloud backup and restore, the tray icon with its menu, the floating icon window,
// and the switch between the normal mode and the sticky-note mode. The main frame owns one and
// sends it those commands through ShellCommandHost.
#include "shell/CFloatWnd.h"
#include "shell/CSystemTray.h"
#include "shell/CloudBackup.h"
#include "shell/ShellCommandHost.h"
#include "shell/StoreMaintenance.h"

#include <functional>
#include <string>

class CMainFrame;

namespace shell {

class ShellServices : public ShellCommandHost {
public:
    // Runs the sticky-notes dialog modally, owned by the frame; the dialog's initialisation
    // calls CMainFrame::AttachThinkingList. IDOK when the user chose to exit from it.
    using StickyNotesRunner = std::function<INT_PTR(CMainFrame& frame)>;
    // Starts this program again (RestartApplication unless replaced): nonzero when it did.
    using Restarter = std::function<BOOL()>;
    // Called while the cloud tool runs; false stops the wait and ends the tool.
    using CloudPoll = std::function<bool()>;

    explicit ShellServices(CMainFrame& frame);
    ~ShellServices() override;

    // The tray icon and the floating window, made once the frame's window exists.
    void Create();
    // Shown once the main window is: above it even where the desktop does not keep it above.
    void ShowFloatWindow();
    void HideFloatWindow();
    CSystemTray& Tray() { return m_tray; }
    CFloatWnd& FloatWindow() { return m_float; }

    void SetStickyNotesRunner(StickyNotesRunner runner) { m_runNotes = std::move(runner); }
    // The runner every new main frame starts with instead of the program's sticky-notes
    // window (tests install a stand-in; null puts the window back).
    static void SetDefaultStickyNotesRunner(StickyNotesRunner runner);
    // The sticky-note start: the notes dialog runs before the main window is shown. Its result
    // (IDOK: exit chosen); IDCANCEL at once when there is no notes dialog.
    INT_PTR RunStartupStickyMode();
    void SetRestarter(Restarter restart) { m_restart = std::move(restart); }
    void SetCloudPoll(CloudPoll poll) { m_cloudPoll = std::move(poll); }

    // ---- ShellCommandHost ---------------------------------------------------------------------
    void EnterStickyNoteMode() override;
    void TrayCommand(UINT id) override;
    void MaintenanceCommand(UINT id) override;
    void RemoveTrayIcon() override;

    // ---- the commands -----------------------------------------------------------------------
    void LoadSamples();
    void DeleteSamples();
    void DeleteAllData();
    void OnSaveAsTemplate();
    void OnImportCustomIcons();
    void OnClearCustomIcons();
    void OnImportSharedImages();
    void OnClearSharedImages();
    void OnCloudBackup();
    void OnCloudRestore();
    void OnTrayStickyMode();
    void OnNormalMode();
    // "退出" from a menu of the tray or the floating window: inside the sticky-note mode the
    // notes dialog ends, which closes the program; otherwise the main window closes.
    void OnExit();

private:
    StoreMaintenance Maintenance() const;
    void RunCloud(CloudAction action);
    // Offers the restart with `text`; restarts unless "忽略" was chosen. Style 0 makes the
    // restart the default (the countdown restarts), 0x100 the other button.
    void OfferRestart(const char* text, UINT style);
    void Warn(const char* text);

    CMainFrame& m_frame;
    CSystemTray m_tray;
    CFloatWnd m_float;
    StickyNotesRunner m_runNotes;
    Restarter m_restart;
    CloudPoll m_cloudPoll;
    bool m_cloudRunning = false;
};

} // namespace shell
