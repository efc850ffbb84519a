// The message box: a dialog built in code around a message, an icon, up to a dozen buttons, a
// "don't ask again" check box, a countdown and a report line.
//
// Index of this file (all in the file-local namespace unless named):
// - Buttons ............ ButtonSet: the buttons a style asks for, with their captions and ids.
// - Texts .............. IsResourceId, ResourceIdOf, Cut, Bounded, LoadResourceString, LoadText,
//                        LoadCaptions: the message, title and captions, from strings or resources.
// - Measuring .......... TextExtent, CaptionWidth, BreakLongWords, MeasureMessage, LoadBoxIcon,
//                        MessageFont.
// - Layout ............. Build: every control's place; ToUnits, MakeTemplate: the dialog template.
// - Copying ............ WindowText, WithoutAmpersands, BuildCopyText, CopyToClipboard (Ctrl+C).
// - Running the box .... ProgramFileName, StopCountdown, EnableButtons, End, Place, InitBox,
//                        OnCountdown, OnDisabledPeriod, IsButtonOf, OnCommand, MessageBottom, the
//                        dialog procedure BoxProc, Run, ChooseOwner.
// - Public calls ....... MessageBoxParams, XMessageBox, and the remembered answers
//                        (XMessageBoxAnswerKeyPath, XMessageBoxAnswerValueName,
//                        XMessageBoxReadAnswer, XMessageBoxWriteAnswer); xmsgbox::CurrentScript, the
//                        script that logs boxes and answers them without showing them.
#include "controls/XMessageBox.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/Resources.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Icons.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Processes.h"
#include "platform/shell/Registry.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Help.h"
#include "platform/window/WindowHost.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Control ids inside the box.
constexpr int kIconControl = 1000;
constexpr int kMessageControl = 1001;
constexpr int kCheckBox = 5555;
// Only ids from 1 up to this value are greyed and restored by EnableButtons. Controls outside that
// range, such as the check box (5555), stay enabled during the disabled period.
constexpr int kLastButtonId = 26;

// Both timers tick once a second. BoxProc tells them apart by this id: the countdown relabels the
// default button, and the disabled period retitles the box.
constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT_PTR kDisabledTimer = 2;

constexpr size_t kTextBytes = 65535;          // message and caption
constexpr size_t kCustomCaptionBytes = 259;
constexpr size_t kCaptionBytes = 99;          // a standard caption and the Report caption
constexpr size_t kSavedCaptionBytes = 99;     // the default button's caption during a countdown
// The copied text is cut to this many bytes as a whole. The title and the message are each cut
// first to the two limits below, so one long message cannot crowd out the button row.
constexpr size_t kCopyBytes = 8191;
constexpr size_t kCopyTitleBytes = 1000;
constexpr size_t kCopyMessageBytes = 4000;
// The caller's answer key is cut to this many bytes before it is encoded into a registry value
// name. The answer number's digits then follow it.
constexpr size_t kAnswerKeyBytes = 490;

constexpr DWORD kBoxStyle = 0x90C80880;        // popup, visible, caption, system menu, centred, modal frame
constexpr DWORD kSystemModalBoxStyle = 0x90C80882;
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
// Marks a colour the caller left unset. Build replaces an unset background with the window colour
// in the panel look. An unset text colour falls back to the system window-text colour when
// painting.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

// The standard captions: string id and the text used when the string table has none.
enum Caption {
    // Each enumerator indexes kCaptions, Box::captions and Box::captionWidths, so the order here
    // must match kCaptions entry for entry.
    kAbort, kCancel, kContinue, kDontAsk, kDontTell, kDontShow, kHelp, kIgnore, kIgnoreAll, kNo,
    kNoToAll, kOk, kReport, kRetry, kSkip, kSkipAll, kTryAgain, kYes, kYesToAll,
};
// The string id is looked up in the caller's string table. The text is used when that lookup finds
// nothing or MB_NORESOURCE forbids it.
struct CaptionEntry {
    UINT stringId;
    const char* text;
};
// An ampersand marks the access key of a caption. BuildCopyText drops these ampersands from the
// copied button row.
constexpr CaptionEntry kCaptions[kXmbCaptionCount] = {
    {9005, "&Abort"}, {9002, "Cancel"}, {9009, "&Continue"}, {9010, "Don't ask me again"},
    {9011, "Don't tell me again"}, {9012, "Don't show again"}, {9006, "&Help"}, {9003, "&Ignore"},
    {9017, "I&gnore All"}, {9008, "&No"}, {9014, "N&o to All"}, {9001, "OK"}, {9016, "Re&port"},
    {9004, "&Retry"}, {9018, "&Skip"}, {9019, "S&kip All"}, {9015, "&Try Again"}, {9007, "&Yes"},
    {9013, "Y&es to All"},
};

struct ButtonSpec {
    int caption;  // index into the standard captions
    int id;
};

