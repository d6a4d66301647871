// Writes pictures as FITS files, and reads them back: one primary image whose planes are the
// picture's channels (for RGB: red, green, blue), rows top to bottom as they
// are in memory. Holds no state; calls from different threads do not meet.
#ifndef KELVRIX_CFITS_H
#define KELVRIX_CFITS_H

#include "picture/fitskeys.h"

#include <cstdint>
#include <string>

class CFits {
public:
    static CFits& io();

    // Writes a new file under exactly this path (no extended-name syntax).
    // The buffer holds height rows of width pixels of channels interleaved
    // samples of the type BITPIX names; rows of 8-bit samples are filled to a
    // multiple of 4 bytes. 16-bit samples are unsigned and stored with the
    // usual offset (BZERO 32768). One, three or four channels. An existing
    // file is never touched: the write then fails. A file made by a failed
    // write is removed. Errors of the FITS library are reported on standard
    // error.
    bool write(const char* path, int32_t width, int32_t height, const void* buffer, int32_t channels,
               int32_t bitpix, const FitsKeys& keys = {});

    // Reads a FITS image into an interleaved buffer without row fill, which
    // the caller releases with free(); null on any failure. The image is the
    // primary one or the first image extension with data; its headers are
    // checked before the FITS library sees the file (FitsFile). channels is
    // the number of samples per pixel of the buffer (1 for a two-axis image).
    // 16-bit images with the unsigned offset come back as unsigned values,
    // all others as stored, bit for bit.
    void* read(const char* path, int32_t& width, int32_t& height, int32_t& channels, int32_t& bitpix);

    // The FITS library's data type for the samples of a BITPIX value.
    static int32_t bitpix2type(int32_t bitpix);
    static int32_t type2bitpix(int32_t type);

    // Interleaved samples to planes and back, for 1 to 4 channels.
    template <typename T>
    static void split(const T* source, T* const* planes, int64_t n, int32_t channels)
    {
        switch (channels) {
        case 1: splitN<1>(source, planes, n); break;
        case 2: splitN<2>(source, planes, n); break;
        case 3: splitN<3>(source, planes, n); break;
        case 4: splitN<4>(source, planes, n); break;
        default: break;
        }
    }
    template <typename T>
    static void merge(const T* const* planes, T* destination, int64_t n, int32_t channels)
    {
        for (int32_t c = 0; c < channels; ++c) {
            const T* plane = planes[c];
            for (int64_t i = 0; i < n; ++i)
                destination[i * channels + c] = plane[i];
        }
    }

private:
    CFits() = default;

    // One pass over the pixels with the channel count known to the compiler:
    // the hot path of every frame written.
    template <int C, typename T>
    static void splitN(const T* __restrict source, T* const* planes, int64_t n)
    {
        T* __restrict out[C];
        for (int c = 0; c < C; ++c)
            out[c] = planes[c];
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < C; ++c)
                out[c][i] = source[i * C + c];
    }
};

#endif
