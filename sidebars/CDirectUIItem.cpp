#include "sidebars/CDirectUIItem.h"

#include "controls/CInPlaceEdit2.h"
#include "imaging/CxImageFormat.h"
#include "imaging/CxMemFile.h"
#include "platform/base/CodePage.h"
#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"
#include "sidebars/CDirectUIGroup.h"
#include "sidebars/CWndDirectUI.h"
#include "sidebars/SideBarMessages.h"

#include <algorithm>

namespace {

void PostTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window)
        ::PostMessage(window, message, wParam, lParam);
}

// Draws `text` in `rect` with the font and colour given, transparently.
void Text(CDC& dc, const CString& text, CRect rect, HFONT font, COLORREF colour, UINT format)
{
    HGDIOBJ old = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colour);
    dc.DrawText(text, &rect, format | DT_NOPREFIX);
    dc.SelectObject(old);
}

HFONT UnderlinedCardFont()
{
    static HFONT font = [] {
        LOGFONT log{};
        ::GetObject(cardlook::CardFont(), sizeof log, &log);
        log.lfUnderline = TRUE;
        return ::CreateFontIndirect(&log);
    }();
    return font;
}

HFONT MarlettFont(CDC& dc)
{
    static HFONT font = ::CreatePointFont(100, "Marlett", dc.GetSafeHdc());
    return font;
}

HFONT VariableFont() { return static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT)); }

} // namespace

// ---- base item -------------------------------------------------------------------------------

CDirectUIItem::CDirectUIItem(const CString& text, int commandId, int data)
    : m_text(text), m_secondText(text), m_commandId(commandId), m_data(data)
{
}

int CDirectUIItem::LineHeight() { return cardlook::LineHeight(); }

HCURSOR CDirectUIItem::GetCursor() const { return ::LoadCursor(nullptr, IDC_HAND); }

int CDirectUIItem::OnClick(CWndDirectUI& host, int, int, int, int)
{
    if (m_commandId == kCardOpenFavourite)
        PostTo(host.NotifyWindow(), sidebar::WM_BAR_NOTIFY, sidebar::kBarOpen, m_data);
    else
        PostTo(host.NotifyWindow(), WM_COMMAND, static_cast<WPARAM>(m_commandId), 0);
    return 0;
}

int CDirectUIItem::OnMouseLeave(CWndDirectUI&)
{
    m_state &= ~kHovered;
    return 1;
}

int CDirectUIItem::OnMouseEnter(CWndDirectUI&)
{
    m_state |= kHovered;
    return 1;
}

int CDirectUIItem::SetVisible(bool show)
{
    const bool hidden = (m_state & kHidden) != 0;
    if (show) {
        m_state = 0;
        return hidden ? 1 : 0;
    }
    m_state |= kHidden;
    return hidden ? 0 : 1;
}

void CDirectUIItem::UpdateImageIndex(HWND window)
{
    const LRESULT index = window ? ::SendMessage(window, 0x42C, static_cast<WPARAM>(m_commandId), 0) : 0;
    m_imageIndex = index < 1 ? -1 : static_cast<int>(index);
}

bool CDirectUIItem::HitTest(int x, int y) const
{
    if (m_state & kHidden)
        return false;
    return m_rect.PtInRect(CPoint(x, y)) != FALSE;
}

void CDirectUIItem::SetText(const CString& text)
{
    m_text = text;
    m_height = -1;
}

int CDirectUIItem::GetHeight(CDC&, int, int)
{
    if (m_height < 0)
        m_height = LineHeight();
    return m_height;
}

void CDirectUIItem::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const bool hidden = (m_state & kHidden) != 0;
    const bool hovered = (m_state & kHovered) != 0;
    const UINT format = DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER;
    if (listMode == 2) {
        CRect text = rect;
        text.OffsetRect(20, 0);
        Text(dc, m_text, text, VariableFont(),
             hidden ? ::GetSysColor(COLOR_GRAYTEXT) : cardlook::Lighten(highlight, 0.15), format);
        return;
    }
    CRect text(rect.left + (m_imageIndex >= 0 ? 30 : 10), rect.top, rect.right - 10, rect.bottom);
    COLORREF colour = hidden ? ::GetSysColor(COLOR_GRAYTEXT) : hovered ? highlight : cardlook::Lighten(highlight, 0.15);
    Text(dc, m_text, text, hovered ? UnderlinedCardFont() : cardlook::CardFont(), colour, format);
}

