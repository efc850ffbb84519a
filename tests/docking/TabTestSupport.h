#pragma once
// A headless back end per test, a parent window that records every notification the tab strip
// sends (and answers the label-edit question as told), and a strip made on it.
#include "docking/CCustomTabCtrl.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tabtest {

struct Note {
    UINT code;
    int item;
    std::string label;
    DWORD_PTR data;
    POINT point;
    BOOL selected;
    BOOL highlighted;
};

inline std::vector<Note>& Notes()
{
    static std::vector<Note> notes;
    return notes;
}

// The parent's answer to code 4 (label edit about to commit); non-zero keeps the editor open.
inline LRESULT& LabelEditReply()
{
    static LRESULT reply = 0;
    return reply;
}

// Called with every record as it arrives (tests look at the strip at that moment).
inline std::function<void(const CustomTabNotify&)>& OnNote()
{
    static std::function<void(const CustomTabNotify&)> hook;
    return hook;
}

inline LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* n = reinterpret_cast<const CustomTabNotify*>(lParam);
        Notes().push_back({n->hdr.code, n->item, n->label, n->data, n->point, n->selected, n->highlighted});
        if (OnNote())
            OnNote()(*n);
        return n->hdr.code == TabNotifyLabelEdit ? LabelEditReply() : 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline std::string OutPath(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = out ? out : "test-out";
    std::filesystem::create_directories(folder / "docking");
    return (folder / "docking" / name).string();
}

inline std::vector<UINT> Codes()
{
    std::vector<UINT> codes;
    for (const Note& n : Notes())
        codes.push_back(n.code);
    return codes;
}

inline std::string G(const char* utf8) { return codepage::Utf8ToGbk(utf8); }

class TabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Notes().clear();
        LabelEditReply() = 0;
        OnNote() = nullptr;
        controls::RegisterClasses();
        if (!GetClassInfo(nullptr, "DockingTestParent", nullptr)) {
            WNDCLASS wc;
            wc.lpfnWndProc = &ParentProc;
            wc.lpszClassName = "DockingTestParent";
            wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            RegisterClass(&wc);
        }
        parent = CreateWindowEx(0, "DockingTestParent", "strip", WS_POPUP | WS_VISIBLE, 0, 0, 640, 200, nullptr,
                                nullptr, nullptr, nullptr);
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        modal::SetEnterHook(nullptr);
        OnNote() = nullptr;
        strip.reset();
        if (IsWindow(parent))
            DestroyWindow(parent);
        backend.RunUntilIdle();
    }

    // A strip of the given style and size at (10, 10) of the parent.
    CCustomTabCtrl& MakeStrip(DWORD style, int width = 400, int height = 22)
    {
        strip = std::make_unique<CCustomTabCtrl>();
        EXPECT_TRUE(strip->Create(WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 10 + width, 10 + height),
                                  CWnd::FromHandle(parent), 100));
        backend.RunUntilIdle();
        return *strip;
    }

    // Inserts tabs with these labels (UTF-8) at the end.
    void AddTabs(std::initializer_list<const char*> labels)
    {
        for (const char* label : labels)
            ASSERT_GE(strip->InsertItem(strip->GetItemCount(), G(label).c_str(), strip->GetItemCount() + 1000), 0);
    }

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (int i = 0; i < strip->GetItemCount(); ++i) {
            CString text;
            strip->GetItemText(i, text);
            labels.push_back(text.GetString());
        }
        return labels;
    }

    // The centre of a tab's label in client coordinates.
    CPoint LabelCentre(int index) const
    {
        const CRect r = strip->GetItem(index)->m_rectLabel;
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    CPoint ButtonCentre(TabButton button) const
    {
        const CRect r = strip->GetButtonRect(button);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    void Save(const std::string& name)
    {
        backend.RunUntilIdle();
        strip->UpdateWindow();
        ASSERT_TRUE(headless::SaveWindowPng(strip->GetSafeHwnd(), OutPath(name)));
    }

    headless::HeadlessBackend backend;
    HWND parent = nullptr;
    std::unique_ptr<CCustomTabCtrl> strip;
};

} // namespace tabtest
