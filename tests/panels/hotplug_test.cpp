// Which camera lists the host shows and when a change of them closes the open
// camera.
#include "hostfixture.h"

#include "base/maploader.h"
#include "camera/netevents.h"

#include <QSignalSpy>

namespace {

struct HotPlugCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool cameraOpen;
    bool closes;
};

class HotPlug : public HostTest, public ::testing::WithParamInterface<HotPlugCase> {};

TEST_P(HotPlug, ClosesTheOpenCameraOnlyWhenTheListLosesADevice)
{
    const HotPlugCase& c = GetParam();
    // Network names stay empty in every row, so only the USB list decides whether the open camera
    // survives.
    fakeNetNames({});
    fakeUsbNames(c.before);
    // The first hot-plug records the starting list before any camera exists, so the second one is
    // compared against c.before.
    host()->onEventHotPlug(QString());
    StandInCamera* camera = nullptr;
    if (c.cameraOpen) {
        camera = new StandInCamera;
        host()->m_camera = camera;
    }
    // The spy starts after the first hot-plug, so it counts only errors raised by the change to
    // c.after.
    QSignalSpy errors(host(), &LxCtrlPanel::errorOccured);

    fakeUsbNames(c.after);
    host()->onEventHotPlug(QString());

    // In this table a camera closes when the list gets shorter: A,B to A closes, while A,B to A,C
    // and A to C keep it although a name left.
    EXPECT_EQ(host()->m_camera == nullptr, c.closes || !c.cameraOpen);
    if (camera) {
        EXPECT_EQ(camera->closes, c.closes ? 1 : 0);
    }
    // Each close raises exactly one error, ERR_REMOVED, and no other row may raise any.
    ASSERT_EQ(errors.count(), c.closes ? 1 : 0);
    if (c.closes) {
        EXPECT_EQ(errors.first().first().toInt(), int(ERR_REMOVED));
    }
}

// The last argument names each instance after its row, so every row name must be unique and valid
// as a test name.
INSTANTIATE_TEST_SUITE_P(
    Rules, HotPlug,
    ::testing::Values(
        HotPlugCase {"other_of_two_unplugged", {"A", "B"}, {"A"}, true, true},
        HotPlugCase {"open_of_two_unplugged", {"A", "B"}, {"B"}, true, true},
        HotPlugCase {"only_camera_unplugged", {"A"}, {}, true, true},
        HotPlugCase {"one_left_one_came", {"A", "B"}, {"A", "C"}, true, false},
        HotPlugCase {"one_replaced_by_another", {"A"}, {"C"}, true, false},
        HotPlugCase {"camera_plugged_in", {"A"}, {"A", "B"}, true, false},
        HotPlugCase {"nothing_changed", {"A"}, {"A"}, true, false},
        HotPlugCase {"no_camera_open", {"A", "B"}, {"A"}, false, false}),
    [](const ::testing::TestParamInfo<HotPlugCase>& info) { return std::string(info.param.name); });

// Entries read as a type code, a colon and a name: empty lists give one code-0 entry with the
// language file's no-device text, and enumeration replaces it with only the first of the two
// network names, under code 2.
TEST_F(HostTest, AnEmptyListShowsThePlaceholderAndANetworkCameraTakesItsPlace)
{
    fakeUsbNames({});
    fakeNetNames({});
    host()->onEventHotPlug(QString());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("0:") + g_ml->value("ids_nodevice")});

    fakeNetNames({"net-1", "net-2"});
    host()->onEventEnum();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("2:net-1")});
}

// The USB names fill the array, usb-0 up to usb-127, so the last USB entry sits at index
// VEXACAM_MAX - 1 with the single network entry after it, whose name must show as exactly 128 N
// characters.
TEST_F(HostTest, DeviceCountsStayWithinTheArraysAndNamesWithinTheirFields)
{
    std::vector<std::string> usb;
    for (int i = 0; i < VEXACAM_MAX; ++i)
        usb.push_back("usb-" + std::to_string(i));
    fakeUsbNames(usb, 100000);
    fakeNetNames({"net"}, 100000, true);

    host()->onEventHotPlug(QString());

    const QStringList names = listed();
    ASSERT_EQ(names.size(), VEXACAM_MAX + 1);
    EXPECT_EQ(names.at(VEXACAM_MAX - 1), QStringLiteral("1:usb-127"));
    EXPECT_EQ(names.last(), QStringLiteral("2:") + QString(128, QLatin1Char('N')));
}

TEST_F(HostTest, NetworkEventsReachTheOpenNetworkCameraAndALostOneIsClosed)
{
    // Both the hot-plug and the enumeration run so the list holds a network camera, which type 2
    // in onCamClicked then opens.
    host()->onEventHotPlug(QString());
    host()->onEventEnum();
    const QStringList names = listed();
    ASSERT_EQ(names.filter(QStringLiteral("2:")).size(), 1) << names.join(QLatin1Char(',')).toStdString();
    host()->onCamClicked({2, QString(), 0});
    ASSERT_NE(host()->m_camera, nullptr);
    EXPECT_EQ(host()->m_camera->camType(), 2);

    // The library's events pass through the camera side, as in the program.
    LxNetEvents library;
    // As in the program, listChanged drives onEventEnum, so a list event from the library
    // re-enumerates the cameras.
    QObject::connect(&library, &LxNetEvents::listChanged, host(), &LxCtrlPanel::onEventEnum);
    QSignalSpy events(host()->m_camera, &LxCamera::eventOccurred);
    // An ordinary event reaches the open network camera once, with both of its values unchanged.
    library.dispatch(7, 3);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.first().at(0).toUInt(), 7u);
    EXPECT_EQ(events.first().at(1).toUInt(), 3u);

    QSignalSpy errors(host(), &LxCtrlPanel::errorOccured);
    // The list now lacks the open camera's name, so the re-enumeration after dispatch(1, 0) must
    // close it and raise ERR_REMOVED.
    fakeNetNames({"someone-else"});
    library.dispatch(1, 0);
    EXPECT_EQ(host()->m_camera, nullptr);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toInt(), int(ERR_REMOVED));
}

TEST_F(HostTest, NetworkEventsOtherThanTheListAreDroppedWithoutANetworkCamera)
{
    auto* camera = new StandInCamera;
    host()->m_camera = camera;
    QSignalSpy events(camera, &LxCamera::eventOccurred);
    LxNetEvents library;
    library.dispatch(7, 3);
    EXPECT_EQ(events.count(), 0);
}

}  // namespace
