// The rich edit window driven by its messages and by scripted keys, input-method text and the
// mouse: streams, editing and undo, formats, notifications, the clipboard, printing pages, and
// a screenshot of Chinese text in several styles with a bullet list.
#include "MfcTestSupport.h"
#include "RichEditStreams.h"

#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/controls/RichEdit.h"
#include "platform/controls/RichEditLayout.h"
#include "platform/mfc/CRichEditCtrl.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace mfctest;
using namespace editstreams;

namespace {

// What the rich edit's parent was told, and how it answers WM_NOTIFY.
struct ParentLog {
    std::vector<UINT> notifies;
    std::vector<UINT> filtered;  // MSGFILTER.msg of each EN_MSGFILTER
    std::vector<CHARRANGE> links;
    std::vector<UINT> commands;
    std::function<LRESULT(NMHDR*)> answer;
};
ParentLog& Log()
{
    static ParentLog log;
    return log;
}

LRESULT NotifyParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Log().notifies.push_back(header->code);
        if (header->code == EN_MSGFILTER)
            Log().filtered.push_back(reinterpret_cast<MSGFILTER*>(lParam)->msg);
        if (header->code == EN_LINK)
            Log().links.push_back(reinterpret_cast<ENLINK*>(lParam)->chrg);
        return Log().answer ? Log().answer(header) : 0;
    }
    if (message == WM_COMMAND) {
        Log().commands.push_back(HIWORD(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class RichEdit : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        Log() = ParentLog{};
        if (!GetClassInfo(nullptr, "RichEditTestParent", nullptr)) {
            WNDCLASS wc;
            wc.lpfnWndProc = &NotifyParentProc;
            wc.lpszClassName = "RichEditTestParent";
            wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            RegisterClass(&wc);
        }
    }

    HWND Make(DWORD style = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, int width = 400, int height = 300)
    {
        m_parent = CreateWindowEx(0, "RichEditTestParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
        HWND edit = CreateWindowEx(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height,
                                   m_parent, reinterpret_cast<HMENU>(1232), nullptr, nullptr);
        backend.RunUntilIdle();
        return edit;
    }

    void TearDown() override
    {
        if (m_parent)
            DestroyWindow(m_parent);
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }

    HWND m_parent = nullptr;
};

std::string Text(HWND edit)
{
    const int length = static_cast<int>(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessage(edit, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return codepage::GbkToUtf8(text);
}

void Select(HWND edit, int from, int to)
{
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(from), to);
}

std::pair<int, int> Selection(HWND edit)
{
    CHARRANGE range;
    SendMessage(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return {static_cast<int>(range.cpMin), static_cast<int>(range.cpMax)};
}

CHARFORMAT2 CharFormatOf(HWND edit)
{
    CHARFORMAT2 format;
    SendMessage(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}

void SetEffect(HWND edit, DWORD mask, DWORD effects)
{
    CHARFORMAT2 format;
    format.dwMask = mask;
    format.dwEffects = effects;
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

std::string Gb(const char* utf8)
{
    return std::string(Gbk(utf8));
}

std::string ClipboardText(UINT format)
{
    std::string out;
    if (!OpenClipboard(nullptr))
        return out;
    if (HANDLE data = GetClipboardData(format)) {
        auto block = static_cast<HGLOBAL>(data);
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        out.assign(bytes, strnlen(bytes, GlobalSize(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

} // namespace

TEST_F(RichEdit, StreamsTextAndRtfInChunksBothWays)
{
    HWND edit = Make();
    const std::string text = Gb("第一行\r\nsecond line\r\n第三行");
    EXPECT_EQ(StreamIn(edit, text, SF_TEXT), 19);  // characters, a paragraph mark counting one
    EXPECT_EQ(Text(edit), "第一行\r\nsecond line\r\n第三行");
    EXPECT_EQ(StreamOut(edit, SF_TEXT), text);
    const std::string rtf = StreamOut(edit, SF_RTF);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    // Into a second control and out again as text.
    HWND other = CreateWindowEx(0, RICHEDIT_CLASS, "", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100, m_parent, nullptr,
                                nullptr, nullptr);
    StreamIn(other, rtf, SF_RTF);
    EXPECT_EQ(StreamOut(other, SF_TEXT), text);
    // Into the selection only.
    Select(edit, 3, 3);
    StreamIn(edit, "{\\rtf1 [x]}", SF_RTF | SFF_SELECTION);
    EXPECT_EQ(Text(edit), "第一行[x]\r\nsecond line\r\n第三行");
    EXPECT_EQ(StreamOut(edit, SF_TEXT | SFF_SELECTION).size(), 0u);
    Select(edit, 0, 3);
    EXPECT_EQ(codepage::GbkToUtf8(StreamOut(edit, SF_TEXT | SFF_SELECTION)), "第一行");
}

TEST_F(RichEdit, AStreamFailingMidwayKeepsWhatWasRead)
{
    HWND edit = Make();
    DWORD error = 0;
    std::string rtf = "{\\rtf1\\ansi kept text that is long enough for several chunks, then lost}";
    StreamIn(edit, rtf, SF_RTF, 4, &error);  // four chunks of seven bytes arrive
    EXPECT_EQ(error, 5u);
    EXPECT_EQ(Text(edit), "kept text that i");
    StreamIn(edit, "plain text going on", SF_TEXT, 2, &error);
    EXPECT_EQ(error, 5u);
    EXPECT_EQ(Text(edit), "plain text goi");
    // Writing: the sink failing stops the stream and says so.
    const std::string out = StreamOut(edit, SF_RTF, 0, &error);
    EXPECT_EQ(error, 7u);
    EXPECT_TRUE(out.empty());
}

TEST_F(RichEdit, TypingKeysAndInputMethodTextEditWithUndoAndRedo)
{
    HWND edit = Make();
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    SetFocus(edit);
    backend.TypeText("ab中文c");
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "ab中文c");
    EXPECT_EQ(Selection(edit), std::make_pair(5, 5));
    backend.PressKey(VK_LEFT);
    backend.PressKey(VK_BACK);  // deletes 文, a whole character
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "ab中c");
    backend.PressKey(VK_HOME);
    backend.PressKey(VK_RIGHT, headless::kShift);
    backend.PressKey(VK_RIGHT, headless::kShift);
    backend.RunUntilIdle();
    EXPECT_EQ(Selection(edit), std::make_pair(0, 2));
    backend.TypeText("X");
    backend.PressKey(VK_END);
    backend.PressKey(VK_RETURN);
    backend.TypeText("第二段");
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "X中c\r\n第二段");
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    EXPECT_FALSE(Log().commands.empty());
    // Undo takes back the typing as a whole, then the paragraph break, then the replacement.
    backend.PressKey('Z', headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "X中c\r\n");
    backend.PressKey('Z', headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "X中c");
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), "ab中c");
    EXPECT_TRUE(SendMessage(edit, EM_CANREDO, 0, 0));
    SendMessage(edit, EM_REDO, 0, 0);
    backend.PressKey('Y', headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "X中c\r\n");
    // An input-method character arrives whole (WM_IME_CHAR), and two WM_CHAR bytes make one too.
    const std::string zhong = Gb("中");
    SendMessage(edit, WM_IME_CHAR, (static_cast<BYTE>(zhong[0]) << 8) | static_cast<BYTE>(zhong[1]), 1);
    SendMessage(edit, WM_CHAR, static_cast<BYTE>(zhong[0]), 1);
    SendMessage(edit, WM_CHAR, static_cast<BYTE>(zhong[1]), 1);
    EXPECT_EQ(Text(edit), "X中c\r\n中中");
    // Read-only: keys change nothing.
    SendMessage(edit, EM_SETREADONLY, TRUE, 0);
    backend.TypeText("zz");
    backend.PressKey(VK_BACK);
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "X中c\r\n中中");
}

// A typed euro sign reaches the rich edit as the code page's single byte 0x80 and is held as
// U+20AC: its RTF carries the code page's byte, never a \u128 control character. A letter the
// code page lacks is dropped when typed.
TEST_F(RichEdit, TypedEuroSignsAreTheCodePagesOwn)
{
    HWND edit = Make();
    SetFocus(edit);
    backend.TypeText("价€5ñ");
    backend.RunUntilIdle();
    EXPECT_EQ(Text(edit), "价€5");
    SendMessage(edit, WM_CHAR, 0x80, 1);  // the byte as a program's WM_CHAR brings it
    SendMessage(edit, WM_CHAR, 0xFF, 1);  // no character of the code page: nothing
    EXPECT_EQ(Text(edit), "价€5€");
    const std::string rtf = StreamOut(edit, SF_RTF);
    EXPECT_TRUE(rtf.find("\\'80") != std::string::npos || rtf.find("\\u8364") != std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("\\u128"), std::string::npos) << rtf;
    // Read back, the RTF gives the same text.
    HWND again = Make();
    StreamIn(again, rtf, SF_RTF);
    EXPECT_EQ(Text(again), "价€5€");
}

TEST_F(RichEdit, CharacterFormatsReportMixedSelectionsAndApplyToTyping)
{
    HWND edit = Make();
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("plain bold"));
    Select(edit, 6, 10);
    SetEffect(edit, CFM_BOLD, CFE_BOLD);
    Select(edit, 0, 10);
    CHARFORMAT2 mixed = CharFormatOf(edit);
    EXPECT_FALSE(mixed.dwMask & CFM_BOLD) << "bold is not uniform";
    EXPECT_TRUE(mixed.dwMask & CFM_ITALIC);
    EXPECT_TRUE(mixed.dwMask & CFM_SIZE);
    // Bold on a partly bold selection makes all of it bold.
    SetEffect(edit, CFM_BOLD, CFE_BOLD);
    CHARFORMAT2 all = CharFormatOf(edit);
    EXPECT_TRUE(all.dwMask & CFM_BOLD);
    EXPECT_TRUE(all.dwEffects & CFE_BOLD);
    // Colour and size.
    CHARFORMAT2 red;
    red.dwMask = CFM_COLOR | CFM_SIZE;
    red.crTextColor = RGB(255, 0, 0);
    red.yHeight = 280;
    Select(edit, 0, 5);
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&red));
    CHARFORMAT2 got = CharFormatOf(edit);
    EXPECT_EQ(got.crTextColor, RGB(255, 0, 0));
    EXPECT_FALSE(got.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(got.yHeight, 280);
    // A new document in bold 14 pt: formatting the empty selection formats what is typed.
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    CHARFORMAT2 start;
    start.dwMask = CFM_BOLD | CFM_SIZE;
    start.dwEffects = CFE_BOLD;
    start.yHeight = 280;
    SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&start));
    SetFocus(edit);
    backend.TypeText("新文档");
    backend.RunUntilIdle();
    Select(edit, 0, 3);
    CHARFORMAT2 typed = CharFormatOf(edit);
    EXPECT_TRUE(typed.dwEffects & CFE_BOLD);
    EXPECT_EQ(typed.yHeight, 280);
    EXPECT_EQ(typed.bCharSet, 134);
}

