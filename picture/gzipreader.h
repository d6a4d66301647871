// A gzip file held in memory, inflated as one stream of bytes, front to
// back: its members one after the other (as concatenating compressed files
// makes them), each member's CRC-32 and length checked against its trailer
// when its end is inflated. Bytes after the last member that begin no new
// one are ignored. The compressed bytes are only read, and must outlive the
// reader. One object per file and thread.
#ifndef KELVRIX_GZIPREADER_H
#define KELVRIX_GZIPREADER_H

#include <zlib.h>

#include <cstdint>
#include <vector>

class GzipReader {
public:
    // True when the bytes begin as a gzip member does.
    static bool magic(const char* bytes, int64_t n);

    GzipReader();
    ~GzipReader();
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;

    // Inflates the size bytes at bytes from the first; false when it cannot
    // start, or was started before.
    bool open(const char* bytes, int64_t size);

    // Inflates the next n bytes into out. Fewer are given only where the
    // stream ends, or is damaged.
    int64_t read(char* out, int64_t n);
    // Inflates the next n bytes and throws them away, through a small window.
    int64_t skip(int64_t n);
    // Inflates the rest, thrown away, but no more than limit bytes. True when
    // the last member ended within it and every member's trailer matched.
    bool finish(int64_t limit);

    // The bytes inflated so far.
    int64_t position() const { return m_position; }
    // A member's data or trailer failed its checks, or a member is cut short.
    bool damaged() const { return m_damaged; }

private:
    int64_t inflateInto(char* out, int64_t n);
    bool refill();
    bool nextMember();
    // The compressed bytes not yet given to zlib.
    int64_t unread() const;

    z_stream m_stream{};
    const char* m_end = nullptr;  // of the compressed bytes
    bool m_started = false;
    bool m_ended = false;     // after the last member
    bool m_damaged = false;
    int64_t m_position = 0;
    std::vector<char> m_window;  // what skip() throws away
};

#endif
