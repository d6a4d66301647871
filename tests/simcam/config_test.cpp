// simcam.ini: what a configuration text makes of the cameras and the stage,
// and that every line it does not understand is reported and keeps the default.
#include "simcam/common/config.h"

#include "testenv.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <functional>

namespace {

using simcam::parseConfig;
using simcam::SimConfig;
using Path = simscene::Motion::Path;

TEST(SimcamConfig, ReadsCamerasAndMotion)
{
    const struct {
        const char* text;
        std::function<void(const SimConfig&)> check;
    } cases[] = {
        {"", [](const SimConfig& c) {
             ASSERT_EQ(c.usb.size(), 1u);
             EXPECT_EQ(c.usb[0].model, "SC1080C");
             ASSERT_EQ(c.net.size(), 1u);
             EXPECT_EQ(c.net[0].model, "NC1080");
             EXPECT_EQ(c.motion.path, Path::Raster);
         }},
        {"[usb]\n", [](const SimConfig& c) {
             EXPECT_TRUE(c.usb.empty()) << "a section lists its cameras";
             EXPECT_EQ(c.net.size(), 1u);
         }},
        {"[usb]\ncamera = SC6200TC 15   # cooled\ncamera=SC1080M\n\n[NET]\n; none\ncamera = NC720G\n", [](const SimConfig& c) {
             ASSERT_EQ(c.usb.size(), 2u);
             EXPECT_EQ(c.usb[0].model, "SC6200TC");
             EXPECT_DOUBLE_EQ(c.usb[0].fps, 15.0);
             EXPECT_EQ(c.usb[1].model, "SC1080M");
             EXPECT_DOUBLE_EQ(c.usb[1].fps, 0.0);
             ASSERT_EQ(c.net.size(), 1u);
             EXPECT_EQ(c.net[0].model, "NC720G");
         }},
        {"[scene]\nseed = 9\npath = Still\nspeed = 0\nfocus_range = 40\nfocus_period = 2.5\n[usb]\ntrigger_interval = 250\n",
         [](const SimConfig& c) {
             EXPECT_EQ(c.seed, 9u);
             EXPECT_EQ(c.motion.path, Path::Still);
             EXPECT_DOUBLE_EQ(c.motion.speed, 0.0);
             EXPECT_DOUBLE_EQ(c.motion.focusRange, 40.0);
             EXPECT_DOUBLE_EQ(c.motion.focusPeriod, 2.5);
             EXPECT_EQ(c.triggerIntervalMs, 250);
             EXPECT_TRUE(c.problems.empty());
         }},
        {"[scene]\ncols = 4\nrows = 2\noverlap = 0.5\n", [](const SimConfig& c) {
             EXPECT_EQ(c.motion.cols, 4);
             EXPECT_EQ(c.motion.rows, 2);
             EXPECT_DOUBLE_EQ(c.motion.overlap, 0.5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimConfig config = parseConfig(c.text);
        c.check(config);
        EXPECT_TRUE(config.problems.empty()) << config.problems.front();
    }
}

TEST(SimcamConfig, ReportsEachLineItCannotUseAndKeepsTheDefault)
{
    const struct {
        const char* text;
        const char* line;  // the problem's start
    } cases[] = {
        {"camera = SC1080C\n", "line 1"},
        {"[scene]\noverlap = 1.5\n", "line 2"},
        {"[scene]\ncols = two\n", "line 2"},
        {"[scene]\nseed = -1\n", "line 2"},
        {"[scene]\npath = circle\n", "line 2"},
        {"[scene]\nwobble = 1\n", "line 2"},
        {"[usb]\ncamera = SC1080C fast\n", "line 2"},
        {"[usb]\ncamera = SC1080C 30 extra\n", "line 2"},
        {"[usb]\ncamera\n", "line 2"},
        {"[net]\ntrigger_interval = 5\n", "line 2"},
        {"\n\n[lights]\nlevel = 3\n", "line 3"},
        {"[usb\n", "line 1"},
    };
    const SimConfig defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimConfig config = parseConfig(c.text);
        ASSERT_EQ(config.problems.size(), 1u);
        EXPECT_EQ(config.problems[0].rfind(c.line, 0), 0u) << config.problems[0];
        EXPECT_DOUBLE_EQ(config.motion.overlap, defaults.motion.overlap);
        EXPECT_EQ(config.motion.cols, defaults.motion.cols);
        EXPECT_EQ(config.seed, defaults.seed);
        EXPECT_EQ(config.motion.path, defaults.motion.path);
    }
}

// The file installed beside the program says what the libraries do without one.
TEST(SimcamConfig, TheInstalledFileMatchesTheBuiltInDefaults)
{
    std::ifstream file(testenv::binDir().toStdString() + "/simcam.ini");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const SimConfig installed = parseConfig(text.str());
    const SimConfig builtIn;
    EXPECT_TRUE(installed.problems.empty());
    EXPECT_EQ(installed.seed, builtIn.seed);
    EXPECT_EQ(installed.motion.path, builtIn.motion.path);
    EXPECT_EQ(installed.motion.cols, builtIn.motion.cols);
    EXPECT_EQ(installed.motion.rows, builtIn.motion.rows);
    EXPECT_DOUBLE_EQ(installed.motion.overlap, builtIn.motion.overlap);
    EXPECT_DOUBLE_EQ(installed.motion.speed, builtIn.motion.speed);
    EXPECT_DOUBLE_EQ(installed.motion.focusRange, builtIn.motion.focusRange);
    EXPECT_DOUBLE_EQ(installed.motion.focusPeriod, builtIn.motion.focusPeriod);
    EXPECT_EQ(installed.triggerIntervalMs, builtIn.triggerIntervalMs);
    ASSERT_EQ(installed.usb.size(), builtIn.usb.size());
    EXPECT_EQ(installed.usb[0].model, builtIn.usb[0].model);
    ASSERT_EQ(installed.net.size(), builtIn.net.size());
    EXPECT_EQ(installed.net[0].model, builtIn.net[0].model);
}

}  // namespace
