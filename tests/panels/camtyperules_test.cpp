// The host's three rules by camera type, one row per type.
#include "panels/camtyperules.h"

#include <gtest/gtest.h>

namespace {

TEST(CamTypeRules, EachRuleCoversItsOwnTypes)
{
    struct Row {
        int type;
        bool unsnapped;    // exposure time kept as given
        bool ignoresStep;  // light-frequency exposure step not applied
        bool ms;           // exposure times in milliseconds
    };
    const Row rows[] = {
        {0, false, false, false},  // no camera
        {1, false, false, false},  // USB
        {2, false, false, false},  // network
        {3, true, true, false},    // generic UVC
        {4, true, true, true},     {5, true, true, true},
        {6, true, false, true},
        {7, false, false, false},  // unknown
    };
    for (const Row& r : rows) {
        EXPECT_EQ(keepsExpTimeUnsnapped(r.type), r.unsnapped) << r.type;
        EXPECT_EQ(ignoresExpTimeStep(r.type), r.ignoresStep) << r.type;
        EXPECT_EQ(showsExpTimeInMs(r.type), r.ms) << r.type;
    }
}

}  // namespace
