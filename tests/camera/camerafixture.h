// What the camera tests share: the simulated camera libraries on the manual
// clock (frames come only when a test steps a camera), the language texts and
// a test capture host whose save rules write into the scratch folder.
#ifndef KELVRIX_TESTS_CAMERAFIXTURE_H
#define KELVRIX_TESTS_CAMERAFIXTURE_H

#include "simlibs.h"
#include "testhost.h"

#include "camera/lxucamera.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class LxVideoView;

// The program's texts, loaded once, before anything made reads them.
struct CameraTexts {
    CameraTexts();
};

class CameraTest : public ::testing::Test {
protected:
    // Installs the test host; forgets every camera's stored settings and the
    // library's call log. Pages go at the end, and the test fails where the
    // network library was called for one handle from two threads at once.
    void SetUp() override;
    void TearDown() override;

    // The enumerated record of a configured model (fails the test without one).
    static VexacamDeviceV2 device(const char* model);
    // A camera of that model, opened (fails the test when it does not open).
    std::unique_ptr<LxUCamera> open(const char* model);
    // n frame periods, one at a time, each handled on this thread before the next.
    void step(LxUCamera& camera, unsigned n = 1);
    // Handles what the library posted to this thread.
    static void deliver();
    // The calls each library received since the last clear, one a line
    // ("put_ExpoTime 20000"); the network library holds the video writer.
    QStringList calls() const;
    QStringList netCalls() const;
    void clearCalls() const;
    // The calls on a network camera's handle that came while another on it
    // was under way, since the last look ("Close during Record").
    QStringList takeNetOverlaps() const;
    // Pictures of the image type and videos of the video type go into a
    // fresh folder, named by a running counter.
    QString setSaveRules(int imageType, int videoType);
    // The time-lapse dialog's choices: every frame (interval 0) or seconds
    // between frames, and a frame count (0 no limit).
    void chooseTimeLapse(int interval, int count);
    // A live-video tab of that size, made current.
    LxVideoView* addLiveTab(int width, int height);

    CameraTexts programTexts;
    SimLibs& sim = SimLibs::get();
    TestHost app;  // the application the cameras talk to
};

#endif
