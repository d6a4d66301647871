#include "mp4file.h"

#include <opencv2/imgproc.hpp>

#include "simcam/scene/picture.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace simcam {

namespace {

int fourcc(const char* c)
{
    return cv::VideoWriter::fourcc(c[0], c[1], c[2], c[3]);
}

// The encoder cannot say that a write failed, so a disk without room for the
// frame counts as a failed write.
bool roomFor(const std::string& path, size_t bytes)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    struct statvfs fs {};
    if (error || statvfs(folder.c_str(), &fs) != 0)
        return true;
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize >= bytes;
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
{
}

std::unique_ptr<Mp4File> Mp4File::open(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    std::unique_ptr<Mp4File> file(new Mp4File(path, size, order));
    const cv::Size even(size.width + size.width % 2, size.height + size.height % 2);
    if (!file->m_writer.open(path, cv::CAP_FFMPEG, fourcc(codec()), fps, even))
        return nullptr;
    return file;
}

bool Mp4File::write(const uint8_t* frame, unsigned)
{
    if (!frame || !m_writer.isOpened())
        return false;
    const size_t stride = simscene::rowBytes24(m_size.width);
    if (!roomFor(m_path, stride * static_cast<size_t>(m_size.height)))
        return false;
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
    return true;
}

bool Mp4File::close()
{
    if (!m_writer.isOpened())
        return false;
    m_writer.release();
    std::error_code error;
    return std::filesystem::file_size(m_path, error) > 0 && !error;
}

}  // namespace simcam
