// Dialog templates laid out in memory: built byte by byte, read into windows placed in dialog
// units, run modally with scripted keys; truncated and malformed bytes make no window and are
// never read past their end.
#include "MfcTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/Icons.h"

#include <cstring>
#include <memory>

using namespace mfctest;

namespace {

// A class, title or menu entry: an ordinal (0xFFFF and a word) or a UTF-16 string.
struct Ref {
    // When ordinal is true, Entry writes 0xFFFF and then value and ignores text; otherwise it
    // writes text as zero-terminated UTF-16 and ignores value.
    bool ordinal = false;
    WORD value = 0;
    std::string text;  // UTF-8
};
Ref Atom(WORD value) { return Ref{true, value, {}}; }
Ref Text(std::string utf8) { return Ref{false, 0, std::move(utf8)}; }

// Writes a template as a program builds one in memory: header, menu, class, title, optional
// font, then each control on a 4-byte boundary with class, title and creation data.
class TemplateBytes {
public:
    TemplateBytes(DWORD style, const std::string& title, WORD count, short cx, short cy, WORD pointSize = 0,
                  const std::string& face = {})
    {
        // The fixed 18-byte header is style, extended style 0, item count, x and y both 0, then cx
        // and cy. That puts the menu word at offset 18, the class word at offset 20 (the offset
        // the dialog-class-ordinal case patches) and the title at 22.
        Dword(style);
        Dword(0);
        Word(count);
        Word(0);
        Word(0);
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(0);  // no menu
        Word(0);  // the standard dialog class
        String(title);
        // The point size and face follow the title only when the style asks for them, so a
        // template without DS_SETFONT ends with its title.
        if (style & DS_SETFONT) {
            Word(pointSize);
            String(face);
        }
    }

    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, const Ref& cls, const Ref& title,
              std::vector<BYTE> creation = {})
    {
        // Each item must start on a 4-byte boundary, so zero bytes pad whatever came before; an
        // item ending at offset 30 gets two zeros and the next one starts at 32. The header of
        // BoxTemplate ends at 28 (18 + 2 + 2 + 6 for "提示" and its zero), so no padding is needed
        // there.
        while (bytes.size() % 4)
            bytes.push_back(0);
        Dword(style);
        Dword(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        Entry(cls);
        Entry(title);
        // Without creation data the item still ends with one zero size word, which keeps the count
        // of following bytes explicit for the reader.
        if (creation.empty()) {
            Word(0);
            return;
        }
        // The size word counts its own two bytes: three bytes of data give 5, which is what
        // CreationDataReachesTheControl expects to see first. No padding follows the data; the
        // next Item call adds it.
        Word(static_cast<WORD>(creation.size() + 2));
        bytes.insert(bytes.end(), creation.begin(), creation.end());
    }

    // Little-endian: 0x1234 is stored as 0x34 then 0x12.
    void Word(WORD w)
    {
        bytes.push_back(static_cast<BYTE>(w & 0xFF));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    void Dword(DWORD d)
    {
        // The low word goes first, so the whole DWORD is little-endian too.
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void String(const std::string& utf8)
    {
        // Each UTF-16 unit from the UTF-8 conversion becomes one word, and a zero word always ends
        // the string; an empty string writes only that zero, and "x" writes 78 00 00 00.
        for (char16_t unit : codepage::ToUtf16(utf8, CP_UTF8))
            Word(static_cast<WORD>(unit));
        Word(0);
    }
    void Entry(const Ref& ref)
    {
        if (ref.ordinal) {
            Word(0xFFFF);
            Word(ref.value);
        } else {
            String(ref.text);
        }
    }

    // Public so the malformed cases can cut, patch and extend the finished bytes directly.
    std::vector<BYTE> bytes;
};

constexpr DWORD kBoxStyle = 0x90C80880;        // popup, visible, caption, system menu, centred, modal frame
constexpr DWORD kSystemBoxStyle = 0x90C80882;  // the same, system modal
// Ordinals of the predefined control classes; kBoxControls gives the name each should produce once
// ClassOf upper-cases it.
constexpr WORD kButton = 0x80;
constexpr WORD kEdit = 0x81;
constexpr WORD kStatic = 0x82;
constexpr WORD kListBox = 0x83;
constexpr WORD kScrollBar = 0x84;
constexpr WORD kComboBox = 0x85;

struct Expected {
    WORD id;
    const char* cls;
    const char* text;  // UTF-8
    // Right and bottom are derived: the icon at x 7, cx 21 and y 7, cy 20 gives {7, 7, 28, 27}.
    RECT dlu;          // x, y, x + cx, y + cy
};

// The message-box-like template the program builds: an icon, the message, two buttons; and
// one control of every other predefined class, one of them named instead of given by atom.
TemplateBytes BoxTemplate(DWORD style)
{
    // The count of 8 must match the eight Item calls below; 200 by 90 dialog units is the client
    // size that ExpectBoxLaidOut checks.
    TemplateBytes t(style, "提示", 8, 200, 90);
    // Its title is an ordinal rather than text, so the control shows an icon and its expected
    // window text is empty.
    t.Item(WS_CHILD | WS_VISIBLE | SS_ICON, 7, 7, 21, 20, 1000, Atom(kStatic), Atom(32515));
    t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT, 36, 9, 150, 24, 1001, Atom(kStatic), Text("文件已保存,是否关闭窗口?"));
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 48, 68, 50, 14, IDOK, Atom(kButton), Text("确定"));
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 104, 68, 50, 14, IDCANCEL, Atom(kButton),
           Text("取消"));
    // The one control whose class is given by name instead of atom; it must still come out as an
    // EDIT window.
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 36, 36, 80, 12, 1002, Text("Edit"), Text("名称"));
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 120, 36, 70, 26, 1003, Atom(kListBox), Text(""));
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 36, 50, 80, 60, 1004, Atom(kComboBox), Text(""));
    t.Item(WS_CHILD | WS_VISIBLE | SBS_HORZ, 7, 84, 186, 6, 1005, Atom(kScrollBar), Text(""));
    return t;
}