// ---- static text -----------------------------------------------------------------------------

HCURSOR CDirectUIItemStatic::GetCursor() const { return ::LoadCursor(nullptr, IDC_ARROW); }

int CDirectUIItemStatic::GetHeight(CDC& dc, int listMode, int)
{
    if (m_height >= 0)
        return m_height;
    // Measured in the font it is drawn with, so no line of a block is cut off.
    HGDIOBJ old = dc.SelectObject(listMode == 2 ? VariableFont() : cardlook::CardFont());
    CRect box(0, 0, 1000, 1000);
    dc.DrawText(m_text.IsEmpty() ? CString(" ") : m_text, &box, DT_CALCRECT | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc.SelectObject(old);
    m_height = box.Height() + 10;
    return m_height;
}

void CDirectUIItemStatic::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const UINT format = DT_END_ELLIPSIS;
    if (listMode == 2) {
        CRect text(rect.left, rect.top + 5, rect.right, rect.bottom);
        const bool hidden = (m_state & kHidden) != 0;
        Text(dc, m_text, text, VariableFont(),
             hidden ? ::GetSysColor(COLOR_GRAYTEXT) : cardlook::Lighten(highlight, 0.15), format);
        return;
    }
    CRect text(rect.left + 10, rect.top + 5, rect.right - 10, rect.bottom);
    Text(dc, m_text, text, cardlook::CardFont(), highlight, format);
}

// ---- picture buttons -------------------------------------------------------------------------

CDirectUIItemButtons::CDirectUIItemButtons(int count)
    : CDirectUIItem(CString(), -1, 0), m_count(std::clamp(count, 0, kMaxButtons))
{
}

int CDirectUIItemButtons::Columns(int width) { return std::max(0, (width - 20 - kCell) / kCell); }

int CDirectUIItemButtons::Rows(int count, int width)
{
    // A column too narrow for one button still measures as one column, so the item keeps a
    // sane height instead of dividing by zero.
    const int columns = std::max(1, Columns(width));
    return (count + columns - 1) / columns;
}

int CDirectUIItemButtons::GetHeight(CDC&, int, int width)
{
    m_rows = Rows(m_count, width);
    m_height = m_rows * kCell + 32;
    return m_height;
}

void CDirectUIItemButtons::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    for (CRect& r : m_buttonRects)
        r.SetRectEmpty();
    const CRect inner(rect.left + 10, rect.top + 10, rect.right - 10, rect.bottom - 10);
    const int columns = Columns(rect.Width());
    if (listMode != 2 || columns == 0)
        return;
    for (int i = 0; i < m_count; ++i) {
        const int x = inner.left + (i % columns) * kCell;
        const int y = inner.top + (i / columns) * kCell;
        m_buttonRects[i] = CRect(x, y, x + kCell, y + kCell);
        if (m_images[i] && m_images[i]->IsValid())
            m_images[i]->Draw(dc.GetSafeHdc(), x + 4, y + 4, 16, 16);
    }
}

int CDirectUIItemButtons::ButtonAt(int x, int y) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_buttonRects[i].PtInRect(CPoint(x, y)))
            return i;
    return -1;
}

int CDirectUIItemButtons::OnClick(CWndDirectUI& host, int x, int y, int, int)
{
    const int index = ButtonAt(x, y);
    if (index >= 0 && m_values[index] >= 1)
        PostTo(host.NotifyWindow(), sidebar::WM_FORWARD_TO_VIEW, static_cast<WPARAM>(m_values[index]), 0);
    return 0;
}

