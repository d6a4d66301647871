// The video writer of the network library, as the program records every
// camera with it: MP4 read back through OpenCV and played as players do,
// SER read back byte by byte; frames queued for its encoder thread, frame
// times, a full disk, and a recording killed before its end.
#include "simlibs.h"

#include "testenv.h"
#include "videoprobe.h"

#include "simcam/scene/framesource.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

namespace {

const long long kUnixEpochTicks = 621355968000000000LL;

std::string scratch(const char* name)
{
    return testenv::scratchDir().toStdString() + "/" + name;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frame count in a SER file's header as it is now.
int32_t frameCount(const std::string& path)
{
    int32_t count = -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return count;
    if (pread(fd, &count, sizeof count, 38) != static_cast<ssize_t>(sizeof count))
        count = -1;
    ::close(fd);
    return count;
}

template <typename T>
T at(const std::vector<uint8_t>& bytes, size_t offset)
{
    T v {};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

long long utcTicksNow()
{
    return kUnixEpochTicks +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count() * 10;
}

// A 24-bit frame as the program holds it: R,G,B, rows padded to 4 bytes with
// bytes (0xEE) that must not reach a file.
std::vector<uint8_t> frame(int width, int height, int k)
{
    const size_t stride = simscene::rowBytes24(width);
    std::vector<uint8_t> f(stride * static_cast<size_t>(height), 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x)
            f[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] = static_cast<uint8_t>((k * 50 + y * 15 + x) & 0x7F);
    }
    return f;
}

// A moving pattern, as a camera sees it: it does not compress to nothing.
void fillMoving(std::vector<uint8_t>& f, int k)
{
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(k) * 13 + (i * i) % 251) & 0xFF);
}

// A small file system of its own, where the system lets a test make one
// (mounting needs the privilege): a disk that another program can fill.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder)
        : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        m_mounted = mount("kelvrix-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }
    // Writes a file until the disk is full.
    void fill() const
    {
        const int fd = ::open((m_folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::vector<char> block(64 * 1024, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

private:
    std::string m_folder;
    bool m_mounted = false;
};

class VideoWriter : public ::testing::Test {
protected:
    LXLibLoader& lib = SimLibs::get().loader;

    struct Stats {
        VXRESULT result;
        unsigned written, dropped;
    };
    // Waits for the encoder thread to write what is queued.
    Stats settle(HVexanamVideo w)
    {
        Stats s {0, 0, 0};
        s.result = lib.Vexanam_VideoStats(w, &s.written, &s.dropped);
        return s;
    }
    // Records 64 x 48 frames 40 ms apart: 2.4 s, two fragments on the disk
    // and the rest in memory; then fill() takes the disk's room, frames go on
    // until the file takes no more, and the file is completed.
    Stats recordUntilTheDiskFills(const std::string& path, const std::function<void()>& fill, int* reason)
    {
        const int width = 64, height = 48;
        HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 25, 10000000, 100, path.c_str(), 0);
        EXPECT_NE(w, nullptr);
        if (!w)
            return {VX_E_FAIL, 0, 0};
        std::vector<uint8_t> f(simscene::rowBytes24(width) * height);
        int k = 0;
        for (; k < 60; ++k) {
            fillMoving(f, k);
            EXPECT_EQ(lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(k * 40)), 0);
            settle(w);
        }
        fill();
        for (; k < 200 && lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(k * 40)) == 0; ++k)
            settle(w);
        EXPECT_LT(k, 200) << "the disk filled up";
        return finish(w, reason);
    }
    // Completes the file and closes the writer; errno: the reason of a failure.
    Stats finish(HVexanamVideo w, int* error = nullptr)
    {
        Stats s {0, 0, 0};
        errno = 0;
        s.result = lib.Vexanam_FinishVideo(w, &s.written, &s.dropped);
        if (error)
            *error = errno;
        lib.Vexanam_CloseVideo(w);
        return s;
    }
};

// Red, blue on the right and green at the bottom, each as wide as one chroma
// sample (two pixels; one in an odd size, with the one added to it): the
// added column and row must repeat the last, not stay black or take the red.
TEST_F(VideoWriter, Mp4ReadsBackWithItsFrameCountSizeAndColours)
{
    const struct {
        int width, height;
        int readWidth, readHeight;  // H.264 pictures have even sizes
    } cases[] = {{160, 120, 160, 120}, {161, 121, 162, 122}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string path = scratch("clip.mp4");
        HVexanamVideo w = lib.Vexanam_OpenVideo(c.width, c.height, 10, 10000000, 100, path.c_str(), 0);
        ASSERT_NE(w, nullptr);
        const size_t stride = simscene::rowBytes24(c.width);
        std::vector<uint8_t> f(stride * static_cast<size_t>(c.height), 0);
        const int right = (c.width - 1) / 2 * 2, bottom = (c.height - 1) / 2 * 2;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int channel = y >= bottom ? 1 : x >= right ? 2 : 0;  // R,G,B
                f[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x) + static_cast<size_t>(channel)] = 255;
            }
        }
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(i * 100)), 0);
            settle(w);
        }
        const Stats stats = settle(w);
        EXPECT_EQ(stats.result, 0);
        EXPECT_EQ(stats.written, 12u);
        EXPECT_EQ(stats.dropped, 0u);
        lib.Vexanam_CloseVideo(w);

        cv::VideoCapture in(path);
        ASSERT_TRUE(in.isOpened());
        int frames = 0;
        cv::Mat m, first;
        while (in.read(m)) {
            if (frames++ == 0)
                first = m.clone();
        }
        EXPECT_EQ(frames, 12);
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(first.cols, c.readWidth);
        ASSERT_EQ(first.rows, c.readHeight);
        const cv::Scalar bgr = cv::mean(first(cv::Rect(0, 0, right, bottom)));
        EXPECT_GT(bgr[2], 200.0) << "red stays red";
        EXPECT_LT(bgr[0], 50.0);
        for (int x = right; x < c.readWidth; ++x) {
            const cv::Scalar column = cv::mean(first(cv::Rect(x, 0, 1, bottom)));
            EXPECT_GT(column[0], 150.0) << "column " << x;
            EXPECT_LT(column[2], 100.0) << "column " << x;
        }
        for (int y = bottom; y < c.readHeight; ++y) {
            const cv::Scalar row = cv::mean(first(cv::Rect(0, y, right, 1)));
            EXPECT_GT(row[1], 150.0) << "row " << y;
            EXPECT_LT(row[2], 100.0) << "row " << y;
        }
    }
}

