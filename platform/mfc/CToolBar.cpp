/*
 * Builds a toolbar control bar from a toolbar resource. LoadToolBar sets button and image sizes,
 * creates one button per command, and loads the picture strip into an image list the bar keeps in
 * m_strip. Button styles are exchanged in a packed form: the control style sits in the low byte
 * and the state, with its enabled bit flipped, in the high word. CToolCmdUI lets command update
 * handlers enable and check buttons through SetState. The bar paints its own non-client border:
 * OnNcCalcSize takes the space that BorderSizes reports, and OnNcPaint fills and etches it.
 */
#include "platform/mfc/CToolBar.h"

#include "platform/controls/ClassicLook.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ResourceLoading.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/ToolBarResources.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
END_MESSAGE_MAP()

namespace {

constexpr int kEdge = 2;  // an etched CBRS_BORDER_ edge
// Pixels of this colour in the strip become the transparent part of each image.
constexpr COLORREF kStripKey = RGB(192, 192, 192);
// The control styles every framework toolbar has: the frame, not the control, places it.
constexpr DWORD kBarControlStyles = CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NOMOVEY;

} // namespace

// Brings one button up to date with its command's update handler.
class CToolCmdUI : public CCmdUI {
public:
    CToolBar* bar = nullptr;

    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        TBBUTTON button;
        if (!bar->ButtonAt(static_cast<int>(m_nIndex), button))
            return;
        // Disabling also drops TBSTATE_PRESSED, so a disabled button is not left drawn down.
        const BYTE state = static_cast<BYTE>(on ? button.fsState | TBSTATE_ENABLED
                                                : button.fsState & ~(TBSTATE_ENABLED | TBSTATE_PRESSED));
        bar->SetState(static_cast<int>(m_nIndex), state);
    }
    void SetCheck(int check) override
    {
        TBBUTTON button;
        if (!bar->ButtonAt(static_cast<int>(m_nIndex), button))
            return;
        // check 0 clears both marks, 1 checks, and 2 shows indeterminate; any other value leaves
        // both cleared.
        BYTE state = static_cast<BYTE>(button.fsState & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
        if (check == 1)
            state |= TBSTATE_CHECKED;
        else if (check == 2)
            state |= TBSTATE_INDETERMINATE;
        bar->SetState(static_cast<int>(m_nIndex), state);
    }
    void SetText(const char*) override {}  // buttons show no text
};

CToolBar::~CToolBar()
{
    // The view lets go of the handle first, so its own destructor leaves the window to this bar.
    m_ctrl.ViewOf(nullptr);
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::SendMessage(m_hWnd, TB_SETIMAGELIST, 0, 0);  // the strip goes before the window does
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // Flat buttons and no extra border space.
    return CreateEx(parent, TBSTYLE_FLAT, style, RECT{0, 0, 0, 0}, id);
}

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, const RECT& borders, UINT id)
{
    InitCommonControls();
    // The low word holds the CBRS_ bar styles; the high word, with the WS_ window styles, goes to
    // the window below.
    m_dwStyle = style & 0xFFFF;
    m_borders = borders;
    DWORD windowStyle = (style & 0xFFFF0000u) | WS_CHILD | (ctrlStyle & 0xFFFF) | kBarControlStyles;
    if (m_dwStyle & CBRS_TOOLTIPS)
        windowStyle |= TBSTYLE_TOOLTIPS;
    RECT zero{0, 0, 0, 0};
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAME, "", windowStyle, zero, parent, id))
        return FALSE;
    m_ctrl.ViewOf(m_hWnd);
    // TB_BUTTONSTRUCTSIZE has to be sent before any button is added.
    m_ctrl.SetButtonStructSize(sizeof(TBBUTTON));
    // Sizes set before the window existed were only stored; this pushes them to the control.
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(LPCSTR name)
{
    // Only integer ids are accepted; a string name or null returns FALSE.
    return IS_INTRESOURCE(name) && name ? LoadToolBar(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name))) : FALSE;
}

