// The UVC enumerator on the simulated cameras: which cameras it accepts and
// under which id and name, the metadata node left out, nodes the user may not
// open reported with what would let the user in, and the list kept current as
// cameras come and go, with or without a udev daemon, which may start or stop
// meanwhile.
#include "logcapture.h"
#include "uvcfixture.h"

#include "camera/uvc/lxhotplug.h"
#include "camera/uvc/lxkamlocamera.h"
#include "platform/nodeaccess.h"
#include "platform/v4l2device.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

namespace {

using uvctest::UvcTest;

TEST(UvcAcceptTable, MatchesOnlyListedPairs)
{
    struct Case {
        unsigned short vendor, product;
        bool accepted;
    };
    const Case cases[] = {
        {0x5001, 0x0547, true},  {0x0547, 0xABCD, true}, {0x0C45, 0x6366, true}, {0xAA47, 0x2112, true},
        {0x1E4E, 0x0100, true},  {0x0547, 0x0100, false},  // both values occur, the pair does not
        {0x0A47, 0x510B, false}, {0x0000, 0x0000, false}, {0xFFFF, 0xFFFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_pid_vid(c.vendor, c.product), c.accepted) << std::hex << c.vendor << ":" << c.product;
}

// The simulated cameras under other USB ids and names, so that any pair can be tried.
class RelabelledSource : public uvcsys::DeviceSource {
public:
    struct Label {
        uint16_t vendor, product;
        std::string name;
    };
    RelabelledSource(uvcsys::DeviceSource& inner, std::vector<Label> labels)
        : m_inner(inner)
        , m_labels(std::move(labels))
    {
    }
    std::vector<uvcsys::VideoNode> nodes() override
    {
        std::vector<uvcsys::VideoNode> out = m_inner.nodes();
        std::map<std::string, size_t> camera;  // USB device -> label
        for (uvcsys::VideoNode& n : out) {
            const size_t i = camera.emplace(n.usbDevice, camera.size()).first->second;
            n.vendor = m_labels.at(i).vendor;
            n.product = m_labels.at(i).product;
            n.productName = m_labels.at(i).name;
        }
        return out;
    }
    bool udevDaemon() const override { return m_inner.udevDaemon(); }
    int monitorFd(uvcsys::MonitorGroup group) override { return m_inner.monitorFd(group); }
    void closeMonitor(uvcsys::MonitorGroup group) override { m_inner.closeMonitor(group); }
    std::vector<std::string> takeNodeChanges(uvcsys::MonitorGroup group) override { return m_inner.takeNodeChanges(group); }
    bool nodeOwner(const std::string& node, uvcsys::NodeOwner& owner) const override { return m_inner.nodeOwner(node, owner); }
    bool owns(const std::string& node) const override { return m_inner.owns(node); }
    const uvcsys::SysCalls& calls() const override { return m_inner.calls(); }

private:
    uvcsys::DeviceSource& m_inner;
    std::vector<Label> m_labels;
};

TEST_F(UvcTest, ListsAcceptedCapturesNodesWithIdsAndNames)
{
    useCameras({"UV510A", "UVWEB", "UVYUYV", "UV510A", "UV510A", "UV510A"});
    RelabelledSource source(hub, {{0x5001, 0x0547, "registry name"},
                                  {0x0547, 0xABCD, "registry name"},
                                  {0x0547, 0x0100, "not accepted"},
                                  {0x0C45, 0x6366, "USB 2.0 Camera"},
                                  {0x0A47, 0x510A, "Board"},
                                  {0x0A47, 0x510A, "Board"}});
    LXKAMLOCAMERALINUX enumerator({&source});
    const QVector<tagLXKAMLODev> list = enumerator.enumKAMLODevice();

    // Six cameras, twelve nodes: the metadata nodes and the unlisted pair are left out.
    ASSERT_EQ(list.size(), 5);
    const std::vector<std::pair<QString, QString>> expected = {
        {"50010547", "TAVISH"}, {"0547abcd", "QUORLI"}, {"0c456366", "USB 2.0 Camera"},
        {"0a47510a", "Board"},  {"0a47510a", "Board"}};
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(list[i].name, expected[static_cast<size_t>(i)].second) << i;
    }
    // Two cameras of one model: one id, two nodes of their own.
    EXPECT_NE(list[3].node, list[4].node);
    for (const tagLXKAMLODev& d : list)
        EXPECT_TRUE(uvcsys::V4l2Device::isCaptureNode(hub.calls(), d.node.toStdString())) << d.node.toStdString();
}

TEST_F(UvcTest, HotPlugReEnumeratesOnTheGuiThread)
{
    useCameras({"UV510A"});
    LXKAMLOCAMERALINUX enumerator({&hub});
    QSignalSpy changed(&enumerator, &LXKAMLOCAMERA::kamloHotPlug);
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 1);