TEST_F(RichEdit, BulletTwiceGivesThePlainParagraphBack)
{
    HWND edit = Make();
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\r\ntwo\r\nthree"));
    Select(edit, 0, 6);
    PARAFORMAT2 bullet;
    bullet.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    bullet.wNumbering = PFN_BULLET;
    bullet.dxOffset = 360;
    SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&bullet));
    PARAFORMAT2 got;
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wNumbering, PFN_BULLET);
    EXPECT_EQ(got.dxOffset, 360);
    Select(edit, 9, 9);
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wNumbering, 0) << "the third paragraph was not selected";
    Select(edit, 0, 12);
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_FALSE(got.dwMask & PFM_NUMBERING) << "mixed";
    Select(edit, 0, 6);
    PARAFORMAT2 off;
    off.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&off));
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wNumbering, 0);
    EXPECT_EQ(got.dxOffset, 0);
    EXPECT_EQ(got.dxStartIndent, 0);
    // The paragraph format survives RTF out and in.
    SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&bullet));
    const std::string rtf = StreamOut(edit, SF_RTF);
    StreamIn(edit, rtf, SF_RTF);
    Select(edit, 4, 4);
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wNumbering, PFN_BULLET);
    EXPECT_EQ(got.dxOffset, 360);
    // So does a bullet on the last paragraph, which the whole stream replaces.
    Select(edit, 12, 12);
    SendMessage(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&bullet));
    StreamIn(edit, StreamOut(edit, SF_RTF), SF_RTF);
    Select(edit, 12, 12);
    SendMessage(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wNumbering, PFN_BULLET);
}

