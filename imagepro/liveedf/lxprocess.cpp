#include "imagepro/liveedf/lxprocess.h"

#include "imagepro/engine/framepool.h"
#include "imagepro/engine/vectorclones.h"
#include "imagepro/liveedf/pyrfuser.h"
#include "imagepro/liveedf/stackfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Full-frame passes go to the image library's threads in stripes of about
// this many rows.
constexpr int kFrameStripeRows = 16;

}  // namespace

CLxProcess::CLxProcess(eImageproEdfMethod method)
{
    if (method == EDF_METHOD_PYRAMID_MAX || method == EDF_METHOD_PYRAMID_SOFT)
        m_fuser = std::make_unique<CPyrFuser>(method);
    else if (method == EDF_METHOD_STACK)
        m_fuser = std::make_unique<CStackFuser>();
}

CLxProcess::~CLxProcess() = default;

void CLxProcess::init(const cv::Mat& frame)
{
    if (!m_fuser)
        return;
    m_fuser->init(frame);
    // The first frame is the geometry every later frame is aligned to, the
    // second one included: fused unaligned, it would blur the reference that
    // all the others are measured against.
    // All the next frame reads of its reference: the gray level the
    // alignment compares, and the samples its brightness is balanced by.
    cv::cvtColor(frame, m_refGray, cv::COLOR_RGB2GRAY);
    m_refSum = sampledSum(frame);
}

void CLxProcess::process(cv::Mat& frame, cv::Mat& output)
{
    if (!m_refGray.empty() && !frame.empty()) {
        // The frame is balanced for the fusion; the reference only where the
        // alignment looks at it, its gray level.
        cv::Mat imageTable, refTable;
        const int64_t frameSum = sampledSum(frame);
        brightnessTables(frameSum, m_refSum, imageTable, refTable);
        AlignScratch& s = m_scratch;
        s.imagePyr.resize(std::max<size_t>(1, s.imagePyr.size()));
        s.refPyr.resize(s.imagePyr.size());
        // The alignment looks at the frame's balanced gray level only; the
        // frame itself is balanced as it is resampled, read once.
        balancedGray(frame, imageTable, s.imagePyr[0]);
        cv::LUT(m_refGray, refTable, s.refPyr[0]);
        buildUpperLevels(s.imagePyr, s.refPyr);
        float dx = 0.0f, dy = 0.0f, scale = 1.0f;
        estimateOnPyramids(s, dx, dy, scale);
        if (dx == 0.0f && dy == 0.0f && scale == 1.0f) {
            cv::LUT(frame, imageTable, frame);
        } else {
            // Into the spare buffer, which then swaps with the frame's: the
            // caller gets the resampled frame without a copy.
            if (s.source.u && !heldAlone(s.source))
                s.source.release();  // still shared with a former caller's frame
            const double gain = static_cast<double>((frameSum + m_refSum) / 2) / static_cast<double>(frameSum);
            resample(frame, s.source, -dx * scale, -dy * scale, 1.0f / scale, gain);
            std::swap(frame, s.source);
        }
    }
    if (m_fuser) {
        // The result is the next frame's reference: its gray level comes
        // with it.
        m_fuser->doFuseWithGray(frame, output, m_refGray);
        m_refSum = sampledSum(output);
    }
}

void CLxProcess::balancedGray(const cv::Mat& frame, const cv::Mat& table, cv::Mat& gray)
{
    gray.create(frame.size(), CV_8U);
    // Stripes of rows on the image library's threads, each turned gray and
    // balanced while it is in cache. Balancing the gray level rather than
    // the colours differs by the rounding of one level.
    cv::parallel_for_(cv::Range(0, frame.rows), [&](const cv::Range& range) {
        cv::Mat level = gray.rowRange(range.start, range.end);
        cv::cvtColor(frame.rowRange(range.start, range.end), level, cv::COLOR_RGB2GRAY);
        cv::LUT(level, table, level);
    }, std::max(1, frame.rows / kFrameStripeRows));
}

void CLxProcess::alignment(cv::Mat& image, cv::Mat& reference)
{
    AlignScratch scratch;
    align(image, reference, scratch);
}

void CLxProcess::estimateAlignment(const cv::Mat& image, const cv::Mat& reference, float& dx, float& dy,
                                   float& scale)
{
    AlignScratch scratch;
    estimate(image, reference, scratch, dx, dy, scale);
}

