// The clock panel's counters follow real elapsed time, with the count-up and countdown loops.
#include "mapview/CanvasClock.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasClock, CountingLoops)
{
    struct Case {
        long long elapsed;
        const char* up;
        const char* down;
    };
    const Case cases[] = {
        {0, "00:00", "15:00"},    {59, "00:59", "14:01"},  {60, "01:00", "14:00"},  {899, "14:59", "00:01"},
        {900, "15:00", "00:00"},  {901, "15:01", "00:59"}, {959, "15:59", "00:01"}, {960, "15:00", "00:00"},
        {961, "15:01", "00:59"},
    };
    for (const Case& c : cases) {
        int m = 0, s = 0;
        CanvasClock::CountUp(c.elapsed, m, s);
        CString up;
        up.Format("%02d:%02d", m, s);
        CanvasClock::CountDown(c.elapsed, m, s);
        CString down;
        down.Format("%02d:%02d", m, s);
        EXPECT_EQ(up, CString(c.up)) << c.elapsed;
        EXPECT_EQ(down, CString(c.down)) << c.elapsed;
    }
}

TEST(CanvasClock, ModesAndRealTime)
{
    CanvasClock clock;
    EXPECT_EQ(clock.Text(0, 9, 5, 7), CString("09:05:07"));  // mode 1: the local time
    clock.SetMode(0);
    EXPECT_EQ(clock.Text(0, 0, 0, 0), CString("15:00"));  // before it runs
    clock.Start(1000);
    // However often it is painted, 2.5 seconds are two seconds on the panel.
    EXPECT_EQ(clock.Text(3500, 0, 0, 0), CString("14:58"));
    EXPECT_EQ(clock.Text(3500, 0, 0, 0), CString("14:58"));
    clock.Stop(3500);
    EXPECT_EQ(clock.Text(99000, 0, 0, 0), CString("14:58"));
    clock.Start(100000);
    EXPECT_EQ(clock.Text(100500, 0, 0, 0), CString("14:57"));
    clock.SetMode(2);
    EXPECT_FALSE(clock.Running());
    EXPECT_EQ(clock.Text(200000, 0, 0, 0), CString("00:00"));
}

} // namespace
