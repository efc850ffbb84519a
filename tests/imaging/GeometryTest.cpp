/*
 * Checks CxRect2's measures and CrossSection for overlapping, edge-touching and disjoint
 * rectangles, and that a default CxPoint2 sits at the origin; only the disjoint pair gives the
 * all-zero rectangle.
 */
#include "imaging/CxRect2.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, RectangleMeasures)
{
    // The arguments are the bottom-left x and y, then the top-right x and y, as the CrossSection
    // checks confirm: 5 - 1 = 4 wide, 10 - 2 = 8 high, centre (3, 6).
    CxRect2 r(1, 2, 5, 10);
    EXPECT_FLOAT_EQ(r.Width(), 4);
    EXPECT_FLOAT_EQ(r.Height(), 8);
    EXPECT_FLOAT_EQ(r.Surface(), 32);
    EXPECT_FLOAT_EQ(r.Center().x, 3);
    EXPECT_FLOAT_EQ(r.Center().y, 6);
    CxPoint2 origin;
    EXPECT_FLOAT_EQ(origin.x, 0);
    EXPECT_FLOAT_EQ(origin.y, 0);
}

TEST(Geometry, CrossSections)
{
    CxRect2 a(0, 0, 4, 4);
    CxRect2 overlap = a.CrossSection(CxRect2(2, 1, 6, 3));
    EXPECT_FLOAT_EQ(overlap.botLeft.x, 2);
    EXPECT_FLOAT_EQ(overlap.botLeft.y, 1);
    EXPECT_FLOAT_EQ(overlap.topRight.x, 4);
    EXPECT_FLOAT_EQ(overlap.topRight.y, 3);

    CxRect2 touching = a.CrossSection(CxRect2(4, 0, 8, 4));
    EXPECT_FLOAT_EQ(touching.Width(), 0);
    EXPECT_FLOAT_EQ(touching.Height(), 4);
    EXPECT_FLOAT_EQ(touching.botLeft.x, 4);  // a real rectangle, not the zero one

    CxRect2 apart = a.CrossSection(CxRect2(5, 5, 6, 6));
    EXPECT_FLOAT_EQ(apart.botLeft.x, 0);
    EXPECT_FLOAT_EQ(apart.topRight.y, 0);
    EXPECT_FLOAT_EQ(apart.Surface(), 0);
}

} // namespace
