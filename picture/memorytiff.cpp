/*
 * Lets the TIFF library read a TIFF held in memory: the constructor hands it a Source (bytes,
 * size, read position) and static callbacks that read, seek, size and map those bytes, while
 * writes are refused. The library's errors go to lcPicture as warnings and its warnings as debug
 * lines. The handle points at the object's own m_source, so it is valid only while the object
 * lives, and the destructor closes it.
 */
#include "memorytiff.h"

#include "picture/picturelog.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// With a module the text reads "module: message"; with a null or empty one, the message alone.
QString formatted(const char* module, const char* format, va_list args)
{
    const QString message = QString::vasprintf(format, args);
    return module && *module ? QString::fromUtf8(module) + QStringLiteral(": ") + message : message;
}

int logError(TIFF*, void*, const char* module, const char* format, va_list args)
{
    qCWarning(lcPicture, "TIFF library: %s", qUtf8Printable(formatted(module, format, args)));
    return 1;  // handled: nothing goes to the library's own handler
}

// The library warns of what it reads past (tags out of order, unknown
// tags): told when debug lines are on.
int logWarning(TIFF*, void*, const char* module, const char* format, va_list args)
{
    qCDebug(lcPicture, "TIFF library: %s", qUtf8Printable(formatted(module, format, args)));
    return 1;
}

}  // namespace

MemoryTiff::MemoryTiff(const unsigned char* bytes, int64_t size, int64_t maxAllocation) : m_source{bytes, size, 0}
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        qCWarning(lcPicture, "TIFF library: no memory for its options");
        return;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, logError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, logWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxAllocation));
    m_tiff = TIFFClientOpenExt("picture", "r", &m_source, read, write, seek, close, MemoryTiff::size, map, unmap,
                               options);
    TIFFOpenOptionsFree(options);
}

MemoryTiff::~MemoryTiff()
{
    if (m_tiff)
        TIFFClose(m_tiff);
}

tmsize_t MemoryTiff::read(thandle_t handle, void* buffer, tmsize_t n)
{
    auto* source = static_cast<Source*>(handle);
    // Clamped to 0..n: with size 100, at 90 and n 16 this copies 10 bytes; an at past size copies
    // none.
    const int64_t count = std::clamp<int64_t>(source->size - source->at, 0, n);
    if (count > 0)
        std::memcpy(buffer, source->bytes + source->at, static_cast<size_t>(count));
    source->at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t MemoryTiff::write(thandle_t, void*, tmsize_t)
{
    return -1;  // opened for reading only
}

toff_t MemoryTiff::seek(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<Source*>(handle);
    // Any other whence counts from 0. Unsigned addition wraps, so a backward offset moves back,
    // and a result past INT64_MAX is held there.
    const uint64_t from = whence == SEEK_CUR ? static_cast<uint64_t>(source->at)
                          : whence == SEEK_END ? static_cast<uint64_t>(source->size)
                                               : 0;
    // Past the end, reads find nothing.
    source->at = static_cast<int64_t>(std::min<uint64_t>(from + offset, static_cast<uint64_t>(INT64_MAX)));
    return static_cast<toff_t>(source->at);
}

int MemoryTiff::close(thandle_t)
{
    return 0;
}

toff_t MemoryTiff::size(thandle_t handle)
{
    return static_cast<toff_t>(static_cast<Source*>(handle)->size);
}

// The library reads the caller's bytes in place, so unmap has nothing to release.
int MemoryTiff::map(thandle_t handle, void** base, toff_t* size)
{
    auto* source = static_cast<Source*>(handle);
    *base = const_cast<unsigned char*>(source->bytes);
    *size = static_cast<toff_t>(source->size);
    return 1;
}

void MemoryTiff::unmap(thandle_t, void*, toff_t) {}
