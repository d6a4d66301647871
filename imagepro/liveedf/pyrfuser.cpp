#include "imagepro/liveedf/pyrfuser.h"

#include "imagepro/engine/vectorclones.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <functional>

CPyrFuser::CPyrFuser(int method)
    : m_method(method)
{
}

void CPyrFuser::buildPyr(const cv::Mat& img, std::vector<cv::Mat>& pyr)
{
    Scratch scratch;
    std::vector<cv::Mat> levels;
    buildPyrInto(img, levels, scratch);
    pyr.insert(pyr.end(), levels.begin(), levels.end());
}

namespace {

// Rows of level 0 go to the image library's threads in stripes of about this many.
constexpr int kStripeRows = 16;
// A stripe's row buffers live on its thread's stack up to this many samples
// (rows of 4K frames fit), rather than on the heap a few hundred times a
// frame.
constexpr int kStackRow = 8192;
// The detail choice's bands hold about this many pixels at every level, so
// each fits the cache.
constexpr int kBandPixels = 1 << 16;

int stripes(int rows)
{
    return std::max(1, rows / kStripeRows);
}

// The 2x enlargement of one low-pass row pair around full-resolution row y
// of n columns, the weights of the pyramid's 5-tap kernel: even rows and
// columns take (1, 6, 1) of their neighbours, odd ones (4, 4). At the start
// the rows and columns mirror about the first one, at the end the last one
// repeats, as the image library's pyrUp does. vertical has two slots more
// than the low-pass row; rows are the low-pass level's, planar float.
inline void enlargeRow(const cv::Mat& low, int y, int n, float* vertical, float* out)
{
    const int lowRows = low.rows, lowCols = low.cols;
    const int i = y / 2;
    float* v = vertical + 1;
    if (y % 2 == 0) {
        const float* r0 = low.ptr<float>(cv::borderInterpolate(i - 1, lowRows, cv::BORDER_REFLECT_101));
        const float* r1 = low.ptr<float>(i);
        const float* r2 = low.ptr<float>(std::min(i + 1, lowRows - 1));
        for (int j = 0; j < lowCols; ++j)
            v[j] = r0[j] + 6.0f * r1[j] + r2[j];
    } else {
        const float* r1 = low.ptr<float>(i);
        const float* r2 = low.ptr<float>(std::min(i + 1, lowRows - 1));
        for (int j = 0; j < lowCols; ++j)
            v[j] = 4.0f * (r1[j] + r2[j]);
    }
    v[-1] = v[cv::borderInterpolate(-1, lowCols, cv::BORDER_REFLECT_101)];
    v[lowCols] = v[lowCols - 1];
    constexpr float norm = 1.0f / 64.0f;
    const int pairs = n / 2;
    for (int j = 0; j < pairs; ++j) {
        out[2 * j] = (v[j - 1] + 6.0f * v[j] + v[j + 1]) * norm;
        out[2 * j + 1] = 4.0f * (v[j] + v[j + 1]) * norm;
    }
    if (n % 2 != 0)
        out[n - 1] = (v[pairs - 1] + 6.0f * v[pairs] + v[pairs + 1]) * norm;
}

// Row y of a level's details: the level's row less the enlarged low-pass
// level down, on the float scale where 1.0 is 255 (level 0, 8-bit planes,
// is brought to it here); vertical as enlargeRow's.
inline void detailRow(const cv::Mat& level, const cv::Mat& down, int y, float* vertical, float* out)
{
    const int n = level.cols;
    enlargeRow(down, y, n, vertical, out);
    if (level.depth() == CV_32F) {
        const float* in = level.ptr<float>(y);
        for (int x = 0; x < n; ++x)
            out[x] = in[x] - out[x];
        return;
    }
    const uchar* in = level.ptr<uchar>(y);
    constexpr float norm = 1.0f / 255.0f;
    for (int x = 0; x < n; ++x)
        out[x] = in[x] * norm - out[x];
}

// Rows [first, end) of one pyramid reduction of cn planes of Sample into
// the low-pass levels down[c] (made half the size): 5 x 5 taps (1, 4, 6, 4,
// 1) summed in Sum (exact in integers for 8-bit planes), then one scale by
// norm; the image mirrors about its edges.
template <typename Sample, typename Sum>
inline void reduceRows(const cv::Mat* const* planes, int cn, cv::Mat* const* down, float norm, int first, int end)
{
    const int w = planes[0]->cols, h = planes[0]->rows;
    cv::AutoBuffer<Sum, kStackRow> sums(static_cast<size_t>(w) + 4);
    Sum* v = sums.data() + 2;
    const int n = w, halfWidth = down[0]->cols;
    for (int y = first; y < end; ++y) {
        for (int c = 0; c < cn; ++c) {
            const Sample* r[5];
            for (int k = 0; k < 5; ++k)
                r[k] = planes[c]->ptr<Sample>(cv::borderInterpolate(2 * y - 2 + k, h, cv::BORDER_REFLECT_101));
            for (int x = 0; x < n; ++x)
                v[x] = r[0][x] + Sum(4) * (r[1][x] + r[3][x]) + Sum(6) * r[2][x] + r[4][x];
            for (int x : {-2, -1, n, n + 1})
                v[x] = v[cv::borderInterpolate(x, n, cv::BORDER_REFLECT_101)];
            float* out = down[c]->ptr<float>(y);
            for (int x = 0; x < halfWidth; ++x) {
                const Sum* t = v + 2 * x;
                out[x] = static_cast<float>(t[-2] + Sum(4) * (t[-1] + t[1]) + Sum(6) * t[0] + t[2]) * norm;
            }
        }
    }
}

KELVRIX_VECTOR_CLONES void reduceByteRows(const cv::Mat* const* planes, int cn, cv::Mat* const* down, float norm,
                                          int first, int end)
{
    reduceRows<uchar, int>(planes, cn, down, norm, first, end);
}

KELVRIX_VECTOR_CLONES void reduceFloatRows(const cv::Mat* const* planes, int cn, cv::Mat* const* down, float norm,
                                           int first, int end)
{
    reduceRows<float, float>(planes, cn, down, norm, first, end);
}

// One pyramid reduction of cn planes, rows by reduce, in stripes of rows on
// the image library's threads.
void reduceLevel(const cv::Mat* const* planes, int cn, cv::Mat* const* down, float norm,
                 void (*reduce)(const cv::Mat* const*, int, cv::Mat* const*, float, int, int))
{
    const cv::Size half((planes[0]->cols + 1) / 2, (planes[0]->rows + 1) / 2);
    for (int c = 0; c < cn; ++c)
        down[c]->create(half, CV_32F);
    cv::parallel_for_(cv::Range(0, half.height), [&](const cv::Range& range) {
        reduce(planes, cn, down, norm, range.start, range.end);
    }, stripes(half.height));
}

// Rows [first, end) of the details detail[c] of cn planes: the plane less
// the enlarged down[c].
KELVRIX_VECTOR_CLONES void detailRows(const cv::Mat* const* planes, int cn, const cv::Mat* const* down,
                                      cv::Mat* const* detail, int first, int end)
{
    cv::AutoBuffer<float, kStackRow> vertical(static_cast<size_t>(down[0]->cols) + 2);
    for (int y = first; y < end; ++y) {
        for (int c = 0; c < cn; ++c)
            detailRow(*planes[c], *down[c], y, vertical.data(), detail[c]->ptr<float>(y));
    }
}

// Rows [first, end) of the collapse collapse[c] of cn float levels: the
// details detail[c] plus the enlarged low[c].
KELVRIX_VECTOR_CLONES void collapseFloatRows(const cv::Mat* const* detail, const cv::Mat* const* low, int cn,
                                             cv::Mat* const* collapse, int first, int end)
{
    const int n = detail[0]->cols;
    cv::AutoBuffer<float, kStackRow> vertical(static_cast<size_t>(low[0]->cols) + 2);
    for (int y = first; y < end; ++y) {
        for (int c = 0; c < cn; ++c) {
            float* out = collapse[c]->ptr<float>(y);
            enlargeRow(*low[c], y, n, vertical.data(), out);
            const float* d = detail[c]->ptr<float>(y);
            for (int x = 0; x < n; ++x)
                out[x] += d[x];
        }
    }
}

}  // namespace

