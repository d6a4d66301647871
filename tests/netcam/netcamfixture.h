// What the network camera tests share, on top of the camera tests' fixture:
// each test works on cameras attached for it alone (the library keeps a
// camera's parameters for the whole run), the library's events reach the
// streaming camera through the program's dispatcher, and the events the
// camera sends are collected.
#ifndef KELVRIX_TESTS_NETCAMFIXTURE_H
#define KELVRIX_TESTS_NETCAMFIXTURE_H

#include "camerafixture.h"

#include "camera/lxncamera.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NetCameraTest : public CameraTest {
protected:
    // Starts the network library's events once per run.
    void SetUp() override;
    // Detaches the cameras the test attached.
    void TearDown() override;

    // A new camera of the model, as enumeration reports it.
    VexanamDevice attach(const char* model);
    // The camera opened (fails the test when it does not open), its events routed.
    std::unique_ptr<LxNCamera> open(const VexanamDevice& device);
    std::unique_ptr<LxNCamera> open(const char* model) { return open(attach(model)); }
    void detach(const VexanamDevice& device);
    // n frame periods, one at a time, each handled on this thread before the next.
    void step(LxNCamera& camera, unsigned n = 1);
    // Runs the event loop until the condition holds; false when it never does.
    static bool waitUntil(const std::function<bool()>& done);

    // The device's present value of a parameter.
    static int para(const LxNCamera& camera, unsigned id);
    // A value in the parameter's range that is not its default.
    static int otherThanDefault(const LxNCamera& camera, unsigned id);
    // The frame buffer holds the device's newest frame with red and blue
    // swapped back, row by row; the frame is not grey.
    static void expectDeviceColours(const LxNCamera& camera);

    // What the camera sent, (event, value), since the last clear.
    std::vector<std::pair<int, int>> sent;
    bool wasSent(int event, int value) const;
    bool wasSent(int event) const;

private:
    std::vector<std::string> m_attached;
};

#endif