// Listed in the same order and with the same geometry as the items in BoxTemplate, each rectangle
// being x, y, x + cx, y + cy in dialog units.
const Expected kBoxControls[] = {
    {1000, "STATIC", "", {7, 7, 28, 27}},
    {1001, "STATIC", "文件已保存,是否关闭窗口?", {36, 9, 186, 33}},
    {IDOK, "BUTTON", "确定", {48, 68, 98, 82}},
    {IDCANCEL, "BUTTON", "取消", {104, 68, 154, 82}},
    {1002, "EDIT", "名称", {36, 36, 116, 48}},
    {1003, "LISTBOX", "", {120, 36, 190, 62}},
    {1004, "COMBOBOX", "", {36, 50, 116, 110}},
    {1005, "SCROLLBAR", "", {7, 84, 193, 90}},
};

struct InitSeen {
    bool called = false;
    LPARAM param = 0;
};
// Global because RecordingProc is a plain function with no context; each test case resets it
// before creating a dialog so that a stale record cannot pass.
InitSeen g_init;

// Returns TRUE for WM_INITDIALOG, and ends the dialog with the command id for OK or Cancel, so a
// modal run returns IDOK or IDCANCEL; everything else is left to default handling.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_init = InitSeen{true, lParam};
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

std::string ClassOf(HWND hwnd)
{
    char name[64] = {};
    // The buffer holds at most 63 characters plus the zero, ample for the predefined names;
    // upper-casing lets the atom-created and name-created controls compare alike.
    GetClassName(hwnd, name, sizeof name);
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string TextOf(HWND hwnd)
{
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

// Both corners of the window rectangle are mapped, so the result includes any border and can be
// compared with MapDialogRect of the template's rectangle.
RECT ClientRectOf(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    POINT topLeft{r.left, r.top};
    POINT bottomRight{r.right, r.bottom};
    ScreenToClient(dialog, &topLeft);
    ScreenToClient(dialog, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

class DialogTemplates : public MfcTest {
protected:
    void TearDown() override
    {
        // Blocks stay allocated for the whole test, because CreateDialogIndirectParam and
        // DialogBoxIndirectParam read through the pointers InGlobalBlock hands out.
        for (HGLOBAL block : m_blocks)
            GlobalFree(block);
        MfcTest::TearDown();
    }

    // The template copied into a global block, as a program hands it over without its size.
    const DLGTEMPLATE* InGlobalBlock(const std::vector<BYTE>& bytes)
    {
        // The block is exactly the template's size, so a reader given no length can bound itself
        // only by the block; the 40-byte head case depends on that.
        HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, bytes.size());
        m_blocks.push_back(block);
        void* memory = GlobalLock(block);
        std::memcpy(memory, bytes.data(), bytes.size());
        return static_cast<const DLGTEMPLATE*>(memory);
    }

    void ExpectBoxLaidOut(HWND dialog, DWORD style)
    {
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(g_init.called);
        // 0x5151 is the init parameter the creating test passes, so this shows WM_INITDIALOG
        // carried it through.
        EXPECT_EQ(g_init.param, 0x5151);
        EXPECT_EQ(TextOf(dialog), std::string(Gbk("提示").GetString()));
        DWORD actual = static_cast<DWORD>(GetWindowLong(dialog, GWL_STYLE));
        // Only these frame bits are compared, so kBoxStyle and kSystemBoxStyle each check that
        // their system-modal bit survives while other bits may be adjusted by creation.
        EXPECT_EQ(actual & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SYSMODAL),
                  style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SYSMODAL));
        EXPECT_TRUE(IsWindowVisible(dialog));  // WS_VISIBLE in the template

        RECT client;
        GetClientRect(dialog, &client);
        // The template size maps to the client area rather than the outer window, so caption and
        // frame come on top of it.
        RECT size{0, 0, 200, 90};
        MapDialogRect(dialog, &size);
        EXPECT_EQ(client.right, size.right);  // the template gives the client area
        EXPECT_EQ(client.bottom, size.bottom);

        // DS_CENTER without a parent: centred on the screen.
        RECT outer;
        GetWindowRect(dialog, &outer);
        // A tolerance of 1 covers rounding when an odd width or height is halved.
        EXPECT_NEAR((outer.left + outer.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
        EXPECT_NEAR((outer.top + outer.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

        for (const Expected& e : kBoxControls) {
            HWND control = GetDlgItem(dialog, e.id);
            ASSERT_NE(control, nullptr) << e.id;
            EXPECT_EQ(ClassOf(control), e.cls) << e.id;
            // List and combo boxes are exempt from the text check and the bottom check below,
            // since their height may follow their items.
            bool ownHeight = e.cls == std::string("COMBOBOX") || e.cls == std::string("LISTBOX");
            if (!ownHeight) {
                EXPECT_EQ(TextOf(control), std::string(Gbk(e.text).GetString())) << e.id;
            }
            // For example, the edit's {36, 36, 116, 48} is converted to pixels with the dialog's
            // own base units before it is compared.
            RECT expected = e.dlu;
            MapDialogRect(dialog, &expected);
            RECT actualRect = ClientRectOf(dialog, control);
            EXPECT_EQ(actualRect.left, expected.left) << e.id;
            EXPECT_EQ(actualRect.top, expected.top) << e.id;
            EXPECT_EQ(actualRect.right, expected.right) << e.id;
            if (!ownHeight) {  // list boxes and combo boxes may fit their height to their items
                EXPECT_EQ(actualRect.bottom, expected.bottom) << e.id;
            }
        }
        // The ordinal title of the icon control names the system exclamation icon.
        EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessage(dialog, 1000, STM_GETICON, 0, 0)),
                  LoadIcon(nullptr, IDI_EXCLAMATION));
        // The default push button of the template is the dialog's default.
        EXPECT_EQ(LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)), IDOK);
    }

    std::vector<HGLOBAL> m_blocks;
};

TEST_F(DialogTemplates, BoxTemplateMakesItsControlsWhereTheDialogUnitsSay)
{
    struct Case {
        const char* name;
        DWORD style;
        // Sized cases pass the vector with its length; unsized ones copy the same bytes into a
        // global block and pass no length.
        bool sized;
    };
    const Case cases[] = {
        {"0x90C80880 with its size", kBoxStyle, true},
        {"0x90C80882 from a global block", kSystemBoxStyle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so the second case cannot pass on the first case's WM_INITDIALOG record.
        g_init = {};
        TemplateBytes t = BoxTemplate(c.style);
        // Points into t.bytes, which outlives the creation call within this iteration.
        auto* header = reinterpret_cast<const DLGTEMPLATE*>(t.bytes.data());
        HWND dialog = c.sized ? CreateDialogIndirectParam(nullptr, header, t.bytes.size(), nullptr, &RecordingProc, 0x5151)
                              : CreateDialogIndirectParam(nullptr, InGlobalBlock(t.bytes), nullptr, &RecordingProc, 0x5151);
        ExpectBoxLaidOut(dialog, c.style);
        if (c.sized)
            Save(dialog, "InMemoryDialog.png");
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTemplates, TemplateFontSetsTheUnitsAndTheControlsFont)
{
    TemplateBytes t(kBoxStyle | DS_SETFONT, "字体", 1, 160, 60, 12, "宋体");
    t.Item(WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 20, 1001, Atom(kStatic), Text("大字"));
    HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(t.bytes.data()),
                                            t.bytes.size(), nullptr, &RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    // own maps 4 by 8 dialog units, one base unit each way, so own.bottom is the dialog's base
    // height, and the template font should raise it above the standard one.
    LONG standard = GetDialogBaseUnits();
    RECT own{0, 0, 4, 8};
    MapDialogRect(dialog, &own);
    EXPECT_GT(own.bottom, HIWORD(standard));  // 12 points is taller than the standard 9-point face
    HWND label = GetDlgItem(dialog, 1001);
    auto font = reinterpret_cast<HFONT>(SendMessage(label, WM_GETFONT, 0, 0));
    // The label must get the template's font rather than the default one.
    EXPECT_NE(font, controls::DefaultFont());
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    // Matches 12 points at 96 dots per inch: 12 × 96 / 72 = 16, negative because it is a character
    // height.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_STREQ(lf.lfFaceName, Gbk("宋体").GetString());
    // 10 + 100 = 110 and 10 + 20 = 30; only the right edge is checked, as the height may follow
    // the font.
    RECT expected{10, 10, 110, 30};
    MapDialogRect(dialog, &expected);
    EXPECT_EQ(ClientRectOf(dialog, label).right, expected.right);
    DestroyWindow(dialog);
}

TEST_F(DialogTemplates, CreationDataReachesTheControl)
{
    // Static so the capture-less lambda below, converted to a window procedure pointer, can write
    // to it.
    static std::vector<BYTE> seen;
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            const auto* data = static_cast<const BYTE*>(cs->lpCreateParams);
            // The first word of the creation data is its size and counts itself, so copying that
            // many bytes from the pointer includes the size word; with no data the size is 0 and
            // nothing is copied.
            WORD size = data ? static_cast<WORD>(data[0] | (data[1] << 8)) : 0;
            seen.assign(data, data + size);
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = "CreationDataProbe";
    RegisterClass(&wc);
    TemplateBytes t(kBoxStyle, "数据", 1, 100, 40);
    // The class is named by text, and three bytes of creation data give a size word of 5.
    t.Item(WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, 7, Text("CreationDataProbe"), Text(""), {0xAB, 0xCD, 0xEF});
    seen.clear();
    HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(t.bytes.data()),
                                            t.bytes.size(), nullptr, &RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(seen, (std::vector<BYTE>{5, 0, 0xAB, 0xCD, 0xEF}));  // the size word counts itself
    DestroyWindow(dialog);
}

// Each case as its own heap block of exactly its size, so a read past the end is caught.
TEST_F(DialogTemplates, TruncatedAndMalformedTemplatesMakeNoWindow)
{
    std::vector<BYTE> good = BoxTemplate(kBoxStyle).bytes;
    auto fails = [&](const std::vector<BYTE>& bytes) {
        // At least one byte is allocated so that even the empty case has a real pointer; otherwise
        // the block is exactly the template's length.
        auto copy = std::make_unique<BYTE[]>(std::max<size_t>(bytes.size(), 1));
        if (!bytes.empty())
            std::memcpy(copy.get(), bytes.data(), bytes.size());
        auto* header = reinterpret_cast<const DLGTEMPLATE*>(copy.get());
        // A case fails only if all three entry points refuse it: the reader has no value, the
        // modeless call returns null, and the modal call returns -1.
        bool unread = !dialogs::ReadTemplate(header, bytes.size()).has_value();
        HWND dialog = CreateDialogIndirectParam(nullptr, header, bytes.size(), nullptr, &RecordingProc, 0);
        INT_PTR modal = DialogBoxIndirectParam(nullptr, header, bytes.size(), nullptr, &RecordingProc, 0);
        return unread && dialog == nullptr && modal == -1;
    };
    // Every proper prefix of a valid template, down to zero bytes, must be refused; the full
    // length is then shown to be readable.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_TRUE(fails(std::vector<BYTE>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length))))
            << "cut to " << length << " of " << good.size() << " bytes";
    ASSERT_TRUE(dialogs::ReadTemplate(good.data(), good.size()).has_value());

    // The template is taken by value, so patching leaves the caller's copy untouched.
    auto patched = [](TemplateBytes t, size_t at, std::vector<BYTE> with) {
        std::copy(with.begin(), with.end(), t.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return t.bytes;
    };
    // A single control at 0, 0 sized 10 by 10 with id 1, so each malformed case changes just one
    // thing.
    auto one = [](const Ref& cls, const Ref& title, std::vector<BYTE> creation = {}) {
        TemplateBytes t(kBoxStyle, "坏", 1, 100, 40);
        t.Item(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 1, cls, title, std::move(creation));
        return t;
    };
    // 0x86 is one past kComboBox, outside the predefined atoms listed above.
    TemplateBytes unknownAtom = one(Atom(0x86), Text("x"));
    TemplateBytes creation = one(Atom(kButton), Text("x"), {1, 2, 3, 4});
    std::vector<BYTE> creationTooLong = creation.bytes;
    // The last six bytes are the size word (6 for four data bytes) and the data, so this is the
    // size word's low byte.
    creationTooLong[creationTooLong.size() - 6] = 40;  // the size word claims 40 bytes
    std::vector<BYTE> creationOfOne = creation.bytes;
    // A size of 1 is less than the two bytes of the size word itself.
    creationOfOne[creationOfOne.size() - 6] = 1;
    std::vector<BYTE> unterminated = one(Atom(kButton), Text("确定")).bytes;
    // Appending 'A' and one zero byte adds a single UTF-16 unit, so the title now runs to the end
    // of the data without a terminator.
    unterminated.resize(unterminated.size() - 4);  // drop the title's zero and the creation word
    unterminated.push_back('A');
    unterminated.push_back(0);
    // The header claims 65535 controls but no item follows.
    TemplateBytes manyItems(kBoxStyle, "多", 0xFFFF, 100, 40);
    TemplateBytes classOrdinal(kBoxStyle, "类", 0, 100, 40);
    // Offset 20 is the class word. Writing 0xFFFF, 2 there turns it into an ordinal and overwrites
    // "类", so the title starting at 24 is just its zero and the length stays the same.
    std::vector<BYTE> dialogClassOrdinal = patched(classOrdinal, 20, {0xFF, 0xFF, 0x02, 0x00});
    // The first two words become 1 and 0xFFFF, the pair that opens an extended template, which
    // this reader refuses.
    std::vector<BYTE> extended = patched(one(Atom(kButton), Text("x")), 0, {0x01, 0x00, 0xFF, 0xFF});
    TemplateBytes fontless(kBoxStyle | DS_SETFONT, "字", 0, 100, 40, 9, "宋体");
    std::vector<BYTE> fontCut = fontless.bytes;
    // The face is the last thing in a template with no controls, so dropping two bytes removes
    // exactly its zero.
    fontCut.resize(fontCut.size() - 2);  // the face loses its zero

    const std::pair<const char*, std::vector<BYTE>> cases[] = {
        {"unknown class atom", unknownAtom.bytes},
        {"creation data past the end", creationTooLong},
        {"creation size smaller than its own word", creationOfOne},
        {"title without its zero", unterminated},
        {"more controls than bytes", manyItems.bytes},
        {"dialog class as an ordinal", dialogClassOrdinal},
        {"extended template header", extended},
        {"font face without its zero", fontCut},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE(fails(bytes)) << name;
    // The unpatched creation template reads, so each refusal above comes from its patch.
    EXPECT_TRUE(dialogs::ReadTemplate(creation.bytes.data(), creation.bytes.size()).has_value());

    // Without its size a template must lie in a global block, and may not run past its end.
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(good.data()), nullptr,
                                        &RecordingProc, 0),
              nullptr);
    // The first item starts at 28 and needs 18 fixed bytes, so 40 bytes cut it partway through.
    std::vector<BYTE> head(good.begin(), good.begin() + 40);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, InGlobalBlock(head), nullptr, &RecordingProc, 0), -1);
}

struct Answer {
    std::string name;
    int helpAskedFor = 0;  // the control of the last WM_HELP
};
// Global because NameProc is a plain function; each modal run overwrites it.
Answer g_answer;

INT_PTR NameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // lParam is the initial text the caller passes and keeps alive for the whole modal run.
        SetDlgItemText(dialog, 1002, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    }
    if (message == WM_HELP) {
        g_answer.helpAskedFor = reinterpret_cast<HELPINFO*>(lParam)->iCtrlId;
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        char text[128] = {};
        // The edit is read for both OK and Cancel, before EndDialog, so the typed text is recorded
        // either way.
        GetDlgItemText(dialog, 1002, text, sizeof text);
        g_answer.name = text;
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

TEST_F(DialogTemplates, ModalIndirectDialogAnsweredByScriptedKeys)
{
    // The edit takes focus first, and only IDOK is the default button, so Return chooses OK.
    TemplateBytes t(kSystemBoxStyle, "命名", 3, 160, 60);
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 146, 12, 1002, Atom(kEdit), Text(""));
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 36, 50, 14, IDOK, Atom(kButton), Text("确定"));
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 96, 36, 50, 14, IDCANCEL, Atom(kButton), Text("取消"));
    HWND owner = Parent();
    auto run = [&](std::vector<Step> steps) {
        bool ownerDisabled = false;
        // The hook runs while the dialog is modal: it records whether the owner was disabled then,
        // before the scripted steps run. steps is copied in, while ownerDisabled is shared by
        // reference, since DialogBoxIndirectParam returns only after the hook is done.
        modal::SetEnterHook([&, steps](HWND hwnd) {
            ownerDisabled = !IsWindowEnabled(owner);
            PlaySteps(hwnd, steps);
        });
        // Held in a local so the pointer passed as lParam stays valid until the dialog returns.
        std::string initial = Gbk("初稿").GetString();
        INT_PTR result = DialogBoxIndirectParam(nullptr, reinterpret_cast<const DLGTEMPLATE*>(t.bytes.data()),
                                                t.bytes.size(), owner, &NameProc,
                                                reinterpret_cast<LPARAM>(initial.c_str()));
        EXPECT_TRUE(ownerDisabled);
        // Once the dialog ends the owner must be enabled again.
        EXPECT_TRUE(IsWindowEnabled(owner));
        return result;
    };
    auto key = [this](UINT vk, UINT modifiers = 0) -> Step {
        return [this, vk, modifiers](HWND) { backend.PressKey(vk, modifiers); };
    };
    auto type = [this](const char* utf8) -> Step { return [this, utf8](HWND) { backend.TypeText(utf8); }; };

    EXPECT_EQ(run({type("思维导图"), key(VK_RETURN)}), IDOK);  // the initial text was selected: replaced
    EXPECT_EQ(g_answer.name, std::string(Gbk("思维导图").GetString()));
    // Escape gives IDCANCEL, and the F1 in between must not end the dialog.
    EXPECT_EQ(run({type("x"), key(VK_F1), key(VK_ESCAPE)}), IDCANCEL);
    EXPECT_EQ(g_answer.helpAskedFor, 1002);  // F1 in the edit asked the dialog for help on it
    // Space presses the focused button, so reaching Cancel by tabs ends with IDCANCEL, not the
    // default IDOK.
    EXPECT_EQ(run({key(VK_TAB), key(VK_TAB), key(VK_SPACE)}), IDCANCEL);  // edit, OK, Cancel
    DestroyWindow(owner);
}

} // namespace