// The buttons of a button set, left to right; Yes to All and No to All join sets 3 and 4 when
// the style asks for them. Sets 10 to 15 are a lone OK.
std::vector<ButtonSpec> ButtonSet(UINT style)
{
    const bool yesToAll = (style & MB_YESTOALL) != 0;
    const bool noToAll = (style & MB_NOTOALL) != 0;
    // Builds the Yes/No part in order. For example, MB_YESNOCANCEL with both MB_YESTOALL and
    // MB_NOTOALL gives Yes, Yes to All, No, No to All, Cancel.
    auto yesNo = [&] {
        std::vector<ButtonSpec> row{{kYes, IDYES}};
        if (yesToAll)
            row.push_back({kYesToAll, IDYESTOALL});
        row.push_back({kNo, IDNO});
        if (noToAll)
            row.push_back({kNoToAll, IDNOTOALL});
        return row;
    };
    switch (style & MB_TYPEMASK) {
    case MB_OK: return {{kOk, IDOK}};
    case MB_OKCANCEL: return {{kOk, IDOK}, {kCancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {{kAbort, IDABORT}, {kRetry, IDRETRY}, {kIgnore, IDIGNORE}};
    case MB_YESNOCANCEL: {
        std::vector<ButtonSpec> row = yesNo();
        row.push_back({kCancel, IDCANCEL});
        return row;
    }
    case MB_YESNO: return yesNo();
    case MB_RETRYCANCEL: return {{kRetry, IDRETRY}, {kCancel, IDCANCEL}};
    case MB_CANCELTRYCONTINUE: return {{kCancel, IDCANCEL}, {kTryAgain, IDTRYAGAIN}, {kContinue, IDCONTINUE}};
    case MB_CONTINUEABORT: return {{kContinue, IDCONTINUE}, {kAbort, IDABORT}};
    case MB_SKIPSKIPALLCANCEL: return {{kSkip, IDSKIP}, {kSkipAll, IDSKIPALL}, {kCancel, IDCANCEL}};
    case MB_IGNOREIGNOREALLCANCEL: return {{kIgnore, IDIGNORE}, {kIgnoreAll, IDIGNOREALL}, {kCancel, IDCANCEL}};
    default: return {{kOk, IDOK}};
    }
}

// One item of the dialog template. The atom picks the button or static class. MakeTemplate
// converts the pixel rectangle to dialog units and the text to UTF-16.
struct ControlRecord {
    WORD atom = kStaticAtom;
    DWORD style = 0;
    RECT rect{};  // pixels
    int id = 0;
    std::string text;  // code page 936
};

// A button of the row. The width comes from CaptionWidth, so it already holds the countdown
// allowance when a countdown runs.
struct Button {
    int id = 0;
    std::string caption;
    int width = 0;
};

// One box being shown: everything the call works on, built on its stack.
struct Box {
    // The root window picked by ChooseOwner. Run disables it while the box is up and gives it back
    // the activation afterwards.
    HWND owner = nullptr;
    std::string message;
    std::string displayMessage;  // the message with over-long words broken for the screen
    std::string caption;
    UINT style = 0;
    // Seconds left before the default button is pressed for the user. OnCountdown decrements it
    // once per tick. XMessageBox turns 1000 or more into 10.
    int countdown = 0;
    int disabled = 0;
    bool buttonsDisabled = false;
    // When either coordinate is nonzero, Place uses the pair as the box's top-left corner instead
    // of centring the box.
    int x = 0;
    int y = 0;
    DWORD options = 0;
    UINT helpContext = 0;
    std::string company;
    std::string answerKey;
    int answerNumber = 0;
    DWORD reportData = 0;
    XMESSAGEBOX_REPORT_FUNCTION reportCallback = nullptr;
    std::string captions[kXmbCaptionCount];
    // Filled in Build for every standard caption. Because CaptionWidth adds the countdown
    // allowance whenever a countdown is set, each caption width includes it.
    int captionWidths[kXmbCaptionCount] = {};
    std::vector<std::string> customCaptions;
    int buttonWidth = 0;
    int buttonHeight = 0;
    int countdownAllowance = 0;
    int checkBoxHeight = 0;
    std::vector<Button> buttons;
    int defaultId = 0;
    int checkCaption = -1;  // kDontAsk, kDontTell or kDontShow
    // One of MB_DONOTASKAGAIN, MB_DONOTTELLAGAIN or MB_DONOTSHOWAGAIN, ORed into the result when
    // the check box is ticked. Zero means there is no check box.
    UINT answerBit = 0;
    // These two flags decide what Escape and the close item do. Cancel answers IDCANCEL, a lone OK
    // answers IDOK, and any other set leaves the close item greyed.
    bool hasCancel = false;
    bool okOnly = false;
    RECT messageRect{};
    HICON icon = nullptr;
    RECT iconRect{};
    HFONT font = nullptr;
    COLORREF textColour = kNoColour;
    COLORREF backColour = kNoColour;
    HBRUSH brush = nullptr;
    // The default button's caption as it was before the countdown started writing " = N" after it.
    // StopCountdown puts it back.
    std::string savedDefaultCaption;
    bool captionSaved = false;
    // Starts as the failure code, so Run returns it unchanged when the dialog cannot be created.
    UINT result = XMB_CANNOT_CREATE;
    // Set by End. Run's loop looks at it only when the queue is empty, so the messages already
    // posted are handled before the box closes.
    bool ended = false;
    std::vector<ControlRecord> controls;
    SIZE client{};  // pixels
    HWND dialog = nullptr;

    // Frees the font and brush that Build created. This runs when XMessageBox returns, after Run
    // has destroyed the dialog that used them.
    ~Box()
    {
        if (font)
            ::DeleteObject(font);
        if (brush)
            ::DeleteObject(brush);
    }
};

// Maps each live dialog to its Box, so nested boxes each find their own state. An entry is added
// at WM_INITDIALOG and erased at WM_NCDESTROY. Messages that arrive before WM_INITDIALOG find no
// entry and get default handling.
std::unordered_map<HWND, Box*>& Boxes()
{
    static std::unordered_map<HWND, Box*> boxes;
    return boxes;
}

Box* BoxOf(HWND dialog)
{
    auto it = Boxes().find(dialog);
    return it == Boxes().end() ? nullptr : it->second;
}

// A pointer value below 0x10000 is a string id passed as a pointer, in the MAKEINTRESOURCE manner,
// rather than a real string.
bool IsResourceId(LPCSTR text)
{
    return text && reinterpret_cast<std::uintptr_t>(text) < 0x10000;
}

UINT ResourceIdOf(LPCSTR text)
{
    return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(text));
}

// The first `maxBytes` of a string, never ending inside a double-byte character.
std::string Cut(std::string_view text, size_t maxBytes)
{
    return std::string(text.substr(0, GbkFitLength(text.data(), text.size(), maxBytes)));
}

// Reads at most fieldBytes, so a fixed array with no terminator is never read past its end, then
// cuts at a whole character.
std::string Bounded(const char* text, size_t fieldBytes, size_t maxBytes)
{
    return Cut(std::string_view(text, strnlen(text, fieldBytes)), maxBytes);
}

std::string LoadResourceString(HINSTANCE instance, UINT id, size_t maxBytes, bool* found = nullptr)
{
    // One spare byte leaves room for the terminator that LoadString writes. Its returned length
    // then trims the buffer, and a missing string gives an empty result.
    std::string buffer(maxBytes + 1, '\0');
    int length = ::LoadString(instance, id, buffer.data(), static_cast<int>(buffer.size()));
    if (found)
        *found = length > 0;
    buffer.resize(static_cast<size_t>(std::max(0, length)));
    return buffer;
}

// A text given as a string or as a string id; a missing string is empty.
std::string LoadText(LPCSTR text, HINSTANCE instance)
{
    if (!text)
        return {};
    if (IsResourceId(text))
        return LoadResourceString(instance, ResourceIdOf(text), kTextBytes);
    return Cut(text, kTextBytes);
}

void LoadCaptions(Box& box, const MessageBoxParams& params, HINSTANCE instance)
{
    for (int i = 0; i < kXmbCaptionCount; ++i) {
        std::string text = kCaptions[i].text;
        // The precedence is the caller's own caption when useOwnCaptions is set and the caption is
        // non-empty, then the string table unless MB_NORESOURCE is set, then the built-in text.
        std::string own = params.useOwnCaptions ? Bounded(params.captions[i], kXmbCaptionBytes, kCaptionBytes) : "";
        if (!own.empty()) {
            text = own;
        } else if (!(box.style & MB_NORESOURCE)) {
            bool found = false;
            std::string loaded = LoadResourceString(instance, kCaptions[i].stringId, kCaptionBytes, &found);
            if (found)
                text = loaded;
        }
        box.captions[i] = text;
    }
    // The Report button's own caption, when the caller gave one, comes first.
    std::string report;
    if (params.reportCaptionId)
        report = LoadResourceString(instance, params.reportCaptionId, kCaptionBytes);
    if (report.empty())
        report = Bounded(params.reportCaption, sizeof params.reportCaption, kCaptionBytes);
    if (!report.empty())
        box.captions[kReport] = report;

    std::string custom;
    if (params.customButtonsId)
        custom = LoadResourceString(instance, params.customButtonsId, kCustomCaptionBytes);
    if (custom.empty())
        custom = Bounded(params.customButtons, sizeof params.customButtons, kCustomCaptionBytes);
    // One button per caption between the line breaks, at most four; empty pieces make none.
    size_t start = 0;
    // Splits the captions at line breaks and drops a trailing CR from each piece. For example,
    // "Save\r\nDiscard\n\nLater" gives Save, Discard and Later. Using <= lets the piece after the
    // last break be read, and an empty text yields no button.
    while (start <= custom.size() && box.customCaptions.size() < 4) {
        size_t end = custom.find('\n', start);
        if (end == std::string::npos)
            end = custom.size();
        std::string piece = custom.substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        if (!piece.empty())
            box.customCaptions.push_back(piece);
        start = end + 1;
    }
}

SIZE TextExtent(HDC dc, const std::string& text)
{
    SIZE size{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

int CaptionWidth(const Box& box, HDC dc, const std::string& caption)
{
    // The text width plus 20 pixels of padding, but never less than the standard width. For
    // example, a caption 40 px wide with buttonWidth 88 gets 88, plus countdownAllowance while a
    // countdown runs.
    int width = std::max<int>(TextExtent(dc, caption).cx + 20, box.buttonWidth);
    return box.countdown > 0 ? width + box.countdownAllowance : width;
}

// Width of one whole character starting at `at`.
size_t CharLength(const std::string& text, size_t at)
{
    // A lead byte counts as two only when another byte follows it. A lead byte at the very end
    // counts as one, so the copy never reads past the text.
    return IsGbkLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// Word wrapping keeps a word whole even when it is wider than the line, so a long run without
// blanks (a path, a URL) would run off the screen. Such a run is broken at whole characters
// into pieces that fit; the text copied with Ctrl+C keeps the caller's message.
std::string BreakLongWords(HDC dc, const std::string& text, int limit)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Blanks and bytes of 0x80 and above are copied one whole character at a time. Only runs
        // of ASCII letters are ever broken here.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || static_cast<unsigned char>(c) >= 0x80) {
            size_t n = CharLength(text, i);
            out.append(text, i, n);
            i += n;
            continue;
        }
        // A Latin word: letters up to the next blank, line break or double-byte character.
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
               text[end] != '\r' && static_cast<unsigned char>(text[end]) < 0x80)
            ++end;
        std::string word = text.substr(i, end - i);
        if (TextExtent(dc, word).cx <= limit) {
            out += word;
        } else {
            std::string piece;
            for (char w : word) {
                // Starts a new line before the character that would overflow. Because the piece
                // must be non-empty first, a single character wider than the limit still gets a
                // line of its own.
                if (!piece.empty() && TextExtent(dc, piece + w).cx > limit) {
                    out += piece;
                    out += '\n';
                    piece.clear();
                }
                piece += w;
            }
            out += piece;
        }
        i = end;
    }
    return out;
}

