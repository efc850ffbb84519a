/*
 * Hosts the document page: one rich edit filling the view, with commands for saving through the
 * host, printing, RTF import and export, editing, inserting the time and changing styles. The
 * event mask set in OnCreate is what makes EN_CHANGE reach OnEditChange, which marks the tab
 * modified once, and what makes mouse messages reach OnEditFilter, which opens the style menu on a
 * right click. Style changes go through Reformat. Import and print check lengths against
 * DocumentEdit::kMaxCharacters and against how far the text has been formatted.
 */
#include "pages/CChildView6.h"

#include "pages/PageHost.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CPrintDialog.h"
#include "platform/mfc/MessageMap.h"
#include "platform/shell/Printing.h"

#include <cstdio>
#include <string>

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView6, CPageView)

BEGIN_MESSAGE_MAP(CChildView6, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_EN_CHANGE(kDocumentEditId, &CChildView6::OnEditChange)
    ON_EN_MAXTEXT(kDocumentEditId, &CChildView6::OnEditFull)
    ON_NOTIFY(EN_MSGFILTER, kDocumentEditId, &CChildView6::OnEditFilter)
    ON_COMMAND(ID_DOC_SAVE, &CChildView6::OnSave)
    ON_COMMAND(ID_DOC_SAVE_AS, &CChildView6::OnSaveAs)
    ON_COMMAND(ID_DOC_PRINT, &CChildView6::Print)
    ON_COMMAND(ID_DOC_IMPORT_RTF, &CChildView6::ImportRtf)
    ON_COMMAND(ID_DOC_EXPORT_RTF, &CChildView6::ExportRtf)
    ON_COMMAND(ID_DOC_UNDO, &CChildView6::OnUndo)
    ON_COMMAND(ID_DOC_REDO, &CChildView6::OnRedo)
    ON_COMMAND(ID_DOC_CUT, &CChildView6::OnCut)
    ON_COMMAND(ID_DOC_COPY, &CChildView6::OnCopy)
    ON_COMMAND(ID_DOC_PASTE, &CChildView6::OnPaste)
    ON_COMMAND(ID_DOC_DELETE, &CChildView6::OnDelete)
    ON_COMMAND(ID_DOC_SELECT_ALL, &CChildView6::OnSelectAll)
    ON_COMMAND(ID_DOC_CLEAR_ALL, &CChildView6::OnClearAll)
    ON_COMMAND(ID_DOC_DATE, &CChildView6::InsertDate)
    ON_COMMAND(ID_DOC_ENLARGE, &CChildView6::OnEnlarge)
    ON_COMMAND(ID_DOC_SHRINK, &CChildView6::OnShrink)
    ON_COMMAND(ID_DOC_RED, &CChildView6::OnRed)
    ON_COMMAND(ID_DOC_BLACK, &CChildView6::OnBlack)
END_MESSAGE_MAP()

namespace {

constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                             ES_AUTOHSCROLL;  // 0x503000C4
// ENM_CHANGE makes the rich edit send EN_CHANGE and ENM_MOUSEEVENTS makes it send EN_MSGFILTER for
// mouse messages; without them OnEditChange and OnEditFilter would never run.
constexpr DWORD kEditEvents = ENM_CHANGE | ENM_MOUSEEVENTS;
constexpr const char* kRtfFilter = "RichText文件(*.rtf)|*.rtf||";
// FORMATRANGE rectangles are in twips, 1440 to the inch.
constexpr LONG kTwipsPerInch = 1440;

} // namespace

int CChildView6::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    RECT empty{0, 0, 0, 0};
    if (!m_edit.Create(kEditStyle, empty, this, kDocumentEditId))
        return -1;
    m_edit.SetEventMask(kEditEvents);
    // The control's own limit (32,767 characters) is far below what a document holds.
    m_edit.LimitText(DocumentEdit::kMaxCharacters);
    // Typing in a new document starts in bold.
    m_edit.ToggleBold();
    return 0;
}

void CChildView6::OnSize(UINT type, int cx, int cy)
{
    Default();
    (void)type;
    if (m_edit.GetSafeHwnd())
        m_edit.MoveWindow(0, 0, cx, cy, TRUE);
}

void CChildView6::OnSetFocus(CWnd*)
{
    // Typing goes to the text.
    if (m_edit.GetSafeHwnd())
        m_edit.SetFocus();
}

void CChildView6::OnEditChange()
{
    // The modified flag makes MarkTabModified run only on the first change after the flag was 0.
    if (modified == 0 && mainFrame)
        mainFrame->MarkTabModified(this);
    modified = 1;
}

namespace {

CString TooLongText(const char* what)
{
    // The limit is written out as plain digits between the two text pieces.
    return Gbk(what) + Gbk(std::to_string(DocumentEdit::kMaxCharacters).c_str()) + Gbk(" 个字符.");
}

} // namespace

void CChildView6::OnEditFull()
{
    ShowError(m_hWnd, TooLongText("文字没有加入: 一个文档最多容纳 "));
}

void CChildView6::OnEditFilter(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* filter = reinterpret_cast<const MSGFILTER*>(header);
    if (filter->msg != WM_RBUTTONDOWN)
        return;
    POINT at{0, 0};
    ::GetCursorPos(&at);
    ShowStyleMenu(at);
}

