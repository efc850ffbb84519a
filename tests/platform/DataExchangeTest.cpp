// Dialog data exchange: members go into the controls when the dialog opens, come back from them
// with UpdateData(TRUE) and OK, and a number field holding something else keeps the dialog open
// with the focus on that field.
#include "MfcTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CEdit.h"

#include <cfloat>

using namespace mfctest;

namespace {

// Drives a dialog built from an in-memory template through data exchange. ExchangeDialog ties
// eight members to four edits, a check box, a radio group and a drop-down list in DoDataExchange.
// The DataExchange fixture registers the template, opens dialogs without a modal loop through
// Open, and records every refusal prompt through AfxSetDataExchangePrompt. Each test writes into
// the controls or the members, calls UpdateData in one direction and checks the other side.
// Opening runs the first exchange, so members must hold their values before Create or DoModal. The
// prompt hook lives from SetUp to TearDown, so prompts holds only the messages raised by the
// current test.
constexpr UINT IDD_EXCHANGE = 910;
constexpr int IDC_NAME = 1101;
constexpr int IDC_COUNT = 1102;
constexpr int IDC_RATIO = 1103;
constexpr int IDC_LIMIT = 1104;
constexpr int IDC_REMEMBER = 1105;
constexpr int IDC_SMALL = 1106;
constexpr int IDC_MEDIUM = 1107;
constexpr int IDC_LARGE = 1108;
constexpr int IDC_KIND = 1109;

// The template is built on the first call and kept in a function-local static, so every
// registration gets the same object. The control IDs above must match the items here, because
// DoDataExchange finds each control by its ID.
const DialogTemplate& ExchangeTemplate()
{
    static const DialogTemplate dialog = [] {
        DialogTemplate d;
        d.cx = 240;
        d.cy = 150;
        d.title = "数据";
        const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
        // WS_GROUP on the first radio button starts the group that DDX_Radio walks from IDC_SMALL,
        // and WS_GROUP on the combo box ends it. The three buttons therefore get indices 0, 1 and
        // 2, which is why m_size 2 checks IDC_LARGE.
        d.items = {
            {edit, 0, 60, 7, 110, 14, IDC_NAME, "EDIT", ""},
            {edit, 0, 60, 24, 110, 14, IDC_COUNT, "EDIT", ""},
            {edit, 0, 60, 41, 110, 14, IDC_RATIO, "EDIT", ""},
            {edit, 0, 60, 58, 110, 14, IDC_LIMIT, "EDIT", ""},
            {WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 60, 75, 110, 10, IDC_REMEMBER, "BUTTON", "记住"},
            {radio | WS_GROUP | WS_TABSTOP, 0, 60, 88, 40, 10, IDC_SMALL, "BUTTON", "小"},
            {radio, 0, 100, 88, 40, 10, IDC_MEDIUM, "BUTTON", "中"},
            {radio, 0, 140, 88, 40, 10, IDC_LARGE, "BUTTON", "大"},
            {WS_VISIBLE | WS_GROUP | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 60, 102, 110, 60, IDC_KIND, "COMBOBOX", ""},
            {WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 180, 7, 50, 14, IDOK, "BUTTON", "确定"},
            {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 180, 24, 50, 14, IDCANCEL, "BUTTON", "取消"},
        };
        return d;
    }();
    return dialog;
}

// The starting values each exercise one conversion: a negative count, a fractional ratio, a set
// check box, the third radio button and the second list entry. m_nameChanges counts EN_CHANGE
// reports from the name edit.
class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(IDD_EXCHANGE) {}

    CEdit m_nameEdit;
    CString m_name = Gbk("思维导图");
    int m_count = -12;
    double m_ratio = 2.5;
    UINT m_limit = 7;
    int m_remember = 1;
    int m_size = 2;
    int m_kind = 1;
    int m_nameChanges = 0;

