// The calls tests ask a library to fail: named by the start of the call's
// log line, in whole words, several at once, all let through again by an
// empty name.
#include "simcam/common/refusals.h"

#include <gtest/gtest.h>

namespace {

TEST(SimcamRefusals, MatchWholeWordsOfTheCallsLine)
{
    simcam::Refusals refusals;
    refusals.refuse("put_Para 4");
    refusals.refuse("put_ExpoTime");
    const struct {
        const char* line;
        bool refused;
    } rows[] = {
        {"put_Para 4 20000", true},   {"put_Para 4", true},        {"put_Para 40 1", false},
        {"put_Para 3 4", false},      {"put_ExpoTime 5000", true}, {"put_ExpoTimeX 5", false},
        {"put_ExpoAGain 100", false}, {"get_ExpoTime", false},     {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(refusals.refuses(row.line), row.refused) << '"' << row.line << '"';

    refusals.refuse(nullptr);
    EXPECT_FALSE(refusals.refuses("put_Para 4 20000"));
    refusals.refuse("put_HZ");
    refusals.refuse("");
    EXPECT_FALSE(refusals.refuses("put_HZ 1"));
}

}  // namespace