// The simulated scene moving under the camera comes back frame by frame
// close to what was handed over: colours in their order, frames in theirs.
TEST_F(VideoWriter, Mp4KeepsAMovingSceneCloseToItsFrames)
{
    const cv::Size size(321, 241);
    simscene::Motion motion;
    motion.speed = 600;  // 20 pixels a frame
    simscene::FrameSource scene(5, motion, size);
    const size_t stride = simscene::rowBytes24(size.width);
    std::vector<std::vector<uint8_t>> frames(15, std::vector<uint8_t>(stride * static_cast<size_t>(size.height)));
    const std::string path = scratch("scene.mp4");
    HVexanamVideo w = lib.Vexanam_OpenVideo(size.width, size.height, 30, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    for (size_t i = 0; i < frames.size(); ++i) {
        scene.produce(scene.viewAt(static_cast<double>(i) / 30, 0.0, size, simscene::Sampling::Bin), {},
                      simscene::ChannelOrder::RGB, frames[i].data());
        ASSERT_EQ(lib.Vexanam_WriteVideo(w, frames[i].data(), static_cast<unsigned>(i * 33)), 0);
        settle(w);
    }
    EXPECT_EQ(settle(w).written, frames.size());
    lib.Vexanam_CloseVideo(w);

    cv::VideoCapture in(path);
    ASSERT_TRUE(in.isOpened());
    size_t read = 0;
    for (cv::Mat m; in.read(m); ++read) {
        ASSERT_LT(read, frames.size());
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(size, CV_8UC3, frames[read].data(), stride), bgr, cv::COLOR_RGB2BGR);
        EXPECT_GT(cv::PSNR(bgr, m(cv::Rect(cv::Point(), size))), 30.0) << "frame " << read;
    }
    EXPECT_EQ(read, frames.size());
}