void CPyrFuser::reduceBytes(const cv::Mat* const* planes, int cn, cv::Mat* const* down)
{
    // Then to the float levels' 1.0 for 255.
    reduceLevel(planes, cn, down, 1.0f / (256.0f * 255.0f), reduceByteRows);
}

void CPyrFuser::reduceFloats(const cv::Mat* const* levels, int cn, cv::Mat* const* down)
{
    reduceLevel(levels, cn, down, 1.0f / 256.0f, reduceFloatRows);
}

void CPyrFuser::detailOf(const cv::Mat* const* planes, int cn, const cv::Mat* const* down, cv::Mat* const* detail)
{
    const cv::Size size = planes[0]->size();
    for (int c = 0; c < cn; ++c)
        detail[c]->create(size, CV_32F);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
        detailRows(planes, cn, down, detail, range.start, range.end);
    }, stripes(size.height));
}

KELVRIX_VECTOR_CLONES void CPyrFuser::collapseRows(const cv::Mat* const* detail, const cv::Mat* const* low, int cn,
                                                   cv::Mat& out, cv::Mat* const* staging, cv::Mat* gray, int first,
                                                   int end)
{
    const int n = detail[0]->cols;
    cv::AutoBuffer<float, kStackRow> buffer(static_cast<size_t>(low[0]->cols + 2) + n);
    float* vertical = buffer.data();
    float* up = vertical + low[0]->cols + 2;
    for (int y = first; y < end; ++y) {
        for (int c = 0; c < cn; ++c) {
            enlargeRow(*low[c], y, n, vertical, up);
            const float* d = detail[c]->ptr<float>(y);
            uchar* o = cn == 1 ? out.ptr<uchar>(y) : staging[c]->ptr<uchar>(y - first);
            // Rounded half up and clamped in integers, which the compiler
            // turns into vector instructions.
            for (int x = 0; x < n; ++x) {
                const int i = static_cast<int>((up[x] + d[x]) * 255.0f + 0.5f);
                o[x] = static_cast<uchar>(i < 0 ? 0 : i > 255 ? 255 : i);
            }
        }
    }
    if (cn > 1) {
        // The rows' planes interleaved by the image library's merge.
        cv::Mat rows[3];
        for (int c = 0; c < cn; ++c)
            rows[c] = staging[c]->rowRange(0, end - first);
        cv::Mat stripe = out.rowRange(first, end);
        cv::merge(rows, cn, stripe);
        if (gray) {
            cv::Mat level = gray->rowRange(first, end);
            cv::cvtColor(stripe, level, cv::COLOR_RGB2GRAY);
        }
    }
}

