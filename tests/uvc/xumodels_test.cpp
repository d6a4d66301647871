// The extension-unit registers of the vendor's sensor boards against the
// simulated boards: the model a device id chooses, each sensor's gain,
// exposure and flip conversions as they land in the sensor's registers and
// the exposure block, the shared region, white-balance and automatic-exposure
// requests, and what the simulated firmware makes of them.
#include "uvcfixture.h"

#include "camera/uvc/kamlom.h"
#include "camera/uvc/uvccameracontrol.h"
#include "platform/v4l2device.h"

#include <linux/uvcvideo.h>

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace {

using Make = std::unique_ptr<LXKAMLOXULINUX> (*)(UVCCameraControl*);

template <typename Model>
std::unique_ptr<LXKAMLOXULINUX> make(UVCCameraControl* control)
{
    return std::make_unique<Model>(control);
}

using Registers = std::vector<std::pair<uint16_t, uint16_t>>;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSetCur = 0x01, kGetCur = 0x81;

// The hub's calls, with extension-unit reads that fail while asked to.
bool g_failReads = false;

int readFailingIoctl(int fd, unsigned long request, void* arg)
{
    if (g_failReads && request == UVCIOC_CTRL_QUERY && static_cast<uvc_xu_control_query*>(arg)->query == kGetCur) {
        errno = EIO;
        return -1;
    }
    return simuvc::UvcHub::instance().calls().ioctl(fd, request, arg);
}

const uvcsys::SysCalls& readFailingCalls()
{
    static const uvcsys::SysCalls calls = [] {
        uvcsys::SysCalls c = simuvc::UvcHub::instance().calls();
        c.ioctl = readFailingIoctl;
        return c;
    }();
    return calls;
}

class XuModels : public uvctest::UvcTest {
protected:
    // Opens the only camera, a board of `board`, with the model `m`, and
    // forgets the requests of the opening.
    void open(const char* board, Make m)
    {
        useCameras({board});
        g_failReads = false;
        device = std::make_shared<uvcsys::V4l2Device>(readFailingCalls(), uvctest::captureNode(0));
        ASSERT_TRUE(device->open());
        control = std::make_unique<UVCCameraControl>(device);
        model = m(control.get());
        hub.clearRequests();
    }
    uint16_t sensor(uint16_t address) const { return hub.camera(1)->sensorRegister(address); }
    uint8_t byteReg(uint16_t address) const { return hub.camera(1)->byteRegister(address); }
    void preset(const Registers& sensorRegs, const Registers& byteRegs = {})
    {
        for (const auto& r : sensorRegs)
            ASSERT_EQ(model->writeSensorReg(r.first, r.second), 0);
        for (const auto& r : byteRegs)
            ASSERT_EQ(model->writeReg(r.first, static_cast<uint8_t>(r.second)), 0);
        hub.clearRequests();
    }
    long read(unsigned id)
    {
        long v = -7;
        model->get(id, &v);
        return v;
    }
    // The bytes of every successful request of unit 3 with `query` and `selector`.
    std::vector<Bytes> firmware(uint8_t query, uint8_t selector) const
    {
        std::vector<Bytes> out;
        for (const simuvc::Request& r : requests("XU"))
            if (r.code == (3u << 16 | uint32_t(selector) << 8 | query) && r.result == 0)
                out.push_back(r.data);
        return out;
    }
    size_t sets() const
    {
        size_t n = 0;
        for (const simuvc::Request& r : requests("XU"))
            n += (r.code & 0xFF) == kSetCur;
        return n;
    }
    // SET_CUR requests that carry a value: all but the register addresses.
    size_t valueSets() const
    {
        size_t n = 0;
        for (const simuvc::Request& r : requests("XU"))
            n += (r.code & 0xFF) == kSetCur && r.code >> 8 != (4u << 8 | 4) && r.code >> 8 != (4u << 8 | 2);
        return n;
    }

    void TearDown() override
    {
        g_failReads = false;
        model.reset();
        control.reset();
        device.reset();
        UvcTest::TearDown();
    }

    std::shared_ptr<uvcsys::V4l2Device> device;
    std::unique_ptr<UVCCameraControl> control;
    std::unique_ptr<LXKAMLOXULINUX> model;
};

TEST(XuModelChoice, TheDeviceIdNamesTheBoard)
{
    struct Row {
        const char* id;
        std::type_index model;
        long gainMaximum;
        long exposureMaximum;
    };
    const std::type_index none = typeid(void);
    const Row rows[] = {
        {"0a47510a", typeid(KAMLOM1), 500, 1000000}, {"aa47510b", typeid(KAMLOM2), 5000, 2000000},
        {"aa47510c", typeid(KAMLOM2), 5000, 2000000}, {"0a47310a", typeid(KAMLOM3), 500, 1000000},
        {"aa47310b", typeid(KAMLOM3), 500, 1000000}, {"aa47210a", typeid(KAMLOM4), 3000, 2000000},
        {"aa47210b", typeid(KAMLOM4), 3000, 2000000}, {"aa47210c", typeid(KAMLOM5), 1500, 2000000},
        {"aa47830a", typeid(KAMLOM6), 5000, 2000000}, {"aa47830b", typeid(KAMLOM6), 5000, 2000000},
        {"aa47921b", typeid(KAMLOM7), 1500, 2000000}, {"aa4712aa", typeid(KAMLOM8), 5000, 2000000},
        {"aa4712ab", typeid(KAMLOM8), 5000, 2000000},
        // Boards without a model, plain webcams and the tunnel kinds.
        {"aa47092a", none, 0, 0}, {"0c456366", none, 0, 0}, {"50010547", none, 0, 0}, {"0547abcd", none, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const std::unique_ptr<LXKAMLOXULINUX> m = LXKAMLOXULINUX::create(QString::fromLatin1(r.id), nullptr);
        if (r.model == none) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        const LXKAMLOXULINUX& model = *m;
        EXPECT_EQ(std::type_index(typeid(model)), r.model);
        long lo = -1, hi = -1, def = -1;
        m->range(5, &lo, &hi, &def);
        EXPECT_EQ(std::vector<long>({lo, hi, def}), std::vector<long>({100, r.gainMaximum, 100}));
        m->range(6, &lo, &hi, &def);
        EXPECT_EQ(std::vector<long>({lo, hi, def}), std::vector<long>({100, r.exposureMaximum, 10000}));
    }
}

TEST(XuModelChoice, SharedRangesAndNullOutputs)
{
    KAMLOM4 m(nullptr);
    struct Row {
        unsigned id;
        long minimum, maximum, def;
    };
    for (const Row& r : {Row {8, 16, 208, 48}, Row {18, 0, 255, 128}, Row {19, 0, 255, 64}, Row {20, 0, 255, 128}}) {
        long lo = -1, hi = -1, def = -1;
        m.range(r.id, &lo, &hi, &def);
        EXPECT_EQ(std::vector<long>({lo, hi, def}), std::vector<long>({r.minimum, r.maximum, r.def})) << r.id;
    }
    long hi = -1, untouched = -1;
    m.range(5, nullptr, &hi, nullptr);
    EXPECT_EQ(hi, 3000);
    m.range(99, &untouched, &untouched, &untouched);
    EXPECT_EQ(untouched, -1);
    m.get(5, nullptr);  // no device and no output: nothing happens
    m.put(5, 200);
}

// Each sensor's gain as it lands in its registers and reads back.
TEST_F(XuModels, GainConversions)
{
    struct Row {
        const char* board;
        Make model;
        long gain;
        Registers registers;
        long readBack;
    };
    const Row rows[] = {
        {"UV510A", make<KAMLOM1>, 250, {{0x305E, 0x2018}}, 250},  // 1.5 above 1x: whole 1, sixteenths 8
        {"UV510A", make<KAMLOM1>, 9999, {{0x305E, 0x2040}}, 500},  // held to the model's range
        {"UV510B", make<KAMLOM2>, 100, {{0x30E8, 0}, {0x30E9, 0}}, 100},
        {"UV510B", make<KAMLOM2>, 200, {{0x30E8, 20}, {0x30E9, 0}}, 199},
        {"UV510B", make<KAMLOM2>, 5000, {{0x30E8, 113}, {0x30E9, 0}}, 4954},
        {"UV210A", make<KAMLOM4>, 200, {{0x3014, 20}}, 199},
        {"UV210C", make<KAMLOM5>, 199, {{0x3E08, 3}, {0x3E09, 63}}, 196},
        {"UV210C", make<KAMLOM5>, 200, {{0x3E08, 7}, {0x3E09, 32}}, 200},
        {"UV210C", make<KAMLOM5>, 1500, {{0x3E08, 31}, {0x3E09, 60}}, 1500},
        {"UV830A", make<KAMLOM6>, 200, {{0x300A, 0}, {0x300B, 4}}, 200},
        {"UV830A", make<KAMLOM6>, 0, {{0x300A, 0}, {0x300B, 0}}, 100},  // no gain below 1x
        {"UV12AA", make<KAMLOM7>, 150, {{0x350B, 0x18}}, 150},
        {"UV12AA", make<KAMLOM8>, 200, {{0x0205, 0}, {0x0204, 2}}, 200},
        {"UV12AA", make<KAMLOM8>, -5, {{0x0205, 0}, {0x0204, 0}}, 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.board << " gain " << r.gain);
        open(r.board, r.model);
        model->put(5, r.gain);
        for (const auto& reg : r.registers)
            EXPECT_EQ(sensor(reg.first), reg.second) << std::hex << reg.first;
        EXPECT_EQ(read(5), r.readBack);
    }
}

// Registers that hold no finite gain report the least gain; a coarse step the
// sensor does not have gives no gain at all.
TEST_F(XuModels, GainReadingsWithoutAGain)
{
    struct Row {
        const char* board;
        Make model;
        Registers registers;
        long gain;
    };
    const Row rows[] = {
        {"UV830A", make<KAMLOM6>, {{0x300B, 8}, {0x300A, 0}}, 100},  // 2048: divides by zero
        {"UV12AA", make<KAMLOM8>, {{0x0204, 4}, {0x0205, 0}}, 100},  // 1024: divides by zero
        {"UV510B", make<KAMLOM2>, {{0x30E9, 0xFF}, {0x30E8, 0xFF}}, 100},  // 10^983: no integer holds it
        {"UV830A", make<KAMLOM6>, {{0x300B, 7}, {0x300A, 0xFF}}, 204800},  // the last step before it
        {"UV210C", make<KAMLOM5>, {{0x3E08, 5}}, -7},  // the output stays
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.board);
        open(r.board, r.model);
        preset(r.registers);
        EXPECT_EQ(read(5), r.gain);
    }
}

// Each sensor's exposure as it lands in the exposure block (or the line
// register) and reads back.
TEST_F(XuModels, ExposureConversions)
{
    struct Row {
        const char* board;
        Make model;
        long microseconds;
        Bytes block;          // empty: the sensor counts lines in a register
        Registers registers;
        long readBack;
    };
    const Row rows[] = {
        // Line length 0x672: 825 pixel clocks a line.
        {"UV510A", make<KAMLOM1>, 10000, {}, {{0x3012, 2319}}, 9999},
        {"UV510A", make<KAMLOM1>, 1000000, {}, {{0x3012, 0xFFFF}}, 282589},  // as many lines as the register holds
        // Start and end line, 3 bytes each.
        {"UV510B", make<KAMLOM2>, 10000, {0xE4, 0x0C, 0, 0x94, 0x11, 0}, {}, 10000},
        {"UV510B", make<KAMLOM2>, 1000000, {9, 0, 0, 0xC9, 0xD4, 0x01}, {}, 1000000},
        {"UV510B", make<KAMLOM2>, 0, {0x93, 0x11, 0, 0x94, 0x11, 0}, {}, 8},  // one line at least
        {"UV210A", make<KAMLOM4>, 10000, {0xB0, 0x02, 0, 0x65, 0x04, 0}, {}, 9981},
        // A 16-bit half-line count in 3 bytes.
        {"UV210C", make<KAMLOM5>, 10000, {0, 42, 0x30}, {}, 10000},
        {"UV210C", make<KAMLOM5>, 2000000, {0x0F, 0xFF, 0xF0}, {}, 970888},
        // Start line in 2 bytes, end line in 3.
        {"UV830A", make<KAMLOM6>, 10000, {0x73, 0x0C, 0xC6, 0x11, 0}, {}, 9995},
        // Frame length and line count, 2 bytes each.
        {"UV12AA", make<KAMLOM7>, 1000, {0x22, 0x03, 24, 0}, {}, 985},
        {"UV12AA", make<KAMLOM8>, 1000, {0x1C, 0x0C, 62, 0}, {}, 996},
        {"UV12AA", make<KAMLOM8>, 1, {0x1C, 0x0C, 1, 0}, {}, 16},
        {"UV12AA", make<KAMLOM8>, 2000000, {0xFF, 0xFF, 0xE9, 0xFF}, {}, 1052887},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.board << " exposure " << r.microseconds);
        open(r.board, r.model);
        model->put(6, r.microseconds);
        EXPECT_EQ(firmware(kSetCur, 13), r.block.empty() ? std::vector<Bytes>() : std::vector<Bytes>({r.block}));
        for (const auto& reg : r.registers)
            EXPECT_EQ(sensor(reg.first), reg.second) << std::hex << reg.first;
        EXPECT_EQ(read(6), r.readBack);
    }
}

