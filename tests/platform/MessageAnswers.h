#pragma once
// Tables of messages sent to a control with the answer each should give.
#include "platform/window/WinUser.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace platformtest {

struct MessageAnswer {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
};

// Sends the messages to `control` in turn, checking each answer.
inline void ExpectAnswers(HWND control, std::initializer_list<MessageAnswer> answers)
{
    for (const MessageAnswer& a : answers)
        EXPECT_EQ(::SendMessage(control, a.message, a.wParam, a.lParam), a.expected) << a.name;
}

} // namespace platformtest
