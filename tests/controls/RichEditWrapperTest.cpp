// The rich edit wrapper: effect toggles over uniform and mixed selections, bullets, colour and
// size, and its RTF round trip of Chinese text with formatting.
#include "ControlsTestSupport.h"

#include "controls/CAutoRichEditCtrl.h"

using namespace controlstest;

namespace {

// Gives each test a 360 by 200 parent window wrapped in host, so controls are created with &host
// as their parent.
class RichEditWrapper : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        host.Attach(Parent(360, 200));
    }
    void TearDown() override
    {
        // Each control is destroyed only if its window exists, since most tests never create copy;
        // both go before host detaches.
        if (edit.GetSafeHwnd()) edit.DestroyWindow();
        if (copy.GetSafeHwnd()) copy.DestroyWindow();
        host.Detach();
        ControlsTest::TearDown();
    }
    void Make(CAutoRichEditCtrl& control, int id)
    {
        // A failed Create returns from Make early, and gtest still records the fatal failure, so
        // the test fails.
        ASSERT_TRUE(control.Create(0x503010C4, CRect(0, 0, 360, 200), &host, static_cast<UINT>(id)));
    }
    // Selects from first to last and reads the selection's character format. The control clears a
    // mask bit whose attribute differs across the selection, so if none of the asked bits survive
    // the result is 0xFFFF, otherwise the effect bits of the uniform ones. The CFE_ values used
    // here equal their CFM_ mask bits. Example: bold on 0..2 only, read over 0..5, drops CFM_BOLD
    // and gives 0xFFFF.
    DWORD EffectsAt(CAutoRichEditCtrl& control, long first, long last, DWORD mask)
    {
        control.SetSel(first, last);
        CHARFORMAT format;
        format.dwMask = mask;
        control.GetSelectionCharFormat(format);
        return (format.dwMask & mask) ? (format.dwEffects & mask) : 0xFFFF;  // 0xFFFF: mixed
    }
    CWnd host;
    CAutoRichEditCtrl edit;
    CAutoRichEditCtrl copy;
};

TEST_F(RichEditWrapper, ATogglesSetsAMixedSelectionAndInvertsAUniformOne)
{
    Make(edit, 1);
    ASSERT_TRUE(edit.SetText(CString(G("粗体和普通 text").c_str())));
    struct Case {
        const char* name;
        void (CAutoRichEditCtrl::*toggle)();
        DWORD effect;
    };
    const Case cases[] = {
        {"bold", &CAutoRichEditCtrl::ToggleBold, CFE_BOLD},
        {"underline", &CAutoRichEditCtrl::ToggleUnderline, CFE_UNDERLINE},
        {"strike-out", &CAutoRichEditCtrl::ToggleStrikeout, CFE_STRIKEOUT},
        {"link", &CAutoRichEditCtrl::ToggleLink, CFE_LINK},
    };
    // 0..4 are the five Chinese characters, 5 the space, 6..9 "text". Each pass ends with the
    // effect cleared over 0..5, so the next case starts from plain text.
    for (const Case& c : cases) {
        edit.SetSel(0, 2);
        (edit.*c.toggle)();
        EXPECT_EQ(EffectsAt(edit, 0, 2, c.effect), c.effect) << c.name;
        EXPECT_EQ(EffectsAt(edit, 0, 5, c.effect), 0xFFFFu) << c.name << ": partly set";
        edit.SetSel(0, 5);
        (edit.*c.toggle)();
        EXPECT_EQ(EffectsAt(edit, 0, 5, c.effect), c.effect) << c.name << ": mixed becomes set";
        edit.SetSel(0, 5);
        (edit.*c.toggle)();
        EXPECT_EQ(EffectsAt(edit, 0, 5, c.effect), 0u) << c.name << ": uniform is inverted";
        // Only that effect was written: the others are untouched.
        EXPECT_EQ(EffectsAt(edit, 6, 10, CFE_BOLD | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_LINK), 0u) << c.name;
    }
}