// A writer that gets no frame (closed at once, or its first write fails)
// leaves no file: no video that does not play, no stamps beside it.
TEST_F(VideoWriter, AWriterWithoutAFrameLeavesNoFile)
{
    for (const char* name : {"empty.mp4", "empty.ser"}) {
        for (const bool firstWriteFails : {false, true}) {
            SCOPED_TRACE(std::string(name) + (firstWriteFails ? ", the first write failing" : ""));
            const std::string path = scratch(name);
            HVexanamVideo w = lib.Vexanam_OpenVideo(64, 48, 25, 10000000, 100, path.c_str(), 0);
            ASSERT_NE(w, nullptr);
            std::optional<testenv::FileSizeLimit> full;
            if (firstWriteFails) {
                full.emplace(static_cast<rlim_t>(std::filesystem::file_size(path)));
                ASSERT_TRUE(full->isSet());
                lib.Vexanam_WriteVideo(w, frame(64, 48, 0).data(), 0);
            }
            int reason = 0;
            const Stats stats = finish(w, &reason);
            full.reset();
            EXPECT_EQ(stats.result, firstWriteFails ? VX_E_FAIL : 0);
            EXPECT_EQ(reason, firstWriteFails ? EFBIG : 0) << std::strerror(reason);
            EXPECT_EQ(stats.written, 0u);
            EXPECT_FALSE(std::filesystem::exists(path));
            EXPECT_FALSE(std::filesystem::exists(path + ".stamps"));
        }
    }
}

// The program killed while it records (a child process here, killed with its
// writer open): the file keeps every frame but those of the last second or
// so. A SER file's header counts whole frames only, and the stamps beside it
// complete the file: cut after the frames counted, with as many stamps.
TEST_F(VideoWriter, AKilledRecordingKeepsAllButItsLastSecond)
{
    const int width = 64, height = 48, fps = 25, handed = 70;  // 40 ms apart: 2.8 s
    const size_t frameBytes = width * height * 3;               // rows of 192 bytes need no padding
    for (const char* name : {"killed.mp4", "killed.ser"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch(name);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, fps, 10000000, 100, path.c_str(), 0);
            std::vector<uint8_t> f(frameBytes);
            char written = 0;
            for (int k = 0; w && k < handed; ++k) {
                fillMoving(f, k);
                if (lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(k * 40)) != 0)
                    break;
                written = settle(w).written == static_cast<unsigned>(k + 1) ? 1 : 0;
            }
            if (::write(ready[1], &written, 1) == 1)
                pause();  // the recording is never ended: the parent kills this process
            _exit(1);
        }
        ::close(ready[1]);
        char written = 0;
        const bool told = ::read(ready[0], &written, 1) == 1;
        ::close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(told && written) << "the child recorded every frame";
        ASSERT_TRUE(WIFSIGNALED(status));

        if (std::string(name) == "killed.mp4") {
            const PlayedVideo played = playVideo(path);
            ASSERT_TRUE(played.opened);
            EXPECT_GE(played.frames(), handed - fps);
            EXPECT_LE(played.frames(), handed);
            continue;
        }
        std::vector<uint8_t> file = readAll(path);
        ASSERT_GE(file.size(), 178u);
        const int counted = at<int32_t>(file, 38);
        EXPECT_GE(counted, handed - fps);
        EXPECT_LE(counted, handed);
        ASSERT_GE(file.size(), 178 + counted * frameBytes) << "the header counts only whole frames";
        std::vector<uint8_t> last(frameBytes);
        fillMoving(last, counted - 1);
        EXPECT_EQ(std::memcmp(&file[178 + (counted - 1) * frameBytes], last.data(), frameBytes), 0);

        const std::vector<uint8_t> stamps = readAll(path + ".stamps");
        ASSERT_GE(stamps.size(), counted * 8u);
        file.resize(178 + counted * frameBytes);
        file.insert(file.end(), stamps.begin(), stamps.begin() + counted * 8);
        const size_t trailer = 178 + counted * frameBytes;
        for (int k = 1; k < counted; ++k)
            ASSERT_EQ(at<int64_t>(file, trailer + 8 * k) - at<int64_t>(file, trailer + 8 * (k - 1)), 40 * 10000) << k;
    }
}

