#include "imagepro/liveedf/pyrfuser.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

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

void CPyrFuser::buildPyrInto(const cv::Mat& img, std::vector<cv::Mat>& pyr, Scratch& scratch)
{
    CV_Assert(img.depth() == CV_8UC1);
    pyr.resize(kLevels);
    scratch.down.resize(kLevels - 1);
    img.convertTo(scratch.base, CV_32F, 1.0f / 255.0f);
    const cv::Mat* current = &scratch.base;
    for (int i = 0; i < kLevels - 1; ++i) {
        cv::pyrDown(*current, scratch.down[i]);
        // The detail is the level less its low-pass, computed where it stays.
        cv::pyrUp(scratch.down[i], pyr[i], current->size());
        cv::subtract(*current, pyr[i], pyr[i]);
        current = &scratch.down[i];
    }
    current->copyTo(pyr[kLevels - 1]);
}

void CPyrFuser::fusePyr(const std::vector<cv::Mat>& pyr, cv::Mat& out)
{
    std::vector<cv::Mat> collapse;
    fusePyrInto(pyr, out, collapse);
}

void CPyrFuser::fusePyrInto(const std::vector<cv::Mat>& pyr, cv::Mat& out, std::vector<cv::Mat>& collapse)
{
    collapse.resize(pyr.size());
    const cv::Mat* current = &pyr.back();
    for (int i = static_cast<int>(pyr.size()) - 2; i >= 0; --i) {
        cv::pyrUp(*current, collapse[i], pyr[i].size());
        cv::add(pyr[i], collapse[i], collapse[i]);
        current = &collapse[i];
    }
    current->convertTo(out, CV_8U, 255.0);
}