TEST_F(RichEditWrapper, BulletsColourAndSize)
{
    Make(edit, 1);
    edit.SetText("first\nsecond");
    edit.SetSel(0, 0);
    // With no hanging offset, the bullet gets an offset of 4; toggling again returns numbering,
    // offset and start indent to 0.
    edit.ToggleBullet();
    PARAFORMAT para;
    para.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    edit.GetParaFormat(para);
    EXPECT_EQ(para.wNumbering, PFN_BULLET);
    EXPECT_EQ(para.dxOffset, 4);
    edit.ToggleBullet();
    // Reset so values from the previous read cannot satisfy these checks.
    para = PARAFORMAT();
    para.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    edit.GetParaFormat(para);
    EXPECT_EQ(para.wNumbering, 0);
    EXPECT_EQ(para.dxOffset, 0);
    EXPECT_EQ(para.dxStartIndent, 0);

    // A paragraph with a hanging offset keeps it: only the numbering is written.
    edit.SetSel(7, 7);
    // Position 7 lies in "second", the second paragraph.
    PARAFORMAT hanging;
    hanging.dwMask = PFM_OFFSET | PFM_STARTINDENT;
    hanging.dxOffset = 300;
    hanging.dxStartIndent = 200;
    edit.SetParaFormat(hanging);
    edit.ToggleBullet();
    para = PARAFORMAT();
    para.dwMask = PFM_NUMBERING | PFM_OFFSET | PFM_STARTINDENT;
    edit.GetParaFormat(para);
    EXPECT_EQ(para.wNumbering, PFN_BULLET);
    EXPECT_EQ(para.dxOffset, 300);
    EXPECT_EQ(para.dxStartIndent, 200);

    edit.SetSel(0, 5);
    edit.SetColour(RGB(200, 0, 0));
    edit.SetFontSize(16);
    CHARFORMAT format;
    format.dwMask = CFM_COLOR | CFM_SIZE;
    edit.GetSelectionCharFormat(format);
    // SetColour must clear auto colour as well, or crTextColor would not apply.
    EXPECT_EQ(format.dwEffects & CFE_AUTOCOLOR, 0u);
    EXPECT_EQ(format.crTextColor, RGB(200, 0, 0));
    // yHeight is in twentieths of a point: 16 × 20 = 320.
    EXPECT_EQ(format.yHeight, 320);
    EXPECT_EQ(edit.GetFontSize(), 16);
    // Reading truncates twentieths of a point.
    CHARFORMAT odd;
    odd.dwMask = CFM_SIZE;
    // 290 twentieths is 14.5 points, read back as 14.
    odd.yHeight = 290;
    edit.SetSelectionCharFormat(odd);
    EXPECT_EQ(edit.GetFontSize(), 14);
}

TEST_F(RichEditWrapper, RtfRoundTripKeepsChineseTextAndItsFormatting)
{
    Make(edit, 1);
    // Offsets: 项目计划 0..3, break 4, 第二段： 5..8, 红色 9..10, space 11, "text" 12..15, break 16, 要点
    // 17..18.
    const std::string text = G("项目计划\n第二段：红色 text\n要点");
    ASSERT_TRUE(edit.SetText(CString(text.c_str())));
    edit.SetSel(0, 4);
    edit.ToggleBold();
    edit.SetFontSize(16);
    edit.SetSel(9, 11);
    edit.SetColour(RGB(255, 0, 0));
    edit.ToggleUnderline();
    edit.SetSel(18, 18);
    edit.ToggleBullet();

    const CString rtf = edit.GetRTF();
    ASSERT_EQ(rtf.Left(5).GetString(), std::string("{\\rtf"));
    // RTF is seven-bit text: the Chinese characters travel as escapes.
    for (int i = 0; i < rtf.GetLength(); ++i) ASSERT_LT(static_cast<unsigned char>(rtf[i]), 0x80) << i;

    Make(copy, 2);
    ASSERT_TRUE(copy.SetRTF(rtf));
    CString back;
    // Compared with the first control's text rather than the input, so both sides hold the
    // control's own paragraph breaks.
    copy.GetTextRange(0, copy.GetTextLength(), back);
    CString original;
    edit.GetTextRange(0, edit.GetTextLength(), original);
    EXPECT_EQ(back.GetString(), std::string(original.GetString()));
    EXPECT_EQ(EffectsAt(copy, 0, 4, CFE_BOLD), CFE_BOLD);
    copy.SetSel(0, 4);
    EXPECT_EQ(copy.GetFontSize(), 16);
    EXPECT_EQ(EffectsAt(copy, 5, 9, CFE_BOLD), 0u);
    EXPECT_EQ(EffectsAt(copy, 9, 11, CFE_UNDERLINE), CFE_UNDERLINE);
    copy.SetSel(9, 11);
    CHARFORMAT format;
    format.dwMask = CFM_COLOR;
    copy.GetSelectionCharFormat(format);
    EXPECT_EQ(format.crTextColor, RGB(255, 0, 0));
    copy.SetSel(18, 18);
    PARAFORMAT para;
    para.dwMask = PFM_NUMBERING;
    copy.GetParaFormat(para);
    EXPECT_EQ(para.wNumbering, PFN_BULLET);
    // Written again, the copy gives the same RTF.
    EXPECT_EQ(copy.GetRTF().GetString(), std::string(rtf.GetString()));
    // Both controls share one rectangle, so the first is hidden for the screenshot to show the
    // copy alone.
    edit.ShowWindow(SW_HIDE);
    copy.Invalidate();
    Shot(host.GetSafeHwnd(), "rich-edit-round-trip.png");
}

} // namespace