BOOL CToolBar::LoadToolBar(UINT id)
{
    ToolBarResource resource;
    if (!m_hWnd || !FindToolBarResource(id, resource))
        return FALSE;
    // Buttons are 7 pixels larger than images in both directions, e.g. 16×15 images give 23×22
    // buttons.
    SetSizes(SIZE{resource.imageSize.cx + 7, resource.imageSize.cy + 7}, resource.imageSize);
    if (!SetButtons(resource.commands.data(), static_cast<int>(resource.commands.size())))
        return FALSE;
    // The strip comes from the resource's own maker, else from the bitmap registered under
    // the toolbar's id; with neither, the bar gets its pictures from image lists.
    HBITMAP strip = nullptr;
    // A maker that fails makes the load fail. A missing registered bitmap does not: the buttons
    // stay, just without a strip.
    if (resource.bitmap) {
        strip = resource.bitmap();
        if (!strip)
            return FALSE;
    } else {
        strip = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
        if (!strip)
            return TRUE;
    }
    // The image list keeps its own copy of the bitmap, so the strip is deleted whatever SetBitmap
    // returned.
    const BOOL ok = SetBitmap(strip);
    ::DeleteObject(strip);
    return ok;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    if (!m_hWnd || count < 0)
        return FALSE;
    // Existing buttons are removed from the front, one by one, before the new set goes in.
    while (m_ctrl.GetButtonCount() > 0)
        m_ctrl.DeleteButton(0);
    std::vector<TBBUTTON> buttons(static_cast<std::size_t>(count));
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON& button = buttons[static_cast<std::size_t>(i)];
        // With ids null, every button becomes a separator.
        const UINT id = ids ? ids[i] : ID_SEPARATOR;
        button.fsState = TBSTATE_ENABLED;  // separators too: their style reads plain TBBS_SEPARATOR
        if (id == ID_SEPARATOR) {
            button.fsStyle = TBSTYLE_SEP;
            continue;
        }
        button.idCommand = static_cast<int>(id);
        // Only command buttons take images, so ids {A, separator, B} give A image 0 and B image 1.
        button.iBitmap = image++;
    }
    // An empty list succeeds without sending TB_ADDBUTTONS.
    return count == 0 || m_ctrl.AddButtons(count, buttons.data());
}

BOOL CToolBar::SetBitmap(HBITMAP strip)
{
    CImageList list;
    // Each image is m_sizeImage large, so SetSizes must already hold the strip's image size.
    if (!strip || !m_hWnd || !list.Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR24 | ILC_MASK, 0, 0))
        return FALSE;
    // ImageList_AddMasked cuts the strip into images of that width and builds the mask from
    // kStripKey. It returns -1 on failure.
    if (ImageList_AddMasked(list.GetSafeHandle(), strip, kStripKey) < 0)
        return FALSE;
    m_ctrl.SetImageList(&list);
    m_strip.Attach(list.Detach());  // the control holds the new list before the old one goes
    return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image)
{
    m_sizeButton = button;
    m_sizeImage = image;
    if (!m_hWnd)
        return;
    // The frame lays out again because the bar's height follows from the button size.
    m_ctrl.SetBitmapSize(CSize(image));
    m_ctrl.SetButtonSize(CSize(button));
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
}

int CToolBar::GetCount() const
{
    return m_hWnd ? m_ctrl.GetButtonCount() : 0;
}

bool CToolBar::ButtonAt(int index, TBBUTTON& button) const
{
    return m_hWnd && m_ctrl.GetButton(index, &button);
}

UINT CToolBar::GetItemID(int index) const
{
    TBBUTTON button;
    // A bad index reads as a separator.
    return ButtonAt(index, button) ? static_cast<UINT>(button.idCommand) : ID_SEPARATOR;
}

int CToolBar::CommandToIndex(UINT id) const
{
    // -1 when the window is not there or no button has the id.
    return m_hWnd ? static_cast<int>(m_ctrl.CommandToIndex(id)) : -1;
}

void CToolBar::GetItemRect(int index, LPRECT rect) const
{
    if (rect && !m_ctrl.GetItemRect(index, rect))
        *rect = RECT{0, 0, 0, 0};
}

UINT CToolBar::GetButtonStyle(int index) const
{
    TBBUTTON button;
    if (!ButtonAt(index, button))
        return 0;
    // Flipping TBSTATE_ENABLED makes an enabled plain button read 0 in the high word, e.g. state
    // ENABLED|CHECKED gives CHECKED << 16.
    return button.fsStyle | (static_cast<UINT>(button.fsState ^ TBSTATE_ENABLED) << 16);
}

void CToolBar::SetState(int index, BYTE state)
{
    TBBUTTON button;
    // Nothing is sent when the state already matches.
    if (!ButtonAt(index, button) || button.fsState == state)
        return;
    TBBUTTONINFO info;
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    info.fsState = state;
    m_ctrl.SetButtonInfo(index, &info);
}

