// Where the current frame lies relative to the reference frame, and how far
// that can be trusted: a coarse offset by phase correlation at 1/10 scale,
// refined by FAST/ORB features matched by Hamming distance on the most textured
// patch of the overlap and confirmed by normalised correlation, with template
// matching as the fallback.
//
// Threading: one object per engine, used only by the engine's worker thread.
// The random sampling of the robust displacement draws from a generator of its
// own, seeded through setSeedSource (the clock by default), so runs can be
// repeated exactly.
#ifndef KELVRIX_LIVESTITCH_LXREGISTER_H
#define KELVRIX_LIVESTITCH_LXREGISTER_H

#include "imagepro/livestitch/stitchtypes.h"

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <functional>
#include <utility>
#include <vector>

class CLxRegister
{
public:
    static constexpr int kScale = 10;   // reduction of the coarse images
    static constexpr int kMargin = 20;  // search margin around the feature result

    // For frames of cols x rows.
    CLxRegister(int cols, int rows);

    // Called for every robust-displacement estimate; its value seeds the draw.
    void setSeedSource(std::function<unsigned()> seed);

    // Registers cur against ref (grey images of the frame size, 8-bit or
    // 32-bit float; the correlations work in float either way).
    // dx, dy: position of cur's top-left corner in ref's coordinates. Returns
    // eStitchPlaced or eStitchMatched when the offset is good (the caller moves
    // the frame there), eStitchLost when tracking is lost, eStitchBadMatch else.
    // sharpness: the frame's focus value at 1/10 scale.
    eImageproStitchQuality doRegister(const cv::Mat& cur, const cv::Mat& ref, double sharpness, double& dx,
                                      double& dy);
    // A frame was placed without registration (the first one).
    void resetGoodCount() { m_goodCount = 0; }

    int patchW() const { return m_patchW; }
    int patchH() const { return m_patchH; }

    // Exposed for tests: each stage alone.
    double estimateOffset(const cv::Mat& cur, const cv::Mat& ref, double& dx, double& dy, double& a);
    double preRegister(const cv::Mat& cur, const cv::Mat& refSmall, double& sx, double& sy);
    std::pair<double, double> templateMatch(const cv::Mat& cur, const cv::Mat& ref, double& dx, double& dy,
                                            bool& unique);
    cv::Point2f featureAlign(const cv::Mat& curPatch, const cv::Mat& refPatch);
    cv::Point2f chGoodPoint(const std::vector<cv::Point2f>& s1, const std::vector<cv::Point2f>& s2,
                            const std::vector<cv::Point2f>& a1, const std::vector<cv::Point2f>& a2, const int& n,
                            const double& conf) const;
    int calThreshold(const cv::Mat& img) const;
    static cv::Point2d weightedCentroid(cv::Mat& img, cv::Point centre, cv::Size size, double& mean);
    static bool failed(const cv::Point2f& displacement);

private:
    double matchEval(const cv::Mat& a, const cv::Mat& b, int dx, int dy) const;
    double subProc(const cv::Mat& integral, const int& cols, const int& rows, const int& dx, const int& dy,
                   cv::Point& tpl, cv::Point& search) const;

    const int m_scale = kScale;
    int m_tplW, m_tplH;
    int m_patchW, m_patchH;
    int m_searchW, m_searchH;
    const int m_marginY = kMargin, m_marginX = kMargin;
    const int m_fastMax = 30, m_fastMin = 3;
    const int m_sampleLarge = 30, m_sampleSmall = 20;
    const int m_trials = 80;
    const int m_largeSet = 250;
    const int m_minMatches = 20;
    int m_goodCount = 0;
    int m_failCount = 0;
    bool m_prevGood = true;
    bool m_unique = true;
    cv::Point2d m_secondOffset;
    cv::Point m_tplPos, m_searchPos, m_altTplPos, m_altSearchPos;
    cv::Ptr<cv::ORB> m_orb;
    std::function<unsigned()> m_seed;
    // The correlations' windows and templates in float, kept between frames.
    cv::Mat m_windowF, m_patchF;
};

#endif