BOOL CDirectUIItemButtons::LoadImageFromMemory(int index, const BYTE* bytes, int size, int type, int value)
{
    if (index < 0 || index >= m_count)
        return FALSE;
    m_values[index] = value;
    m_images[index] = std::make_unique<CxImage>();
    if (type != 2 || !bytes || size <= 0)
        return FALSE;
    CxMemFile file(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    return m_images[index]->Decode(&file, CxImageFormat::Unknown) ? TRUE : FALSE;
}

namespace {

// A picture drawn in code: rendered on magenta, which then becomes transparent.
std::unique_ptr<CxImage> RenderDrawn(const resources::Source& source)
{
    const int w = source.size.cx > 0 ? source.size.cx : 16;
    const int h = source.size.cy > 0 ? source.size.cy : 16;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
    RECT all{0, 0, w, h};
    ::FillRect(dc, &all, magenta);
    ::DeleteObject(magenta);
    source.draw(dc, w, h);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    auto image = std::make_unique<CxImage>();
    const bool made = image->CreateFromHBITMAP(bitmap);
    ::DeleteObject(bitmap);
    if (!made)
        return nullptr;
    image->AlphaCreate();
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            if (image->GetPixelColor(x, y).rgbRed == 255 && image->GetPixelColor(x, y).rgbGreen == 0 &&
                image->GetPixelColor(x, y).rgbBlue == 255)
                image->AlphaSet(x, y, 0);
    return image;
}

} // namespace

BOOL CDirectUIItemButtons::LoadImageFromResource(int index, UINT resourceId, int type, int value)
{
    if (index < 0 || index >= m_count)
        return FALSE;
    const resources::Entry* entry = resources::Find(nullptr, resources::Name("PNG"), resources::Name(resourceId));
    if (entry && !entry->sources.empty() && entry->sources.front().draw && type == 2) {
        m_values[index] = value;
        m_images[index] = RenderDrawn(entry->sources.front());
        if (!m_images[index])
            m_images[index] = std::make_unique<CxImage>();
        return m_images[index]->IsValid() ? TRUE : FALSE;
    }
    std::optional<std::vector<BYTE>> bytes;
    if (entry && !entry->sources.empty())
        bytes = resources::ReadBytes(entry->sources.front());
    if (!bytes) {
        LoadImageFromMemory(index, nullptr, 0, 0, value);
        return FALSE;
    }
    return LoadImageFromMemory(index, bytes->data(), static_cast<int>(bytes->size()), type, value);
}

// ---- editable line ---------------------------------------------------------------------------

CDirectUIItemEdit::CDirectUIItemEdit(const CString& text, CWndDirectUI* host, int data)
    : CDirectUIItem(text, -1, data), m_host(host)
{
    m_kind = 1;
    m_storedText = text;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
}

CDirectUIItemEdit::~CDirectUIItemEdit()
{
    // The line is going: its editor must not write back into it when it closes.
    if (CInPlaceEdit2* editor = m_editor) {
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
    if (m_height < 0)
        m_height = 3 * LineHeight();
    return m_height;
}

void CDirectUIItemEdit::OpenEditor(int scrollX, int scrollY)
{
    if (m_editor || !m_host || !m_host->GetSafeHwnd())
        return;
    CRect box(m_rect.left + 10, m_rect.top, m_rect.right - 10, m_rect.bottom - 10);
    box.OffsetRect(-scrollX, -scrollY);
    auto* editor = new CInPlaceEdit2(m_text, this);
    m_editor = editor;
    if (!editor->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, box, m_host, card::kEditorId)) {
        // A window that failed to come up has already gone through its end.
        m_editor = nullptr;
        return;
    }
    MakeCurrent();
}

void CDirectUIItemEdit::CloseEditor()
{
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
    if (box.Width() <= 0 || box.Height() <= 0)
        return;
    if (listMode == 2) {
        CBrush frame(::GetSysColor(COLOR_WINDOWFRAME));
        dc.FillSolidRect(&box, ::GetSysColor(COLOR_WINDOW));
        dc.FrameRect(&box, &frame);
        Text(dc, m_text, box, VariableFont(), ::GetSysColor(COLOR_WINDOWTEXT), DT_END_ELLIPSIS | DT_WORDBREAK);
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
    Text(dc, m_text, text, static_cast<HFONT>(m_font.GetSafeHandle()), ::GetSysColor(COLOR_BTNTEXT),
         DT_END_ELLIPSIS | DT_WORDBREAK | DT_EDITCONTROL);
    if (m_host && m_host->CurrentItem() == this) {
        CRect mark(box.right - 12, box.top, box.right, box.top + 14);
        Text(dc, CString("8"), mark, MarlettFont(dc), 0x0000FF, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
}