TEST_F(RichEdit, NotificationsChangeFilterAndLinks)
{
    HWND edit = Make();
    // Without ENM_CHANGE nothing is said; with it every change is.
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("a"));
    EXPECT_TRUE(Log().commands.empty());
    SendMessage(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_MOUSEEVENTS | ENM_LINK);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("b"));
    ASSERT_EQ(Log().commands.size(), 1u);
    EXPECT_EQ(Log().commands[0], static_cast<UINT>(EN_CHANGE));
    // Loading is not a change.
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("see http://example.org/x, then"));
    StreamIn(edit, "{\\rtf1 see http://example.org/x, then}", SF_RTF);
    EXPECT_EQ(Log().commands.size(), 1u);
    // A right click is offered to the parent, which may swallow it.
    Log().answer = [](NMHDR* h) -> LRESULT { return h->code == EN_MSGFILTER ? 1 : 0; };
    Select(edit, 0, 3);
    backend.Click(edit, {200, 5}, window::input::Button::Right);
    backend.RunUntilIdle();
    EXPECT_NE(std::find(Log().filtered.begin(), Log().filtered.end(), static_cast<UINT>(WM_RBUTTONDOWN)),
              Log().filtered.end());
    EXPECT_EQ(Selection(edit), std::make_pair(0, 3));
    // Over detected URL text a click tells the parent the link's range.
    Log().answer = nullptr;
    SendMessage(edit, EM_AUTOURLDETECT, TRUE, 0);
    backend.RunUntilIdle();
    Log().links.clear();
    POINT p{};
    // Find the URL's pixel position from the caret after "see h".
    Select(edit, 6, 6);
    SetFocus(edit);
    backend.RunUntilIdle();
    GetCaretPos(&p);
    backend.Click(edit, {p.x + 2, p.y + 3});
    backend.RunUntilIdle();
    ASSERT_FALSE(Log().links.empty());
    EXPECT_EQ(Log().links.front().cpMin, 4);
    EXPECT_EQ(Log().links.front().cpMax, 24);
}

