/*
 * Lets a sticky-note line be edited in place. Hovering, or clicking when no editor is open, opens
 * a child editor window over the item's box; leaving, or clicking again, destroys it.
 * EditorClosed, one of the CCardEditItem methods, clears m_editor. Draw frames the line, fills it
 * differently while an editor is open, and marks the host's current item.
 */
#include "sidebars/CDirectUIItemEdit.h"

#include "controls/CInPlaceEdit2.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "sidebars/CWndDirectUI.h"
#include "sidebars/CardLook.h"

CDirectUIItemEdit::CDirectUIItemEdit(const CString& text, CWndDirectUI* host, int data)
    : CDirectUIItem(text, -1, data), m_host(host)
{
    m_kind = 1;
    m_storedText = text;
    // CreatePointFont takes tenths of a point, so this font is 10 points; only the card modes draw
    // with it.
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
}

CDirectUIItemEdit::~CDirectUIItemEdit()
{
    // The line is going: its editor must not write back into it when it closes.
    if (CInPlaceEdit2* editor = m_editor) {
        // m_editor is cleared first, so this item no longer points at the editor while it is
        // detached and destroyed.
        m_editor = nullptr;
        editor->DetachItem();
        ::DestroyWindow(editor->GetSafeHwnd());
    }
}

HCURSOR CDirectUIItemEdit::GetCursor() const { return ::LoadCursor(nullptr, IDC_IBEAM); }

HWND CDirectUIItemEdit::HostWindow() const { return m_host ? m_host->GetSafeHwnd() : nullptr; }

void CDirectUIItemEdit::MakeCurrent()
{
    if (m_host)
        m_host->MakeCurrent(this);
}

int CDirectUIItemEdit::GetHeight(CDC&, int, int)
{
    // The height is three line heights, measured once until SetText resets m_height.
    if (m_height < 0)
        m_height = 3 * LineHeight();
    return m_height;
}

void CDirectUIItemEdit::OpenEditor(int scrollX, int scrollY)
{
    if (m_editor || !m_host || !m_host->GetSafeHwnd())
        return;
    // This is the same inset as the box Draw paints, shifted by the scroll offsets from list to
    // window coordinates, so the editor covers that box.
    CRect box(m_rect.left + 10, m_rect.top, m_rect.right - 10, m_rect.bottom - 10);
    box.OffsetRect(-scrollX, -scrollY);
    auto* editor = new CInPlaceEdit2(m_text, this);
    m_editor = editor;
    if (!editor->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, box, m_host, card::kEditorId)) {
        // A window that failed to come up has already gone through its end.
        m_editor = nullptr;
        return;
    }
    // Only an editor that came up makes this line the host's current item.
    MakeCurrent();
}

void CDirectUIItemEdit::CloseEditor()
{
    // m_editor is not cleared here; EditorClosed, the destructor and a failed open are the only
    // places that clear it.
    if (m_editor)
        ::DestroyWindow(m_editor->GetSafeHwnd());
}

int CDirectUIItemEdit::OnClick(CWndDirectUI& host, int, int, int, int)
{
    if (m_editor)
        CloseEditor();
    else
        OpenEditor(0, host.ScrollPosition());
    return 0;
}

int CDirectUIItemEdit::OnMouseLeave(CWndDirectUI& host)
{
    CDirectUIItem::OnMouseLeave(host);
    CloseEditor();
    host.Redraw();
    return 0;
}

int CDirectUIItemEdit::OnMouseEnter(CWndDirectUI& host)
{
    CDirectUIItem::OnMouseEnter(host);
    OpenEditor(0, host.ScrollPosition());
    return 0;
}

void CDirectUIItemEdit::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    CRect box(rect.left + 10, rect.top, rect.right - 10, rect.bottom - 10);
    // A line narrower or shorter than its insets draws nothing.
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    if (listMode == 2) {
        CBrush frame(::GetSysColor(COLOR_WINDOWFRAME));
        dc.FillSolidRect(&box, ::GetSysColor(COLOR_WINDOW));
        dc.FrameRect(&box, &frame);
        cardlook::DrawText(dc, m_text, box, cardlook::VariableFont(), ::GetSysColor(COLOR_WINDOWTEXT), DT_END_ELLIPSIS | DT_WORDBREAK);
        return;
    }
    CPen pen(PS_SOLID, 1, RGB(0x90, 0x90, 0x90));
    CBrush fill(m_editor ? 0xFFDEBC : 0xFAF0E1);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&fill);
    dc.Rectangle(&box);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    CRect text = box;
    text.DeflateRect(1, 1);
    cardlook::DrawText(dc, m_text, text, static_cast<HFONT>(m_font.GetSafeHandle()), ::GetSysColor(COLOR_BTNTEXT),
         DT_END_ELLIPSIS | DT_WORDBREAK | DT_EDITCONTROL);
    // The host's current item gets a mark in the box's top-right corner, 12 by 14 pixels.
    if (m_host && m_host->CurrentItem() == this) {
        CRect mark(box.right - 12, box.top, box.right, box.top + 14);
        cardlook::DrawText(dc, CString("8"), mark, cardlook::MarlettFont(dc), 0x0000FF, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
}
