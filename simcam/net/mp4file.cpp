#include "mp4file.h"

#include <opencv2/imgproc.hpp>

#include "simcam/scene/picture.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace simcam {

namespace {

int fourcc(const char* c)
{
    return cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]);
}

// What the file may still grow by: the free space of its disk, and what a
// file-size limit on this process leaves it. -1: no limit known.
long long roomLeft(const std::string& path, unsigned long long size)
{
    long long room = -1;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    struct statvfs fs {};
    if (!error && statvfs(folder.c_str(), &fs) == 0)
        room = static_cast<long long>(fs.f_bavail * fs.f_frsize);
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const long long left = limit.rlim_cur > size ? static_cast<long long>(limit.rlim_cur - size) : 0;
        room = room < 0 ? left : std::min(room, left);
    }
    return room;
}

// The index an MP4 file gets when it is completed: a few kilobytes, and for
// each frame its size, time, order and place (at most 32 bytes).
unsigned long long indexBytes(unsigned long long frames)
{
    return 64 * 1024 + 32 * frames;
}

}  // namespace

const char* Mp4File::codec()
{
    static const char* const chosen = [] {
        std::error_code error;
        const std::filesystem::path probe =
            std::filesystem::temp_directory_path(error) / ("simcam-h264-" + std::to_string(::getpid()) + ".mp4");
        cv::VideoWriter w;
        const bool h264 = !error && w.open(probe.string(), cv::CAP_FFMPEG, fourcc("avc1"), 1, cv::Size(64, 64));
        w.release();
        std::filesystem::remove(probe, error);
        return h264 ? "avc1" : "mp4v";
    }();
    return chosen;
}

Mp4File::Mp4File(const std::string& path, cv::Size size, PixelOrder order)
    : m_path(path)
    , m_size(size)
    , m_order(order)
    , m_guessBytes(static_cast<double>(size.width) * size.height * 3 / 8)
{
}

std::unique_ptr<Mp4File> Mp4File::open(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    std::unique_ptr<Mp4File> file(new Mp4File(path, size, order));
    const cv::Size even(size.width + size.width % 2, size.height + size.height % 2);
    if (!file->m_writer.open(path, cv::CAP_FFMPEG, fourcc(codec()), fps, even))
        return nullptr;
    std::error_code error;
    file->m_headerBytes = std::filesystem::file_size(path, error);
    return file;
}

// The encoder says neither how large a frame came out nor whether writing
// it worked, so a frame is taken only while the disk has room for it, for the
// frames the encoder still holds back, and for the index that completes the
// file: a full disk then still leaves a complete file.
bool Mp4File::roomForAnotherFrame()
{
    std::error_code error;
    const unsigned long long size = std::filesystem::file_size(m_path, error);
    if (error)
        return false;
    if (m_heldBack < 0 && size > m_headerBytes)
        m_heldBack = m_framesIn;  // the first output reached the disk
    const long long onDisk = m_heldBack < 0 ? 0 : m_framesIn - m_heldBack;
    // A compressed frame: the average of those on the disk, before any a guess
    // of 3 bits a pixel (an eighth of the raw frame); half as much again for frames larger than the average.
    const double frameBytes = 1.5 * (onDisk > 0 ? static_cast<double>(size) / static_cast<double>(onDisk) : m_guessBytes);
    const long long held = m_heldBack < 0 ? m_framesIn : m_heldBack;
    const double need = static_cast<double>(held + 1) * frameBytes + static_cast<double>(indexBytes(m_framesIn + 1));
    const long long room = roomLeft(m_path, size);
    return room < 0 || static_cast<double>(room) >= need;
}

bool Mp4File::write(const uint8_t* frame, unsigned)
{
    if (!frame || !m_writer.isOpened() || !roomForAnotherFrame())
        return false;
    const size_t stride = simscene::rowBytes24(m_size.width);
    const cv::Mat in(m_size, CV_8UC3, const_cast<uint8_t*>(frame), stride);
    const cv::Mat* bgr = &in;
    if (m_order == PixelOrder::RGB) {
        cv::cvtColor(in, m_bgr, cv::COLOR_RGB2BGR);
        bgr = &m_bgr;
    }
    if (m_size.width % 2 || m_size.height % 2) {
        cv::copyMakeBorder(*bgr, m_even, 0, m_size.height % 2, 0, m_size.width % 2, cv::BORDER_REPLICATE);
        bgr = &m_even;
    }
    m_writer.write(*bgr);
    ++m_framesIn;
    return true;
}

// A complete MP4 file carries its index (the top-level "moov" box); without
// it no player finds the frames.
bool Mp4File::close()
{
    if (!m_writer.isOpened())
        return false;
    m_writer.release();
    return hasIndex(m_path);
}

bool Mp4File::hasIndex(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t box[16];
    while (in.read(reinterpret_cast<char*>(box), 8)) {
        unsigned long long size = (static_cast<unsigned long long>(box[0]) << 24) | (box[1] << 16) | (box[2] << 8) | box[3];
        unsigned long long header = 8;
        if (size == 1) {  // a 64-bit size follows the type
            if (!in.read(reinterpret_cast<char*>(box + 8), 8))
                return false;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | box[i];
            header = 16;
        }
        if (std::memcmp(box + 4, "moov", 4) == 0)
            return size >= header;
        if (size < header)
            return false;  // 0 runs to the end of the file: no index after it
        in.seekg(static_cast<std::streamoff>(size - header), std::ios::cur);
    }
    return false;
}

}  // namespace simcam
