// The UVC enumerator on the simulated cameras: which cameras it accepts and
// under which id and name, the metadata node left out, nodes the user may not
// open reported, and the list kept current as cameras come and go, with or
// without a udev daemon.
#include "logcapture.h"
#include "uvcfixture.h"

#include "camera/uvc/lxhotplug.h"
#include "camera/uvc/lxkamlocamera.h"
#include "platform/v4l2device.h"

#include <QSignalSpy>

#include <poll.h>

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
    bool takeChanges() override { return m_inner.takeChanges(); }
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
        EXPECT_TRUE(line.contains(QStringLiteral("video group"))) << line.toStdString();
    }
    // Once allowed, it is listed.
    hub.denyAccess(2, false);
    hub.attach("UVYUYV");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(enumerator.enumKAMLODevice().size(), 4);
}

}  // namespace