void CPyrFuser::prepareBytes(cv::Size size, int cn, cv::Mat& out, cv::Mat* gray)
{
    out.create(size, CV_8UC(cn));
    CV_Assert(!gray || cn == 3);
    if (gray)
        gray->create(size, CV_8U);
}

void CPyrFuser::collapseToBytes(const cv::Mat* const* detail, const cv::Mat* const* low, int cn, cv::Mat& out,
                                cv::Mat* const* planes, cv::Mat* gray)
{
    const cv::Size size = detail[0]->size();
    prepareBytes(size, cn, out, gray);
    CV_Assert(cn == 1 || planes);
    for (int c = 0; cn > 1 && c < cn; ++c)
        planes[c]->create(size, CV_8U);
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& range) {
        cv::Mat views[3];
        cv::Mat* staging[3] = {};
        for (int c = 0; cn > 1 && c < cn; ++c) {
            views[c] = planes[c]->rowRange(range.start, range.end);
            staging[c] = &views[c];
        }
        collapseRows(detail, low, cn, out, staging, gray, range.start, range.end);
    }, stripes(size.height));
}

void CPyrFuser::buildUpper(std::vector<cv::Mat>& pyr, Scratch& scratch, int from)
{
    pyr.resize(kLevels);
    scratch.down.resize(kLevels - 1);
    const cv::Mat* current = &scratch.down[from - 1];
    for (int i = from; i < kLevels - 1; ++i) {
        cv::pyrDown(*current, scratch.down[i]);
        // The detail is the level less its low-pass, computed where it stays.
        cv::pyrUp(scratch.down[i], pyr[i], current->size());
        cv::subtract(*current, pyr[i], pyr[i]);
        current = &scratch.down[i];
    }
    current->copyTo(pyr[kLevels - 1]);
}