SIZE MeasureMessage(HDC dc, const std::string& text, int limit)
{
    RECT r{0, 0, limit, limit};
    // DT_CALCRECT makes DrawText only measure. The width grows to the widest wrapped line and the
    // height to all lines.
    const UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    // An empty message is measured as one blank, so it still takes one line of height but no
    // width.
    if (text.empty()) {
        ::DrawText(dc, " ", 1, &r, format);
        return SIZE{0, r.bottom - r.top};
    }
    ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

HICON LoadBoxIcon(const MessageBoxParams& params, UINT style)
{
    // The precedence is the low 16 bits of iconId, then iconName, then the standard icon chosen by
    // the style. Any icon value in the style not named in the switch shows the exclamation icon.
    HINSTANCE instance = params.iconInstance ? params.iconInstance : resources::ProgramModule();
    if (params.iconId & 0xFFFF)
        return ::LoadIcon(instance, MAKEINTRESOURCE(params.iconId & 0xFFFF));
    if (params.iconName[0])
        return ::LoadIcon(instance, Bounded(params.iconName, sizeof params.iconName, 259).c_str());
    switch (style & MB_ICONMASK) {
    case 0: return nullptr;
    case MB_ICONHAND: return ::LoadIcon(nullptr, IDI_HAND);
    case MB_ICONQUESTION: return ::LoadIcon(nullptr, IDI_QUESTION);
    case MB_ICONASTERISK: return ::LoadIcon(nullptr, IDI_ASTERISK);
    default: return ::LoadIcon(nullptr, IDI_EXCLAMATION);
    }
}

HFONT MessageFont()
{
    NONCLIENTMETRICS metrics;
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return ::CreateFontIndirect(&metrics.lfMessageFont);
    // On failure the callers fall back to controls::DefaultFont. The destructor deletes only a
    // font that was created here.
    return nullptr;
}

// Lays the box out in pixels of its client area.
void Build(Box& box)
{
    const bool panel = (box.options & VistaStyle) != 0;
    const bool alignRight = panel || (box.options & RightJustifyButtons);

    // The panel look with no caller background paints the message area in the window colour. A
    // brush exists exactly when some background colour is set.
    if (box.backColour == kNoColour && panel)
        box.backColour = ::GetSysColor(COLOR_WINDOW);
    if (box.backColour != kNoColour)
        box.brush = ::CreateSolidBrush(box.backColour);

    LONG units = ::GetDialogBaseUnits();
    const int bx = LOWORD(units);
    const int by = HIWORD(units);
    // Converts dialog units to pixels. With base units 8×16, a button is 76×24 and the countdown
    // allowance is 26. The panel look adds 12 and 2, giving 88×26.
    box.buttonWidth = ::MulDiv(38, bx, 4);
    box.buttonHeight = ::MulDiv(12, by, 8);
    box.countdownAllowance = ::MulDiv(13, bx, 4);
    if (panel) {
        box.buttonWidth += ::MulDiv(6, bx, 4);
        box.buttonHeight += ::MulDiv(1, by, 8);
    }
    box.checkBoxHeight = ::MulDiv(10, by, 8);

    box.font = MessageFont();
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ oldFont = ::SelectObject(dc, box.font ? static_cast<HGDIOBJ>(box.font) : controls::DefaultFont());
    for (int i = 0; i < kXmbCaptionCount; ++i)
        box.captionWidths[i] = CaptionWidth(box, dc, box.captions[i]);

    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // For example, a 1920-pixel screen gives 950 in the panel look, 1040 otherwise, and 640 with
    // Narrow. Any icon bits in the style then take away 16 plus the loaded icon's width.
    int limit = panel ? screenWidth / 2 - 10 : screenWidth / 2 + 80;
    if (box.options & Narrow)
        limit = screenWidth / 3;
    SIZE iconSize = box.icon ? IconSize(box.icon) : SIZE{0, 0};
    if (box.style & MB_ICONMASK)
        limit -= 16 + iconSize.cx;
    limit = std::max(limit, 100);
    box.displayMessage = BreakLongWords(dc, box.message, limit);
    SIZE text = MeasureMessage(dc, box.displayMessage, limit);
    // A message taller than the screen is cut at a whole line, so the buttons stay reachable
    // (Ctrl+C still copies all of it).
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    const int line = std::max<int>(1, tm.tmHeight);
    // Whole lines only. With 16-pixel lines on a 1080-pixel screen, (1080 − 200) / 16 × 16 = 880
    // pixels of message at most.
    const int room = std::max(line, (screenHeight - 200) / line * line);
    text.cy = std::min<LONG>(text.cy, room);

    // Margins of 16 on the left, plus 12 on the right, with extra room above and below in the
    // panel look. The icon, when present, then moves the message right by the icon width plus its
    // margin.
    box.messageRect = RECT{16, panel ? 32 : 16, text.cx + 28, text.cy + (panel ? 61 : 29)};
    int width = box.messageRect.right + (panel ? 16 : 0);
    if (box.icon) {
        const int m = panel ? 24 : 8;
        ::OffsetRect(&box.messageRect, m + iconSize.cx, 0);
        width = box.messageRect.right + (panel ? 24 : 8);
        box.iconRect = RECT{m, m, m + iconSize.cx + 2, m + iconSize.cy + 2};
        box.controls.push_back({kStaticAtom, WS_CHILD | WS_VISIBLE | SS_ICON, box.iconRect, kIconControl, ""});
        SIZE my = TextExtent(dc, "My");
        // In the panel look, a message taller than one line starts level with the icon's top
        // instead of below the title gap.
        if (panel && text.cy > my.cy)
            box.messageRect.top = box.iconRect.top;
    }
    box.controls.push_back({kStaticAtom, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, box.messageRect,
                            kMessageControl, box.displayMessage});

    // The row of buttons: the caller's captions or the button set, then Help and Report.
    if (!box.customCaptions.empty()) {
        int id = IDCUSTOM1;
        for (const std::string& caption : box.customCaptions)
            box.buttons.push_back({id++, caption, CaptionWidth(box, dc, caption)});
    } else {
        for (const ButtonSpec& spec : ButtonSet(box.style))
            box.buttons.push_back({spec.id, box.captions[spec.caption], box.captionWidths[spec.caption]});
        box.hasCancel = std::any_of(box.buttons.begin(), box.buttons.end(),
                                    [](const Button& b) { return b.id == IDCANCEL; });
        box.okOnly = (box.style & MB_TYPEMASK) == MB_OK;
    }
    if (box.style & MB_HELP)
        box.buttons.push_back({IDHELPBUTTON, box.captions[kHelp], box.captionWidths[kHelp]});
    if (box.reportCallback)
        box.buttons.push_back({IDREPORT, box.captions[kReport], box.captionWidths[kReport]});

    // The MB_DEFBUTTON bits give a button index. MB_DEFBUTTON2 gives 1, the second button. An
    // index past 5 or past the last button falls back to the first, so defaultId always names a
    // button in the row.
    int number = static_cast<int>((box.style & MB_DEFMASK) >> 8);
    if (number > 5 || number >= static_cast<int>(box.buttons.size()))
        number = 0;
    box.defaultId = box.buttons[static_cast<size_t>(number)].id;

    int rowWidth = 0;
    for (const Button& b : box.buttons)
        rowWidth += b.width;
    // Six pixels between neighbouring buttons. For example, three buttons 88 wide make a row of
    // 276.
    rowWidth += 6 * (static_cast<int>(box.buttons.size()) - 1);
    int rowTop = std::max<int>(box.messageRect.bottom, box.icon ? box.iconRect.bottom : 0) + 5;
    if (box.icon || box.brush)
        rowTop += 9;
    int bottom = rowTop + box.buttonHeight + 12;
    width = std::max(width, rowWidth + 32);
    int checkWidth = 0;
    if (box.checkCaption >= 0) {
        checkWidth = box.captionWidths[box.checkCaption] + box.checkBoxHeight;
        width = std::max({width, checkWidth + 16, 17 + checkWidth});
    }

    // In the panel look or with RightJustifyButtons, the row ends 16 pixels from the right edge.
    // Otherwise it is centred in the box's width.
    int x = alignRight ? width - rowWidth - 16 : (width - rowWidth) / 2;
    for (const Button& b : box.buttons) {
        DWORD type = b.id == box.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        box.controls.push_back({kButtonAtom, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type,
                                RECT{x, rowTop, x + b.width, rowTop + box.buttonHeight}, b.id, b.caption});
        x += b.width + 6;
    }
    if (box.checkCaption >= 0) {
        // The check box sits 12 pixels below the row at the left margin and moves the bottom edge
        // down below itself.
        int top = rowTop + box.buttonHeight + 12;
        box.controls.push_back({kButtonAtom, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                RECT{17, top, 17 + checkWidth, top + box.checkBoxHeight}, kCheckBox,
                                box.captions[box.checkCaption]});
        bottom = top + box.checkBoxHeight + 8;
    }
    // The client size in pixels. MakeTemplate converts it to dialog units for the template header.
    box.client = SIZE{width, bottom};
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(nullptr, dc);
}

// The template as the platform lays dialogs out in memory: header, empty menu and class, the
// title, then each control on a 4-byte boundary with its class atom, title and no creation data.
class TemplateWriter {
public:
    void Word(WORD w)
    {
        // Writes the low byte first, as the template format expects.
        m_bytes.push_back(static_cast<BYTE>(w & 0xFF));
        m_bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    void Text(const std::string& gbk)
    {
        // Converts from code page 936 to UTF-16 and writes a terminating zero. An empty string
        // becomes a lone zero, meaning no title.
        for (char16_t c : codepage::ToUtf16(gbk))
            Word(static_cast<WORD>(c));
        Word(0);
    }
    template <typename T>
    void Raw(const T& value)
    {
        const BYTE* p = reinterpret_cast<const BYTE*>(&value);
        m_bytes.insert(m_bytes.end(), p, p + sizeof value);
    }
    void Align()
    {
        // Pads relative to the start of the buffer. MakeTemplate copies the buffer into DWORDs, so
        // that start is 4-byte aligned in memory.
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

short ToUnits(int pixels, int base, int scale)
{
    // The inverse of the MulDiv in Build. For example, 88 pixels with a base of 8 gives 88 × 4 / 8
    // = 44 units. The result is clamped to the range of a short.
    return static_cast<short>(std::clamp(pixels * scale / std::max(1, base), 0, 0x7FFF));
}

std::vector<DWORD> MakeTemplate(const Box& box)
{
    LONG units = ::GetDialogBaseUnits();
    const int bx = LOWORD(units);
    const int by = HIWORD(units);
    TemplateWriter out;
    DLGTEMPLATE header{};
    header.style = (box.style & MB_SYSTEMMODAL) ? kSystemModalBoxStyle : kBoxStyle;
    // This count must equal the number of item records written below, or the dialog reads the
    // wrong items.
    header.cdit = static_cast<WORD>(box.controls.size());
    header.cx = ToUnits(box.client.cx, bx, 4);
    header.cy = ToUnits(box.client.cy, by, 8);
    out.Raw(header);
    out.Word(0);  // no menu
    out.Word(0);  // the standard dialog class
    out.Text(box.caption);
    for (const ControlRecord& c : box.controls) {
        out.Align();
        DLGITEMTEMPLATE item{};
        item.style = c.style;
        item.x = ToUnits(c.rect.left, bx, 4);
        item.y = ToUnits(c.rect.top, by, 8);
        item.cx = ToUnits(c.rect.right - c.rect.left, bx, 4);
        item.cy = ToUnits(c.rect.bottom - c.rect.top, by, 8);
        item.id = static_cast<WORD>(c.id);
        out.Raw(item);
        // 0xFFFF tells the template that a class atom follows instead of a class name.
        out.Word(0xFFFF);
        out.Word(c.atom);
        out.Text(c.text);
        out.Word(0);  // no creation data
    }
    // Rounds up to whole DWORDs, which zero-fills the tail and gives the aligned start that
    // CreateDialogIndirectParam needs.
    std::vector<DWORD> aligned((out.Bytes().size() + 3) / 4, 0);
    std::memcpy(aligned.data(), out.Bytes().data(), out.Bytes().size());
    return aligned;
}

std::string WindowText(HWND hwnd)
{
    int length = ::GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

std::string WithoutAmpersands(const std::string& caption)
{
    std::string out;
    for (char c : caption) {
        if (c != '&')
            out += c;
    }
    return out;
}

std::string BuildCopyText(const Box& box)
{
    // The copy reads as dashes, title, dashes, message, dashes, the button captions without
    // ampersands separated by three blanks, and closing dashes, with CRLF line ends.
    const std::string dashes = std::string(27, '-') + "\r\n";
    std::string text = dashes + Cut(box.caption, kCopyTitleBytes) + "\r\n" + dashes +
                       Cut(box.message, kCopyMessageBytes) + "\r\n" + dashes;
    for (const Button& b : box.buttons)
        text += WithoutAmpersands(b.caption) + "   ";
    text += "\r\n" + dashes;
    return Cut(text, kCopyBytes);
}

void CopyToClipboard(const Box& box)
{
    std::string text = BuildCopyText(box);
    // When the clipboard is busy, nothing is copied and the box carries on.
    if (!::OpenClipboard(box.dialog))
        return;
    ::EmptyClipboard();
    window::PutClipboardText(CF_TEXT, text);
    ::CloseClipboard();
}

// The program's file name: what follows the last separator of its path.
std::string ProgramFileName()
{
    char path[1024] = {};
    DWORD length = ::GetModuleFileName(nullptr, path, sizeof path);
    // A path that fills the buffer is kept to its size less one. For example, "C:\\x\\app.exe"
    // gives "app.exe", extension included.
    std::string full(path, std::min<size_t>(length, sizeof path - 1));
    size_t slash = full.find_last_of("/\\");
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

void StopCountdown(Box& box)
{
    ::KillTimer(box.dialog, kCountdownTimer);
    // Safe to call on every command and click. The timer is killed each time, and the caption is
    // restored only once the countdown has changed it.
    if (box.captionSaved)
        ::SetDlgItemText(box.dialog, box.defaultId, box.savedDefaultCaption.c_str());
}

void EnableButtons(Box& box, bool enable)
{
    for (const Button& b : box.buttons) {
        if (b.id >= 1 && b.id <= kLastButtonId)
            ::EnableWindow(::GetDlgItem(box.dialog, b.id), enable);
    }
    box.buttonsDisabled = !enable;
}

void End(Box& box, UINT result)
{
    // Only records the answer. Run notices the flag and destroys the dialog itself.
    box.result = result;
    box.ended = true;
}

// Centred over the owner's window when there is one, kept on the screen.
void Place(Box& box)
{
    RECT frame{};
    ::GetWindowRect(box.dialog, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    POINT at{frame.left, frame.top};
    // Explicit coordinates win. Otherwise the box is centred on the owner's window rectangle.
    // Either way the box is then clamped on screen: a 400-wide box placed at x = 1700 on a 1920
    // screen moves to 1520.
    if (box.x || box.y) {
        at = POINT{box.x, box.y};
    } else if (box.owner) {
        RECT around{};
        ::GetWindowRect(box.owner, &around);
        at = POINT{around.left + (around.right - around.left - width) / 2,
                   around.top + (around.bottom - around.top - height) / 2};
    }
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    at.x = std::max(0, std::min<int>(at.x, screenWidth - width));
    at.y = std::max(0, std::min<int>(at.y, screenHeight - height));
    ::MoveWindow(box.dialog, at.x, at.y, width, height, TRUE);
}

void InitBox(HWND dialog, Box& box)
{
    box.dialog = dialog;
    // Every child gets the message font, so that text is drawn with the same font Build measured
    // with.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(box.font ? box.font : controls::DefaultFont()), FALSE);
    if (box.icon)
        ::SendDlgItemMessage(dialog, kIconControl, STM_SETICON, reinterpret_cast<WPARAM>(box.icon), 0);
    if (box.disabled > 0)
        EnableButtons(box, false);
    // The close item is greyed while the buttons are, and for good unless Escape can answer.
    if (box.disabled > 0 || !(box.hasCancel || box.okOnly))
        ::EnableMenuItem(::GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    ::CheckDlgButton(dialog, kCheckBox, BST_UNCHECKED);
    ::SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(box.defaultId), 0);
    if (HWND button = ::GetDlgItem(dialog, box.defaultId); button && ::IsWindowEnabled(button))
        ::SetFocus(button);
    if (box.style & (MB_TOPMOST | MB_SYSTEMMODAL))
        ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Place(box);
    if (box.countdown > 0)
        ::SetTimer(dialog, kCountdownTimer, 1000, nullptr);
    if (box.disabled > 0)
        ::SetTimer(dialog, kDisabledTimer, 1000, nullptr);
    ::SetForegroundWindow(dialog);
}

void OnCountdown(Box& box)
{
    HWND button = ::GetDlgItem(box.dialog, box.defaultId);
    // For example, a countdown of 3 shows "OK = 3", then "= 2", then "= 1" on the first three
    // ticks. The fourth tick presses the default button with the timeout bit.
    if (box.countdown < 1) {
        ::KillTimer(box.dialog, kCountdownTimer);
        ::SendMessage(box.dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<UINT>(box.defaultId) | XMB_TIMEOUT_BIT),
                      reinterpret_cast<LPARAM>(button));
        return;
    }
    if (!box.captionSaved) {
        box.savedDefaultCaption = Cut(WindowText(button), kSavedCaptionBytes);
        box.captionSaved = true;
    }
    CString shown;
    shown.Format("%s = %d", box.savedDefaultCaption.c_str(), box.countdown);
    ::SetWindowText(button, shown.GetString());
    --box.countdown;
}

void OnDisabledPeriod(Box& box)
{
    // Shows the seconds left in the title, then on the tick after reaching zero enables the
    // buttons and restores the title. The close item is enabled again only when Escape has an
    // answer.
    if (box.disabled > 0) {
        CString title;
        title.Format("%s %d", box.caption.c_str(), box.disabled);
        ::SetWindowText(box.dialog, title.GetString());
        --box.disabled;
        return;
    }
    ::KillTimer(box.dialog, kDisabledTimer);
    EnableButtons(box, true);
    if (box.hasCancel || box.okOnly)
        ::EnableMenuItem(::GetSystemMenu(box.dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    ::SetWindowText(box.dialog, box.caption.c_str());
    ::InvalidateRect(box.dialog, nullptr, TRUE);
}

bool IsButtonOf(const Box& box, int id)
{
    return std::any_of(box.buttons.begin(), box.buttons.end(), [id](const Button& b) { return b.id == id; });
}

void OnCommand(Box& box, WPARAM wParam)
{
    // Any command stops the countdown, even a click on the check box, so a user who starts
    // interacting is never answered for by the timer.
    StopCountdown(box);
    const bool timeout = (wParam & XMB_TIMEOUT_BIT) != 0;
    const int id = LOWORD(wParam);
    if (id == IDREPORT) {
        if (box.reportCallback)
            box.reportCallback(box.message.c_str(), box.reportData);
        return;
    }
    if (id == kCheckBox)
        return;
    if (id == IDHELPBUTTON) {
        char module[1024] = {};
        // Help opens the program's path with its extension replaced by .hlp, so "app.exe" becomes
        // "app.hlp". A dot before the last separator does not count as the extension.
        DWORD length = ::GetModuleFileName(nullptr, module, sizeof module);
        std::string path(module, std::min<size_t>(length, sizeof module - 1));
        size_t dot = path.find_last_of('.');
        size_t slash = path.find_last_of("/\\");
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            path.erase(dot);
        path += ".hlp";
        if (box.helpContext)
            ::WinHelp(box.dialog, path.c_str(), HELP_CONTEXT, box.helpContext);
        else
            ::WinHelp(box.dialog, path.c_str(), HELP_PARTIALKEY, 0);
        return;
    }
    // Escape, the close box and Cancel, refused while the buttons are disabled.
    if (id == IDCANCEL && !timeout) {
        if (box.buttonsDisabled)
            return;
        if (box.hasCancel)
            End(box, IDCANCEL);
        else if (box.okOnly)
            End(box, IDOK);
        return;
    }
    // A timed-out IDCANCEL default reaches this point too. Ids of controls that are not buttons of
    // the row are ignored.
    if (id == IDCLOSE || !IsButtonOf(box, id))
        return;
    if (box.buttonsDisabled && !timeout)
        return;
    // For example, Yes pressed by the countdown with the box ticked gives IDYES | XMB_TIMEOUT_BIT
    // | answerBit.
    UINT result = static_cast<UINT>(id) | (timeout ? XMB_TIMEOUT_BIT : 0);
    const bool ticked = box.answerBit && ::IsDlgButtonChecked(box.dialog, kCheckBox) == BST_CHECKED;
    if (ticked)
        result |= box.answerBit;
    End(box, result);
    // Stores the whole result under the encoded key, so a later call with the same company, key
    // and number returns it without showing the box.
    if (ticked && !box.answerKey.empty())
        XMessageBoxWriteAnswer(box.company.c_str(),
                               XMessageBoxAnswerValueName(box.answerKey.c_str(), box.answerNumber).c_str(), result);
}

// The message area's bottom as the dialog shows it.
int MessageBottom(const Box& box)
{
    HWND message = ::GetDlgItem(box.dialog, kMessageControl);
    RECT r{};
    ::GetWindowRect(message, &r);
    POINT corner{r.left, r.bottom};
    ::ScreenToClient(box.dialog, &corner);
    return corner.y;
}

// Returning FALSE for WM_INITDIALOG keeps the focus that InitBox gave the default button.
INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* box = reinterpret_cast<Box*>(lParam);
        Boxes()[dialog] = box;
        InitBox(dialog, *box);
        return FALSE;
    }
    Box* box = BoxOf(dialog);
    if (!box)
        return FALSE;
    switch (message) {
    case WM_TIMER:
        if (wParam == kCountdownTimer)
            OnCountdown(*box);
        else if (wParam == kDisabledTimer)
            OnDisabledPeriod(*box);
        return TRUE;
    // A click anywhere on the box or its frame stops the countdown. Returning FALSE keeps the
    // normal handling of the click.
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        StopCountdown(*box);
        return FALSE;
    case WM_COMMAND:
        OnCommand(*box, wParam);
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        // Without a brush the statics keep the system colours. With one, only the message and icon
        // use it, while the check box keeps its default.
        if (!box->brush)
            return FALSE;
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(dc, box->backColour);
        ::SetTextColor(dc, box->textColour == kNoColour ? ::GetSysColor(COLOR_WINDOWTEXT) : box->textColour);
        int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        // The icon sits on the message area too, so it shares its background.
        if (id == kMessageControl || id == kIconControl)
            return reinterpret_cast<INT_PTR>(box->brush);
        return FALSE;
    }
    case WM_ERASEBKGND: {
        if (!box->brush)
            return FALSE;
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Paints the whole client in the button face, then the strip down to the message's bottom
        // in the brush, which gives the two-tone panel look.
        RECT client{};
        ::GetClientRect(dialog, &client);
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        RECT top = client;
        top.bottom = MessageBottom(*box);
        ::FillRect(dc, &top, box->brush);
        return TRUE;
    }
    case WM_NCDESTROY:
        Boxes().erase(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

UINT Run(Box& box)
{
    std::vector<DWORD> bytes = MakeTemplate(box);
    // Created modeless and run by the loop below, so the box can handle Ctrl+C and the ended flag
    // itself.
    HWND dialog = ::CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                              bytes.size() * sizeof(DWORD), box.owner, &BoxProc,
                                              reinterpret_cast<LPARAM>(&box));
    if (!dialog)
        return box.result;
    // Remembers whether the owner was enabled, so the owner is re-enabled only if this box
    // disabled it.
    const bool ownerWasEnabled = box.owner && ::IsWindowEnabled(box.owner);
    if (ownerWasEnabled)
        ::EnableWindow(box.owner, FALSE);
    ::UpdateWindow(dialog);
    modal::NotifyEnter(dialog);
    MSG msg{};
    while (::IsWindow(dialog)) {
        if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The caller's loop must see the quit too, once the box is gone.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // Ctrl+C is taken before IsDialogMessage and copies the whole box as text.
            if (msg.message == WM_KEYDOWN && msg.wParam == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
                CopyToClipboard(box);
                continue;
            }
            if (!::IsDialogMessage(dialog, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            continue;
        }
        if (box.ended)
            break;
        ::WaitMessage();
    }
    // Re-enables the owner before the dialog is destroyed, so activation can return to the owner
    // rather than to another program.
    if (ownerWasEnabled && ::IsWindow(box.owner))
        ::EnableWindow(box.owner, TRUE);
    if (::IsWindow(dialog))
        ::DestroyWindow(dialog);
    if (box.owner && ::IsWindow(box.owner) && ownerWasEnabled)
        ::SetActiveWindow(box.owner);
    return box.result;
}

HWND ChooseOwner(HWND owner)
{
    // Uses the top-level window of the given owner. Without one, it uses the last active popup of
    // the active window, which may be nullptr.
    if (owner && ::IsWindow(owner))
        return ::GetAncestor(owner, GA_ROOT);
    HWND active = ::GetActiveWindow();
    return active ? ::GetLastActivePopup(active) : nullptr;
}

} // namespace

MessageBoxParams::MessageBoxParams()
    : helpContext(0), countdownSeconds(0), disabledSeconds(0), x(0), y(0), options(0), stringInstance(nullptr),
      iconInstance(nullptr), iconId(0), iconName{}, customButtonsId(0), customButtons{}, reportCaptionId(0),
      reportCaption{}, company{}, answerKey(nullptr), answerNumber(0), reportData(0), reportCallback(nullptr),
      textColor(kNoColour), backgroundColor(kNoColour), useOwnCaptions(FALSE), captions{}
{
}

void MessageBoxParams::SetCustomButtons(LPCSTR text)
{
    // Cuts at a whole character, leaving room for the terminator that memcpy copies with the text.
    std::string cut = Cut(text ? text : "", sizeof customButtons - 1);
    std::memcpy(customButtons, cut.c_str(), cut.size() + 1);
}

UINT XMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style, const MessageBoxParams* params)
{
    const MessageBoxParams defaults;
    const MessageBoxParams& p = params ? *params : defaults;
    HINSTANCE strings = p.stringInstance ? p.stringInstance : resources::ProgramModule();
    owner = ChooseOwner(owner);

    // A system-modal box with the hand icon goes to the system message box instead of being built
    // here.
    if ((style & MB_ICONHAND) && (style & MB_SYSTEMMODAL)) {
        std::string message = LoadText(text, strings);
        std::string title = caption ? LoadText(caption, strings) : std::string("Error");
        return static_cast<UINT>(::MessageBoxA(owner, message.c_str(), title.c_str(), style));
    }

    Box box;
    box.owner = owner;
    box.style = style;
    box.answerKey = p.answerKey ? Cut(p.answerKey, kTextBytes) : "";
    box.company = Bounded(p.company, sizeof p.company, 259);
    box.answerNumber = p.answerNumber;
    // When several check-box flags are set, "don't ask" wins over "don't tell", which wins over
    // "don't show".
    if (style & MB_DONOTASKAGAIN) {
        box.checkCaption = kDontAsk;
        box.answerBit = MB_DONOTASKAGAIN;
    } else if (style & MB_DONOTTELLAGAIN) {
        box.checkCaption = kDontTell;
        box.answerBit = MB_DONOTTELLAGAIN;
    } else if (style & MB_DONOTSHOWAGAIN) {
        box.checkCaption = kDontShow;
        box.answerBit = MB_DONOTSHOWAGAIN;
    }
    if (box.answerBit && !box.answerKey.empty()) {
        DWORD remembered = XMessageBoxReadAnswer(box.company.c_str(), box.answerKey.c_str(), box.answerNumber);
        // A remembered answer that holds any check-box bit is returned at once, and the box is not
        // shown.
        if (remembered & MB_CHECKBOXMASK)
            return remembered;
    }

    // 1000 seconds or more becomes 10.
    box.countdown = p.countdownSeconds >= 1000 ? 10 : p.countdownSeconds;
    box.disabled = p.disabledSeconds >= 1000 ? 10 : p.disabledSeconds;
    box.x = p.x;
    box.y = p.y;
    // This platform reports version 6.1, where the box takes the panel look.
    box.options = p.options | VistaStyle;
    box.helpContext = p.helpContext;
    box.reportData = p.reportData;
    box.reportCallback = p.reportCallback;
    box.textColour = p.textColor;
    box.backColour = p.backgroundColor;
    box.message = LoadText(text, strings);
    box.caption = caption ? LoadText(caption, strings) : std::string("Error");
    LoadCaptions(box, p, strings);
    box.icon = LoadBoxIcon(p, style);

    xmsgbox::Shown shown{owner, box.message, box.caption, style, Bounded(p.customButtons, sizeof p.customButtons, 259),
                         box.countdown, 0, false};
    xmsgbox::Script* script = xmsgbox::CurrentScript();
    // A script that holds an answer supplies the result. The box is recorded as scripted and is
    // never built or shown.
    if (script && script->Take(&shown.result)) {
        shown.scripted = true;
        script->Record(shown);
        return shown.result;
    }
    if (!window::CurrentHost()) {
        // No desktop to show it on: nobody could answer, so the box fails as one that cannot
        // be created instead of waiting for input forever.
        if (script)
            script->Record(shown);
        return XMB_CANNOT_CREATE;
    }
    Build(box);
    // Plays the sound matching the style's icon bits, unless MB_NOSOUND is set.
    if (!(style & MB_NOSOUND))
        ::MessageBeep(style & MB_ICONMASK);
    shown.result = Run(box);
    if (script)
        script->Record(shown);
    return shown.result;
}

std::string XMessageBoxAnswerKeyPath(LPCSTR company)
{
    // For example, company "Example" and program "app.exe" give
    // "Software\\Example\\app.exe\\XMessageBox". An empty company leaves that level out.
    std::string path = "Software\\";
    if (company && *company)
        path += std::string(company) + "\\";
    return path + ProgramFileName() + "\\XMessageBox";
}

std::string XMessageBoxAnswerValueName(LPCSTR answerKey, int answerNumber)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz98";
    std::string key = answerKey ? std::string(answerKey).substr(0, kAnswerKeyBytes) : "";
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned byte = static_cast<unsigned char>(key[i]);
        // Each byte plus five times its position, kept to the low six bits, picks a character. 'A'
        // (65) at position 0 becomes 'B', and at position 1 (70 & 63 = 6) becomes 'G'. The answer
        // number is then appended.
        key[i] = kAlphabet[(byte + 5 * i) & 63];
    }
    return key + std::to_string(answerNumber);
}

DWORD XMessageBoxReadAnswer(LPCSTR company, LPCSTR answerKey, int answerNumber)
{
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_CURRENT_USER, XMessageBoxAnswerKeyPath(company).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    LSTATUS status = ::RegQueryValueEx(key, XMessageBoxAnswerValueName(answerKey, answerNumber).c_str(), nullptr,
                                       &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    // Returns 0 when the key or value is missing or the value is not a 4-byte DWORD, and 0 holds
    // no check-box bit.
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

void XMessageBoxWriteAnswer(LPCSTR company, LPCSTR valueName, DWORD value)
{
    HKEY key = nullptr;
    // Creates the key when needed. Failures are ignored, so the answer is simply not remembered.
    if (::RegCreateKeyEx(HKEY_CURRENT_USER, XMessageBoxAnswerKeyPath(company).c_str(), 0, nullptr,
                         REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueEx(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
}

namespace xmsgbox {

Script* CurrentScript()
{
    // Gives the script that records and may answer boxes, or nullptr when there is none.
    return Script::Current();
}

} // namespace xmsgbox