void CLxProcess::estimate(const cv::Mat& image, const cv::Mat& reference, AlignScratch& scratch, float& dx,
                          float& dy, float& scale)
{
    buildGrayPyramids(image, reference, scratch.imagePyr, scratch.refPyr);
    estimateOnPyramids(scratch, dx, dy, scale);
}

void CLxProcess::estimateOnPyramids(AlignScratch& scratch, float& dx, float& dy, float& scale)
{
    int wholeDx = 0, wholeDy = 0;
    scale = 1.0f;
    // The whole-pixel search stops where the refinement starts.
    searchTransParams(scratch.imagePyr, scratch.refPyr, wholeDx, wholeDy, scale,
                      CAlignRefiner::startLevel(scratch.refPyr));
    dx = static_cast<float>(wholeDx);
    dy = static_cast<float>(wholeDy);
    scratch.refiner.refine(scratch.imagePyr, scratch.refPyr, dx, dy, scale);
}

void CLxProcess::align(cv::Mat& image, const cv::Mat& reference, AlignScratch& scratch)
{
    if (image.empty() || reference.empty())
        return;
    float dx = 0.0f, dy = 0.0f, scale = 1.0f;
    estimate(image, reference, scratch, dx, dy, scale);
    if (dx == 0.0f && dy == 0.0f && scale == 1.0f)
        return;
    // The exact inverse of the model: the frame at cx + dx + (u - cx) / scale
    // is what the reference shows at u.
    image.copyTo(scratch.source);
    resample(scratch.source, image, -dx * scale, -dy * scale, 1.0f / scale);
}

void CLxProcess::balanceBrightness(cv::Mat& image, cv::Mat& reference)
{
    if (image.empty() || reference.empty())
        return;
    cv::Mat imageTable, refTable;
    brightnessTables(sampledSum(image), sampledSum(reference), imageTable, refTable);
    cv::LUT(image, imageTable, image);
    cv::LUT(reference, refTable, reference);
}

int64_t CLxProcess::sampledSum(const cv::Mat& image)
{
    // About 100 x 100 samples whatever the size; small frames use every pixel.
    const int rowStep = std::max(1, image.rows / 100);
    const int colStep = std::max(1, image.cols / 100);
    int64_t sum = 1;
    for (int y = 0; y < image.rows - rowStep; y += rowStep) {
        const cv::Vec3b* a = image.ptr<cv::Vec3b>(y);
        for (int x = 0; x < image.cols - colStep; x += colStep)
            sum += a[x][0] + a[x][1] + a[x][2];
    }
    return sum;
}

void CLxProcess::brightnessTables(int64_t imageSum, int64_t refSum, cv::Mat& imageTable, cv::Mat& refTable)
{
    const int64_t mean = (imageSum + refSum) / 2;
    imageTable.create(1, 256, CV_8U);
    refTable.create(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) {
        imageTable.at<uchar>(i) = static_cast<uchar>(std::min<int64_t>(255, i * mean / imageSum));
        refTable.at<uchar>(i) = static_cast<uchar>(std::min<int64_t>(255, i * mean / refSum));
    }
}

int64_t CLxProcess::calcL1Norm(const cv::Mat& refLevel, const cv::Mat& level, const int& dx, const int& dy,
                               const float& scale)
{
    const int w = level.cols, h = level.rows;
    const int colStep = w < 300 ? 2 : w / 100;
    const int rowStep = h < 300 ? 2 : h / 100;
    int64_t sum = 0;
    if (h - rowStep <= 0 || w <= colStep)
        return sum;
    for (int y = 0; y < h - rowStep; y += rowStep) {
        const int ty = static_cast<int>((static_cast<float>(y - dy) - h / 2) * scale + h / 2);
        if (ty < 0 || ty >= h)
            continue;
        const uchar* b = level.ptr<uchar>(y);
        const uchar* a = refLevel.ptr<uchar>(ty);
        for (int x = 0; x < w - colStep; x += colStep) {
            const int tx = static_cast<int>((static_cast<float>(x - dx) - w / 2) * scale + w / 2);
            if (tx < 0 || tx >= w)
                continue;
            const int d = b[x] - a[tx];
            sum += d * d;
        }
    }
    return sum;
}

