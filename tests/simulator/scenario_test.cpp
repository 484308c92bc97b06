// Reading scenario.txt: a hold must be a number of seconds that can end; anything else is
// refused with the line it stands on.
#include "simulator/scenario.h"

#include <gtest/gtest.h>

namespace {

struct HoldCase {
    const char* pszText;
    const char* pszError;  // empty: accepted
    double seconds;        // the hold of "kernel" when accepted
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << '"' << c.pszText << '"'; }

class HoldSeconds : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldSeconds, AreAcceptedOnlyWhenFiniteAndNotNegative) {
    const simulator::ScenarioParse parsed = simulator::ParseScenario(GetParam().pszText);
    EXPECT_EQ(parsed.strError, GetParam().pszError);
    if (*GetParam().pszError) return;
    ASSERT_EQ(parsed.scenario.hangSeconds.count("kernel"), 1u);
    EXPECT_EQ(parsed.scenario.hangSeconds.at("kernel"), GetParam().seconds);
}

constexpr const char* kLine1 = "line 1: expected \"hang <target> <seconds>\"";
constexpr const char* kLine3 = "line 3: expected \"hang <target> <seconds>\"";

INSTANTIATE_TEST_SUITE_P(
    Scenario, HoldSeconds,
    ::testing::Values(
        HoldCase{"hang kernel inf", kLine1, 0}, HoldCase{"hang kernel infinity", kLine1, 0},
        HoldCase{"hang kernel INF", kLine1, 0}, HoldCase{"hang kernel nan", kLine1, 0},
        HoldCase{"style old\n# slow\nhang kernel -inf", kLine3, 0},
        HoldCase{"style old\n\nhang kernel -0.5", kLine3, 0},
        HoldCase{"hang kernel 1e400", kLine1, 0}, HoldCase{"hang kernel 1e30", "", 1e30},
        HoldCase{"hang kernel 0.25", "", 0.25}, HoldCase{"hang kernel 0", "", 0}));

}  // namespace
