#include "jpegscans.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct Errors {
    jpeg_error_mgr manager;  // first: the decoder hands its callbacks this member's address
    std::jmp_buf failed;
    bool cut = false;
};

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors*>(info->err)->failed, 1);
}

// The decoder warns once that it ran out of data inside a scan, and fills the
// rest with zeros; the end of the file outside a scan is another warning.
void warn(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<Errors*>(info->err)->cut = true;
}

}  // namespace

bool jpegScansComplete(const unsigned char* bytes, int64_t size)
{
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = fail;
    errors.manager.emit_message = warn;
    // Nothing the decoder does not own changes between here and a failure's jump.
    if (setjmp(errors.failed)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Only the scans' data matters: the quickest transform and upsampling.
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
    while (info.output_scanline < info.output_height && !errors.cut)
        jpeg_read_scanlines(&info, row, 1);
    const bool complete = !errors.cut;
    jpeg_destroy_decompress(&info);
    return complete;
}
