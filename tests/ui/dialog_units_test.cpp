// Dialog units to pixels: the dialog manager's base units and roundings.
#include "ui/dialog_units.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, BaseUnitsRoundTheAverageWidthHalfUp) {
    const struct {
        int nLettersWidth;
        int nCellHeight;
        int cx;
    } cases[] = {
        {312, 13, 6},  // 6.0: MS Sans Serif 8 at 96 dpi
        {285, 13, 5},  // 5.48
        {286, 13, 6},  // 5.5 rounds up
        {363, 16, 7},  // 6.98
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        const ui::BaseUnits base = ui::BaseUnitsOf(c.nLettersWidth, c.nCellHeight);
        EXPECT_EQ(base.cx, c.cx) << c.nLettersWidth;
        EXPECT_EQ(base.cy, c.nCellHeight) << c.nLettersWidth;
    }
}

TEST(DialogUnits, RectanglesScaleByAQuarterWidthAndAnEighthHeightRoundedToNearest) {
    const struct {
        ui::DialogRect units;
        ui::BaseUnits base;
        ui::DialogRect pixels;
    } cases[] = {
        // The template at 6 x 13, the classic 96 dpi dialog font: 238 * 13 / 8 = 386.75.
        {{0, 0, 498, 238}, {6, 13}, {0, 0, 747, 387}},
        {{7, 7, 484, 150}, {6, 13}, {11, 11, 726, 244}},
        {{7, 161, 198, 70}, {6, 13}, {11, 262, 297, 114}},
        {{205, 161, 110, 70}, {6, 13}, {308, 262, 165, 114}},
        {{315, 161, 176, 70}, {6, 13}, {473, 262, 264, 114}},
        // Exactly half a pixel rounds up: 1 * 6 / 4 = 1.5, 4 * 13 / 8 = 6.5.
        {{1, 4, 1, 4}, {6, 13}, {2, 7, 2, 7}},
        {{7, 7, 484, 150}, {7, 16}, {12, 14, 847, 300}},
    };
    for (const auto& c : cases) {
        const ui::DialogRect got = ui::ToPixels(c.units, c.base);
        EXPECT_EQ(got.x, c.pixels.x) << c.units.x;
        EXPECT_EQ(got.y, c.pixels.y) << c.units.y;
        EXPECT_EQ(got.cx, c.pixels.cx) << c.units.cx;
        EXPECT_EQ(got.cy, c.pixels.cy) << c.units.cy;
    }
}

}  // namespace