void CPyrFuser::buildPyrInto(const cv::Mat& img, std::vector<cv::Mat>& pyr, Scratch& scratch)
{
    CV_Assert(img.type() == CV_8UC1);
    pyr.resize(kLevels);
    scratch.down.resize(kLevels - 1);
    const cv::Mat* plane = &img;
    cv::Mat* down = &scratch.down[0];
    cv::Mat* detail = &pyr[0];
    reduceBytes(&plane, 1, &down);
    detailOf(&plane, 1, &down, &detail);
    std::vector<cv::Mat>* pyrs = &pyr;
    Scratch* scratches = &scratch;
    buildStriped(&pyrs, &scratches, 1, true);
    buildUpper(pyr, scratch, kStripedLevels);
}

void CPyrFuser::buildStriped(std::vector<cv::Mat>* const* pyrs, Scratch* const* scratch, int cn, bool level1Details)
{
    for (int i = 1; i < kStripedLevels; ++i) {
        const cv::Mat* level[3] = {};
        cv::Mat* lower[3] = {};
        cv::Mat* details[3] = {};
        for (int c = 0; c < cn; ++c) {
            level[c] = &scratch[c]->down[i - 1];
            lower[c] = &scratch[c]->down[i];
            details[c] = &(*pyrs[c])[i];
        }
        reduceFloats(level, cn, lower);
        if (level1Details || i > 1)
            detailOf(level, cn, lower, details);
    }
}

void CPyrFuser::collapseStriped(const std::vector<cv::Mat>* const* pyrs, std::vector<cv::Mat>* const* collapse,
                                int cn)
{
    for (int i = kStripedLevels - 1; i >= 1; --i) {
        const cv::Mat* details[3] = {};
        const cv::Mat* lower[3] = {};
        cv::Mat* collapsed[3] = {};
        for (int c = 0; c < cn; ++c) {
            details[c] = &(*pyrs[c])[i];
            lower[c] = &(*collapse[c])[i + 1];
            collapsed[c] = &(*collapse[c])[i];
        }
        collapseFloats(details, lower, cn, collapsed);
    }
}

void CPyrFuser::fusePyr(const std::vector<cv::Mat>& pyr, cv::Mat& out)
{
    std::vector<cv::Mat> collapse;
    fusePyrInto(pyr, out, collapse);
}

void CPyrFuser::collapseUpper(const std::vector<cv::Mat>& pyr, std::vector<cv::Mat>& collapse)
{
    collapse.resize(pyr.size());
    const cv::Mat* current = &pyr.back();
    for (int i = static_cast<int>(pyr.size()) - 2; i >= kStripedLevels; --i) {
        cv::pyrUp(*current, collapse[i], pyr[i].size());
        cv::add(pyr[i], collapse[i], collapse[i]);
        current = &collapse[i];
    }
}

void CPyrFuser::collapseFloats(const cv::Mat* const* detail, const cv::Mat* const* low, int cn,
                               cv::Mat* const* collapse)
{
    for (int c = 0; c < cn; ++c)
        collapse[c]->create(detail[c]->size(), CV_32F);
    cv::parallel_for_(cv::Range(0, detail[0]->rows), [&](const cv::Range& range) {
        collapseFloatRows(detail, low, cn, collapse, range.start, range.end);
    }, stripes(detail[0]->rows));
}

void CPyrFuser::fusePyrInto(const std::vector<cv::Mat>& pyr, cv::Mat& out, std::vector<cv::Mat>& collapse)
{
    CV_Assert(pyr.size() == kLevels);
    collapseUpper(pyr, collapse);
    const std::vector<cv::Mat>* pyrs = &pyr;
    std::vector<cv::Mat>* collapses = &collapse;
    collapseStriped(&pyrs, &collapses, 1);
    const cv::Mat* detail = &pyr[0];
    const cv::Mat* low = &collapse[1];
    collapseToBytes(&detail, &low, 1, out);
}

