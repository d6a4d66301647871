// JPEGs that cost the decoder the most for their bytes, one for each kind
// of scan, written through libjpeg's own coefficient interface, and the
// count the program makes of a JPEG: the work count's test and its
// benchmark share them. Each is a grey (or CMYK)
// picture whose coefficients are all alike, so that arithmetic-coded
// decisions are all certain and Huffman codes all the shortest; its last
// scan repeated, its data cut off where the decoder fills it in, a restart
// after every block, or its end marker left out.
#ifndef KELVRIX_COSTLYJPEGS_H
#define KELVRIX_COSTLYJPEGS_H

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "picture/jpegdecode.h"
#include "picture/jpegscans.h"

namespace costly {

using Bytes = std::vector<unsigned char>;

enum class Scan { Sequential, DcFirst, DcRefine, AcFirst, AcRefine };

struct Recipe {
    std::string name;
    bool arithmetic = false;
    Scan scan = Scan::Sequential;
    int lastCoefficient = 63;  // the band of an AC scan, from 1
    int components = 1;        // 1, or 4 (CMYK)
    bool restartEachBlock = false;  // with the data between the restarts cut out
    bool ended = true;
    bool lowest = false;  // AC coefficients at -32768, a magnitude only arithmetic coding takes
};

// The progression before the repeated scan, and the scan itself, last.
inline std::vector<jpeg_scan_info> script(const Recipe& r)
{
    const auto scan = [&](int component, int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = component;
        s.Ss = ss;
        s.Se = se;
        s.Ah = ah;
        s.Al = al;
        return s;
    };
    std::vector<jpeg_scan_info> scans;
    for (int c = 0; c < r.components; ++c) {
        switch (r.scan) {
        case Scan::Sequential: return {};
        case Scan::DcFirst: scans.push_back(scan(c, 0, 0, 0, 0)); break;
        case Scan::DcRefine:
            scans.push_back(scan(c, 0, 0, 0, 1));
            scans.push_back(scan(c, 0, 0, 1, 0));
            break;
        case Scan::AcFirst:
            scans.push_back(scan(c, 0, 0, 0, 0));
            scans.push_back(scan(c, 1, r.lastCoefficient, 0, 0));
            break;
        case Scan::AcRefine:
            scans.push_back(scan(c, 0, 0, 0, 0));
            scans.push_back(scan(c, 1, r.lastCoefficient, 0, 1));
            scans.push_back(scan(c, 1, r.lastCoefficient, 1, 0));
            break;
        }
    }
    return scans;
}

// libjpeg's compressor writing side x side pixels of components (grey or
// CMYK) into memory, its defaults set.
class Writer {
public:
    Writer(int side, int components)
    {
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &out, &size);
        info.image_width = static_cast<JDIMENSION>(side);
        info.image_height = static_cast<JDIMENSION>(side);
        info.input_components = components;
        info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_CMYK;
        jpeg_set_defaults(&info);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { jpeg_destroy_compress(&info); }

    Bytes finish()
    {
        jpeg_finish_compress(&info);
        Bytes jpeg(out, out + size);
        std::free(out);
        out = nullptr;
        return jpeg;
    }