void CLxProcess::calTransParams(const cv::Mat& image, const cv::Mat& reference, int& dx, int& dy, float& scale)
{
    std::vector<cv::Mat> imagePyr, refPyr;
    buildGrayPyramids(image, reference, imagePyr, refPyr);
    searchTransParams(imagePyr, refPyr, dx, dy, scale);
}

void CLxProcess::buildGrayPyramids(const cv::Mat& image, const cv::Mat& reference, std::vector<cv::Mat>& imagePyr,
                                   std::vector<cv::Mat>& refPyr)
{
    // Levels are reused in place when the frame size stays the same.
    imagePyr.resize(std::max<size_t>(1, imagePyr.size()));
    refPyr.resize(imagePyr.size());
    cv::cvtColor(image, imagePyr[0], cv::COLOR_RGB2GRAY);
    cv::cvtColor(reference, refPyr[0], cv::COLOR_RGB2GRAY);
    buildUpperLevels(imagePyr, refPyr);
}

void CLxProcess::buildUpperLevels(std::vector<cv::Mat>& imagePyr, std::vector<cv::Mat>& refPyr)
{
    size_t levels = 1;
    while ((refPyr[levels - 1].cols + 1) / 2 >= 33 && (refPyr[levels - 1].rows + 1) / 2 >= 33) {
        if (refPyr.size() <= levels) {
            refPyr.emplace_back();
            imagePyr.emplace_back();
        }
        cv::pyrDown(refPyr[levels - 1], refPyr[levels]);
        cv::pyrDown(imagePyr[levels - 1], imagePyr[levels]);
        ++levels;
    }
    refPyr.resize(levels);
    imagePyr.resize(levels);
}

void CLxProcess::searchTransParams(const std::vector<cv::Mat>& imagePyr, const std::vector<cv::Mat>& refPyr,
                                   int& dx, int& dy, float& scale, int finestLevel)
{
    // A coarse level has few samples, and a magnification of a percent moves
    // them by a fraction of a pixel: only a clear drop of the score counts.
    const auto clearlyBelow = [](int64_t score, int64_t best) { return score + score / 50 < best; };
    for (int level = static_cast<int>(refPyr.size()) - 1; level >= 0; --level) {
        if (level < finestLevel) {
            // Finer levels are left to the refinement: only carry the shift down.
            if (level > 0) {
                dx *= 2;
                dy *= 2;
            }
            continue;
        }
        const cv::Mat& ref = refPyr[level];
        const cv::Mat& img = imagePyr[level];
        const float step = std::max(0.01f, 1.0f / static_cast<float>(ref.cols));
        bool improved = true;
        while (improved) {
            improved = false;
            int64_t best = calcL1Norm(ref, img, dx, dy, scale);

            float bestScale = scale;
            const float upper = std::min(1.1f, scale + 0.1f);
            for (int k = 0;; ++k) {
                const float c = scale + k * step;
                if (c >= upper)
                    break;
                const int64_t score = calcL1Norm(ref, img, dx, dy, c);
                if (clearlyBelow(score, best)) {
                    best = score;
                    bestScale = c;
                    improved = true;
                }
            }
            scale = bestScale;
            const float lower = std::max(0.9f, scale - 0.1f);
            for (int k = 0;; ++k) {
                const float c = scale - k * step;
                if (c <= lower)
                    break;
                const int64_t score = calcL1Norm(ref, img, dx, dy, c);
                if (clearlyBelow(score, best)) {
                    best = score;
                    bestScale = c;
                    improved = true;
                }
            }
            scale = bestScale;

            const int x0 = dx, y0 = dy;
            for (int sx = -1; sx <= 1; ++sx) {
                for (int sy = -1; sy <= 1; ++sy) {
                    if (sx == 0 && sy == 0)
                        continue;
                    const int64_t score = calcL1Norm(ref, img, x0 + sx, y0 + sy, scale);
                    if (score < best) {
                        best = score;
                        dx = x0 + sx;
                        dy = y0 + sy;
                        improved = true;
                    }
                }
            }
        }
        if (level > 0) {
            dx *= 2;
            dy *= 2;
        }
    }
}

void CLxProcess::transImg(cv::Mat& image, const int& dx, const int& dy, const float& scale)
{
    transImg(image, static_cast<float>(dx), static_cast<float>(dy), scale);
}