    // The list has to be filled before CDialog::OnInitDialog runs the first exchange. DDX_CBIndex
    // selects entry m_kind = 1, and an empty list has no entry 1.
    BOOL OnInitDialog() override
    {
        for (const char* kind : {"导图", "文档", "表格"})
            Send(IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Gbk(kind).GetString()));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        // The fields are exchanged in this order in both directions. When a number is refused, the
        // exchange stops at that field: the name above it has already been taken and the combo
        // index below it has not. The refusal test checks exactly this.
        DDX_Control(dx, IDC_NAME, m_nameEdit);
        DDX_Text(dx, IDC_NAME, m_name);
        DDX_Text(dx, IDC_COUNT, m_count);
        DDX_Text(dx, IDC_RATIO, m_ratio);
        DDX_Text(dx, IDC_LIMIT, m_limit);
        DDX_Check(dx, IDC_REMEMBER, m_remember);
        DDX_Radio(dx, IDC_SMALL, m_size);
        DDX_CBIndex(dx, IDC_KIND, m_kind);
    }
    void OnNameChange() { ++m_nameChanges; }

    CString Text(int id) const
    {
        CString text;
        GetDlgItemText(id, text);
        return text;
    }
    // Sends the message straight to the child with that ID and returns the raw result. The tests
    // use it to read states such as BM_GETCHECK and CB_GETCURSEL, and to imitate user edits
    // without running an exchange.
    LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessage(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
    }

    DECLARE_MESSAGE_MAP()
};
// Routes EN_CHANGE from the name edit to OnNameChange. The notification test relies on text
// written by an exchange not arriving here.
BEGIN_MESSAGE_MAP(ExchangeDialog, CDialog)
    ON_EN_CHANGE(IDC_NAME, &ExchangeDialog::OnNameChange)
END_MESSAGE_MAP()

class DataExchange : public MfcTest {
protected:
    // The template is registered before any Create can look it up. The hook converts each GBK
    // prompt to UTF-8 so tests can compare it with plain UTF-8 literals.
    void SetUp() override
    {
        MfcTest::SetUp();
        RegisterDialogTemplate(IDD_EXCHANGE, ExchangeTemplate());
        prompts.clear();
        AfxSetDataExchangePrompt([this](HWND, const CString& text) { prompts.push_back(codepage::GbkToUtf8(text.GetString())); });
    }
    void TearDown() override
    {
        // The hook captures this, so it is removed before the fixture goes away and cannot write
        // into a destroyed vector.
        AfxSetDataExchangePrompt(nullptr);
        MfcTest::TearDown();
    }
    // Create runs OnInitDialog and with it the first exchange, and RunUntilIdle then drains the
    // queued messages. A failing ASSERT_TRUE returns only from Open, so callers carry on with a
    // dialog that has no window.
    void Open(ExchangeDialog& dialog)
    {
        ASSERT_TRUE(dialog.Create(IDD_EXCHANGE));
        backend.RunUntilIdle();
    }
    std::vector<std::string> prompts;
};

} // namespace

