// Where the minimised dialog draws its icon.
// Checks the centring arithmetic, including its truncation toward zero.
#include "ui/minimized_icon.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    int nClient;
    int nIcon;
    int nOffset;
};

TEST(MinimizedIcon, CentresWithTheHalfPixelTruncatedTowardZero) {
    const Case cases[] = {
        {36, 32, 2},   // (36 - 32 + 1) / 2 is 2.5; the integer division drops the half
        {32, 32, 0},   // exact fit
        {33, 32, 1},   // one spare pixel goes to the left and top
        {30, 32, 0},   // -1 / 2 is 0, not -1: truncation toward zero
        {28, 32, -1},  // a client smaller than the icon draws it partly off the edge
        {48, 16, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::MinimizedIconOffset(c.nClient, c.nIcon), c.nOffset)
            << c.nClient << " / " << c.nIcon;
    }
}

}  // namespace
