#include "videofile.h"

#include "mp4file.h"
#include "serfile.h"

#include <algorithm>
#include <cctype>

namespace simcam {

namespace {
bool endsWith(const std::string& path, const char* extension)
{
    std::string tail = path.substr(path.size() - std::min(path.size(), std::char_traits<char>::length(extension)));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == extension;
}
}  // namespace

long long MediaClock::next(unsigned ms)
{
    if (m_last < 0)
        m_last = 0;
    else
        m_last += ms > m_lastMs ? static_cast<long long>(ms - m_lastMs) : m_periodMs;
    m_lastMs = ms;
    return m_last;
}

std::unique_ptr<VideoFile> openVideoFile(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    if (endsWith(path, ".mp4"))
        return Mp4File::open(path, size, std::max(1, fps), order);
    if (endsWith(path, ".ser"))
        return SerFile::open(path, size, std::max(1, fps), order);
    return nullptr;
}

}  // namespace simcam