    jpeg_compress_struct info{};

private:
    jpeg_error_mgr errors{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
};

// side x side pixels of the recipe, every scan once.
inline Bytes written(const Recipe& r, int side)
{
    Writer writer(side, r.components);
    jpeg_compress_struct& info = writer.info;
    jpeg_set_colorspace(&info, r.components == 1 ? JCS_GRAYSCALE : JCS_CMYK);
    jpeg_set_quality(&info, 100, TRUE);
    info.arith_code = r.arithmetic;
    info.restart_interval = r.restartEachBlock ? 1 : 0;
    const std::vector<jpeg_scan_info> scans = script(r);
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    const JDIMENSION blocks = static_cast<JDIMENSION>((side + 7) / 8);
    std::vector<jvirt_barray_ptr> planes(static_cast<size_t>(r.components));
    for (jvirt_barray_ptr& plane : planes)
        plane = (*info.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, TRUE, blocks,
                                                 blocks, 1);
    jpeg_write_coefficients(&info, planes.data());
    // The largest values each coding takes: certain arithmetic decisions,
    // the longest Huffman codes; all 1 (the shortest code, which cut data
    // decodes to) where the data is cut. The DC coefficient alternates.
    const bool shortest = r.restartEachBlock && !r.arithmetic;
    const JCOEF ac = r.lowest ? JCOEF(-32768) : shortest ? 1 : r.arithmetic ? 8192 : 1023;
    const JCOEF dc = shortest ? 1 : r.arithmetic ? 8192 : 1023;
    for (jvirt_barray_ptr plane : planes) {
        for (JDIMENSION y = 0; y < blocks; ++y) {
            JBLOCKARRAY row = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), plane, y, 1, TRUE);
            for (JDIMENSION x = 0; x < blocks; ++x) {
                JCOEF* block = row[0][x];
                block[0] = ((x + y) & 1) || shortest ? dc : static_cast<JCOEF>(-dc);
                for (int k = 1; k < DCTSIZE2; ++k)
                    block[k] = ac;
            }
        }
    }
    return writer.finish();
}

inline std::vector<size_t> scanStarts(const Bytes& j)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < j.size(); ++i)
        if (j[i] == 0xff && j[i + 1] == 0xda)
            at.push_back(i);
    return at;
}

// Restart markers only, one after each of blocks, in place of a scan's data.
inline Bytes restartsOnly(size_t blocks)
{
    Bytes data;
    for (size_t k = 0; k + 1 < blocks; ++k) {
        data.push_back(0xff);
        data.push_back(static_cast<unsigned char>(0xd0 + k % 8));
    }
    return data;
}

// The JPEG with its frame header declaring side x side pixels.
inline Bytes resized(Bytes j, int side)
{
    for (size_t i = 0; i + 8 < j.size(); ++i) {
        const unsigned char m = j[i + 1];
        if (j[i] == 0xff && (m == 0xc0 || m == 0xc1 || m == 0xc2 || m == 0xc9 || m == 0xca)) {
            j[i + 5] = j[i + 7] = static_cast<unsigned char>(side >> 8);
            j[i + 6] = j[i + 8] = static_cast<unsigned char>(side);
            break;
        }
    }
    return j;
}

// The recipe over a frame of side x side pixels, its last scan repeated
// until there are scans of it. Arithmetic-coded data is written for a
// small picture: past its end the decoder fills in zeros, which go on
// deciding as the data did. Huffman-coded data is written whole, or with
// only the restarts where they come after every block (the decoder fills
// in zeros for each block, which the shortest code decodes to).
inline Bytes costly(const Recipe& r, int side, int scans)
{
    const bool small = r.arithmetic && !r.restartEachBlock;
    const Bytes j = written(r, small ? 64 : side);
    const std::vector<size_t> starts = scanStarts(j);
    const size_t blocks = static_cast<size_t>((side + 7) / 8) * static_cast<size_t>((side + 7) / 8);
    // Each scan: its header, its data or the restarts alone, and the tables
    // after it for the next.
    std::vector<Bytes> parts;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t at = starts[k];
        const size_t header = at + 2 + ((j[at + 2] << 8) | j[at + 3]);
        const size_t next = k + 1 < starts.size() ? starts[k + 1] : j.size() - 2;
        size_t data = header;  // where the scan's data ends: a marker but a restart
        while (data < next && !(j[data] == 0xff && j[data + 1] != 0 && (j[data + 1] < 0xd0 || j[data + 1] > 0xd7)))
            ++data;
        Bytes part(j.begin() + static_cast<long>(at), j.begin() + static_cast<long>(r.restartEachBlock ? header : data));
        if (r.restartEachBlock) {
            const Bytes restarts = restartsOnly(blocks);
            part.insert(part.end(), restarts.begin(), restarts.end());
        }
        part.insert(part.end(), j.begin() + static_cast<long>(data), j.begin() + static_cast<long>(next));
        parts.push_back(part);
    }
    Bytes out = resized(Bytes(j.begin(), j.begin() + static_cast<long>(starts.front())), side);
    for (size_t k = 0; k < parts.size() || static_cast<int>(k) < scans; ++k) {
        const Bytes& part = parts[std::min(k, parts.size() - 1)];
        out.insert(out.end(), part.begin(), part.end());
    }
    if (r.ended) {
        out.push_back(0xff);
        out.push_back(0xd9);
    }
    return out;
}

