// Integer helpers with the platform's rounding and failure values.
#include "platform/base/WinTypes.h"

#include <gtest/gtest.h>

TEST(WinTypes, MulDivRoundsToNearestAndFailsWithMinusOne)
{
    struct Case {
        int number, numerator, denominator, expected;
    };
    const Case cases[] = {
        {38, 6, 4, 57},          // a button width from dialog base units
        {12, 15, 8, 23},         // 22.5 rounds away from zero
        {-12, 15, 8, -23},       // and so does -22.5
        {7, -3, 2, -11},         // -10.5
        {9, 96, 72, 12},         // points to pixels
        {1, 1, 3, 0},
        {100000, 100000, 1, -1},  // does not fit an int
        {5, 5, 0, -1},            // no denominator
        {0x40000000, 4, 2, -1},   // the product needs 64 bits; the result still does not fit
        {0x40000000, 2, 4, 0x20000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}
