#pragma once
// The card command message of the card lists and what an in-place line editor needs from the
// card it edits. The card list lives in a higher floor (sidebars/); its editable item
// implements CCardEditItem so the editors here can reach it without knowing the list.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

// Sent to the window that holds a card list: wParam the code, lParam as the code says.
constexpr UINT WM_CARD_COMMAND = 0xB7F;

namespace card {
constexpr WPARAM kSearch = 0;
constexpr WPARAM kAddLine = 1;
constexpr WPARAM kDeleteLineQuiet = 2;
constexpr WPARAM kStoreLine = 3;
constexpr WPARAM kNextLine = 4;
constexpr WPARAM kTitleEditor = 5;
constexpr WPARAM kLeaveLine = 6;
constexpr WPARAM kDelete = 7;
constexpr WPARAM kNewNote = 8;
constexpr WPARAM kDeleteLine = 9;
constexpr UINT kEditorId = 4001;
} // namespace card

class CCardEditItem {
public:
    virtual ~CCardEditItem() = default;
    // The card list window that draws the item.
    virtual HWND HostWindow() const = 0;
    // Takes the edited text (and measures the item again).
    virtual void SetText(const CString& text) = 0;
    // The item's editor has gone: it forgets its pointer to it.
    virtual void EditorClosed() = 0;
    // The item becomes the host's current item and its group the current group.
    virtual void MakeCurrent() = 0;
};