// The recipes: each kind of scan, Huffman- and arithmetic-coded, one
// coefficient a scan and all sixty-three, restarts, CMYK, no end marker,
// and the one magnitude only arithmetic coding takes.
inline std::vector<Recipe> recipes()
{
    std::vector<Recipe> all;
    for (const bool arithmetic : {false, true}) {
        const std::string coding = arithmetic ? "arithmetic " : "Huffman ";
        Recipe r;
        r.arithmetic = arithmetic;
        const auto add = [&](const std::string& name, Scan scan, int last = 63) {
            Recipe k = r;
            k.name = coding + name;
            k.scan = scan;
            k.lastCoefficient = last;
            all.push_back(k);
            return &all.back();
        };
        add("sequential", Scan::Sequential);
        add("sequential, restart each block", Scan::Sequential)->restartEachBlock = true;
        add("sequential CMYK", Scan::Sequential)->components = 4;
        add("DC first", Scan::DcFirst);
        add("DC refinement", Scan::DcRefine);
        add("AC first, 1 coefficient", Scan::AcFirst, 1);
        add("AC first, 63 coefficients", Scan::AcFirst);
        add("AC first, 63, restart each block", Scan::AcFirst)->restartEachBlock = true;
        add("AC first, 63, no end marker", Scan::AcFirst)->ended = false;
        if (arithmetic)
            add("AC first, 63 at -32768", Scan::AcFirst)->lowest = true;
        add("AC refinement, 1 coefficient", Scan::AcRefine, 1);
        add("AC refinement, 63 coefficients", Scan::AcRefine);
    }
    return all;
}

// The count the program makes of a JPEG against limit: refused from its
// markers, or decoded as the program decodes it (an arithmetic-coded one,
// or one without its end marker, by its own decoder, which counts as it
// goes). Refused: not opened, from its markers or as decoded (past the
// limit, or cut).
struct Count {
    bool refused = false;
    int64_t work = 0;
    JpegDecodeEnd end = JpegDecodeEnd::Decoded;
};

inline Count counted(const Bytes& jpeg, int64_t limit)
{
    const JpegLayout layout = jpegLayout(jpeg.data(), static_cast<int64_t>(jpeg.size()), limit);
    Count c;
    c.work = layout.markedWork;
    c.refused = layout.markedWork > limit;
    if (c.refused || (!layout.arithmetic && layout.ended))
        return c;
    std::vector<unsigned char> rows;
    size_t stride = 0;
    JpegPictureSink sink;
    sink.start = [&](int width, int height, JpegPixels pixels) {
        stride = static_cast<size_t>(width) * (pixels == JpegPixels::Grey ? 1 : 4);
        rows.resize(stride * static_cast<size_t>(height));
        return true;
    };
    sink.row = [&](int y) { return rows.data() + static_cast<size_t>(y) * stride; };
    c.end = jpegDecode(jpeg.data(), static_cast<int64_t>(jpeg.size()), layout, limit, sink, &c.work);
    c.refused = c.end != JpegDecodeEnd::Decoded;
    return c;
}

}  // namespace costly

#endif