TEST_F(XuModels, ExposureWithoutALineTimeOrABlock)
{
    // A line length of 0 or 1 has no half: the line register keeps its value.
    for (auto row : {std::make_pair(0, 0L), std::make_pair(1, 2L)}) {  // length, what 0x465 lines read as
        open("UV510A", make<KAMLOM1>);
        preset({{0x300C, static_cast<uint16_t>(row.first)}});
        model->put(6, 10000);
        EXPECT_EQ(sensor(0x3012), 0x465) << row.first;
        EXPECT_EQ(valueSets(), 0u) << row.first;
        EXPECT_EQ(read(6), row.second) << row.first;
    }
    // A block never written reads as no exposure, not a negative one.
    for (auto row : {std::make_pair("UV510B", make<KAMLOM2>), std::make_pair("UV210A", make<KAMLOM4>),
                     std::make_pair("UV210C", make<KAMLOM5>), std::make_pair("UV830A", make<KAMLOM6>),
                     std::make_pair("UV12AA", make<KAMLOM7>), std::make_pair("UV12AA", make<KAMLOM8>)}) {
        open(row.first, row.second);
        EXPECT_EQ(read(6), 0) << row.first;
    }
}

TEST_F(XuModels, FlipsChangeOnlyTheirBits)
{
    struct Row {
        const char* board;
        Make model;
        Registers sensorBefore, bytesBefore;
        unsigned id;  // 21 vertical, 22 horizontal
        long on;
        Registers sensorAfter, bytesAfter;
    };
    const Row rows[] = {
        {"UV510A", make<KAMLOM1>, {{0x301D, 0x0100}}, {}, 21, 1, {{0x301D, 0x0300}}, {{0x2106, 0x03}}},
        {"UV510A", make<KAMLOM1>, {{0x301D, 0x0300}}, {}, 21, 0, {{0x301D, 0x0100}}, {{0x2106, 0x01}}},
        {"UV510A", make<KAMLOM1>, {{0x301D, 0x0300}}, {}, 22, 0, {{0x301D, 0x0200}}, {{0x2106, 0x02}}},
        {"UV510B", make<KAMLOM2>, {}, {}, 21, 1, {{0x304F, 1}, {0x3081, 0xFE}, {0x3083, 0xFE}, {0x304E, 0}}, {}},
        {"UV510B", make<KAMLOM2>, {}, {}, 21, 0, {{0x304F, 0}, {0x3081, 0x02}, {0x3083, 0x02}}, {}},
        {"UV510B", make<KAMLOM2>, {}, {}, 22, 5, {{0x304E, 1}, {0x304F, 0}}, {}},
        {"UV210A", make<KAMLOM4>, {{0x3007, 2}}, {}, 21, 1, {{0x3007, 3}}, {}},
        {"UV210A", make<KAMLOM4>, {{0x3007, 3}}, {}, 22, 0, {{0x3007, 1}}, {}},
        {"UV210C", make<KAMLOM5>, {{0x3221, 0x81}}, {}, 21, 1, {{0x3221, 0xE1}}, {}},
        {"UV210C", make<KAMLOM5>, {{0x3221, 0xE7}}, {}, 22, 0, {{0x3221, 0xE1}}, {}},
        {"UV830A", make<KAMLOM6>, {{0x301A, 0x0F}}, {}, 21, 0, {{0x301A, 0x02}}, {}},
        {"UV830A", make<KAMLOM6>, {{0x301A, 0x0F}}, {}, 22, 1, {{0x301A, 0x0F}}, {}},  // the sensor has none
        {"UV12AA", make<KAMLOM7>, {{0x3820, 0x0B}}, {}, 21, 1, {{0x3820, 0x07}}, {}},
        {"UV12AA", make<KAMLOM7>, {{0x3820, 0x07}}, {}, 22, 0, {{0x3820, 0x03}}, {}},
        {"UV12AA", make<KAMLOM8>, {{0x0101, 1}}, {{0x2106, 1}}, 21, 1, {{0x0101, 3}}, {{0x2106, 3}}},
        {"UV12AA", make<KAMLOM8>, {{0x0101, 3}}, {{0x2106, 3}}, 21, 0, {{0x0101, 1}}, {{0x2106, 1}}},
        {"UV12AA", make<KAMLOM8>, {{0x0101, 2}}, {{0x2106, 3}}, 22, 1, {{0x0101, 3}}, {{0x2106, 2}}},
        {"UV12AA", make<KAMLOM8>, {{0x0101, 3}}, {{0x2106, 2}}, 22, 0, {{0x0101, 2}}, {{0x2106, 3}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.board << " id " << r.id << " on " << r.on);
        open(r.board, r.model);
        preset(r.sensorBefore, r.bytesBefore);
        model->put(r.id, r.on);
        for (const auto& reg : r.sensorAfter)
            EXPECT_EQ(sensor(reg.first), reg.second) << std::hex << reg.first;
        for (const auto& reg : r.bytesAfter)
            EXPECT_EQ(byteReg(reg.first), reg.second) << std::hex << reg.first;
    }
}

// The region goes to the firmware in pixels of the largest size, whole, with
// the bottom edge; values outside the current size change nothing.
TEST_F(XuModels, ExposureRegionInLargestPixels)
{
    open("UV510B", make<KAMLOM2>);  // largest 1920 x 1080
    model->setFrame(640, 480, 1920, 1080);
    for (auto v : {std::make_pair(9u, 64L), std::make_pair(10u, 48L), std::make_pair(11u, 320L)})
        model->put(v.first, v.second);
    EXPECT_EQ(sets(), 0u);  // nothing before the bottom edge
    model->put(12, 240);
    // x 192, y 108, width 768, height 432.
    EXPECT_EQ(firmware(kSetCur, 8), std::vector<Bytes>({{0xC0, 0, 108, 0, 0x00, 0x03, 0xB0, 0x01}}));
    EXPECT_EQ(std::vector<long>({read(9), read(10), read(11), read(12)}), std::vector<long>({64, 48, 320, 240}));

    hub.clearRequests();
    model->put(11, 641);  // width + 1
    model->put(9, -1);
    model->put(10, 481);
    model->put(12, 481);
    EXPECT_EQ(sets(), 0u);
    int16_t l = 0, t = 0, r = 0, b = 0;
    model->region(&l, &t, &r, &b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({64, 48, 320, 240}));

    model->put(12, 480);  // the height itself is inside
    EXPECT_EQ(firmware(kSetCur, 8), std::vector<Bytes>({{0xC0, 0, 108, 0, 0x00, 0x03, 0xCC, 0x03}}));

    // A region turned over is kept but not sent.
    hub.clearRequests();
    model->put(9, 400);
    model->put(12, 240);
    model->put(9, 0);
    model->put(10, 300);
    model->put(12, 200);
    EXPECT_EQ(sets(), 0u);
}

TEST_F(XuModels, FirmwareRequests)
{
    open("UV510A", make<KAMLOM1>);
    model->put(7, 0);
    model->put(8, 300);
    model->put(13, 3);
    model->put(13, 1);
    EXPECT_EQ(firmware(kSetCur, 6), std::vector<Bytes>({{0}}));
    EXPECT_EQ(firmware(kSetCur, 7), std::vector<Bytes>({{0x2C, 0x01}}));
    // One push sends the firmware's unity gains, six bytes that uvcvideo
    // would refuse for a control of one: not sent. A mode is one byte.
    EXPECT_FALSE(model->onePushPasses());
    std::vector<std::pair<int64_t, int>> modes;
    for (const simuvc::Request& r : requests("XU"))
        if (r.code == (3u << 16 | 9u << 8 | kSetCur))
            modes.emplace_back(r.value, r.result);
    EXPECT_EQ(modes, (std::vector<std::pair<int64_t, int>>({{1, 0}})));
    EXPECT_EQ(firmware(kSetCur, 9), std::vector<Bytes>({{1}}));
    EXPECT_EQ(firmware(kSetCur, 99), std::vector<Bytes>());
    model->put(99, 1);
    EXPECT_EQ(sets(), 3u);
    for (const simuvc::Request& r : requests("XU"))
        EXPECT_EQ(r.result, 0) << std::hex << r.code;
}

// A request that keeps failing is logged when it starts to fail, not on every try.
TEST_F(XuModels, AFailingReadIsLoggedOnce)
{
    open("UV510A", make<KAMLOM1>);
    uvctest::UvcWarnings warnings;
    g_failReads = true;
    read(19);
    const int first = warnings.lines().size();
    EXPECT_GT(first, 0);
    read(19);
    read(19);
    EXPECT_EQ(warnings.lines().size(), first) << warnings.lines().join('\n').toStdString();
    g_failReads = false;
    read(19);
    g_failReads = true;
    read(19);
    EXPECT_GT(warnings.lines().size(), first) << "it failed again after passing";
}

// A white-balance colour replaces its own word of the three and keeps the others.
TEST_F(XuModels, WhiteBalanceWordReplacement)
{
    open("UV510A", make<KAMLOM1>);
    model->put(19, 100);
    model->put(20, -2);
    EXPECT_EQ(firmware(kGetCur, 10).size(), 2u);
    EXPECT_EQ(firmware(kSetCur, 10), std::vector<Bytes>({{128, 0, 100, 0, 128, 0}, {128, 0, 100, 0, 0xFE, 0xFF}}));
    EXPECT_EQ(std::vector<long>({read(18), read(19), read(20)}), std::vector<long>({128, 100, -2}));
}

// A change that could not read what it changes writes nothing: no value
// reaches a sensor or byte register, the white balance keeps all three words.
TEST_F(XuModels, ReadModifyWriteWithoutTheReadWritesNothing)
{
    // KAMLOM1 counts its exposure in the line length it reads; KAMLOM8's
    // flips change a sensor and a byte register.
    for (auto m : {make<KAMLOM1>, make<KAMLOM8>}) {
        open("UV12AA", m);
        preset({{0x0101, 1}, {0x300C, 0x672}}, {{0x2106, 1}});
        g_failReads = true;
        model->put(19, 100);
        model->put(21, 1);
        model->put(22, 0);
        if (m == make<KAMLOM1>)
            model->put(6, 1000);
        EXPECT_EQ(valueSets(), 0u);
        EXPECT_EQ(read(5), 100);  // a failed read converts 0
        EXPECT_EQ(read(19), 0);
        g_failReads = false;
        EXPECT_EQ(read(19), 64);
        EXPECT_EQ(sensor(0x0101), 1);
        EXPECT_EQ(byteReg(0x2106), 1);
    }
}

// With its automatic exposure off, a board's firmware exposes with what the
// model wrote: 20 ms at 2x gives four times the light of 10 ms at 1x.
TEST_F(XuModels, BoardsExposeWithTheirRegisters)
{
    struct Row {
        const char* board;
        Make model;
    };
    for (const Row& r : {Row {"UV510A", make<KAMLOM1>}, Row {"UV510B", make<KAMLOM2>}, Row {"UV210A", make<KAMLOM4>},
                         Row {"UV210C", make<KAMLOM5>}, Row {"UV830A", make<KAMLOM6>}, Row {"UV12AA", make<KAMLOM8>}}) {
        SCOPED_TRACE(r.board);
        open(r.board, r.model);
        const double automatic = hub.camera(1)->pictureSettings().exposure;
        model->put(6, 20000);
        model->put(5, 200);
        EXPECT_DOUBLE_EQ(hub.camera(1)->pictureSettings().exposure, automatic);
        model->put(7, 0);
        EXPECT_NEAR(hub.camera(1)->pictureSettings().exposure, 4.0, 0.05);
        model->put(5, 100);
        EXPECT_NEAR(hub.camera(1)->pictureSettings().exposure, 2.0, 0.05);
    }
}

}  // namespace