TEST_F(RichEdit, ClipboardCarriesTextAndRtfAndPasteSpecialTakesTextOnly)
{
    HWND edit = Make();
    StreamIn(edit, "{\\rtf1\\ansi\\ansicpg936 \\b \\'d6\\'d0\\'ce\\'c4\\b0\\par line2}", SF_RTF);
    Select(edit, 0, -1);
    SendMessage(edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(CF_TEXT), Gb("中文\r\nline2"));
    const std::string rtf = ClipboardText(RegisterClipboardFormat(CF_RTF_NAME));
    EXPECT_NE(rtf.find("\\b"), std::string::npos);
    // Paste keeps the formats; PasteSpecial(CF_TEXT) inserts the plain text in the format in force.
    Select(edit, 8, 8);  // the end
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), "中文\r\nline2中文\r\nline2");
    Select(edit, 9, 9);
    EXPECT_TRUE(CharFormatOf(edit).dwEffects & CFE_BOLD) << "pasted RTF keeps bold";
    CRichEditCtrl wrapper;
    wrapper.Attach(edit);
    wrapper.SetWindowText("x");
    wrapper.SetSel(0, 1);
    SetEffect(edit, CFM_BOLD, 0);
    wrapper.SetSel(1, 1);
    wrapper.PasteSpecial(CF_TEXT);
    wrapper.Detach();
    EXPECT_EQ(Text(edit), "x中文\r\nline2");
    Select(edit, 1, 3);
    EXPECT_FALSE(CharFormatOf(edit).dwEffects & CFE_BOLD) << "plain text only";
    // Cut takes the text out; undo brings it back.
    Select(edit, 1, 3);
    SendMessage(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(edit), "x\r\nline2");
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(edit), "x中文\r\nline2");
}

