/*
 * Wraps a toolbar common control as a CWnd whose methods each send one TB_ message and turn the
 * reply into a BOOL, int, CSize or image-list handle. Create registers the common control classes,
 * makes the window and tells it the TBBUTTON size before any button is added. Some methods take a
 * button's zero-based index (GetButton, DeleteButton, GetItemRect). Others take its command id
 * (the state group, GetRect, GetButtonInfo), so a caller moving between the two goes through
 * CommandToIndex. Only CToolBar, as a friend, can reach the private ViewOf, which makes the object
 * speak for a toolbar window it does not own.
 */
#pragma once
// The framework's toolbar control over the toolbar's TB_ messages.
#include "platform/controls/CommCtrl.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"

class CToolBar;

class CToolBarCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        InitCommonControls();
        if (!CWnd::CreateEx(0, TOOLBARCLASSNAME, "", style | WS_CHILD, rect, parent, id))
            return FALSE;
        // The control reads TBBUTTON arrays by this size, so it has to be set before AddButtons or
        // InsertButton pass any; a failed creation returns before it.
        SetButtonStructSize(sizeof(TBBUTTON));
        return TRUE;
    }

    // ---- buttons ----
    void SetButtonStructSize(int size) { SendMessage(TB_BUTTONSTRUCTSIZE, static_cast<WPARAM>(size)); }
    BOOL AddButtons(int count, const TBBUTTON* buttons) { return Bool(SendMessage(TB_ADDBUTTONS, static_cast<WPARAM>(count), Ptr(buttons))); }
    BOOL InsertButton(int index, const TBBUTTON* button) { return Bool(SendMessage(TB_INSERTBUTTON, static_cast<WPARAM>(index), Ptr(button))); }
    BOOL DeleteButton(int index) { return Bool(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index))); }
    BOOL GetButton(int index, TBBUTTON* button) const { return Bool(SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), Ptr(button))); }
    int GetButtonCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
    UINT CommandToIndex(UINT id) const { return static_cast<UINT>(SendMessage(TB_COMMANDTOINDEX, id)); }
    // TB_GETBUTTONINFO answers with the button's index or -1, so any index from 0 up counts as
    // success.
    BOOL GetButtonInfo(int id, TBBUTTONINFO* info) const { return SendMessage(TB_GETBUTTONINFO, static_cast<WPARAM>(id), Ptr(info)) >= 0; }
    BOOL SetButtonInfo(int id, TBBUTTONINFO* info) { return Bool(SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(id), Ptr(info))); }
    int GetBitmap(int id) const { return static_cast<int>(SendMessage(TB_GETBITMAP, static_cast<WPARAM>(id))); }

    // ---- states, by command id ----
    BOOL EnableButton(int id, BOOL enable = TRUE) { return Bool(SendMessage(TB_ENABLEBUTTON, Id(id), MAKELPARAM(enable ? 1 : 0, 0))); }
    BOOL CheckButton(int id, BOOL check = TRUE) { return Bool(SendMessage(TB_CHECKBUTTON, Id(id), MAKELPARAM(check ? 1 : 0, 0))); }
    BOOL PressButton(int id, BOOL press = TRUE) { return Bool(SendMessage(TB_PRESSBUTTON, Id(id), MAKELPARAM(press ? 1 : 0, 0))); }
    BOOL HideButton(int id, BOOL hide = TRUE) { return Bool(SendMessage(TB_HIDEBUTTON, Id(id), MAKELPARAM(hide ? 1 : 0, 0))); }
    BOOL IsButtonEnabled(int id) const { return Bool(SendMessage(TB_ISBUTTONENABLED, Id(id))); }
    BOOL IsButtonChecked(int id) const { return Bool(SendMessage(TB_ISBUTTONCHECKED, Id(id))); }
    BOOL IsButtonPressed(int id) const { return Bool(SendMessage(TB_ISBUTTONPRESSED, Id(id))); }
    BOOL IsButtonHidden(int id) const { return Bool(SendMessage(TB_ISBUTTONHIDDEN, Id(id))); }
    BOOL SetState(int id, UINT state) { return Bool(SendMessage(TB_SETSTATE, Id(id), MAKELPARAM(static_cast<WORD>(state), 0))); }
    int GetState(int id) const { return static_cast<int>(SendMessage(TB_GETSTATE, Id(id))); }

    // ---- geometry ----
    BOOL GetItemRect(int index, LPRECT rect) const { return Bool(SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), Ptr(rect))); }
    BOOL GetRect(int id, LPRECT rect) const { return Bool(SendMessage(TB_GETRECT, Id(id), Ptr(rect))); }
    // Width goes in the low word and height in the high word, each cut to 16 bits, e.g. CSize(23,
    // 22) becomes 0x00160017.
    BOOL SetButtonSize(CSize size) { return Bool(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)))); }
    BOOL SetBitmapSize(CSize size) { return Bool(SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)))); }
    CSize GetButtonSize() const
    {
        // The reply packs the width in the low word and the height in the high word, so 0x00160017
        // gives 23 by 22.
        const auto size = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
        return CSize(LOWORD(size), HIWORD(size));
    }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    void SetRows(int rows, BOOL larger, LPRECT rect) { SendMessage(TB_SETROWS, MAKEWPARAM(static_cast<WORD>(rows), larger ? 1 : 0), Ptr(rect)); }
    int GetRows() const { return static_cast<int>(SendMessage(TB_GETROWS)); }
    BOOL GetMaxSize(LPSIZE size) const { return Bool(SendMessage(TB_GETMAXSIZE, 0, Ptr(size))); }
    DWORD GetPadding() const { return static_cast<DWORD>(SendMessage(TB_GETPADDING)); }
    int HitTest(LPPOINT point) const { return static_cast<int>(SendMessage(TB_HITTEST, 0, Ptr(point))); }
    int GetHotItem() const { return static_cast<int>(SendMessage(TB_GETHOTITEM)); }

    // ---- pictures and styles ----
    HIMAGELIST SetImageList(CImageList* list) { return List(SendMessage(TB_SETIMAGELIST, 0, Ptr(Handle(list)))); }
    HIMAGELIST SetHotImageList(CImageList* list) { return List(SendMessage(TB_SETHOTIMAGELIST, 0, Ptr(Handle(list)))); }
    HIMAGELIST SetDisabledImageList(CImageList* list) { return List(SendMessage(TB_SETDISABLEDIMAGELIST, 0, Ptr(Handle(list)))); }
    HIMAGELIST GetImageList() const { return List(SendMessage(TB_GETIMAGELIST)); }
    HIMAGELIST GetHotImageList() const { return List(SendMessage(TB_GETHOTIMAGELIST)); }
    HIMAGELIST GetDisabledImageList() const { return List(SendMessage(TB_GETDISABLEDIMAGELIST)); }
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(style))); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(TB_GETEXTENDEDSTYLE)); }

    // ---- tooltip and owner ----
    HWND GetToolTips() const { return reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS)); }
    // Commands and notifications go to `owner` from now on.
    void SetOwner(CWnd* owner)
    {
        CWnd::SetOwner(owner);
        // Besides CWnd::SetOwner, TB_SETPARENT tells the control itself which window receives its
        // WM_COMMAND and WM_NOTIFY messages; a null owner sends a null handle.
        SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(owner ? owner->GetSafeHwnd() : nullptr));
    }

private:
    friend class CToolBar;
    // A view of a toolbar window that another object owns: destroying the view leaves it alone.
    void ViewOf(HWND hwnd)
    {
        // The handle is stored directly, with no attachment and no check that it names a toolbar
        // window.
        m_hWnd = hwnd;
        m_temporary = true;
    }
    // Going through UINT zero-extends the id, so -1 becomes 0xFFFFFFFF in WPARAM rather than all
    // ones on a 64-bit build.
    static WPARAM Id(int id) { return static_cast<WPARAM>(static_cast<UINT>(id)); }
    static BOOL Bool(LRESULT result) { return result ? TRUE : FALSE; }
    template <typename T>
    static LPARAM Ptr(T* p) { return reinterpret_cast<LPARAM>(p); }
    // A null CImageList gives a null handle instead of being dereferenced.
    static HIMAGELIST Handle(CImageList* list) { return list ? list->GetSafeHandle() : nullptr; }
    static HIMAGELIST List(LRESULT result) { return reinterpret_cast<HIMAGELIST>(result); }
};
