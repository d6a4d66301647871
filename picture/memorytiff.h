// A TIFF opened by the TIFF library on bytes already in memory (a mapped
// file): the library reads them in place, as the image reader's own open of
// the same file would, and its warnings and errors go to the base log, not
// to the standard error.
#ifndef KELVRIX_MEMORYTIFF_H
#define KELVRIX_MEMORYTIFF_H

#include <cstdint>

#include <tiffio.h>

class MemoryTiff {
public:
    // Reads the header and the first directory; none (get() null) when the
    // library refuses them, or would allocate more than maxAllocation bytes
    // at once for them.
    MemoryTiff(const unsigned char* bytes, int64_t size, int64_t maxAllocation);
    ~MemoryTiff();
    MemoryTiff(const MemoryTiff&) = delete;
    MemoryTiff& operator=(const MemoryTiff&) = delete;

    TIFF* get() const { return m_tiff; }

private:
    struct Source {
        const unsigned char* bytes;
        int64_t size;
        int64_t at;
    };
    static tmsize_t read(thandle_t source, void* buffer, tmsize_t n);
    static tmsize_t write(thandle_t source, void* buffer, tmsize_t n);
    static toff_t seek(thandle_t source, toff_t offset, int whence);
    static int close(thandle_t source);
    static toff_t size(thandle_t source);
    static int map(thandle_t source, void** base, toff_t* size);
    static void unmap(thandle_t source, void* base, toff_t size);

    Source m_source;
    TIFF* m_tiff = nullptr;
};

#endif