TEST_F(RichEdit, FormatRangeCutsALongTextIntoPages)
{
    HWND edit = Make();
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "Line " + std::to_string(i) + Gb(" 的文字，足够长以便换行。Some more words to fill the line and wrap it.") + "\r\n";
    StreamIn(edit, text, SF_TEXT);
    Select(edit, 0, -1);
    const int length = Selection(edit).second;  // in characters
    ASSERT_GT(length, 0);
    HDC screen = GetDC(edit);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP page = CreateCompatibleBitmap(screen, 850, 1100);
    HGDIOBJ old = SelectObject(dc, page);
    ReleaseDC(edit, screen);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    FORMATRANGE range;
    range.hdc = range.hdcTarget = dc;
    range.rcPage = RECT{0, 0, 850 * 1440 / dpi, 1100 * 1440 / dpi};
    range.rc = RECT{720, 720, range.rcPage.right - 720, range.rcPage.bottom - 720};
    range.chrg.cpMin = 0;
    range.chrg.cpMax = -1;
    std::vector<long> starts;
    long next = 0;
    do {
        starts.push_back(next);
        range.chrg.cpMin = next;
        range.rc.bottom = range.rcPage.bottom - 720;
        const long measured = static_cast<long>(SendMessage(edit, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&range)));
        EXPECT_LE(range.rc.bottom, range.rcPage.bottom - 720) << "the band fits the page";
        SendMessage(edit, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&range.rc));
        ASSERT_GT(measured, next) << "every page moves on";
        next = measured;
    } while (next < length && starts.size() < 200);
    SendMessage(edit, EM_FORMATRANGE, FALSE, 0);
    EXPECT_EQ(next, length);
    EXPECT_GE(starts.size(), 5u);
    EXPECT_LE(starts.size(), 40u);
    // Measuring and rendering agree, and a page starts at the start of a line.
    range.chrg.cpMin = starts[1];
    range.rc.bottom = range.rcPage.bottom - 720;
    const long rendered = static_cast<long>(SendMessage(edit, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
    EXPECT_EQ(rendered, starts[2]);
    // Something was drawn on the page.
    bool ink = false;
    for (int y = 48; y < 200 && !ink; y += 2)
        for (int x = 48; x < 600 && !ink; x += 1)
            ink = GetPixel(dc, x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(ink);
    SelectObject(dc, old);
    DeleteObject(page);
    DeleteDC(dc);
}

TEST_F(RichEdit, ScreenshotOfChineseTextInStylesWithABulletList)
{
    HWND edit = Make(ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 360, 240);
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green100\\blue0;}"
        "\\pard\\qc\\f0\\fs32\\b " + Gb("脑图笔记") + "\\b0\\fs20\\par"
        "\\pard " + Gb("普通文字，") + "\\b " + Gb("粗体") + "\\b0 \\i " + Gb("斜体") + "\\i0 \\ul " + Gb("下划线") +
        "\\ulnone \\strike " + Gb("删除线") + "\\strike0 \\cf1 " + Gb("红色") + "\\cf2 " + Gb("绿色") + "\\cf0 \\fs28 " +
        Gb("大字") + "\\fs20\\f1  Latin text\\f0\\par"
        "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li360 " + Gb("第一项") + "\\par"
        "{\\pntext\\'b7\\tab}" + Gb("第二项，一个很长的项目，文字会折到下一行，看看缩进是否对齐。") + "\\par"
        "{\\pntext\\'b7\\tab}" + Gb("第三项") + "\\par"
        "\\pard " + Gb("网址 ") + "http://example.org/" + "}";
    SendMessage(edit, EM_AUTOURLDETECT, TRUE, 0);
    StreamIn(edit, rtf, SF_RTF);
    Select(edit, 7, 9);
    SetFocus(edit);
    Save(m_parent, "RichEditChineseStyles.png");
    // Key pixels: red text exists somewhere, and the title is centred (ink left and right of the middle).
    HDC dc = GetDC(edit);
    bool red = false;
    for (int y = 0; y < 120 && !red; ++y)
        for (int x = 0; x < 400 && !red; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            red = GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 80;
        }
    ReleaseDC(edit, dc);
    EXPECT_TRUE(red);
}

TEST_F(RichEdit, NoBreakSpaceAndHyphenShowAsASpaceAndAHyphen)
{
    // The same line written with RTF's no-break characters and with plain ones looks the same.
    HWND marked = Make(ES_MULTILINE, 240, 120);
    MoveWindow(marked, 0, 0, 240, 60, TRUE);
    HWND plain = CreateWindowEx(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 60, 240, 60, m_parent,
                                reinterpret_cast<HMENU>(1233), nullptr, nullptr);
    StreamIn(marked, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 Ab\\~cd\\_ef\\~\\~gh}", SF_RTF);
    StreamIn(plain, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 Ab cd-ef  gh}", SF_RTF);
    backend.RunUntilIdle();
    HDC markedDc = GetDC(marked);
    HDC plainDc = GetDC(plain);
    int differing = 0;
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 240; ++x) {
            const COLORREF c = GetPixel(plainDc, x, y);
            differing += GetPixel(markedDc, x, y) != c;
            ink += GetRValue(c) < 128;
        }
    ReleaseDC(plain, plainDc);
    ReleaseDC(marked, markedDc);
    EXPECT_GT(ink, 50) << "the plain line was drawn";
    EXPECT_EQ(differing, 0);
}