void CPyrFuser::init(const cv::Mat& frame)
{
    CV_Assert(!frame.empty() && frame.depth() == CV_8U && frame.channels() <= 3);
    m_channels = frame.channels();
    for (std::vector<cv::Mat>& pyr : m_pyr)
        pyr.clear();
    std::vector<cv::Mat>* kept[3] = {&m_pyr[0], &m_pyr[1], &m_pyr[2]};
    buildFrame(frame, kept, true);
    m_energy.clear();
    m_folded = 1.0;
    if (m_method != 0 || m_channels == 0)
        return;
    // The first frame's details are the ones kept, so their energy is the
    // measure a later frame has to beat.
    m_energy.resize(kLevels - 1);
    cv::Mat sums;
    for (int i = 0; i < kLevels - 1; ++i) {
        const cv::Mat* levels[3] = {&m_pyr[0][i], &m_pyr[1][i], &m_pyr[2][i]};
        const int rows = m_pyr[0][i].rows;
        sums.create(m_pyr[0][i].size(), CV_32F);
        m_energy[i].create(m_pyr[0][i].size(), CV_32F);
        rowSums(levels, 0, 0, rows, sums);
        columnSums(sums, 0, rows, 0, rows, m_energy[i]);
    }
}

void CPyrFuser::doFuseWithGray(const cv::Mat& frame, cv::Mat& output, cv::Mat& gray)
{
    if (m_method == 0 && m_channels == 3)
        fuse2(frame, output, &gray);
    else
        CEdfFuser::doFuseWithGray(frame, output, gray);
}

void CPyrFuser::doFuse(const cv::Mat& frame, cv::Mat& output)
{
    if (m_method == 0)
        fuse2(frame, output);
    else if (m_method == 1)
        fuse1(frame, output);
}

template <typename Params>
void CPyrFuser::runChannels(const cv::Mat& frame, Params* params, void (*work)(Params&), cv::Mat& output)
{
    const std::function<void(int)> job = [&](int c) {
        cv::extractChannel(frame, m_scratch[c].plane, c);
        work(params[c]);
    };
    m_workers.run(m_channels, job);
    mergeOutputs(output);
}

void CPyrFuser::mergeOutputs(cv::Mat& output) const
{
    std::vector<cv::Mat> planes;
    for (int c = 0; c < m_channels; ++c)
        planes.push_back(m_scratch[c].output);
    cv::merge(planes, output);
}

KELVRIX_VECTOR_CLONES void CPyrFuser::rowSums(const cv::Mat* const* levels, int offset, int first, int end,
                                              cv::Mat& out) const
{
    // The window's sums in two passes of plain additions, along the rows
    // here and across them in columnSums, the image mirroring about its
    // edges.
    const int n = out.cols, reach = kWindow / 2;
    cv::AutoBuffer<float, kStackRow> buffer(static_cast<size_t>(n) + 2 * reach);
    float* squares = buffer.data() + reach;
    for (int y = first; y < end; ++y) {
        const float* f = levels[0]->ptr<float>(y - offset);
        for (int x = 0; x < n; ++x)
            squares[x] = f[x] * f[x];
        for (int c = 1; c < m_channels; ++c) {
            f = levels[c]->ptr<float>(y - offset);
            for (int x = 0; x < n; ++x)
                squares[x] += f[x] * f[x];
        }
        for (int x = 1; x <= reach; ++x) {
            squares[-x] = squares[cv::borderInterpolate(-x, n, cv::BORDER_REFLECT_101)];
            squares[n - 1 + x] = squares[cv::borderInterpolate(n - 1 + x, n, cv::BORDER_REFLECT_101)];
        }
        static_assert(kWindow == 5, "the sums below add five samples");
        float* o = out.ptr<float>(y - first);
        for (int x = 0; x < n; ++x)
            o[x] = squares[x - 2] + squares[x - 1] + squares[x] + squares[x + 1] + squares[x + 2];
    }
}

KELVRIX_VECTOR_CLONES void CPyrFuser::columnSums(const cv::Mat& sums, int low, int rows, int first, int end,
                                                 cv::Mat& energy)
{
    const int n = sums.cols;
    for (int y = first; y < end; ++y) {
        const float* r[kWindow];
        for (int k = 0; k < kWindow; ++k)
            r[k] = sums.ptr<float>(cv::borderInterpolate(y - kWindow / 2 + k, rows, cv::BORDER_REFLECT_101) - low);
        float* e = energy.ptr<float>(y - first);
        for (int x = 0; x < n; ++x)
            e[x] = r[0][x] + r[1][x] + r[2][x] + r[3][x] + r[4][x];
    }
}