TEST_F(DataExchange, MembersReachTheControlsAndComeBack)
{
    ExchangeDialog dialog;
    Open(dialog);
    // Opening put the members into the controls.
    EXPECT_EQ(dialog.m_nameEdit.m_hWnd, ::GetDlgItem(dialog.m_hWnd, IDC_NAME));  // attached by DDX_Control
    EXPECT_EQ(dialog.Text(IDC_NAME), Gbk("思维导图"));
    EXPECT_EQ(dialog.Text(IDC_COUNT), "-12");
    EXPECT_EQ(dialog.Text(IDC_RATIO), "2.5");
    EXPECT_EQ(dialog.Text(IDC_LIMIT), "7");
    EXPECT_EQ(dialog.Send(IDC_REMEMBER, BM_GETCHECK), LRESULT{BST_CHECKED});
    EXPECT_EQ(dialog.Send(IDC_SMALL, BM_GETCHECK), LRESULT{BST_UNCHECKED});
    EXPECT_EQ(dialog.Send(IDC_LARGE, BM_GETCHECK), LRESULT{BST_CHECKED});
    EXPECT_EQ(dialog.Send(IDC_KIND, CB_GETCURSEL), 1);

    // The user changes every control; UpdateData(TRUE) takes the new values.
    dialog.SetDlgItemText(IDC_NAME, Gbk("新名称 two").GetString());
    // Spaces on both sides of a whole number are accepted, and the member gets 42.
    dialog.SetDlgItemText(IDC_COUNT, "  42 ");
    dialog.SetDlgItemText(IDC_RATIO, "1e3");
    // The largest UINT, which a parse into a signed int could not hold.
    dialog.SetDlgItemText(IDC_LIMIT, "4294967295");
    dialog.Send(IDC_REMEMBER, BM_SETCHECK, BST_UNCHECKED);
    // BM_SETCHECK does not clear the other buttons of an auto radio group, so IDC_LARGE is cleared
    // by hand. DDX_Radio then finds IDC_MEDIUM at index 1.
    dialog.Send(IDC_LARGE, BM_SETCHECK, BST_UNCHECKED);
    dialog.Send(IDC_MEDIUM, BM_SETCHECK, BST_CHECKED);
    dialog.Send(IDC_KIND, CB_SETCURSEL, 2);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_name, Gbk("新名称 two"));
    EXPECT_EQ(dialog.m_count, 42);
    EXPECT_EQ(dialog.m_ratio, 1000.0);
    EXPECT_EQ(dialog.m_limit, 4294967295u);
    EXPECT_EQ(dialog.m_remember, 0);
    EXPECT_EQ(dialog.m_size, 1);
    EXPECT_EQ(dialog.m_kind, 2);

    // Members -> controls -> members gives the same values, the texts in their plain form.
    dialog.m_ratio = -0.1;
    // -1 leaves every button in the group unchecked, and reading the group back yields -1 again.
    dialog.m_size = -1;
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(dialog.Text(IDC_COUNT), "42");
    EXPECT_EQ(dialog.Text(IDC_RATIO), "-0.1");
    EXPECT_EQ(dialog.Send(IDC_MEDIUM, BM_GETCHECK), LRESULT{BST_UNCHECKED});  // -1: no radio button checked
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_name, Gbk("新名称 two"));
    EXPECT_EQ(dialog.m_count, 42);
    EXPECT_EQ(dialog.m_ratio, -0.1);
    EXPECT_EQ(dialog.m_limit, 4294967295u);
    EXPECT_EQ(dialog.m_size, -1);
    EXPECT_TRUE(prompts.empty());
    dialog.DestroyWindow();
}

TEST_F(DataExchange, NumberFieldsAcceptWholeNumbersAndRefuseTheRest)
{
    struct Case {
        int id;
        const char* text;
        bool accepted;
        const char* prompt;  // UTF-8, when refused
    };
    // One prompt per member type: signed int, UINT and double.
    const char* whole = "请输入一个整数。";
    const char* unsignedWhole = "请输入一个不小于零的整数。";
    const char* number = "请输入一个数字。";
    // The range edges: "-2147483648" is INT_MIN and is accepted, while "2147483648" is one past
    // INT_MAX and is refused. For the UINT limit, "4294967296" is one past its maximum and "-1" is
    // below zero, so both are refused.
    const Case cases[] = {
        {IDC_COUNT, " -7 ", true, ""},
        {IDC_COUNT, "+8", true, ""},
        {IDC_COUNT, "-2147483648", true, ""},
        {IDC_COUNT, "abc", false, whole},
        {IDC_COUNT, "12abc", false, whole},
        {IDC_COUNT, "", false, whole},
        {IDC_COUNT, "1.5", false, whole},
        {IDC_COUNT, "2147483648", false, whole},
        {IDC_COUNT, "99999999999999999999", false, whole},
        {IDC_COUNT, "- 3", false, whole},
        {IDC_LIMIT, "0", true, ""},
        {IDC_LIMIT, "-1", false, unsignedWhole},
        {IDC_LIMIT, "4294967296", false, unsignedWhole},
        {IDC_RATIO, "-0.25", true, ""},
        {IDC_RATIO, "1,5", false, number},
        {IDC_RATIO, "inf", false, number},
        {IDC_RATIO, "二", false, number},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh dialog, so a refusal leaves no focus, selection or member state
        // behind for the next case.
        ExchangeDialog dialog;
        Open(dialog);
        prompts.clear();
        // The control holds GBK text, so the expected end of the selection is the GBK byte length.
        // "二" is 2 bytes there and 3 in UTF-8.
        const std::string text = codepage::Utf8ToGbk(c.text);
        dialog.SetDlgItemText(c.id, text.c_str());
        // Changing the name shows that a field exchanged before the refused one was still taken.
        dialog.SetDlgItemText(IDC_NAME, "changed");
        dialog.Send(IDC_KIND, CB_SETCURSEL, 0);  // exchanged after the number fields
        ::SetFocus(::GetDlgItem(dialog.m_hWnd, IDC_NAME));
        EXPECT_EQ(dialog.UpdateData(TRUE), c.accepted ? TRUE : FALSE) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(prompts.empty()) << c.text;
            EXPECT_EQ(dialog.m_kind, 0) << c.text;
        } else {
            ASSERT_EQ(prompts.size(), 1u) << c.text;
            EXPECT_EQ(prompts[0], c.prompt) << c.text;
            // The focus is back on the field with its whole text selected, and nothing after
            // the field was taken; what came before it was.
            HWND field = ::GetDlgItem(dialog.m_hWnd, c.id);
            EXPECT_EQ(::GetFocus(), field) << c.text;
            // These start values cannot pass the checks unless EM_GETSEL writes both of them.
            DWORD from = 1, to = 0;
            ::SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            EXPECT_EQ(from, 0u) << c.text;
            EXPECT_EQ(to, text.size()) << c.text;
            EXPECT_EQ(dialog.m_kind, 1) << c.text;
            EXPECT_EQ(dialog.m_name, "changed") << c.text;
        }
        dialog.DestroyWindow();
    }
}