    const int web = hub.attach("UVWEB");
    ASSERT_TRUE(changed.wait(5000));
    QVector<tagLXKAMLODev> list = enumerator.enumKAMLODevice();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, "0c456366");
    EXPECT_EQ(changed.first().first().toString(), QString());

    changed.clear();
    ASSERT_TRUE(hub.detach(web));
    ASSERT_TRUE(changed.wait(5000));
    list = enumerator.enumKAMLODevice();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, "0a47510a");
}

TEST_F(UvcTest, ArrivalOfAnUnacceptedDeviceStillAnnouncesTheSameList)
{
    useCameras({});
    RelabelledSource source(hub, {{0x1234, 0x5678, "Some other camera"}});
    LXKAMLOCAMERALINUX enumerator({&source});
    QSignalSpy changed(&enumerator, &LXKAMLOCAMERA::kamloHotPlug);
    EXPECT_TRUE(enumerator.enumKAMLODevice().isEmpty());
    hub.attach("UVWEB");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(enumerator.enumKAMLODevice().isEmpty());
}

TEST_F(UvcTest, HotPlugWithoutAUdevDaemonFollowsTheKernelsUevents)
{
    useCameras({"UV510A"});
    hub.setUdevDaemon(false);
    LogCapture log("kelvrix.camera.uvc");
    LXKAMLOCAMERALINUX enumerator({&hub});
    QSignalSpy changed(&enumerator, &LXKAMLOCAMERA::kamloHotPlug);
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 1);
    EXPECT_EQ(log.with(QStringLiteral("no udev daemon")).size(), 1);

    const int web = hub.attach("UVWEB");
    // Nothing comes on the daemon's group: only the kernel's tells.
    pollfd p {hub.monitorFd(uvcsys::MonitorGroup::Udev), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 2);
    changed.clear();
    ASSERT_TRUE(hub.detach(web));
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 1);
    EXPECT_EQ(log.with(QStringLiteral("no udev daemon")).size(), 1);
}

TEST_F(UvcTest, ANodeTheUserMayNotOpenIsLoggedOnceWithTheReason)
{
    useCameras({"UV510A", "UVWEB"});
    hub.denyAccess(2, true);
    LogCapture log("kelvrix.camera.uvc");
    LXKAMLOCAMERALINUX enumerator({&hub});
    QSignalSpy changed(&enumerator, &LXKAMLOCAMERA::kamloHotPlug);
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 1);
    hub.attach("UVYUYV");  // a second enumeration
    ASSERT_TRUE(changed.wait(5000));
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 2);
    // Both nodes of the camera refuse; each is named once, with why.
    const QStringList refused = log.with(QStringLiteral("cannot open the camera node"));
    ASSERT_EQ(refused.size(), 2);
    for (const QString& line : refused) {
        EXPECT_TRUE(line.contains(QStringLiteral("Permission denied"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("- "))) << line.toStdString();  // with a hint
    }
    // Once allowed, it is listed.
    hub.denyAccess(2, false);
    hub.attach("UVYUYV");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 4);
}

// Where a refused node's group would let the user in, the hint names it;
// where the node is root's alone (no udev daemon gave it a group), or its
// group is one the user already has, joining a group does not help.
TEST(UvcAccessHint, NamesTheGroupOnlyWhereJoiningItHelps)
{
    const uvcsys::UserIds user {1000, 1000, {27, 100}};
    struct Case {
        uvcsys::NodeOwner owner;
        const char* says;
    };
    const Case cases[] = {
        {{0, 44, S_IFCHR | 0660}, "not in the group video"},
        {{0, 0, S_IFCHR | 0600}, "root's alone"},
        {{0, 0, S_IFCHR | 0660}, "root's alone"},           // root's group is no group to join
        {{0, 44, S_IFCHR | 0600}, "may not read and write"},  // the group gives nothing
        {{0, 1000, S_IFCHR | 0660}, "is in the node's group"},  // the user's primary group
        {{0, 100, S_IFCHR | 0660}, "is in the node's group"},   // a group the user has
    };
    for (const Case& c : cases) {
        const std::string hint = uvcsys::accessHint(c.owner, user, c.owner.gid == 44 ? "video" : "other");
        EXPECT_NE(hint.find(c.says), std::string::npos) << hint;
        EXPECT_EQ(hint.find("join it") != std::string::npos, c.owner.gid == 44 && (c.owner.mode & 0060) == 0060) << hint;
    }
}