void CChildView6::ShowStyleMenu(POINT screen)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kStyleBold, Gbk("文字粗细 ..."));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kStyleUnderline, Gbk("文字下划线 ..."));
    menu.AppendMenu(MF_STRING, kStyleStrike, Gbk("文字中划线 ..."));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kStyleLink, Gbk("文字链接 ..."));
    menu.AppendMenu(MF_STRING, kStyleBullet, Gbk("文字段落 ..."));
    // TPM_RETURNCMD returns the chosen id instead of sending a command, and 0 when the menu is
    // dismissed, which falls to default.
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_NONOTIFY | TPM_RETURNCMD, screen.x, screen.y, this));
    switch (chosen) {
    case kStyleBold: Reformat([this] { m_edit.ToggleBold(); }); break;
    case kStyleUnderline: Reformat([this] { m_edit.ToggleUnderline(); }); break;
    case kStyleStrike: Reformat([this] { m_edit.ToggleStrikeout(); }); break;
    case kStyleLink: Reformat([this] { m_edit.ToggleLink(); }); break;
    case kStyleBullet: Reformat([this] { m_edit.ToggleBullet(); }); break;
    default: break;
    }
}

void CChildView6::OnSave()
{
    if (PageHost* host = Host())
        host->SaveItemAs(kSaveDocument);
}

void CChildView6::OnSaveAs()
{
    if (PageHost* host = Host())
        host->SaveItemAs(kSaveDocument + kSaveAsOffset);
}

void CChildView6::OnClearAll()
{
    // Selecting 0 to -1 selects the whole text; the empty replacement is passed with FALSE, so it
    // is not added to undo.
    m_edit.SetSel(0, -1);
    m_edit.ReplaceSel("", FALSE);
}

void CChildView6::InsertDate()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char text[64];
    // Zero-padded "YYYY-MM-DD hh:mm:ss" is 19 characters, well inside the buffer; it replaces the
    // selection as one undoable step.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    m_edit.ReplaceSel(text, TRUE);
}

void CChildView6::ScaleSize(double factor)
{
    const int size = m_edit.GetFontSize();
    // The new size is truncated: 12 × 1.5 gives 18, while 11 × 0.9 = 9.9 gives 9.
    Reformat([&] { m_edit.SetFontSize(static_cast<int>(size * factor)); });
}

void CChildView6::Print()
{
    CPrintDialog dialog(FALSE);
    if (dialog.DoModal() != IDOK)
        return;
    HDC dc = dialog.GetPrinterDC();
    if (!dc)
        return;
    const int width = ::GetDeviceCaps(dc, HORZRES);
    const int height = ::GetDeviceCaps(dc, VERTRES);
    const int dpiX = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSX));
    const int dpiY = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
    ::SetMapMode(dc, MM_TEXT);

    FORMATRANGE range;
    range.hdc = dc;
    range.hdcTarget = dc;
    // The integer divisions keep whole inches only: 4960 dots at 600 per inch give 8 inches, so
    // 11520 twips, and the rest of an inch is dropped.
    range.rc = RECT{0, 0, (width / dpiX) * kTwipsPerInch, (height / dpiY) * kTwipsPerInch};
    range.rcPage = range.rc;
    range.chrg.cpMin = 0;
    range.chrg.cpMax = -1;
    m_edit.FormatRange(&range, TRUE);

    DOCINFO info;
    info.lpszDocName = "Quorvane";
    ::StartDoc(dc, &info);
    const long length = m_edit.GetTextLength();
    for (;;) {
        ::StartPage(dc);
        // FormatRange returns the index of the first character that did not fit on this page,
        // which becomes the next page's start.
        const long next = m_edit.FormatRange(&range, TRUE);
        m_edit.DisplayBand(&range.rc);
        ::EndPage(dc);
        // A page that places nothing would repeat for ever: stop there.
        if (next >= length || next <= range.chrg.cpMin)
            break;
        range.chrg.cpMin = next;
        range.chrg.cpMax = -1;
        // The text length counts bytes (two for a Chinese character or a line break), the
        // format range characters: a next page is started only when it will place something,
        // measured on a copy so that the page rectangle stays as it is.
        FORMATRANGE rest = range;
        if (m_edit.FormatRange(&rest, FALSE) <= next)
            break;
    }
    // A null range releases the formatting information the rich edit cached while measuring.
    m_edit.FormatRange(nullptr, FALSE);
    ::EndDoc(dc);
    ::DeleteDC(dc);
}

void CChildView6::ImportRtf()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, Gbk(kRtfFilter), this);
    if (dialog.DoModal() != IDOK)
        return;
    // The file is read before anything is cleared, so a file that cannot be read leaves the
    // document as it was.
    const std::optional<std::string> bytes = files::ReadAll(files::NativePath(dialog.GetPathName().GetString()));
    if (!bytes)
        return;
    // The current RTF is kept so a file that is too long can be undone by loading it back.
    const std::string before = m_edit.GetRTF();
    m_edit.SetSel(0, -1);
    m_edit.ReplaceSel("", FALSE);
    m_edit.SetRTF(*bytes);
    if (m_edit.GetTextLength() > DocumentEdit::kMaxCharacters) {
        // Longer than a document holds: the document stays as it was, and the user is told why.
        m_edit.SetRTF(before);
        ShowError(m_hWnd, TooLongText("无法导入: 文件的文字超过了一个文档最多容纳的 "));
        return;
    }
    // A document holds text only: the pictures of the file are left out, and said so once.
    if (const int pictures = m_edit.GetOmittedPictures(); pictures > 0)
        ShowNotice(m_hWnd, Gbk("文件中的 ") + CString(std::to_string(pictures).c_str()) + Gbk(" 张图片没有导入: 文档只容纳文字。"));
}

void CChildView6::ExportRtf()
{
    CFileDialog dialog(FALSE, nullptr, "Export.rtf", OFN_NOCHANGEDIR, Gbk(kRtfFilter), this);
    if (dialog.DoModal() != IDOK)
        return;
    // The text is written as the control's RTF to the path the user chose.
    files::WriteAtomically(files::NativePath(dialog.GetPathName().GetString()), m_edit.GetRTF());
}