TEST_F(VideoWriter, AFrameRateBelowOneIsTakenAsOne)
{
    const std::string path = scratch("slow.mp4");
    HVexanamVideo w = lib.Vexanam_OpenVideo(64, 48, 0, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    const std::vector<uint8_t> f = frame(64, 48, 0);
    for (int i = 0; i < 3; ++i)
        lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(i * 1000));
    lib.Vexanam_CloseVideo(w);
    EXPECT_DOUBLE_EQ(cv::VideoCapture(path).get(cv::CAP_PROP_FPS), 1.0);
}

TEST_F(VideoWriter, SerHasTheStandardHeaderFramesAndTimeStamps)
{
    const int width = 5, height = 3, count = 4;  // odd width: rows lose their padding in the file
    const std::string path = scratch("clip.SER");
    const long long before = utcTicksNow();
    HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 25, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < count; ++k)
        ASSERT_EQ(lib.Vexanam_WriteVideo(w, frame(width, height, k).data(), static_cast<unsigned>(1000 + 40 * k)), 0);
    lib.Vexanam_CloseVideo(w);
    const long long after = utcTicksNow();

    const std::vector<uint8_t> file = readAll(path);
    const size_t frameBytes = width * height * 3;
    ASSERT_EQ(file.size(), 178 + count * frameBytes + count * 8u);
    EXPECT_FALSE(std::filesystem::exists(path + ".stamps")) << "the trailer holds them";
    EXPECT_EQ(std::string(file.begin(), file.begin() + 14), "LUCAM-RECORDER");
    EXPECT_EQ(at<int32_t>(file, 14), 0);    // LuID
    EXPECT_EQ(at<int32_t>(file, 18), 100);  // ColorID: R,G,B as written
    EXPECT_EQ(at<int32_t>(file, 22), 1);    // LittleEndian
    EXPECT_EQ(at<int32_t>(file, 26), width);
    EXPECT_EQ(at<int32_t>(file, 30), height);
    EXPECT_EQ(at<int32_t>(file, 34), 8);
    EXPECT_EQ(at<int32_t>(file, 38), count);
    const long long utc = at<int64_t>(file, 170);
    EXPECT_GE(utc, before);
    EXPECT_LE(utc, after);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    EXPECT_EQ(at<int64_t>(file, 162) - utc, local.tm_gmtoff * 10000000LL) << "DateTime is local time";

    for (int k = 0; k < count; ++k) {
        const std::vector<uint8_t> f = frame(width, height, k);
        for (int y = 0; y < height; ++y) {
            EXPECT_EQ(std::memcmp(&file[178 + k * frameBytes + y * width * 3], &f[y * simscene::rowBytes24(width)], width * 3), 0)
                << "frame " << k << " row " << y;
        }
    }
    const size_t trailer = 178 + count * frameBytes;
    for (int k = 0; k < count; ++k) {
        const long long stamp = at<int64_t>(file, trailer + 8 * k);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after + 10000000);
        if (k > 0) {
            EXPECT_EQ(stamp - at<int64_t>(file, trailer + 8 * (k - 1)), 40 * 10000) << "40 ms apart";
        }
    }
}

// What the writer told the disk hook: bytes it started writing back, and
// bytes it waited for (both from the start of the file).
struct DiskLog {
    static std::atomic<long long> started, waited;
    static void hook(int what, long long bytes) { (what == 0 ? started : waited) += bytes; }
};
std::atomic<long long> DiskLog::started {0}, DiskLog::waited {0};

