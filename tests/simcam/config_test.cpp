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

// Each case parses its text and hands the result to its own check lambda; the loop below then also
// requires that no case leaves a problem behind.
TEST(SimcamConfig, ReadsCamerasAndMotion)
{
    const struct {
        const char* text;
        std::function<void(const SimConfig&)> check;
    } cases[] = {
        {"", [](const SimConfig& c) {
             // Empty text gives the built-in configuration: one USB camera SC1080C, one network
             // camera NC1080 and a raster stage.
             ASSERT_EQ(c.usb.size(), 1u);
             EXPECT_EQ(c.usb[0].model, "SC1080C");
             ASSERT_EQ(c.net.size(), 1u);
             EXPECT_EQ(c.net[0].model, "NC1080");
             EXPECT_EQ(c.motion.path, Path::Raster);
         }},
        {"[usb]\n", [](const SimConfig& c) {
             // A section header with no camera lines empties only that section's list: the USB
             // list is empty while the network list keeps its one default camera.
             EXPECT_TRUE(c.usb.empty()) << "a section lists its cameras";
             EXPECT_EQ(c.net.size(), 1u);
         }},
        {"[usb]\ncamera = SC6200TC 15   # cooled\ncamera=SC1080M\n\n[NET]\n; none\ncamera = NC720G\n", [](const SimConfig& c) {
             // Text after "#" and lines starting with ";" are ignored, spaces around "=" are
             // optional and "[NET]" matches regardless of case. The number after the model is the
             // frame rate; without one it stays 0.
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
             // trigger_interval is accepted in [usb]; the scene keys set the top-level seed and
             // motion.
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
             // Cameras take their stage from the scene's grid when they set none of their own.
             EXPECT_EQ(c.usb[0].motion.cols, 4) << "the cameras move as the scene says";
         }},
        // A camera's own stage keys, on top of a scene that comes after it.
        {"[usb]\ncamera = SC1080C\ncamera = SC2000AF 15 path=still Focus_Range=40\n[uvc]\ncamera = UVWEB speed=0\n"
         "[scene]\nspeed = 300\nfocus_period = 4\n",
         [](const SimConfig& c) {
             // Scene keys reach every camera whatever their order in the text. usb[0] gets speed
             // 300 from the later [scene]. usb[1] keeps its own path=still and Focus_Range=40, so
             // key names ignore case, but still takes focus_period 4 from the scene. A camera's
             // keys never flow back into c.motion.
             ASSERT_EQ(c.usb.size(), 2u);
             EXPECT_EQ(c.usb[0].motion.path, Path::Raster);
             EXPECT_DOUBLE_EQ(c.usb[0].motion.speed, 300.0);
             EXPECT_DOUBLE_EQ(c.usb[0].motion.focusRange, 0.0);
             EXPECT_DOUBLE_EQ(c.usb[1].fps, 15.0);
             EXPECT_EQ(c.usb[1].motion.path, Path::Still);
             EXPECT_DOUBLE_EQ(c.usb[1].motion.focusRange, 40.0);
             EXPECT_DOUBLE_EQ(c.usb[1].motion.focusPeriod, 4.0);
             ASSERT_EQ(c.uvc.size(), 1u);
             EXPECT_DOUBLE_EQ(c.uvc[0].motion.speed, 0.0);
             EXPECT_EQ(c.motion.path, Path::Raster) << "the scene keeps its own";
         }},
    };
    for (const auto& c : cases) {
        // Prints the input text alongside any failure in this iteration.
        SCOPED_TRACE(c.text);
        const SimConfig config = parseConfig(c.text);
        c.check(config);
        // The streamed message is evaluated only when the check fails, so front() is reached only
        // when the list is non-empty.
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
        {"[usb]\ncamera = SC1080C path=still 30\n", "line 2"},
        {"[usb]\ncamera = SC1080C wobble=1\n", "line 2"},
        {"[scene]\n[net]\ncamera = NC1080 overlap=2\n", "line 3"},
        {"[usb]\ncamera = SC1080C seed=4\n", "line 2"},
        {"[net]\ntrigger_interval = 5\n", "line 2"},
        {"\n\n[lights]\nlevel = 3\n", "line 3"},
        {"[usb\n", "line 1"},
    };
    // A default-constructed SimConfig is the reference for what untouched fields hold.
    const SimConfig defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimConfig config = parseConfig(c.text);
        ASSERT_EQ(config.problems.size(), 1u);
        // rfind with position 0 succeeds only at index 0, so this is a starts-with test on the
        // message.
        EXPECT_EQ(config.problems[0].rfind(c.line, 0), 0u) << config.problems[0];
        // A rejected value must not be applied, not even partly. "overlap = 1.5" or "cols = two"
        // leave overlap and cols at their defaults.
        EXPECT_DOUBLE_EQ(config.motion.overlap, defaults.motion.overlap);
        EXPECT_EQ(config.motion.cols, defaults.motion.cols);
        EXPECT_EQ(config.seed, defaults.seed);
        EXPECT_EQ(config.motion.path, defaults.motion.path);
    }
}

// The file installed beside the program says what the libraries do without
// one, its first camera of each kind; its second USB camera sweeps the focus
// over a still stage, for depth of field.
TEST(SimcamConfig, TheInstalledFileMatchesTheBuiltInDefaults)
{
    // Reads simcam.ini from the directory of the built binaries into one string before parsing.
    std::ifstream file(testenv::binDir().toStdString() + "/simcam.ini");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const SimConfig installed = parseConfig(text.str());
    const SimConfig builtIn;
    // Every scene-level value must equal the built-in one, so the file changes the defaults only
    // through its cameras.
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
    // The built-in configuration has one USB camera and the file has two. The first matches it on
    // a raster stage; the second differs only in its own stage keys.
    ASSERT_EQ(builtIn.usb.size(), 1u);
    ASSERT_EQ(installed.usb.size(), 2u);
    EXPECT_EQ(installed.usb[0].model, builtIn.usb[0].model);
    EXPECT_EQ(installed.usb[0].motion.path, Path::Raster);
    EXPECT_EQ(installed.usb[1].motion.path, Path::Still);
    EXPECT_GT(installed.usb[1].motion.focusRange, 0.0);
    // Network and UVC lists must match the built-in ones in count and first model.
    ASSERT_EQ(installed.net.size(), builtIn.net.size());
    EXPECT_EQ(installed.net[0].model, builtIn.net[0].model);
    ASSERT_EQ(installed.uvc.size(), builtIn.uvc.size());
    EXPECT_EQ(installed.uvc[0].model, builtIn.uvc[0].model);
}

}  // namespace
