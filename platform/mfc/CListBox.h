/*
 * Gives typed calls over the list box's LB_ messages, each sent to this window, with the control's
 * own return values passed back unchanged (indices, counts or LB_ERR). Create always adds
 * WS_CHILD. The one call that does more than send is the CString form of GetText, which sizes a
 * buffer from the text length first.
 */
#pragma once
// The framework's list box; owner-drawn list boxes measure and draw in MeasureItem/DrawItem (see
// COwnerDrawItems).
#include "platform/mfc/COwnerDrawItems.h"

class CListBox : public COwnerDrawItems {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // WS_CHILD is always added, so a parent window must be given.
        return CWnd::CreateEx(0, "LISTBOX", "", style | WS_CHILD, rect, parent, id);
    }
    // Returns the index the string landed at; in a sorted list box this need not be the last
    // position.
    int AddString(LPCSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, LPCSTR text) { return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text))); }
    // Returns the number of strings left, or LB_ERR for an index out of range.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetText(int index, LPSTR buffer) const { return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer))); }
    void GetText(int index, CString& text) const
    {
        // Asks for the length first so the buffer can be sized exactly. A negative length, as
        // LB_ERR for a bad index, empties `text` instead of sizing a buffer from it.
        int length = GetTextLen(index);
        if (length < 0) {
            text.Empty();
            return;
        }
        // The buffer is set to exactly `length` characters and released at that length, so the
        // string ends at the text's length without searching for a terminator. For "abc" the
        // length is 3 and the CString holds 3 characters.
        GetText(index, const_cast<char*>(text.GetBufferSetLength(length)));
        text.ReleaseBuffer(length);
    }
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
    int GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }
    int SetItemHeight(int index, UINT height) { return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height)); }
    void SetTabStops(int count, const int* stops) { SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)); }
    void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // LB_SETSEL takes the select flag in wParam and the index in lParam, the reverse of the other
    // calls here. An index of -1 applies the flag to every item.
    int SetSel(int index, BOOL select = TRUE) { return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(select), index)); }
    int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    // Fills `items` with at most `max` selected indices and returns how many it wrote.
    int GetSelItems(int max, int* items) const { return static_cast<int>(SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items))); }
    int GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
    int GetItemRect(int index, LPRECT rect) const { return static_cast<int>(SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))); }
    UINT ItemFromPoint(CPoint point, BOOL& outside) const
    {
        // LB_ITEMFROMPOINT packs the nearest item in the low word and an outside flag in the high
        // word. A result of 0x00010003 gives item 3 with `outside` nonzero, meaning the point lies
        // outside the client area.
        auto r = static_cast<DWORD>(SendMessage(LB_ITEMFROMPOINT, 0, PointToLParam(point)));
        outside = HIWORD(r);
        return LOWORD(r);
    }
    // A start of -1 searches from the top. The search wraps past the end and returns LB_ERR when
    // no string matches.
    int FindStringExact(int start, LPCSTR text) const { return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text))); }
};