// A SER file writes its frames back as it goes: little waits for the disk at
// any time (so the sync that completes it is short), and its header counts
// only frames already on the disk, and no more than about a second of
// frames behind.
TEST_F(VideoWriter, ASerFileCountsOnlyFramesOnTheDiskAndLeavesLittleWaiting)
{
    const int width = 1024, height = 1024, count = 40;  // 3 MiB frames, 40 ms apart
    const long long frameBytes = width * height * 3;
    const long long bound = 2 * (32LL << 20) + frameBytes;
    const std::string path = scratch("written-back.ser");
    DiskLog::started = 0;
    DiskLog::waited = 0;
    SimLibs::get().netSetDiskHook(&DiskLog::hook);
    HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 25, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    std::vector<uint8_t> f(simscene::rowBytes24(width) * height);
    int counted = 0;
    for (int k = 0; k < count; ++k) {
        fillMoving(f, k);
        ASSERT_EQ(lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(k * 40)), 0);
        ASSERT_EQ(settle(w).written, static_cast<unsigned>(k + 1));
        const long long written = 178 + (k + 1) * frameBytes;
        EXPECT_LE(written - DiskLog::waited, bound) << "frame " << k << ": bytes waiting for the disk";
        EXPECT_LE(DiskLog::started, written);
        counted = frameCount(path);
        EXPECT_TRUE(counted == 0 || 178 + counted * frameBytes <= DiskLog::waited)
            << "frame " << k << ": " << counted << " counted before on the disk";
        EXPECT_GE(counted, k + 1 - 27) << "frame " << k;
    }
    EXPECT_GT(counted, 0);
    const Stats s = finish(w);
    SimLibs::get().netSetDiskHook(nullptr);
    EXPECT_EQ(s.result, VX_S_OK);
    const long long size = 178 + count * frameBytes + count * 8;
    EXPECT_EQ(DiskLog::waited, size) << "completed: all of it waited for";
    const std::vector<uint8_t> file = readAll(path);
    ASSERT_EQ(static_cast<long long>(file.size()), size);
    EXPECT_EQ(at<int32_t>(file, 38), count);
}

// What cannot be opened is refused with the system's reason, where there is one.
TEST_F(VideoWriter, RefusesWhatItCannotWrite)
{
    const struct {
        std::string path;
        int width, height;
        int reason;
    } cases[] = {{scratch("clip.avi"), 64, 48, EINVAL}, {scratch("clip.ser"), 0, 48, EINVAL},
                 {scratch("clip.mp4"), 64, -1, EINVAL}, {"/nonexistent-folder/clip.ser", 64, 48, ENOENT},
                 {"/nonexistent-folder/clip.mp4", 64, 48, ENOENT},
                 {scratch("wide.mp4"), 16386, 2, 0}};  // wider than H.264 encoders take
    for (const auto& c : cases) {
        errno = -1;
        EXPECT_EQ(lib.Vexanam_OpenVideo(c.width, c.height, 25, 10000000, 100, c.path.c_str(), 0), nullptr) << c.path;
        EXPECT_EQ(errno, c.reason) << c.path;
    }
    EXPECT_EQ(lib.Vexanam_OpenVideo(64, 48, 25, 10000000, 100, nullptr, 0), nullptr);
    EXPECT_EQ(lib.Vexanam_WriteVideo(nullptr, frame(4, 4, 0).data(), 0), VX_E_INVALIDARG);
    unsigned written = 0, dropped = 0;
    EXPECT_EQ(lib.Vexanam_VideoStats(nullptr, &written, &dropped), VX_E_INVALIDARG);
}

// A reader that takes nothing holds the encoder at its first frame: the
// frames handed over meanwhile wait in the few buffers there are, the oldest
// giving way to the newest, and the frames dropped are counted.
TEST_F(VideoWriter, AnEncoderThatFallsBehindDropsTheOldestWaitingFrames)
{
    const int width = 200, height = 170;  // a frame is larger than a pipe holds
    const size_t frameBytes = width * height * 3;
    const std::string path = scratch("slow.ser");
    ::unlink(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 25, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(lib.Vexanam_WriteVideo(w, frame(width, height, k).data(), static_cast<unsigned>(40 * k)), 0);

    fcntl(reader, F_SETFL, 0);
    std::vector<uint8_t> file;
    std::thread drain([&] {
        uint8_t chunk[65536];
        for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;)
            file.insert(file.end(), chunk, chunk + n);
    });
    const Stats stats = settle(w);
    lib.Vexanam_CloseVideo(w);
    drain.join();
    ::close(reader);

    EXPECT_EQ(stats.result, 0);
    EXPECT_EQ(stats.written, 4u) << "the frame being written and the three newest";
    EXPECT_EQ(stats.dropped, 6u);
    ASSERT_EQ(file.size(), 178 + 4 * frameBytes + 4 * 8u);
    const auto holds = [&](int slot, int k) {
        const std::vector<uint8_t> f = frame(width, height, k);
        return std::memcmp(&file[178 + slot * frameBytes], f.data(), width * 3) == 0;
    };
    bool first = false;  // the frame the encoder took before it was held: the oldest waiting then
    for (int k = 0; k <= 6; ++k)
        first = first || holds(0, k);
    EXPECT_TRUE(first);
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_TRUE(holds(slot, 6 + slot)) << slot;
}

