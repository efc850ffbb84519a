#pragma once
// The program's notification-area icon (an application indicator on the desktop): a hidden
// window that owns the icon, receives its clicks as the callback message, shows the icon's
// menu on a right click and sends the menu's default command on a double click. It adds the
// icon again when a tray appears or the work area changes, and it hides a window "into the
// tray" and brings it back.
#include "platform/mfc/CWnd.h"
#include "platform/shell/TrayIcon.h"

class CSystemTray : public CWnd {
public:
    CSystemTray();
    ~CSystemTray() override;

    // Makes the hidden window and adds the icon (unless hidden). A tray that is not there
    // leaves the icon pending; it is added when one appears. The balloon is shown once.
    // FALSE only when the hidden window cannot be made.
    BOOL Create(CWnd* parent, UINT callbackMessage, LPCSTR tip, HICON icon, UINT id, BOOL hidden = FALSE,
                LPCSTR balloonText = nullptr, LPCSTR balloonTitle = nullptr, DWORD balloonIconFlags = NIIF_NONE,
                UINT balloonTimeoutSeconds = 10);
    BOOL RemoveIcon();
    // Adds the icon again with its last flags, unless it is hidden or removed.
    BOOL AddIcon();
    BOOL SetMenuDefaultItem(UINT item, BOOL byPosition);
    // The window that receives the menu's commands; null: the application's main window.
    void SetTargetWnd(CWnd* target) { m_target = target; }
    CWnd* GetTargetWnd() const;

    // The callback message's work: wParam the icon id, lParam the mouse message.
    LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);

    // True while the icon is on show in a tray (added, not removed, not pending).
    bool IconShown() const { return m_enabled && !m_hidden && !m_removed && !m_pending; }
    bool Pending() const { return m_pending; }
    const NOTIFYICONDATA& IconData() const { return m_data; }

    // Hides `window` into the tray, remembering how it was shown; brings it back, maximised
    // when it was maximised before.
    static void MinimiseToTray(CWnd* window, BOOL forceAnimation = FALSE);
    static void MaximiseFromTray(CWnd* window, BOOL forceAnimation = FALSE);

    // The menu shown on a right click is the first popup of the menu resource with the icon's
    // id; this hook lets a derived class change it before it is shown.
    virtual void CustomizeMenu(HMENU) {}

protected:
    // The callback message and "TaskbarCreated" are numbers known only at run time.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    LRESULT WindowProcHook(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

    NOTIFYICONDATA m_data{};
    bool m_enabled = false;
    bool m_hidden = false;
    bool m_removed = true;
    bool m_pending = false;
    CWnd* m_target = nullptr;
    UINT m_defaultItem = 0;
    BOOL m_defaultByPosition = FALSE;
};