void CLxProcess::transImg(cv::Mat& image, float dx, float dy, float scale, double gain)
{
    if (image.empty() || (dx == 0.0f && dy == 0.0f && scale == 1.0f && gain == 1.0))
        return;
    resample(image.clone(), image, dx, dy, scale, gain);
}

namespace {

// Fixed-point bilinear weights: 8 bits a direction.
constexpr int kWeightBits = 8;
constexpr int kWeightOne = 1 << kWeightBits;

// The whole pixel at or before position x of a line of n pixels, kept
// inside it, and the weight of its next pixel.
inline int sourcePixel(double x, int n, int& weight)
{
    int pixel = static_cast<int>(std::floor(x));
    weight = static_cast<int>(std::lround((x - pixel) * kWeightOne));
    if (weight == kWeightOne) {
        ++pixel;
        weight = 0;
    }
    return std::min(std::max(pixel, 0), n - 1);
}

// The columns every row of a resampling reads, the same for each row
// (scale and translation only): target samples [first, end) blend the
// two-row blend's samples k + offset (left) and k + offset + cn (right)
// with the weights left[k], right[k], which hold the gain too: a run of
// target columns whose left source column keeps its distance, so each run
// is one loop over consecutive samples.
struct ColumnRuns {
    struct Run {
        int first, end, offset;
    };
    std::vector<Run> runs;
    std::vector<uint16_t> left, right;
    int from = 0, to = 0;  // the source columns read
    int shift = 0;         // the blended sums' fixed point
};

// x = x0 + j * scale for the n target columns of a source w wide with cn
// samples a pixel, and the gain: bits of fixed point such that both weights
// of a pixel sum to at most 2^16, which keeps the sums in 32 bits.
void columnRuns(double x0, double scale, int n, int w, int cn, double gain, ColumnRuns& out)
{
    gain = std::min(gain, 255.0);
    int bits = kWeightBits;
    while (bits > 0 && kWeightOne * gain * (1 << bits) > 65535.0)
        --bits;
    out.shift = 2 * kWeightBits + bits;
    const double unit = gain * (1 << bits);
    out.runs.clear();
    out.left.resize(static_cast<size_t>(n) * cn);
    out.right.resize(out.left.size());
    int lastDistance = 0;
    for (int j = 0; j < n; ++j) {
        int wx = 0;
        const int column = sourcePixel(x0 + j * scale, w, wx);
        if (j == 0)
            out.from = column;
        out.to = std::min(w - 1, column + 1);
        const uint16_t l = static_cast<uint16_t>(std::lround((kWeightOne - wx) * unit));
        const uint16_t r = static_cast<uint16_t>(std::lround(wx * unit));
        for (int c = 0; c < cn; ++c) {
            out.left[j * cn + c] = l;
            out.right[j * cn + c] = r;
        }
        const int distance = column - j;
        if (j == 0 || distance != lastDistance)
            out.runs.push_back({j * cn, j * cn, (distance - out.from) * cn});
        out.runs.back().end = (j + 1) * cn;
        lastDistance = distance;
    }
}

// n samples of out: the samples l and r weighted by left and right, in
// fixed point of shift bits, saturated. A plain loop of 16-bit products
// summed in 32 bits over buffers that do not overlap, which the compiler
// turns into vector instructions.
inline void blendRun(const uint16_t* __restrict l, const uint16_t* __restrict r, const uint16_t* __restrict left,
                     const uint16_t* __restrict right, uchar* __restrict out, int n, int shift)
{
    for (int k = 0; k < n; ++k) {
        const uint32_t v = (static_cast<uint32_t>(l[k]) * left[k] + static_cast<uint32_t>(r[k]) * right[k]) >> shift;
        out[k] = static_cast<uchar>(v > 255 ? 255 : v);
    }
}

// Rows [first, end) of target (the area's own rows) from source, under
// y = y0 + i * scale for target row i and the columns of runs, bilinear
// in fixed point: the two source rows a target row reads are blended once
// over the columns read, then the runs blend those samples.
KELVRIX_VECTOR_CLONES void resampleRows(const cv::Mat& source, cv::Mat& target, double y0, double scale,
                                        const ColumnRuns& runs, int first, int end)
{
    const int h = source.rows, cn = source.channels();
    const int span = (runs.to - runs.from + 1) * cn;
    cv::AutoBuffer<uint16_t, 4 * 8192> buffer(static_cast<size_t>(span) + cn);
    uint16_t* blended = buffer.data();
    const uint16_t* left = runs.left.data();
    const uint16_t* right = runs.right.data();
    const int shift = runs.shift;
    for (int i = first; i < end; ++i) {
        int wy = 0;
        const int top = sourcePixel(y0 + i * scale, h, wy);
        const int bottom = std::min(top + 1, h - 1);
        const uchar* r0 = source.ptr<uchar>(top) + runs.from * cn;
        const uchar* r1 = source.ptr<uchar>(bottom) + runs.from * cn;
        const uint16_t a = static_cast<uint16_t>(kWeightOne - wy), b = static_cast<uint16_t>(wy);
        for (int k = 0; k < span; ++k)
            blended[k] = static_cast<uint16_t>(r0[k] * a + r1[k] * b);
        // The last column's right neighbour, read with weight 0 at most.
        for (int c = 0; c < cn; ++c)
            blended[span + c] = blended[span - cn + c];
        uchar* out = target.ptr<uchar>(i);
        for (const ColumnRuns::Run& run : runs.runs) {
            const int k = run.first;
            blendRun(blended + run.offset + k, blended + run.offset + k + cn, left + k, right + k, out + k,
                     run.end - k, shift);
        }
    }
}

}  // namespace