// On a full disk a SER file keeps the whole frames before the write that
// failed, with its header counting them; the next hand-over fails. The
// reason is the system's: here a file-size limit's.
TEST_F(VideoWriter, AFullDiskStopsASerFileAfterItsLastWholeFrame)
{
    const int width = 5, height = 3;
    const long frameBytes = width * height * 3;
    const std::string path = scratch("full.ser");
    HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 25, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    std::vector<VXRESULT> handed, settled;
    int reason = 0;
    {
        testenv::FileSizeLimit full(static_cast<rlim_t>(178 + 2 * frameBytes + 4));
        ASSERT_TRUE(full.isSet());
        for (int k = 0; k < 4; ++k) {
            handed.push_back(lib.Vexanam_WriteVideo(w, frame(width, height, k).data(), static_cast<unsigned>(40 * k)));
            settled.push_back(settle(w).result);
        }
        const Stats stats = finish(w, &reason);
        EXPECT_EQ(stats.written, 2u);
    }
    EXPECT_EQ(reason, EFBIG) << std::strerror(reason);
    EXPECT_EQ(handed, (std::vector<VXRESULT> {0, 0, 0, VX_E_FAIL})) << "the third frame is queued before it fails";
    EXPECT_EQ(settled, (std::vector<VXRESULT> {0, 0, VX_E_FAIL, VX_E_FAIL}));
    const std::vector<uint8_t> file = readAll(path);
    EXPECT_EQ(file.size(), static_cast<size_t>(178 + 2 * frameBytes)) << "no torn frame, no torn trailer";
    EXPECT_EQ(at<int32_t>(file, 38), 2);
}

// An MP4 file takes frames only while there is room to complete it, so a full
// disk stops the recording with a playable file of every frame written.
TEST_F(VideoWriter, AFullDiskStopsAnMp4FileThatStillPlays)
{
    const int width = 64, height = 48;
    const std::string path = scratch("full.mp4");
    HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 25, 10000000, 100, path.c_str(), 0);
    ASSERT_NE(w, nullptr);
    const rlim_t limit = 300 * 1024;
    Stats last {0, 0, 0};
    int handed = 0;
    int reason = 0;
    {
        testenv::FileSizeLimit full(limit);
        ASSERT_TRUE(full.isSet());
        std::vector<uint8_t> f(simscene::rowBytes24(width) * height);
        for (; handed < 2000; ++handed) {
            fillMoving(f, handed);
            if (lib.Vexanam_WriteVideo(w, f.data(), static_cast<unsigned>(handed * 40)) != 0)
                break;
            last = settle(w);
        }
        last = settle(w);
        finish(w, &reason);
    }
    EXPECT_LT(handed, 2000) << "the disk filled up";
    EXPECT_EQ(last.result, VX_E_FAIL);
    EXPECT_EQ(reason, EFBIG) << "the limit that refused the frame: " << std::strerror(reason);
    EXPECT_GT(last.written, 0u);
    EXPECT_EQ(last.dropped, 0u);

    std::error_code error;
    EXPECT_LE(std::filesystem::file_size(path, error), limit);
    cv::VideoCapture in(path);
    ASSERT_TRUE(in.isOpened()) << "the file is complete";
    int frames = 0;
    for (cv::Mat m; in.read(m);)
        ++frames;
    EXPECT_EQ(frames, static_cast<int>(last.written));
}