// The simulated nodes belong to whom the kernel and udev would give them: a
// udev daemon's rules make them the video group's, devtmpfs alone root's.
TEST_F(UvcTest, ARefusedNodesHintFollowsItsOwner)
{
    const uvcsys::UserIds user = uvcsys::currentUser();
    const bool inVideo = std::find(user.groups.begin(), user.groups.end(), 44u) != user.groups.end() || user.primary == 44;
    for (bool daemon : {true, false}) {
        SCOPED_TRACE(daemon);
        useCameras({});
        hub.setUdevDaemon(daemon);
        const int web = hub.attach("UVWEB");
        hub.denyAccess(web, true);
        LogCapture log("kelvrix.camera.uvc");
        LXKAMLOCAMERALINUX enumerator({&hub});
        EXPECT_TRUE(enumerator.enumKAMLODevice().isEmpty());
        const QStringList refused = log.with(QStringLiteral("cannot open the camera node"));
        ASSERT_FALSE(refused.isEmpty());
        const QString expected = !daemon ? QStringLiteral("root's alone") : inVideo ? QStringLiteral("is in the node's group")
                                                                                    : QStringLiteral("join it");
        EXPECT_TRUE(refused.front().contains(expected)) << refused.front().toStdString();
        EXPECT_EQ(refused.front().contains(QStringLiteral("not in the group")), daemon && !inVideo);
    }
}

// Reads what the enumerator's monitors hold until both are empty.
void settle(simuvc::UvcHub& hub)
{
    for (int i = 0; i < 1000; ++i) {
        QCoreApplication::processEvents();
        pollfd p[2] = {{hub.monitorFd(uvcsys::MonitorGroup::Kernel), POLLIN, 0}, {hub.monitorFd(uvcsys::MonitorGroup::Udev), POLLIN, 0}};
        if (::poll(p, 2, 10) == 0)
            return;
    }
}

// One camera arriving or leaving is one new listing, whichever group is
// followed; a USB device without a video node is none.
TEST_F(UvcTest, OnlyVideoNodesComingAndGoingAreListedAgain)
{
    for (bool daemon : {true, false}) {
        SCOPED_TRACE(daemon);
        useCameras({"UV510A"});
        hub.setUdevDaemon(daemon);
        LXKAMLOCAMERALINUX enumerator({&hub});
        QSignalSpy changed(&enumerator, &LXKAMLOCAMERA::kamloHotPlug);
        hub.attachOtherUsbDevice();
        settle(hub);
        EXPECT_EQ(changed.size(), 0);
        const int web = hub.attach("UVWEB");
        settle(hub);
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(enumerator.enumKAMLODevice().size(), 2);
        hub.detach(web);
        settle(hub);
        EXPECT_EQ(changed.size(), 2);
        EXPECT_EQ(enumerator.enumKAMLODevice().size(), 1);
    }
}

// A camera arriving opens its own nodes only: the others, known already, are
// not opened again (here they would now refuse).
TEST_F(UvcTest, ACameraArrivingOpensOnlyItsOwnNodes)
{
    useCameras({"UV510A"});
    LogCapture log("kelvrix.camera.uvc");
    LXKAMLOCAMERALINUX enumerator({&hub});
    ASSERT_EQ(enumerator.enumKAMLODevice().size(), 1);
    hub.denyAccess(1, true);
    hub.attach("UVWEB");
    settle(hub);
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 2);
    EXPECT_TRUE(log.with(QStringLiteral("cannot open")).isEmpty());
    // The new camera's nodes are opened (and refuse here).
    hub.denyAccess(hub.attach("UVYUYV"), true);
    settle(hub);
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 2);
    EXPECT_EQ(log.with(QStringLiteral("cannot open")).size(), 2);
}

// A udev daemon that starts after the program is followed from the next
// uevent on (a monitor of its group made before it ran would hear nothing),
// and one that stops hands back to the kernel's uevents.
TEST_F(UvcTest, TheUdevDaemonsStartAndStopAreFollowed)
{
    useCameras({"UV510A"});
    hub.setUdevDaemon(false);
    LogCapture log("kelvrix.camera.uvc");
    LXKAMLOCAMERALINUX enumerator({&hub});
    QSignalSpy changed(&enumerator, &LXKAMLOCAMERA::kamloHotPlug);
    hub.setUdevDaemon(true);
    hub.attach("UVWEB");  // heard from the kernel: the daemon's monitor is made only now
    settle(hub);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 2);
    EXPECT_EQ(log.with(QStringLiteral("a udev daemon runs now")).size(), 1);
    // From now on the daemon's broadcast is the one followed: one listing, not two.
    const int yuyv = hub.attach("UVYUYV");
    settle(hub);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 3);
    hub.setUdevDaemon(false);
    hub.detach(yuyv);
    settle(hub);
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 2);
    EXPECT_EQ(log.with(QStringLiteral("the udev daemon stopped")).size(), 1);
}

}  // namespace
