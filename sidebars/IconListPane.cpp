/*
 * Creates the pane's list box on WM_CREATE and stretches it over the whole client area on each
 * WM_SIZE. Rows come from the derived Fill, run at creation or put off through the DeferredFill
 * member until the pane is shown or its rows are read. Icons go into the image list only when the
 * first row is added. A double click turns the clicked row's item data into a WM_FRAME_REQUEST
 * sent to the frame window.
 */
#include "sidebars/IconListPane.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/Icons.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/PaneArt.h"

BEGIN_MESSAGE_MAP(IconListPane, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_ERASEBKGND()
    ON_CONTROL(LBN_DBLCLK, IconListPane::kListId, &IconListPane::OnListDblClk)
END_MESSAGE_MAP()

IconListPane::IconListPane(WPARAM requestCode, std::initializer_list<UINT> icons)
    : m_requestCode(requestCode), m_iconIds(icons)
{
    paneart::RegisterAll();
}

BOOL IconListPane::Create(CWnd* parent, const RECT& rect, UINT id)
{
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int IconListPane::OnCreate(LPCREATESTRUCT)
{
    CRect client;
    GetClientRect(&client);
    if (!m_list.Create(kListStyle, client, this, kListId))
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    m_list.SetFont(&m_font);
    // With fill on creation turned off, the list stays empty here until FillWhenShown or FillNow
    // runs the fill.
    if (m_fillOnCreate)
        Fill();
    return 0;
}

void IconListPane::OnShowWindow(BOOL show, UINT status)
{
    CWnd::OnShowWindow(show, status);
    if (show)
        FillNow();
}

void IconListPane::OnSize(UINT, int cx, int cy)
{
    if (m_list.GetSafeHwnd())
        m_list.MoveWindow(0, 0, cx, cy);
}

HWND IconListPane::RequestWindow() const
{
    if (m_frame)
        return m_frame;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

void IconListPane::LoadIcons()
{
    m_icons.Create(32, 32, ILC_COLOR32 | ILC_MASK, 2, 1);
    for (UINT id : m_iconIds) {
        // ImageList_AddIcon copies the icon into the list, so the loaded handle can be destroyed
        // at once.
        HICON icon = static_cast<HICON>(::LoadImage(nullptr, MAKEINTRESOURCE(id), IMAGE_ICON, 32, 32, 0));
        m_icons.Add(icon);
        if (icon)
            ::DestroyIcon(icon);
    }
    m_list.SetImageList(&m_icons);
}

void IconListPane::AddRow(const CString& text, int image, DWORD_PTR data)
{
    // The icons are drawn for the first row: a pane left empty until it is shown needs none.
    if (!m_icons.GetSafeHandle())
        LoadIcons();
    const int row = m_list.AddString(text.GetString(), image);
    if (row >= 0)
        m_list.SetItemData(row, data);
}

CString IconListPane::RowText(int row)
{
    FillNow();
    CString text;
    if (row >= 0 && row < RowCount())
        m_list.GetText(row, text);
    return text;
}

void IconListPane::OnListDblClk()
{
    // The row under the double click; none below the last row.
    const DWORD at = ::GetMessagePos();
    // The message position is split into signed coordinates, so points on a monitor left of or
    // above the primary one stay negative.
    CPoint point(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)));
    m_list.ScreenToClient(&point);
    BOOL outside = TRUE;
    const int row = static_cast<int>(m_list.ItemFromPoint(point, outside));
    HWND target = RequestWindow();
    if (outside || row < 0 || row >= m_list.GetCount() || !target || !m_list.IsItemEnabled(row))
        return;
    ::SendMessage(target, WM_FRAME_REQUEST, m_requestCode, static_cast<LPARAM>(m_list.GetItemData(row)));
}