// Another program fills the disk while a recording runs: the frames still
// held in memory cannot go out, and the file ends after its last whole
// fragment (one a second). It plays, with exactly the frames the writer
// counts once the file is completed, and the reason is the system's. Here
// the disk is a file-size limit set while the recording runs.
TEST_F(VideoWriter, AnMp4FileCutByAnotherWriterPlaysTheFramesItCounts)
{
    const std::string path = scratch("cut.mp4");
    std::optional<testenv::FileSizeLimit> full;
    std::uintmax_t onDisk = 0;
    int reason = 0;
    const Stats stats = recordUntilTheDiskFills(path, [&] {
        onDisk = std::filesystem::file_size(path);
        full.emplace(static_cast<rlim_t>(onDisk + 512));
        ASSERT_TRUE(full->isSet());
    }, &reason);
    full.reset();
    EXPECT_EQ(stats.result, VX_E_FAIL);
    EXPECT_EQ(reason, EFBIG) << std::strerror(reason);
    EXPECT_EQ(stats.written, 50u) << "two fragments of 25 frames";
    EXPECT_EQ(std::filesystem::file_size(path), onDisk) << "nothing torn after them";
    const PlayedVideo played = playVideo(path);
    ASSERT_TRUE(played.opened);
    ASSERT_EQ(played.frames(), static_cast<int>(stats.written));
    EXPECT_NEAR(played.times.back(), 49 * 40, 1);
}

// The same on a small disk of its own that another writer fills: the
// system's own "no space left".
TEST_F(VideoWriter, AnMp4FileOnADiskAnotherWriterFillsPlaysTheFramesItCounts)
{
    const SmallDisk disk(scratch("smalldisk"));
    if (!disk.mounted())
        GTEST_SKIP() << "no small file system can be made here";
    const std::string path = scratch("smalldisk/cut.mp4");
    int reason = 0;
    const Stats stats = recordUntilTheDiskFills(path, [&] { disk.fill(); }, &reason);
    EXPECT_EQ(stats.result, VX_E_FAIL);
    EXPECT_EQ(reason, ENOSPC) << std::strerror(reason);
    EXPECT_EQ(stats.written, 50u) << "two fragments of 25 frames";
    EXPECT_EQ(playVideo(path).frames(), static_cast<int>(stats.written));
}

// Each frame keeps its capture time, whatever rate the writer was told: a
// recording begun before any rate was known (told 1 frame a second) and
// frames dropped on the way (the gaps, one across the end of the first
// fragment) play for the time they were made in.
TEST_F(VideoWriter, FramesKeepTheirCaptureTimes)
{
    const unsigned captured[] = {5000, 5033, 5067, 5100, 5233, 5267, 5300, 5700, 5733, 5767, 6300, 6333};
    const size_t count = std::size(captured);
    const int width = 64, height = 48;
    std::vector<uint8_t> f(simscene::rowBytes24(width) * height);
    for (const std::string name : {"times.mp4", "times.ser"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch(name.c_str());
        HVexanamVideo w = lib.Vexanam_OpenVideo(width, height, 1, 10000000, 100, path.c_str(), 0);
        ASSERT_NE(w, nullptr);
        for (unsigned ms : captured) {
            fillMoving(f, static_cast<int>(ms));
            ASSERT_EQ(lib.Vexanam_WriteVideo(w, f.data(), ms), 0);
            settle(w);
        }
        ASSERT_EQ(finish(w).result, 0);
        std::vector<double> times;
        if (name == "times.mp4") {
            const PlayedVideo played = playVideo(path);
            times = played.times;
            // The last frame lasts as long as the one before it.
            EXPECT_NEAR(played.lengthMs, captured[count - 1] - captured[0] + 34, 1.0);
        } else {
            const std::vector<uint8_t> file = readAll(path);
            const size_t trailer = 178 + count * width * height * 3;
            ASSERT_EQ(file.size(), trailer + 8 * count);
            for (size_t i = 0; i < count; ++i)
                times.push_back(static_cast<double>(at<int64_t>(file, trailer + 8 * i) - at<int64_t>(file, trailer)) / 10000.0);
        }
        ASSERT_EQ(times.size(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_NEAR(times[i], captured[i] - captured[0], 1.0) << "frame " << i;
    }
}

// A file whose header cannot be written is no video: none is left behind.
TEST_F(VideoWriter, AFileWhoseHeaderCannotBeWrittenIsRemoved)
{
    for (const char* name : {"noheader.mp4", "noheader.ser"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch(name);
        HVexanamVideo w = nullptr;
        {
            testenv::FileSizeLimit full(100);
            ASSERT_TRUE(full.isSet());
            w = lib.Vexanam_OpenVideo(64, 48, 25, 10000000, 100, path.c_str(), 0);
        }
        EXPECT_EQ(w, nullptr);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}  // namespace
