// Laplacian-pyramid fusion, one accumulated pyramid per colour channel: the
// larger detail wins (method 0) or details are mixed by weight (method 1).
//
// Method 0 measures detail as the local energy of a level (squares summed
// over a 5 x 5 window and over the colour channels) rather than coefficient by
// coefficient: one coefficient's magnitude is mostly sensor noise where a
// frame is out of focus, and a running maximum of it keeps the largest noise
// of every frame seen. All channels of a pixel come from the same frame, so
// no colour fringes appear where channels would disagree. The residual is the
// mean of all frames: it holds the brightness, which defocus leaves alone,
// and a running maximum would brighten the picture frame after frame.
#ifndef KELVRIX_PYRFUSER_H
#define KELVRIX_PYRFUSER_H

#include "imagepro/liveedf/channelworkers.h"
#include "imagepro/liveedf/edffuser.h"

#include <vector>

// Threading: init and doFuse run on the caller's thread (the engine's
// worker). doFuse hands its jobs to the fuser's channel workers, threads that
// live as long as the fuser, and returns when all have ended: one job per
// colour channel, and in method 0 also the choice of details, bands of rows
// taken in turn by the workers, each band writing only its own rows. An
// exception raised in a job is rethrown by doFuse, so none escapes a worker.
// Frames have at most three channels (method 1: exactly three). The pyramids and planes of a frame are kept and reused by the next
// one, so a run of equally sized frames allocates them once.
class CPyrFuser : public CEdfFuser {
public:
    static constexpr int kLevels = 8;  // 7 detail levels and the residual
    static constexpr int kWindow = 5;  // side of the window that measures detail (method 0)

    explicit CPyrFuser(int method);

    void doFuse(const cv::Mat& frame, cv::Mat& output) override;
    void init(const cv::Mat& frame) override;

    // Appends the 8-level Laplacian pyramid of an 8-bit channel, on a float
    // scale where 1.0 is 255.
    static void buildPyr(const cv::Mat& img, std::vector<cv::Mat>& pyr);
    // Collapses a pyramid into an 8-bit channel.
    static void fusePyr(const std::vector<cv::Mat>& pyr, cv::Mat& out);

private:
    // The images one channel needs for a frame, reused from frame to frame.
    struct Scratch {
        cv::Mat plane;                     // the frame's channel, 8-bit
        cv::Mat base;                      // the same as float
        std::vector<cv::Mat> down;         // the pyramid's low-pass levels
        std::vector<cv::Mat> fresh;        // the frame's Laplacian pyramid, then its collapse
        cv::Mat output;                    // the fused channel, 8-bit
    };
    struct Params1 {  // one channel of method 1
        const std::vector<cv::Mat>* grayPyr = nullptr;
        const std::vector<cv::Mat>* meanDetail = nullptr;
        std::vector<cv::Mat>* acc = nullptr;  // the fuser's own pyramid of the channel
        Scratch* scratch = nullptr;
    };
    struct Params2 {  // one channel of method 0
        std::vector<cv::Mat>* acc = nullptr;
        Scratch* scratch = nullptr;
    };

    // buildPyr into pyr (kLevels images) with the buffers of scratch, and
    // fusePyr with collapse as the buffers of its levels; both reuse what the
    // vectors already hold.
    static void buildPyrInto(const cv::Mat& img, std::vector<cv::Mat>& pyr, Scratch& scratch);
    static void fusePyrInto(const std::vector<cv::Mat>& pyr, cv::Mat& out, std::vector<cv::Mat>& collapse);

    void fuse1(const cv::Mat& frame, cv::Mat& output);
    void fuse2(const cv::Mat& frame, cv::Mat& output);
    static void threadFuse1(Params1& p);
    static void threadFuse2(Params2& p);
    // Method 0, rows [first, end) of detail level i: out, from its row 0 =
    // the squares of the level summed over the channels' pyramids pyrs, or
    // energy = those sums summed over the detail window, rows of squares
    // around the band included.
    void sumSquares(const std::vector<cv::Mat>* const* pyrs, int i, int first, int end, cv::Mat& out) const;
    static void windowSum(const cv::Mat& squares, int first, int end, cv::Mat& energy);
    // Method 0 over band number band of the detail levels' bands of rows,
    // with the buffers of worker: where the frame's channels together hold
    // more local energy than the details kept, all channels take the frame's
    // details. False when there is no such band.
    bool chooseDetail(int band, int worker);
    // The fused channels of the scratch into output.
    void mergeOutputs(cv::Mat& output) const;
    void genWeightMat(const cv::Mat& frame, std::vector<cv::Mat>& grayPyr, std::vector<cv::Mat>& meanDetail) const;
    // Splits frame into the scratch planes on the channel workers, runs work
    // on each channel's record, and merges the fused planes into output.
    template <typename Params>
    void runChannels(const cv::Mat& frame, Params* params, void (*work)(Params&), cv::Mat& output);

    std::vector<cv::Mat> m_pyr[3];
    std::vector<cv::Mat> m_energy;   // method 0: local energy, all channels, of the details kept
    cv::Mat m_squareBand[3];         // method 0, per worker: the frame's squared details of a band, all channels
    cv::Mat m_band[3];               // method 0, per worker: the frame's local energy of a band
    double m_folded = 0.0;           // method 0: frames averaged into the residual
    Scratch m_scratch[3];
    std::vector<cv::Mat> m_grayPyr, m_meanDetail;  // method 1
    int m_channels = 0;
    int m_method;
    CChannelWorkers m_workers;  // last: joined before the buffers they use go
};

#endif
