// Laplacian-pyramid fusion, one accumulated pyramid per colour channel: the
// larger detail wins (method 0) or details are mixed by weight (method 1).
#ifndef KELVRIX_PYRFUSER_H
#define KELVRIX_PYRFUSER_H

#include "imagepro/liveedf/edffuser.h"

#include <vector>

// Threading: init and doFuse run on the caller's thread (the engine's
// worker). doFuse starts one thread per colour channel and joins them all
// before it returns; an exception raised in a channel thread is kept and
// rethrown by doFuse after the join, so none outlives the call or escapes a
// channel thread. Frames have at most three channels (method 1: exactly three).
class CPyrFuser : public CEdfFuser {
public:
    static constexpr int kLevels = 8;  // 7 detail levels and the residual

    explicit CPyrFuser(int method);

    void doFuse(const cv::Mat& frame, cv::Mat& output) override;
    void init(const cv::Mat& frame) override;

    // Appends the 8-level Laplacian pyramid of an 8-bit channel, on a float
    // scale where 1.0 is 255.
    static void buildPyr(const cv::Mat& img, std::vector<cv::Mat>& pyr);
    // Collapses a pyramid into an 8-bit channel.
    static void fusePyr(const std::vector<cv::Mat>& pyr, cv::Mat& out);

private:
    struct Params1 {  // one channel of method 1
        cv::Mat input;
        cv::Mat output;
        const std::vector<cv::Mat>* grayPyr = nullptr;
        const std::vector<cv::Mat>* meanDetail = nullptr;
        std::vector<cv::Mat> acc;  // headers over the fuser's own pyramid
    };
    struct Params2 {  // one channel of method 0
        cv::Mat input;
        cv::Mat output;
        std::vector<cv::Mat> acc;
    };

    void fuse1(const cv::Mat& frame, cv::Mat& output);
    void fuse2(const cv::Mat& frame, cv::Mat& output);
    static void threadFuse1(Params1& p);
    static void threadFuse2(Params2& p);
    void genWeightMat(const std::vector<cv::Mat>& channels, std::vector<cv::Mat>& grayPyr,
                      std::vector<cv::Mat>& meanDetail) const;
    // Runs work on each of the first n records in its own thread and joins
    // them; rethrows the first channel's exception after every join.
    template <typename Params>
    static void runChannels(Params* params, int n, void (*work)(Params&));

    std::vector<cv::Mat> m_pyr[3];
    int m_channels = 0;
    int m_method;
};

#endif
