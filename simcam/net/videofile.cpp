/*
 * Picks the writer for a new video by its file name, gives frames their media times, writes a
 * buffer whole and removes an open file by the name its descriptor has now. openVideoFile passes
 * the size, a frame rate of at least 1 and the pixel order to the chosen writer; each recording
 * keeps its own MediaClock, whose next() must see the frames in capture order.
 */
#include "videofile.h"

#include "mp4file.h"
#include "serfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace simcam {

namespace {
bool endsWith(const std::string& path, const char* extension)
{
    // The tail is at most as long as the extension, so a shorter path is compared whole and cannot
    // match; lowering the tail matches any case only because the extensions given here are lower
    // case.
    std::string tail = path.substr(path.size() - std::min(path.size(), std::char_traits<char>::length(extension)));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == extension;
}
}  // namespace

long long MediaClock::next(unsigned ms)
{
    // The first frame gets 0; later ones add the capture gap, or one period when the clock did not
    // go forward. At 30 fps (period 33), captures at 1000 and 1040 give 0 and 40; a restart to 5
    // then gives 73.
    if (m_last < 0)
        m_last = 0;
    else
        m_last += ms > m_lastMs ? static_cast<long long>(ms - m_lastMs) : m_periodMs;
    m_lastMs = ms;
    return m_last;
}

std::unique_ptr<VideoFile> openVideoFile(const std::string& path, cv::Size size, int fps, PixelOrder order)
{
    if (size.width > 0 && size.height > 0) {
        if (endsWith(path, ".mp4"))
            return Mp4File::open(path, size, std::max(1, fps), order);
        if (endsWith(path, ".ser"))
            return SerFile::open(path, size, std::max(1, fps), order);
    }
    errno = EINVAL;
    return nullptr;
}

bool writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        // An interrupted call is retried without counting bytes; a write of zero bytes becomes EIO
        // so the loop cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void removeOpenFile(int fd)
{
    // The kernel keeps the open file's present name.
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char now[PATH_MAX];
    const ssize_t length = readlink(link, now, sizeof now - 1);
    if (length <= 0)
        return;
    now[length] = '\0';
    struct stat open {}, named {};
    // Unlinks only while the file still has a link and the name leads to the same device and
    // inode, so another file now holding that name stays.
    if (fstat(fd, &open) == 0 && open.st_nlink > 0 && stat(now, &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino)
        ::unlink(now);
}

}  // namespace simcam
