#include "imagepro/liveedf/pyrfuser.h"

#include <opencv2/imgproc.hpp>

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
    std::vector<cv::Mat> planes;
    for (int c = 0; c < m_channels; ++c)
        planes.push_back(m_scratch[c].output);
    cv::merge(planes, output);
}

void CPyrFuser::fuse2(const cv::Mat& frame, cv::Mat& output)
{
    CV_Assert(frame.channels() == m_channels);
    Params2 params[3];
    for (int c = 0; c < m_channels; ++c) {
        params[c].acc = &m_pyr[c];
        params[c].scratch = &m_scratch[c];
    }
    runChannels(frame, params, &CPyrFuser::threadFuse2, output);
}

void CPyrFuser::threadFuse2(Params2& p)
{
    Scratch& s = *p.scratch;
    buildPyrInto(s.plane, s.fresh, s);
    for (int i = 0; i < kLevels; ++i) {
        // Strictly larger magnitude wins; on a tie the accumulated value stays.
        cv::Mat& acc = (*p.acc)[i];
        const cv::Mat& fresh = s.fresh[i];
        CV_Assert(fresh.size() == acc.size() && fresh.type() == acc.type());  // a frame of the run's size
        for (int y = 0; y < acc.rows; ++y) {
            const float* f = fresh.ptr<float>(y);
            float* a = acc.ptr<float>(y);
            for (int x = 0; x < acc.cols; ++x)
                a[x] = std::fabs(f[x]) > std::fabs(a[x]) ? f[x] : a[x];
        }
    }
    fusePyrInto(*p.acc, s.output, s.fresh);  // the frame's pyramid is spent: collapse in its buffers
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