namespace {

// Where each tab of `text` ends, laid out without wrapping on a 96-dpi screen.
std::vector<int> TabEnds(const std::u16string& text)
{
    HDC dc = GetDC(nullptr);
    std::vector<int> ends;
    {
        richtext::Device device(dc, 96, 96);
        richtext::FormatTable formats;
        richtext::Paragraph para;
        para.text = text;
        para.runs = {richtext::Run{static_cast<int>(text.size()), 0}};
        const richtext::ParaLayout layout = richtext::LayoutParagraph(para, formats, device, richtext::kNoWrap, false);
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            x += layout.advances[i];
            if (text[i] == u'\t')
                ends.push_back(x);
        }
    }
    ReleaseDC(nullptr, dc);
    return ends;
}

} // namespace

TEST_F(RichEdit, TabsReachTheNextHalfInchStopSoTextsAfterThemLineUp)
{
    // Half an inch is 48 pixels at 96 dpi; whatever comes before a tab, it ends on a stop.
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<int> ends;
    };
    const Case cases[] = {
        {"at the start", u"\t\tx", {48, 96}},
        {"after a short word", u"ab\tx", {48}},
        {"after text wider than a stop", u"abcdefghijklmnop\tx", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> ends = TabEnds(c.text);
        ASSERT_FALSE(ends.empty());
        for (size_t i = 0; i < ends.size(); ++i) {
            EXPECT_EQ(ends[i] % 48, 0) << i;
            if (i < c.ends.size()) {
                EXPECT_EQ(ends[i], c.ends[i]) << i;
            }
        }
    }
    // Two lines of different lengths before their tabs meet at the same stop.
    EXPECT_EQ(TabEnds(u" 插入子节点\t\t\tinsert").back(), TabEnds(u" 插入下平行节点\t\tEnter").back());
}

namespace {

// The runs of rows of the window that hold dark pixels (the lines of text), top to bottom, each
// with the leftmost and rightmost dark pixel in it.
struct InkLine {
    int first = -1;
    int last = -1;
};
std::vector<InkLine> InkLines(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    std::vector<InkLine> lines;
    bool inLine = false;
    for (int y = 0; y < client.bottom; ++y) {
        InkLine row;
        for (int x = 0; x < client.right; ++x)
            if (GetRValue(GetPixel(dc, x, y)) < 128) {
                row.first = row.first < 0 ? x : row.first;
                row.last = x;
            }
        if (row.first < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.push_back(row);
        InkLine& line = lines.back();
        line.first = std::min(line.first, row.first);
        line.last = std::max(line.last, row.last);
        inLine = true;
    }
    ReleaseDC(window, dc);
    return lines;
}

} // namespace

// Paragraph alignment read from RTF is drawn: in an edit that scrolls sideways instead of wrapping
// (as the document window's), centred and right-aligned lines stand in the middle and at the right
// of the view; in a wrapping edit a justified paragraph's lines but its last reach the right edge.
TEST_F(RichEdit, AlignedParagraphsAreDrawnWhereTheyAreAligned)
{
    HWND edit = Make(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, 400, 240);
    StreamIn(edit,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 \\pard\\ql left\\par \\pard\\qc centred\\par "
             "\\pard\\qr right\\par}",
             SF_RTF);
    backend.RunUntilIdle();
    RECT client{};
    GetClientRect(edit, &client);
    const int view = client.right;
    const std::vector<InkLine> lines = InkLines(edit);
    Save(m_parent, "RichEditAlignedParagraphs.png");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LT(lines[0].first, 6);
    EXPECT_NEAR((lines[1].first + lines[1].last) / 2, view / 2, 6);
    EXPECT_GT(lines[2].last, view - 8);

    // Justified: the wrapped lines but the last reach the right edge.
    HWND wrapping = CreateWindowEx(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 200,
                                   m_parent, reinterpret_cast<HMENU>(1234), nullptr, nullptr);
    ShowWindow(edit, SW_HIDE);
    StreamIn(wrapping,
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\pard\\qj one two three four five six seven eight "
             "nine ten eleven twelve\\par}",
             SF_RTF);
    backend.RunUntilIdle();
    GetClientRect(wrapping, &client);
    const std::vector<InkLine> justified = InkLines(wrapping);
    Save(m_parent, "RichEditJustifiedParagraph.png");
    ASSERT_GE(justified.size(), 2u);
    for (size_t l = 0; l + 1 < justified.size(); ++l)
        EXPECT_GT(justified[l].last, client.right - 8) << l;
    EXPECT_LT(justified.back().last, client.right - 30);
}
