/*
 * Compresses packed RGB rows to JPEG and decompresses JPEG into padded BGR rows, through libjpeg's
 * in-memory destination and source. Both functions replace libjpeg's error exit with a longjmp
 * back to a setjmp in the same function. A failed call therefore still reaches the destroy step
 * and returns empty or false instead of ending the process.
 */
#include "jpegcodec.h"

#include "simcam/scene/picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include <jpeglib.h>

namespace simcam {

namespace {

// libjpeg ends the process on an error unless told otherwise: back to the
// caller's setjmp instead.
struct JpegFailure {
    // manager is the first member because jumpOut casts the err pointer back to JpegFailure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

}  // namespace

std::vector<uint8_t> compressJpeg(const uint8_t* rgb, int width, int height, size_t stride, int quality,
                                  unsigned restartInterval)
{
    std::vector<uint8_t> jpeg;
    if (!rgb || width <= 0 || height <= 0)
        return jpeg;
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpOut;
    // Reached through its address only, so a jump back leaves it as written.
    struct {
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
    } out;
    // setjmp returns 0 on the direct call and 1 when jumpOut fires; both paths reach the destroy
    // and free below.
    if (setjmp(failure.jump) == 0) {
        jpeg_create_compress(&info);
        // libjpeg allocates and grows the output buffer; it is released with std::free below
        // whether or not compression finished.
        jpeg_mem_dest(&info, &out.bytes, &out.size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        // TRUE keeps the quantization tables within the baseline range.
        jpeg_set_quality(&info, quality, TRUE);
        info.restart_interval = restartInterval;
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // const_cast only because libjpeg's row type is non-const; the rows are read.
            JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * stride);
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        // Copied out so that libjpeg's buffer can be freed on every path.
        jpeg.assign(out.bytes, out.bytes + out.size);
    }
    jpeg_destroy_compress(&info);
    std::free(out.bytes);
    return jpeg;
}

bool decompressJpegBgr(const uint8_t* data, size_t size, std::vector<uint8_t>& bgr, int& width, int& height)
{
    if (!data || size == 0)
        return false;
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpOut;
    // Stays false when the header is not OK or libjpeg jumps out mid-read; bgr may then hold a
    // partial picture while width and height keep their old values.
    bool done = false;
    if (setjmp(failure.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            // JCS_EXT_BGR is libjpeg-turbo's extension that writes B,G,R order directly.
            info.out_color_space = JCS_EXT_BGR;
            jpeg_start_decompress(&info);
            const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
            // As many pixels as OpenCV's decoder would take, no more.
            if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > (uint64_t(1) << 30))
                std::longjmp(failure.jump, 1);
            const size_t stride = simscene::rowBytes24(w);
            // Rows are written at their padded offsets, so the padding bytes stay 0 from this
            // assign.
            bgr.assign(stride * static_cast<size_t>(h), 0);
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = bgr.data() + static_cast<size_t>(info.output_scanline) * stride;
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
            width = w;
            height = h;
            done = w > 0 && h > 0;
        }
    }
    jpeg_destroy_decompress(&info);
    return done;
}

}  // namespace simcam