void CToolBar::SetButtonStyle(int index, UINT style)
{
    TBBUTTON button;
    if (!ButtonAt(index, button))
        return;
    TBBUTTONINFO info;
    info.dwMask = TBIF_BYINDEX | TBIF_STATE | TBIF_STYLE;
    info.fsStyle = static_cast<BYTE>(style & 0xFF);
    // A button held down right now stays so; the rest of the state is the caller's.
    info.fsState = static_cast<BYTE>(((style >> 16) & 0xFF) ^ TBSTATE_ENABLED) |
                   static_cast<BYTE>(button.fsState & TBSTATE_PRESSED);
    if (button.fsStyle == info.fsStyle && button.fsState == info.fsState)
        return;
    m_ctrl.SetButtonInfo(index, &info);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    TBBUTTON button;
    if (!ButtonAt(index, button)) {
        id = ID_SEPARATOR;
        style = 0;
        image = 0;
        return;
    }
    id = static_cast<UINT>(button.idCommand);
    style = GetButtonStyle(index);
    image = button.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    TBBUTTONINFO info;
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE;
    info.idCommand = static_cast<int>(id);
    info.iImage = image;
    m_ctrl.SetButtonInfo(index, &info);
    // Style and state go last, through SetButtonStyle, which keeps the pressed bit.
    SetButtonStyle(index, style);
}

CToolBarCtrl& CToolBar::GetToolBarCtrl() const
{
    return m_ctrl;
}

RECT CToolBar::BorderSizes() const
{
    // m_borders plus 2 pixels for each CBRS_BORDER_ side, e.g. zero borders with TOP and BOTTOM
    // give {0, 2, 0, 2}.
    RECT sizes = m_borders;
    if (m_dwStyle & CBRS_BORDER_LEFT)
        sizes.left += kEdge;
    if (m_dwStyle & CBRS_BORDER_TOP)
        sizes.top += kEdge;
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        sizes.right += kEdge;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        sizes.bottom += kEdge;
    return sizes;
}

CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL)
{
    SIZE extent{0, 0};
    if (m_hWnd)
        m_ctrl.GetMaxSize(&extent);
    // Before the window exists, the stored button size is used.
    const CSize button = m_hWnd ? m_ctrl.GetButtonSize() : CSize(m_sizeButton);
    const RECT sizes = BorderSizes();
    // At least one button tall, even with no buttons.
    const int height = std::max<int>(extent.cy, button.cy) + sizes.top + sizes.bottom;
    // Stretching asks for the largest width.
    const int width = stretch ? 32767 : extent.cx + sizes.left + sizes.right;
    return CSize(width, height);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    CToolCmdUI ui;
    ui.bar = this;
    ui.m_pOther = this;
    const int count = GetCount();
    ui.m_nIndexMax = static_cast<UINT>(count);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button;
        // Separators have no command and are skipped. m_nIndexMax still counts them, so indices
        // match the control's.
        if (!ButtonAt(i, button) || (button.fsStyle & TBSTYLE_SEP))
            continue;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_nID = static_cast<UINT>(button.idCommand);
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

void CToolBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    // Default computes the client rect first; the border space is then taken from it.
    Default();
    auto* r = reinterpret_cast<RECT*>(params);  // rgrc[0] comes first in either form
    if (!r)
        return;
    const RECT sizes = BorderSizes();
    r->left += sizes.left;
    r->top += sizes.top;
    // Clamped so the client rect never turns inside out when the window is smaller than its
    // borders.
    r->right = std::max(r->left, r->right - sizes.right);
    r->bottom = std::max(r->top, r->bottom - sizes.bottom);
}

void CToolBar::OnNcPaint()
{
    // A window DC has its origin at the window's top-left corner, so the rects below start at 0.
    CWindowDC dc(this);
    RECT window;
    GetWindowRect(&window);
    const RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    const RECT sizes = BorderSizes();
    const RECT inside{all.left + sizes.left, all.top + sizes.top, all.right - sizes.right, all.bottom - sizes.bottom};
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The four strips between the outside and the client area get the button face colour.
    classic::Fill(dc.m_hDC, RECT{all.left, all.top, all.right, inside.top}, face);
    classic::Fill(dc.m_hDC, RECT{all.left, inside.bottom, all.right, all.bottom}, face);
    classic::Fill(dc.m_hDC, RECT{all.left, inside.top, inside.left, inside.bottom}, face);
    classic::Fill(dc.m_hDC, RECT{inside.right, inside.top, all.right, inside.bottom}, face);
    const int width = all.right - all.left, height = all.bottom - all.top;
    if (m_dwStyle & CBRS_BORDER_TOP)
        classic::EtchedLine(dc.m_hDC, 0, 0, width, false);
    // Each etched line is kEdge thick, so the bottom and right lines start kEdge in from the edge.
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        classic::EtchedLine(dc.m_hDC, 0, height - kEdge, width, false);
    if (m_dwStyle & CBRS_BORDER_LEFT)
        classic::EtchedLine(dc.m_hDC, 0, 0, height, true);
    if (m_dwStyle & CBRS_BORDER_RIGHT)
        classic::EtchedLine(dc.m_hDC, width - kEdge, 0, height, true);
}