void CPyrFuser::buildFrame(const cv::Mat& frame, std::vector<cv::Mat>* const* pyrs, bool withDetails)
{
    // Level 0, three quarters of the work, in stripes of rows of all
    // channels on the image library's threads, from the channels split into
    // planes so that every row is read in order; the smaller levels one
    // channel a worker.
    const cv::Mat* planes[3] = {&frame};
    cv::Mat* down[3] = {};
    cv::Mat* detail[3] = {};
    for (int c = 0; c < m_channels; ++c) {
        pyrs[c]->resize(kLevels);
        m_scratch[c].down.resize(kLevels - 1);
        down[c] = &m_scratch[c].down[0];
        detail[c] = &(*pyrs[c])[0];
    }
    if (m_channels > 1) {
        for (int c = 0; c < m_channels; ++c) {
            m_scratch[c].plane.create(frame.size(), CV_8U);
            planes[c] = &m_scratch[c].plane;
        }
        cv::parallel_for_(cv::Range(0, frame.rows), [&](const cv::Range& range) {
            cv::Mat rows[3];
            for (int c = 0; c < m_channels; ++c)
                rows[c] = m_scratch[c].plane.rowRange(range.start, range.end);
            cv::split(frame.rowRange(range.start, range.end), rows);
        }, stripes(frame.rows));
    }
    for (int c = 0; c < m_channels; ++c)
        m_planes[c] = planes[c];
    reduceBytes(planes, m_channels, down);
    if (withDetails)
        detailOf(planes, m_channels, down, detail);
    // Levels 1 and 2, nearly all the rest, likewise in stripes; the
    // details of level 2 are always stored.
    Scratch* scratch[3] = {};
    for (int c = 0; c < m_channels; ++c)
        scratch[c] = &m_scratch[c];
    buildStriped(pyrs, scratch, m_channels, withDetails);
    m_workers.run(m_channels, [&](int c) { buildUpper(*pyrs[c], m_scratch[c], kStripedLevels); });
}

void CPyrFuser::fuse2(const cv::Mat& frame, cv::Mat& output, cv::Mat* gray)
{
    CV_Assert(m_energy.size() == kLevels - 1);
    // A frame of the run's size and layout: the accumulated pyramids are of it.
    CV_Assert(frame.type() == CV_8UC(m_channels) && frame.size() == m_pyr[0][0].size());
    // The frame's level 0 and 1 details are made band by band as the choice
    // needs them, never stored: nearly half the pixels the fusion would write
    // and read again.
    std::vector<cv::Mat>* fresh[3] = {&m_scratch[0].fresh, &m_scratch[1].fresh, &m_scratch[2].fresh};
    buildFrame(frame, fresh, false);
    // Bands of a few rows of every level, taken in turn by as many takers
    // as the image library has threads, so that the cores share the work
    // evenly however many are free; a band's squares, window sums and choice
    // are done while they stay in cache. Each taker has its own buffers.
    const int takers = std::max(1, cv::getNumThreads());
    reserveBands(takers);
    // Levels 1 and up first: level 0 is collapsed band by band as soon as
    // it is chosen, while its details are in cache, and its collapse needs
    // all the smaller levels done.
    const auto share = [&](const std::function<bool(int, BandScratch&)>& work) {
        std::atomic<int> next{0};
        cv::parallel_for_(cv::Range(0, takers), [&](const cv::Range& range) {
            for (int taker = range.start; taker < range.end; ++taker) {
                for (int band = next++; work(band, m_bandScratch[taker]); band = next++) {
                }
            }
        }, takers);
    };
    share([this](int band, BandScratch& scratch) { return chooseDetail(band, 1, scratch) >= 0; });
    m_folded += 1.0;
    for (int c = 0; c < m_channels; ++c) {
        // The running mean of the residuals, in the accumulated level's own pixels.
        cv::Mat& residual = m_pyr[c][kLevels - 1];
        cv::addWeighted(residual, 1.0 - 1.0 / m_folded, m_scratch[c].fresh[kLevels - 1], 1.0 / m_folded, 0.0,
                        residual);
    }
    // The frame's smaller levels are spent: collapse in their buffers, one
    // channel a worker down to the levels done in stripes of rows of all
    // channels.
    m_workers.run(m_channels, [this](int c) { collapseUpper(m_pyr[c], m_scratch[c].fresh); });
    const std::vector<cv::Mat>* pyrs[3] = {&m_pyr[0], &m_pyr[1], &m_pyr[2]};
    collapseStriped(pyrs, fresh, m_channels);
    const cv::Mat* detail[3] = {};
    const cv::Mat* low[3] = {};
    for (int c = 0; c < m_channels; ++c) {
        detail[c] = &m_pyr[c][0];
        low[c] = &m_scratch[c].fresh[1];
    }
    prepareBytes(frame.size(), m_channels, output, gray);
    // Level 0 band by band: chosen, then its rows collapsed straight into
    // the output's pixels, the channels staged in the taker's own rows (the
    // frame's planes are still read by the other bands' choice).
    share([&](int band, BandScratch& scratch) {
        const int first = chooseDetail(band, 0, scratch, 1);
        if (first < 0)
            return false;
        const int end = std::min(output.rows, first + bandRows(m_energy[0]));
        cv::Mat* staging[3] = {};
        for (int c = 0; c < m_channels; ++c) {
            // Made for a whole band: the last, shorter one uses its top.
            scratch.staging[c].create(bandRows(m_energy[0]), output.cols, CV_8U);
            staging[c] = &scratch.staging[c];
        }
        collapseRows(detail, low, m_channels, output, staging, gray, first, end);
        return true;
    });
}

