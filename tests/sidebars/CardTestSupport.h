/*
 * Supports card-list tests with a popup Holder window that logs the messages the list sends it,
 * and a CardTest fixture that builds the list inside that holder. Holder's WindowProc appends card
 * commands, bar notifications, forward-to-view, slider and high-id WM_COMMAND messages to log, and
 * tests collect them with Take. SetUp creates the application object. MakeList creates the holder,
 * then the list, and points the list's notifications at the holder. Note fills groups, and
 * TearDown destroys the list, then the holder, and drains the backend's queue.
 */
#pragma once
// The card lists' tests: a holder window that records what the card list and its editors
// send and post, and a card list inside it.
#include "SidebarsTestSupport.h"

#include "controls/CInPlaceEdit2.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/CWndDirectUI.h"
#include "sidebars/SideBarMessages.h"

#include <memory>

namespace sidebarstest {

// One recorded message. The defaulted == lets EXPECT_EQ compare whole logs, and the printer below
// shows the message number in hex when a comparison fails.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Received& r)
{
    // Switches back to decimal after the message, so wParam and lParam print in base ten.
    return out << "{0x" << std::hex << r.message << std::dec << ", " << r.wParam << ", " << r.lParam << "}";
}

// Holds the card list the way the sticky-notes window does; records every card command,
// notification and slider move.
class Holder : public CWnd {
public:
    std::vector<Received> log;
    // What a card command 3 found in its item when it arrived.
    std::vector<std::string> storedTexts;

    BOOL CreateHolder(int width, int height)
    {
        return CreateEx(0, CWnd::RegisterDefaultClass(), "holder", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height),
                        nullptr, 0);
    }
    // Swapping returns everything logged so far and leaves log empty, so each call yields only
    // what arrived since the previous call.
    std::vector<Received> Take()
    {
        std::vector<Received> out;
        out.swap(log);
        return out;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_CARD_COMMAND:
            if (wParam == card::kStoreLine) {
                // lParam carries the edit item, and its text is copied at arrival; "?" is stored
                // when the cast finds no CDirectUIItem. The log keeps 1 instead of the pointer, so
                // expectations do not depend on an address.
                auto* item = dynamic_cast<CDirectUIItem*>(reinterpret_cast<CCardEditItem*>(lParam));
                storedTexts.push_back(item ? item->GetText().GetString() : "?");
                log.push_back({message, wParam, 1});
            } else {
                // A search command is logged with lParam 0 whatever it carried; any other card
                // command keeps its lParam.
                log.push_back({message, wParam, wParam == card::kSearch ? 0 : lParam});
            }
            return 0;
        case sidebar::WM_BAR_NOTIFY:
        case sidebar::WM_FORWARD_TO_VIEW:
        case WM_SLIDER_MOVING:
        case WM_SLIDER_MOVED:
            log.push_back({message, wParam, lParam});
            return 0;
        case WM_COMMAND:
            // Only command ids of 1000 and up are logged; lower ones are swallowed here and never
            // reach CWnd.
            if (LOWORD(wParam) >= 1000)
                log.push_back({message, wParam, lParam});
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

class CardTest : public SidebarsTest {
protected:
    void SetUp() override
    {
        SidebarsTest::SetUp();
        app = std::make_unique<CWinApp>("cards");
    }
    void TearDown() override
    {
        // The list is destroyed before its parent holder, and the queue is then drained so
        // messages posted during destruction run before the base teardown.
        if (cards.GetSafeHwnd())
            cards.DestroyWindow();
        if (holder.GetSafeHwnd())
            holder.DestroyWindow();
        backend.RunUntilIdle();
        SidebarsTest::TearDown();
    }
    void MakeList(int width = 340, int height = 400, int mode = 3)
    {
        // A failing ASSERT here returns from MakeList only. The list gets child id 1013, and the
        // idle run lets posted setup work finish.
        ASSERT_TRUE(holder.CreateHolder(width, height));
        ASSERT_TRUE(cards.Create(&holder, CRect(0, 0, width, height), 1013));
        cards.SetNotifyWindow(holder.GetSafeHwnd());
        cards.SetListMode(mode);
        backend.RunUntilIdle();
    }
    // A note like the sticky-notes window makes: editable, a "+" item, then lines.
    int Note(const char* title, std::initializer_list<const char*> lines, int data = 0)
    {
        const int id = cards.AddGroup(Gbk(title));
        CDirectUIGroup* g = cards.FindGroup(id);
        g->m_kind = 1;
        g->m_editable = 1;
        g->m_data = data;
        cards.AddNewItem(id, CString("+"), kCardAddLine);
        // The "+" item comes first and the lines follow, numbered from 1: Note("t", {"a", "b"})
        // gives +, then a as 1 and b as 2.
        int n = 0;
        for (const char* line : lines)
            cards.AddItem(id, new CDirectUIItemEdit(Gbk(line), &cards, ++n));
        return id;
    }
    void Paint()
    {
        // Invalidates without erasing, paints synchronously, then drains whatever painting posted.
        cards.Invalidate(FALSE);
        cards.UpdateWindow();
        backend.RunUntilIdle();
    }
    CPoint CentreOf(const CRect& listRect) const
    {
        CPoint p = listRect.CenterPoint();
        // Turns a rectangle in list coordinates into a client point: a centre at y 500 with the
        // list scrolled by 120 lands at y 380.
        p.y -= cards.ScrollPosition();
        return p;
    }
    void Shot(HWND hwnd, const std::string& name)
    {
        backend.RunUntilIdle();
        ::UpdateWindow(hwnd);
        ASSERT_TRUE(headless::SaveWindowPng(hwnd, OutFile(name)));
    }

    std::unique_ptr<CWinApp> app;
    Holder holder;
    CWndDirectUI cards;
};

} // namespace sidebarstest