void CLxProcess::resample(const cv::Mat& source, cv::Mat& image, float dx, float dy, float scale, double gain)
{
    CV_Assert(gain > 0.0);
    // Pixels kept from the source, brightened by gain.
    const auto keep = [gain](const cv::Mat& from, cv::Mat& to) {
        if (gain == 1.0 || from.depth() != CV_8U) {
            from.copyTo(to);
            return;
        }
        cv::Mat table(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            table.at<uchar>(i) = cv::saturate_cast<uchar>(std::floor(i * gain + 1e-9));
        cv::LUT(from, table, to);
    };
    image.create(source.size(), source.type());
    if (!(scale > 0.0f)) {
        keep(source, image);
        return;
    }
    const int w = image.cols, h = image.rows;
    const double cx = w / 2, cy = h / 2;
    // Pixels whose source lies inside the image form one rectangle: j with
    // 0 <= (j - dx - cx) * scale + cx <= w - 1, i likewise.
    const auto inside = [scale](double d, double c, int n, int& first, int& last) {
        first = std::max(0, static_cast<int>(std::ceil(d + c - c / scale)));
        last = std::min(n - 1, static_cast<int>(std::floor(d + c + (n - 1 - c) / scale)));
        return first <= last;
    };
    int j0, j1, i0, i1;
    if (!inside(dx, cx, w, j0, j1) || !inside(dy, cy, h, i0, i1)) {
        keep(source, image);
        return;
    }
    const cv::Rect area(j0, i0, j1 - j0 + 1, i1 - i0 + 1);
    // Outside the area the source's pixels stay: the strips above and below
    // it and beside it, a few pixels wide.
    const cv::Rect strips[] = {{0, 0, w, i0}, {0, i1 + 1, w, h - 1 - i1}, {0, i0, j0, area.height},
                               {j1 + 1, i0, w - 1 - j1, area.height}};
    for (const cv::Rect& strip : strips) {
        if (!strip.empty()) {
            cv::Mat part = image(strip);
            keep(source(strip), part);
        }
    }
    const double x0 = (j0 - dx - cx) * scale + cx, y0 = (i0 - dy - cy) * scale + cy;
    cv::Mat target = image(area);
    if (source.depth() != CV_8U) {
        const cv::Matx23d toSource(scale, 0.0, x0, 0.0, scale, y0);
        cv::warpAffine(source, target, toSource, area.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        if (gain != 1.0)
            target.convertTo(target, -1, gain);
        return;
    }
    ColumnRuns runs;
    columnRuns(x0, scale, area.width, w, source.channels(), gain, runs);
    cv::parallel_for_(cv::Range(0, area.height), [&](const cv::Range& range) {
        resampleRows(source, target, y0, scale, runs, range.start, range.end);
    }, std::max(1, area.height / kFrameStripeRows));
}
