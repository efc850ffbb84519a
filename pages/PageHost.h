#pragma once
// What the document and tool windows ask of the main frame that holds them. The main frame is
// a floor above these windows, so it (or the child frame standing in for it) implements this
// small interface; a window finds it among its parents.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

class CWnd;

namespace pages {

class PageHost {
public:
    virtual ~PageHost() = default;
    // The view whose window is being created: the tab the opener adds next shows it.
    virtual void SetViewBeingCreated(CWnd* view) = 0;
    // Puts "*" in front of the text of that view's tab.
    virtual void MarkTabModified(CWnd* view) = 0;
    // Saves the active document (1) or table (2); 11 and 12 ask for a new name first.
    virtual void SaveItemAs(int kind) = 0;
    virtual void HideSideBars() = 0;
    virtual void RecalcMainLayout() = 0;
    virtual void HideTabBarIfSingle() = 0;
    virtual void ActivateTab(CWnd* view) = 0;
    virtual void RemoveTab(CWnd* view) = 0;
    // Pane 0 of the status bar.
    virtual void SetStatusText(const CString& text) = 0;
    // The saved searches changed: the left bar's list of them is read again.
    virtual void ReloadSavedSearches() = 0;
};

// The nearest parent of `window` (the window itself first) that is a page host, or null.
PageHost* FindPageHost(const CWnd* window);

// The program's message box: the installed one (tests install a script), else the program's
// own. Custom captions are separated by "\n" and answer 23, 24, ...; callers compare the low
// byte, so a countdown that ran out reads as the default button.
int AskUser(HWND owner, const CString& text, const CString& caption, UINT style, const CString& buttons,
            int countdownSeconds);

// The discard question of a modified document or table: true when the user lets it go.
// "否" (the default, also when the countdown runs out) keeps it.
bool ConfirmDiscard(HWND owner);

// Shows an error notice ("错误").
void ShowError(HWND owner, const CString& text);
// Shows a notice ("提示") that needs no answer.
void ShowNotice(HWND owner, const CString& text);

} // namespace pages
