#include "imagepro/liveedf/pyrfuser.h"

#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <exception>
#include <thread>

CPyrFuser::CPyrFuser(int method)
    : m_method(method)
{
}

void CPyrFuser::buildPyr(const cv::Mat& img, std::vector<cv::Mat>& pyr)
{
    CV_Assert(img.depth() == CV_8UC1);
    cv::Mat current;
    img.convertTo(current, CV_32F, 1.0f / 255.0f);
    for (int i = 0; i < kLevels - 1; ++i) {
        cv::Mat down, up;
        cv::pyrDown(current, down);
        cv::pyrUp(down, up, current.size());
        pyr.push_back(current - up);
        current = down;
    }
    pyr.push_back(current);
}

void CPyrFuser::fusePyr(const std::vector<cv::Mat>& pyr, cv::Mat& out)
{
    cv::Mat current = pyr.back().clone();
    for (int i = static_cast<int>(pyr.size()) - 2; i >= 0; --i) {
        cv::Mat up;
        cv::pyrUp(current, up, pyr[i].size());
        current = pyr[i] + up;
    }
    current.convertTo(out, CV_8U, 255.0);
}

void CPyrFuser::init(const cv::Mat& frame)
{
    CV_Assert(frame.channels() <= 3);
    std::vector<cv::Mat> channels;
    cv::split(frame, channels);
    m_channels = static_cast<int>(channels.size());
    for (int c = 0; c < 3; ++c) {
        m_pyr[c].clear();
        if (c < m_channels)
            buildPyr(channels[c], m_pyr[c]);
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
void CPyrFuser::runChannels(Params* params, int n, void (*work)(Params&))
{
    std::exception_ptr errors[3];
    std::vector<std::thread> workers;
    try {
        for (int c = 0; c < n; ++c) {
            workers.emplace_back([&params, &errors, work, c] {
                try {
                    work(params[c]);
                } catch (...) {
                    errors[c] = std::current_exception();
                }
            });
        }
    } catch (...) {
        // A thread that could not start: the started ones still have to end.
        for (std::thread& t : workers)
            t.join();
        throw;
    }
    for (std::thread& t : workers)
        t.join();
    for (int c = 0; c < n; ++c) {
        if (errors[c])
            std::rethrow_exception(errors[c]);
    }
}

void CPyrFuser::fuse2(const cv::Mat& frame, cv::Mat& output)
{
    CV_Assert(frame.channels() == m_channels);
    std::vector<cv::Mat> inputs;
    cv::split(frame, inputs);
    Params2 params[3];
    for (int c = 0; c < m_channels; ++c) {
        params[c].input = inputs[c];
        params[c].acc = m_pyr[c];
    }
    runChannels(params, m_channels, &CPyrFuser::threadFuse2);

    std::vector<cv::Mat> outputs;
    for (int c = 0; c < m_channels; ++c)
        outputs.push_back(params[c].output);
    cv::merge(outputs, output);
}

void CPyrFuser::threadFuse2(Params2& p)
{
    std::vector<cv::Mat> fresh;
    buildPyr(p.input, fresh);
    for (int i = 0; i < kLevels; ++i) {
        // Strictly larger magnitude wins; on a tie the accumulated value stays.
        cv::Mat wins;
        cv::compare(cv::abs(fresh[i]), cv::abs(p.acc[i]), wins, cv::CMP_GT);
        fresh[i].copyTo(p.acc[i], wins);
    }
    fusePyr(p.acc, p.output);
}

void CPyrFuser::genWeightMat(const std::vector<cv::Mat>& channels, std::vector<cv::Mat>& grayPyr,
                             std::vector<cv::Mat>& meanDetail) const
{
    const double n = static_cast<double>(channels.size());
    cv::Mat gray = channels[0] / n + channels[1] / n;
    gray = gray + channels[2] / n;
    buildPyr(gray, grayPyr);
    for (int e = 0; e < kLevels; ++e) {
        cv::Mat sum = cv::abs(m_pyr[0][e]) + cv::abs(m_pyr[1][e]);
        sum = sum + cv::abs(m_pyr[2][e]);
        meanDetail.push_back(sum / n);
    }
}

void CPyrFuser::fuse1(const cv::Mat& frame, cv::Mat& output)
{
    CV_Assert(frame.channels() == 3 && m_channels == 3);
    std::vector<cv::Mat> inputs;
    cv::split(frame, inputs);
    std::vector<cv::Mat> grayPyr, meanDetail;
    genWeightMat(inputs, grayPyr, meanDetail);
    Params1 params[3];
    for (int c = 0; c < 3; ++c) {
        params[c].input = inputs[c];
        params[c].grayPyr = &grayPyr;
        params[c].meanDetail = &meanDetail;
        params[c].acc = m_pyr[c];
    }
    runChannels(params, 3, &CPyrFuser::threadFuse1);

    std::vector<cv::Mat> outputs;
    for (int c = 0; c < 3; ++c)
        outputs.push_back(params[c].output);
    cv::merge(outputs, output);
}

void CPyrFuser::threadFuse1(Params1& p)
{
    std::vector<cv::Mat> fresh;
    buildPyr(p.input, fresh);
    for (int i = 0; i < kLevels; ++i) {
        const cv::Mat g = cv::abs((*p.grayPyr)[i]);
        cv::Mat w = g / (g + (*p.meanDetail)[i] + FLT_MIN);
        cv::Mat mixed = fresh[i].mul(w) + p.acc[i].mul(1.0 - w);
        mixed.copyTo(p.acc[i]);  // into the accumulated level's own pixels
    }
    fusePyr(p.acc, p.output);
}