void CPyrFuser::reserveBands(int takers)
{
    // The largest band's buffers, made here before the takers start, so
    // that no band waits for memory, whichever taker gets it.
    size_t squares = 0, energy = 0;
    for (const cv::Mat& level : m_energy) {
        const int bandRows = std::min(level.rows, std::max(1, kBandPixels / level.cols));
        const int reached = std::min(level.rows, bandRows + 2 * (kWindow / 2));
        squares = std::max(squares, static_cast<size_t>(reached) * level.cols);
        energy = std::max(energy, static_cast<size_t>(bandRows) * level.cols);
    }
    if (static_cast<int>(m_bandScratch.size()) < takers)
        m_bandScratch.resize(takers);
    for (BandScratch& scratch : m_bandScratch) {
        if (scratch.squares.total() < squares)
            scratch.squares.create(1, static_cast<int>(squares), CV_32F);
        if (scratch.energy.total() < energy)
            scratch.energy.create(1, static_cast<int>(energy), CV_32F);
        for (int c = 0; c < m_channels; ++c) {
            if (scratch.details[c].total() < squares)
                scratch.details[c].create(1, static_cast<int>(squares), CV_32F);
        }
        scratch.vertical.resize(std::max(scratch.vertical.size(), static_cast<size_t>(m_scratch[0].down[0].cols) + 2));
    }
}

int CPyrFuser::bandRows(const cv::Mat& level)
{
    return std::max(1, kBandPixels / level.cols);
}