TEST_F(DataExchange, OkKeepsTheDialogOpenUntilTheNumberIsFixed)
{
    ExchangeDialog dialog;
    // Keys are played into the modal dialog. The first Enter is refused and leaves "x1" selected
    // in the count field, so typing "42" replaces it and the second Enter closes the dialog with
    // IDOK.
    modal::SetEnterHook([this](HWND hwnd) {
        PlaySteps(hwnd, {
                            [this](HWND) { backend.PressKey(VK_TAB); },  // name -> count, its text selected
                            [this](HWND) { backend.TypeText("x1"); },
                            [this](HWND) { backend.PressKey(VK_RETURN); },  // refused: stays open
                            [this](HWND) { backend.TypeText("42"); },       // replaces the selected "x1"
                            [this](HWND) { backend.PressKey(VK_RETURN); },
                        });
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_count, 42);
    // Exactly one prompt, from the first Enter only.
    EXPECT_EQ(prompts, std::vector<std::string>{"请输入一个整数。"});
}

TEST_F(DataExchange, ControlNotificationsCausedByTheExchangeAreNotHandled)
{
    ExchangeDialog dialog;
    Open(dialog);
    EXPECT_EQ(dialog.m_nameChanges, 0);  // opening filled the name without a change report
    // Text set from outside an exchange does raise EN_CHANGE, so the count goes to 1.
    dialog.SetDlgItemText(IDC_NAME, "typed");
    EXPECT_EQ(dialog.m_nameChanges, 1);
    dialog.m_name = "from the member";
    // The exchange writes the text but raises no report, so the count stays at 1.
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_EQ(dialog.Text(IDC_NAME), "from the member");
    EXPECT_EQ(dialog.m_nameChanges, 1);
    dialog.DestroyWindow();
}

TEST_F(DataExchange, MissingControlEndsTheExchangeWithoutHarm)
{
    class Broken : public ExchangeDialog {
    public:
        // Control 4242 is not in the template, so the exchange stops there. The count before it is
        // exchanged and the ratio after it never is.
        void DoDataExchange(CDataExchange* dx) override
        {
            DDX_Text(dx, IDC_COUNT, m_count);
            DDX_Text(dx, 4242, m_name);  // no such control
            DDX_Text(dx, IDC_RATIO, m_ratio);
        }
    };
    Broken modal;
    EXPECT_EQ(modal.DoModal(), -1);  // a dialog whose data cannot be shown ends at once

    Broken dialog;
    ASSERT_TRUE(dialog.Create(IDD_EXCHANGE));  // modeless: the failed first exchange hides it
    backend.RunUntilIdle();
    EXPECT_FALSE(dialog.IsWindowVisible());
    // The count was written before the missing control. The ratio was never written, so its edit
    // keeps the template's empty text.
    EXPECT_EQ(dialog.Text(IDC_COUNT), "-12");
    EXPECT_EQ(dialog.Text(IDC_RATIO), "");
    dialog.SetDlgItemText(IDC_COUNT, "5");
    // Reading back fails again at 4242, but the count before it has already been taken. No prompt
    // is shown, because the missing control is not an input error.
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.m_count, 5);
    EXPECT_TRUE(prompts.empty());
    dialog.DestroyWindow();
}
