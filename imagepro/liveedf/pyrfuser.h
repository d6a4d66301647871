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
#include "imagepro/engine/vectorclones.h"

#include <vector>

// Threading: init and doFuse run on the caller's thread (the engine's
// worker) and return when all their work has ended. Levels 0 to 2 of the
// pyramids, nearly all the pixels, and in method 0 the choice of details go
// in stripes or bands of rows to the image library's threads, each writing
// only its own rows; the smaller levels go one colour channel a job to the
// fuser's channel workers, threads that live as long as the fuser (method 1:
// all its channel work). An exception raised on any of them is rethrown by
// doFuse, so none escapes a thread. Frames have at most three channels
// (method 1: exactly three). The pyramids and planes of a frame are kept and
// reused by the next one, so a run of equally sized frames allocates them
// once.
class CPyrFuser : public CEdfFuser {
public:
    static constexpr int kLevels = 8;  // 7 detail levels and the residual
    static constexpr int kWindow = 5;  // side of the window that measures detail (method 0)
    // Levels 0 up to (not with) this one, nearly all the pixels, are built
    // and collapsed in stripes of rows of all channels on the image
    // library's threads; the smaller ones one channel a worker.
    static constexpr int kStripedLevels = 3;

    explicit CPyrFuser(int method);

    void doFuse(const cv::Mat& frame, cv::Mat& output) override;
    void doFuseWithGray(const cv::Mat& frame, cv::Mat& output, cv::Mat& gray) override;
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
        std::vector<cv::Mat> down;         // the pyramid's low-pass levels
        std::vector<cv::Mat> fresh;        // the frame's Laplacian pyramid (method 0: level 0 never stored), then its collapse
        cv::Mat output;                    // the fused channel, 8-bit (method 1)
    };
    // Method 0, one taker of bands: the frame's squared details of a band,
    // all channels, and their local energy.
    // At level 0 also the frame's details of the rows the band's window
    // reaches, and a row of enlargeRow's.
    struct BandScratch {
        cv::Mat squares, energy;
        cv::Mat details[3], detailRows[3];
        cv::Mat staging[3];  // a level 0 band's collapsed channels, 8-bit
        std::vector<float> vertical;
    };
    struct Params1 {  // one channel of method 1
        const std::vector<cv::Mat>* grayPyr = nullptr;
        const std::vector<cv::Mat>* meanDetail = nullptr;
        std::vector<cv::Mat>* acc = nullptr;  // the fuser's own pyramid of the channel
        Scratch* scratch = nullptr;
    };

    // buildPyr into pyr (kLevels images) with the buffers of scratch, and
    // fusePyr with collapse as the buffers of its levels; both reuse what the
    // vectors already hold.
    static void buildPyrInto(const cv::Mat& img, std::vector<cv::Mat>& pyr, Scratch& scratch);
    static void fusePyrInto(const std::vector<cv::Mat>& pyr, cv::Mat& out, std::vector<cv::Mat>& collapse);
    // A level of the pyramids of cn planes, in stripes of rows on the image
    // library's threads. reduceBytes (level 0, 8-bit planes) and
    // reduceFloats (the float levels): the low-pass levels down[c], half the
    // size; detailOf (either): the details detail[c], the plane less the
    // enlarged down[c].
    static void reduceBytes(const cv::Mat* const* planes, int cn, cv::Mat* const* down);
    static void reduceFloats(const cv::Mat* const* levels, int cn, cv::Mat* const* down);
    static void detailOf(const cv::Mat* const* planes, int cn, const cv::Mat* const* down, cv::Mat* const* detail);
    // The collapse's last step: the enlarged low[c] plus detail[c] into
    // channel c of the 8-bit image out of cn channels; with more than one
    // channel through the 8-bit planes planes[c], made the image's size.
    // With gray given (three channels), out's gray level beside.
    static void collapseToBytes(const cv::Mat* const* detail, const cv::Mat* const* low, int cn, cv::Mat& out,
                                cv::Mat* const* planes = nullptr, cv::Mat* gray = nullptr);
    // The collapse of a float level in stripes of rows on the image
    // library's threads: collapse[c] = detail[c] plus the enlarged low[c],
    // of cn channels.
    static void collapseFloats(const cv::Mat* const* detail, const cv::Mat* const* low, int cn,
                               cv::Mat* const* collapse);
    // out (and gray) made as collapseToBytes makes them.
    static void prepareBytes(cv::Size size, int cn, cv::Mat& out, cv::Mat* gray);
    // collapseToBytes over rows [first, end) only, the channels staged in
    // row y - first of staging[c] (8-bit, at least the rows' size).
    KELVRIX_VECTOR_CLONES static void collapseRows(const cv::Mat* const* detail, const cv::Mat* const* low, int cn, cv::Mat& out,
                             cv::Mat* const* staging, cv::Mat* gray, int first, int end);
    // Levels from and up of pyr from the low-pass scratch.down[from - 1];
    // and the collapse of levels kLevels - 1 down to kStripedLevels into
    // collapse[kStripedLevels].
    static void buildUpper(std::vector<cv::Mat>& pyr, Scratch& scratch, int from);
    static void collapseUpper(const std::vector<cv::Mat>& pyr, std::vector<cv::Mat>& collapse);
    // Levels 1 up to (not with) kStripedLevels of cn channels' pyramids
    // pyrs[c], from the low-pass levels of scratch[c] (level 0's made), in
    // stripes of rows of all channels; level 1's details only when
    // level1Details.
    static void buildStriped(std::vector<cv::Mat>* const* pyrs, Scratch* const* scratch, int cn,
                             bool level1Details);
    // The collapse of levels kStripedLevels - 1 down to 1 of cn channels'
    // pyramids pyrs[c] into collapse[c], whose level kStripedLevels is
    // done, in stripes of rows of all channels.
    static void collapseStriped(const std::vector<cv::Mat>* const* pyrs, std::vector<cv::Mat>* const* collapse,
                                int cn);
    // The pyramids of every channel of frame into pyrs, with the scratch's
    // buffers; the details of levels 0 and 1 only withDetails (the low-pass
    // levels below them always). m_planes then points at the frame's planes.
    void buildFrame(const cv::Mat& frame, std::vector<cv::Mat>* const* pyrs, bool withDetails);

    void fuse1(const cv::Mat& frame, cv::Mat& output);
    void fuse2(const cv::Mat& frame, cv::Mat& output, cv::Mat* gray = nullptr);
    static void threadFuse1(Params1& p);
    // Method 0, rows [first, end) of a detail level: out, from its row 0 =
    // the squares of the level summed over the channels and over the detail
    // window's columns, row y of channel c being row y - offset of
    // levels[c]; or energy, from its row 0 = those row sums (sums, from
    // level row low on, as far as the band's window reaches) summed over
    // the window's rows, the level of rows rows mirroring about its edges.
    KELVRIX_VECTOR_CLONES void rowSums(const cv::Mat* const* levels, int offset, int first, int end, cv::Mat& out) const;
    KELVRIX_VECTOR_CLONES static void columnSums(const cv::Mat& sums, int low, int rows, int first, int end, cv::Mat& energy);
    // Method 0 over band number band of the bands of rows of detail levels
    // fromLevel up to (not with) toLevel, with the taker's buffers scratch:
    // where the frame's channels together hold more local energy than the
    // details kept, all channels take the frame's details. Returns the
    // band's first row in its level, or -1 when there is no such band.
    KELVRIX_VECTOR_CLONES int chooseDetail(int band, int fromLevel, BandScratch& scratch, int toLevel = kLevels - 1);
    // The rows of a band of level.
    static int bandRows(const cv::Mat& level);
    // Buffers for takers takers of bands, each for the largest band.
    void reserveBands(int takers);
    // The fused channels of the scratch into output.
    void mergeOutputs(cv::Mat& output) const;
    void genWeightMat(const cv::Mat& frame, std::vector<cv::Mat>& grayPyr, std::vector<cv::Mat>& meanDetail) const;
    // Splits frame into the scratch planes on the channel workers, runs work
    // on each channel's record, and merges the fused planes into output.
    template <typename Params>
    void runChannels(const cv::Mat& frame, Params* params, void (*work)(Params&), cv::Mat& output);

    std::vector<cv::Mat> m_pyr[3];
    std::vector<cv::Mat> m_energy;   // method 0: local energy, all channels, of the details kept
    std::vector<BandScratch> m_bandScratch;  // method 0, one per taker of bands
    double m_folded = 0.0;           // method 0: frames averaged into the residual
    Scratch m_scratch[3];
    const cv::Mat* m_planes[3] = {};  // the 8-bit planes of the frame being fused
    std::vector<cv::Mat> m_grayPyr, m_meanDetail;  // method 1
    int m_channels = 0;
    int m_method;
    CChannelWorkers m_workers;  // last: joined before the buffers they use go
};

#endif