KELVRIX_VECTOR_CLONES int CPyrFuser::chooseDetail(int band, int fromLevel, BandScratch& scratch, int toLevel)
{
    int i = fromLevel, first = 0;
    for (;; ++i) {
        if (i == toLevel)
            return -1;
        const cv::Mat& kept = m_energy[i];
        const int levelBands = (kept.rows + bandRows(kept) - 1) / bandRows(kept);
        if (band < levelBands) {
            first = band * bandRows(kept);
            break;
        }
        band -= levelBands;
    }
    cv::Mat& kept = m_energy[i];
    const int rows = kept.rows, n = kept.cols;
    const int end = std::min(rows, first + bandRows(kept));
    // The row sums of the band and of the rows its window reaches: the
    // column sums mirror at the level's own edges only, so bands give the
    // same figures as the whole level.
    const int reach = kWindow / 2;
    const int low = std::max(0, first - reach), high = std::min(rows, end + reach);
    const size_t need = static_cast<size_t>(high - low) * n;
    if (scratch.squares.total() < need)
        scratch.squares.create(1, static_cast<int>(need), CV_32F);
    if (scratch.energy.total() < static_cast<size_t>(end - first) * n)
        scratch.energy.create(1, (end - first) * n, CV_32F);
    cv::Mat squares(high - low, n, CV_32F, scratch.squares.ptr<float>());
    cv::Mat energy(end - first, n, CV_32F, scratch.energy.ptr<float>());
    // The frame's details of the level, or at levels 0 and 1 those of the
    // rows the band's window reaches, made here: row y is row y - offset of
    // levels[c].
    const cv::Mat* levels[3] = {};
    int offset = 0;
    if (i <= 1) {
        if (scratch.vertical.size() < static_cast<size_t>(m_scratch[0].down[0].cols) + 2)
            scratch.vertical.resize(static_cast<size_t>(m_scratch[0].down[0].cols) + 2);
        for (int c = 0; c < m_channels; ++c) {
            if (scratch.details[c].total() < need)
                scratch.details[c].create(1, static_cast<int>(need), CV_32F);
            scratch.detailRows[c] = cv::Mat(high - low, n, CV_32F, scratch.details[c].ptr<float>());
            const cv::Mat& level = i == 0 ? *m_planes[c] : m_scratch[c].down[0];
            for (int y = low; y < high; ++y)
                detailRow(level, m_scratch[c].down[i], y, scratch.vertical.data(),
                          scratch.detailRows[c].ptr<float>(y - low));
            levels[c] = &scratch.detailRows[c];
        }
        offset = low;
    } else {
        for (int c = 0; c < m_channels; ++c)
            levels[c] = &m_scratch[c].fresh[i];
    }
    rowSums(levels, offset, low, high, squares);
    columnSums(squares, low, rows, first, end, energy);
    const float* f[3] = {};
    float* a[3] = {};
    for (int y = first; y < end; ++y) {
        const float* e = energy.ptr<float>(y - first);
        float* k = kept.ptr<float>(y);
        for (int c = 0; c < m_channels; ++c) {
            f[c] = levels[c]->ptr<float>(y - offset);
            a[c] = m_pyr[c][i].ptr<float>(y);
        }
        // Strictly more energy wins; on a tie the kept details stay. The
        // frame's details are read and the kept ones written only where the
        // frame wins, which in a sweep is a small part of each frame: runs
        // of pixels where it wins nowhere are told by one vector compare.
        constexpr int kRun = 16;
        for (int x0 = 0; x0 < n; x0 += kRun) {
            const int x1 = std::min(n, x0 + kRun);
            bool wins = false;
            for (int x = x0; x < x1; ++x)
                wins |= e[x] > k[x];
            if (!wins)
                continue;
            for (int x = x0; x < x1; ++x) {
                if (e[x] > k[x]) {
                    k[x] = e[x];
                    for (int c = 0; c < m_channels; ++c)
                        a[c][x] = f[c][x];
                }
            }
        }
    }
    return first;
}

void CPyrFuser::genWeightMat(const cv::Mat& frame, std::vector<cv::Mat>& grayPyr,
                             std::vector<cv::Mat>& meanDetail) const
{
    std::vector<cv::Mat> channels;
    cv::split(frame, channels);
    const double n = static_cast<double>(channels.size());
    cv::Mat gray = channels[0] / n + channels[1] / n;
    gray = gray + channels[2] / n;
    grayPyr.clear();
    buildPyr(gray, grayPyr);
    meanDetail.clear();
    for (int e = 0; e < kLevels; ++e) {
        cv::Mat sum = cv::abs(m_pyr[0][e]) + cv::abs(m_pyr[1][e]);
        sum = sum + cv::abs(m_pyr[2][e]);
        meanDetail.push_back(sum / n);
    }
}

void CPyrFuser::fuse1(const cv::Mat& frame, cv::Mat& output)
{
    CV_Assert(frame.channels() == 3 && m_channels == 3);
    genWeightMat(frame, m_grayPyr, m_meanDetail);
    Params1 params[3];
    for (int c = 0; c < 3; ++c) {
        params[c].grayPyr = &m_grayPyr;
        params[c].meanDetail = &m_meanDetail;
        params[c].acc = &m_pyr[c];
        params[c].scratch = &m_scratch[c];
    }
    runChannels(frame, params, &CPyrFuser::threadFuse1, output);
}

void CPyrFuser::threadFuse1(Params1& p)
{
    Scratch& s = *p.scratch;
    buildPyrInto(s.plane, s.fresh, s);
    for (int i = 0; i < kLevels; ++i) {
        const cv::Mat g = cv::abs((*p.grayPyr)[i]);
        cv::Mat w = g / (g + (*p.meanDetail)[i] + FLT_MIN);
        cv::Mat mixed = s.fresh[i].mul(w) + (*p.acc)[i].mul(1.0 - w);
        mixed.copyTo((*p.acc)[i]);  // into the accumulated level's own pixels
    }
    fusePyrInto(*p.acc, s.output, s.fresh);  // the frame's pyramid is spent: collapse in its buffers
}