void CPyrFuser::init(const cv::Mat& frame)
{
    CV_Assert(frame.channels() <= 3);
    m_channels = frame.channels();
    for (int c = 0; c < 3; ++c) {
        m_pyr[c].clear();
        if (c < m_channels) {
            cv::extractChannel(frame, m_scratch[c].plane, c);
            buildPyrInto(m_scratch[c].plane, m_pyr[c], m_scratch[c]);
        }
    }
    m_energy.clear();
    m_folded = 1.0;
    if (m_method != 0 || m_channels == 0)
        return;
    // The first frame's details are the ones kept, so their energy is the
    // measure a later frame has to beat.
    const std::vector<cv::Mat>* pyrs[3] = {&m_pyr[0], &m_pyr[1], &m_pyr[2]};
    m_energy.resize(kLevels - 1);
    cv::Mat squares;
    for (int i = 0; i < kLevels - 1; ++i) {
        squares.create(m_pyr[0][i].size(), CV_32F);
        sumSquares(pyrs, i, 0, squares.rows, squares);
        windowSum(squares, 0, squares.rows, m_energy[i]);
    }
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

void CPyrFuser::sumSquares(const std::vector<cv::Mat>* const* pyrs, int i, int first, int end, cv::Mat& out) const
{
    const int n = out.cols;
    for (int y = first; y < end; ++y) {
        float* o = out.ptr<float>(y - first);
        const float* f = (*pyrs[0])[i].ptr<float>(y);
        for (int x = 0; x < n; ++x)
            o[x] = f[x] * f[x];
        for (int c = 1; c < m_channels; ++c) {
            f = (*pyrs[c])[i].ptr<float>(y);
            for (int x = 0; x < n; ++x)
                o[x] += f[x] * f[x];
        }
    }
}

void CPyrFuser::windowSum(const cv::Mat& squares, int first, int end, cv::Mat& energy)
{
    // Two passes of ones: the window's sum, at a fraction of a box filter's
    // cost on float images. The band is a view into all the squares, so the
    // filter reads the rows around it as they are and mirrors only at the
    // image's own edges: bands give the same figures as the whole level.
    const cv::Mat ones = cv::Mat::ones(kWindow, 1, CV_32F);
    cv::sepFilter2D(squares.rowRange(first, end), energy, CV_32F, ones, ones, cv::Point(-1, -1), 0.0,
                    cv::BORDER_REFLECT_101);
}

void CPyrFuser::fuse2(const cv::Mat& frame, cv::Mat& output)
{
    CV_Assert(frame.channels() == m_channels && m_energy.size() == kLevels - 1);
    Params2 params[3];
    for (int c = 0; c < m_channels; ++c) {
        params[c].acc = &m_pyr[c];
        params[c].scratch = &m_scratch[c];
    }
    m_workers.run(m_channels, [&](int c) {
        cv::extractChannel(frame, m_scratch[c].plane, c);
        threadFuse2(params[c]);
    });
    // Bands of a few rows of every level, taken in turn by the workers, so
    // that fewer cores than workers still share the work evenly; a band's
    // squares, window sums and choice are done while they stay in cache.
    std::atomic<int> next{0};
    m_workers.run(CChannelWorkers::kMaxChannels, [&](int worker) {
        for (int band = next++; chooseDetail(band, worker); band = next++) {
        }
    });
    m_folded += 1.0;
    for (int c = 0; c < m_channels; ++c) {
        // The running mean of the residuals, in the accumulated level's own pixels.
        cv::Mat& residual = m_pyr[c][kLevels - 1];
        cv::addWeighted(residual, 1.0 - 1.0 / m_folded, m_scratch[c].fresh[kLevels - 1], 1.0 / m_folded, 0.0,
                        residual);
    }
    m_workers.run(m_channels, [this](int c) {
        // The frame's pyramid is spent: collapse in its buffers.
        fusePyrInto(m_pyr[c], m_scratch[c].output, m_scratch[c].fresh);
    });
    mergeOutputs(output);
}

void CPyrFuser::threadFuse2(Params2& p)
{
    Scratch& s = *p.scratch;
    buildPyrInto(s.plane, s.fresh, s);
    for (int i = 0; i < kLevels; ++i)
        CV_Assert(s.fresh[i].size() == (*p.acc)[i].size());  // a frame of the run's size
}

bool CPyrFuser::chooseDetail(int band, int worker)
{
    // Bands of the same number of pixels at every level, so each fits the cache.
    constexpr int bandPixels = 1 << 16;
    int i = 0, first = 0;
    for (;; ++i) {
        if (i == kLevels - 1)
            return false;
        const cv::Mat& kept = m_energy[i];
        const int bandRows = std::max(1, bandPixels / kept.cols);
        const int levelBands = (kept.rows + bandRows - 1) / bandRows;
        if (band < levelBands) {
            first = band * bandRows;
            break;
        }
        band -= levelBands;
    }
    cv::Mat& kept = m_energy[i];
    const int rows = kept.rows, n = kept.cols;
    const int end = std::min(rows, first + std::max(1, bandPixels / n));
    // The squares of the band and of the rows its window reaches, in a view
    // that ends where the level does: the filter mirrors at the level's own
    // edges only, so bands give the same figures as the whole level.
    const int reach = kWindow / 2;
    const int low = std::max(0, first - reach), high = std::min(rows, end + reach);
    const size_t need = static_cast<size_t>(high - low) * n;
    if (m_squareBand[worker].total() < need)
        m_squareBand[worker].create(1, static_cast<int>(need), CV_32F);
    if (m_band[worker].total() < static_cast<size_t>(end - first) * n)
        m_band[worker].create(1, (end - first) * n, CV_32F);
    cv::Mat squares(high - low, n, CV_32F, m_squareBand[worker].ptr<float>());
    cv::Mat energy(end - first, n, CV_32F, m_band[worker].ptr<float>());
    const std::vector<cv::Mat>* fresh[3] = {&m_scratch[0].fresh, &m_scratch[1].fresh, &m_scratch[2].fresh};
    sumSquares(fresh, i, low, high, squares);
    windowSum(squares, first - low, end - low, energy);
    const float* f[3] = {};
    float* a[3] = {};
    for (int y = first; y < end; ++y) {
        const float* e = energy.ptr<float>(y - first);
        float* k = kept.ptr<float>(y);
        for (int c = 0; c < m_channels; ++c) {
            f[c] = m_scratch[c].fresh[i].ptr<float>(y);
            a[c] = m_pyr[c][i].ptr<float>(y);
        }
        // Strictly more energy wins; on a tie the kept details stay. The
        // frame's details are read and the kept ones written only where the
        // frame wins, which in a sweep is a small part of each frame.
        for (int x = 0; x < n; ++x) {
            if (e[x] > k[x]) {
                k[x] = e[x];
                for (int c = 0; c < m_channels; ++c)
                    a[c][x] = f[c][x];
            }
        }
    }
    return true;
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
