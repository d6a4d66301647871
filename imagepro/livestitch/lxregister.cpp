/*
 * Registers a frame's grey image against the reference's and grades the match for the engine.
 * doRegister calls estimateOffset, which first runs preRegister: a phase correlation of both
 * images reduced by m_scale, whose wrap-around candidates are scored by matchEval, after which
 * subProc picks the most textured template position. Feature alignment of two patches (FAST
 * corners, ORB descriptors, a ratio test, then random sampling in chGoodPoint) gives a whole-pixel
 * offset, which correlation refines to a fraction of a pixel. templateMatch is the fallback and
 * sets m_unique. m_tplPos, m_searchPos and their alternates pass from preRegister to the later
 * steps, and the good and fail counts carry the grading from frame to frame.
 */
#include "imagepro/livestitch/lxregister.h"

#include "imagepro/livestitch/hammingmatch.h"
#include "imagepro/livestitch/lxoverlap.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <random>
#include <tuple>

namespace {

// Put in both coordinates of a displacement to mark a failed feature alignment; failed() tests x
// alone.
const float kFailure = 4294967296.0f;
// Below this distance to the best peak the second peak makes a match ambiguous.
const double kAmbiguity = 0.15;

// part in 32-bit float: itself when it is, else converted into buffer.
const cv::Mat& inFloat(const cv::Mat& part, cv::Mat& buffer)
{
    // The returned reference is part itself here, so it lives only as long as part; otherwise the
    // result is in buffer, and the callers' member buffers keep their allocation from frame to
    // frame.
    if (part.depth() == CV_32F)
        return part;
    part.convertTo(buffer, CV_32F);
    return buffer;
}

// The image reduced by scale, in 32-bit float, as the bilinear resize of its
// floating-point form gives it.
cv::Mat reduce(const cv::Mat& image, int scale)
{
    cv::Mat small;
    const cv::Size size(image.cols / scale, image.rows / scale);
    // The exact path needs whole cells of an even size on 8-bit grey; any other image goes through
    // cv::resize on its float form.
    if (image.type() == CV_8UC1 && scale % 2 == 0 && image.cols % scale == 0 && image.rows % scale == 0) {
        // Each pixel of the reduction samples the 2 x 2 pixels at the centre of
        // its cell, all weighed by one half in each direction; on whole grey
        // levels every step is exact in float, so the order does not matter.
        small.create(size, CV_32F);
        // Example: with scale 10, first is 4, so output column 3 averages input columns 34 and 35,
        // the middle two of the cell 30 to 39.
        const int first = scale / 2 - 1;
        for (int y = 0; y < size.height; ++y) {
            const unsigned char* top = image.ptr<unsigned char>(scale * y + first);
            const unsigned char* bottom = image.ptr<unsigned char>(scale * y + first + 1);
            float* out = small.ptr<float>(y);
            for (int x = 0; x < size.width; ++x) {
                const int i = scale * x + first;
                out[x] = 0.5f * (0.5f * top[i] + 0.5f * top[i + 1]) + 0.5f * (0.5f * bottom[i] + 0.5f * bottom[i + 1]);
            }
        }
        return small;
    }
    cv::Mat wide;
    cv::resize(inFloat(image, wide), small, size, 0, 0, cv::INTER_LINEAR);
    return small;
}

// Sub-pixel position of a correlation peak along one axis: the vertex of the
// parabola through the peak and its two neighbours; 0 when it is not a peak.
double parabolaVertex(float before, float at, float after)
{
    // A negative curve means the middle sample stands above its neighbours. Example: 0.8, 1.0, 0.9
    // give curve -0.3 and a vertex at +0.167, towards the higher neighbour.
    const double curve = static_cast<double>(before) - 2.0 * at + after;
    if (curve >= 0.0)
        return 0.0;
    // Clamped to half a pixel, so the refined peak stays within the whole-pixel peak's cell.
    return std::max(-0.5, std::min(0.5, 0.5 * (static_cast<double>(before) - after) / curve));
}

// The features give whole-pixel corners; the correlation peak around their
// offset places the frame to a fraction of a pixel, so that placements along
// a long pan do not drift. Each axis is refined where the peak has neighbours
// along it, and only near the feature offset.
void refineAtPeak(const cv::Mat& score, cv::Point peak, int originX, int originY, double& dx, double& dy)
{
    const float at = score.at<float>(peak.y, peak.x);
    if (peak.x >= 1 && peak.x < score.cols - 1) {
        const double px = originX + peak.x +
                          parabolaVertex(score.at<float>(peak.y, peak.x - 1), at, score.at<float>(peak.y, peak.x + 1));
        // A vertex more than 2 pixels from the incoming offset is ignored, and dx keeps its value.
        if (std::abs(px - dx) <= 2.0)
            dx = px;
    }
    if (peak.y >= 1 && peak.y < score.rows - 1) {
        const double py = originY + peak.y +
                          parabolaVertex(score.at<float>(peak.y - 1, peak.x), at, score.at<float>(peak.y + 1, peak.x));
        if (std::abs(py - dy) <= 2.0)
            dy = py;
    }
}

unsigned clockSeed()
{
    return static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

CLxRegister::CLxRegister(int cols, int rows)
    : m_seed(clockSeed)
{
    // Square template and patch, so one side serves both directions; the patch grows in steps of
    // 200, 300 and 400 with the template side, and the search window is three template sides.
    m_tplW = m_tplH = CLxOverlap::templateSide(cols, rows);
    const int patch = m_tplW <= 119 ? 200 : (m_tplW <= 299 ? 300 : 400);
    m_patchW = m_patchH = patch;
    m_searchW = m_searchH = 3 * m_tplW;
    // Only descriptors are computed with this ORB; FAST finds the corners.
    m_orb = cv::ORB::create(5000, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
}

void CLxRegister::setSeedSource(std::function<unsigned()> seed)
{
    // An empty function falls back to the clock, so chGoodPoint always has a seed.
    m_seed = seed ? std::move(seed) : std::function<unsigned()>(clockSeed);
}

bool CLxRegister::failed(const cv::Point2f& displacement)
{
    return displacement.x == kFailure;
}

eImageproStitchQuality CLxRegister::doRegister(const cv::Mat& cur, const cv::Mat& ref, double sharpness,
                                               double& dx, double& dy)
{
    double a = 0.0;
    const double b = estimateOffset(cur, ref, dx, dy, a);
    const double d = b - a;
    // The test is looser after a good frame: a contrast d above 0.65, or a peak b above 0.9, with
    // some sharpness. A run has to begin with both d > 0.5 and b > 0.9.
    const bool good = m_prevGood ? ((d > 0.65 || b > 0.9) && sharpness > 0.07) : (d > 0.5 && b > 0.9);
    m_prevGood = good;
    if (good) {
        ++m_goodCount;
        // Placed on a high, unambiguous peak, or after more than 10 good frames in a row; placing
        // resets both counts.
        if (((b > 0.88 && m_unique) || m_goodCount > 10) && sharpness > 0.08) {
            m_goodCount = m_failCount = 0;
            return eStitchPlaced;
        }
        return eStitchMatched;
    }
    // Example: for 640 columns, far means a whole-pixel |dx| above 384.
    const bool far = std::abs(static_cast<int>(dx)) > 0.6 * cur.cols || std::abs(static_cast<int>(dy)) > 0.6 * cur.rows;
    // Lost on a fair peak that lies far away, or once more than 8 weak matches have gathered; only
    // a placement clears that count.
    if ((b > 0.35 && far) || m_failCount > 8)
        return eStitchLost;
    if (b < 0.3)
        ++m_failCount;
    return eStitchBadMatch;
}

double CLxRegister::estimateOffset(const cv::Mat& cur, const cv::Mat& ref, double& dx, double& dy, double& a)
{
    // The reference is reduced here, and the frame is reduced inside preRegister, so that both go
    // into the phase correlation at one scale.
    const cv::Mat refSmall = reduce(ref, m_scale);
    double sx = 0.0, sy = 0.0;
    preRegister(cur, refSmall, sx, sy);

    const cv::Point p = m_tplPos;
    const int cols = cur.cols, rows = cur.rows;
    const cv::Mat curPatch = cur(cv::Rect(p.x, p.y, m_patchW, m_patchH));
    // The coarse shift in full pixels gives where the frame's patch should lie in the reference; a
    // patch that would pass the right or bottom edge is cut further in.
    const double mx = m_scale * sx + p.x, my = m_scale * sy + p.y;
    const double cutX = mx + m_patchW > cols ? cols - 1 - m_searchW : mx;
    const double cutY = my + m_patchH > rows ? rows - 1 - m_searchH : my;
    const cv::Point refOrigin(std::max(static_cast<int>(cutX), 0), std::max(static_cast<int>(cutY), 0));
    const cv::Mat refPatch = ref(cv::Rect(refOrigin.x, refOrigin.y, m_patchW, m_patchH));

    const cv::Point2f r = featureAlign(curPatch, refPatch);
    m_unique = true;
    // An expected position off the frame, or no feature offset, falls back to matching the
    // template chosen by preRegister.
    if (mx < 0 || my < 0 || mx > cols || my > rows || failed(r)) {
        double b = 0.0;
        std::tie(b, a) = templateMatch(cur, ref, dx, dy, m_unique);
        // preRegister leaves the alternate at (0, 0) unless it found a second candidate, so (0, 0)
        // means there is none to try.
        if (b < 0.5 && m_altTplPos != cv::Point(0, 0)) {
            m_tplPos = m_altTplPos;
            m_searchPos = m_altSearchPos;
            std::tie(b, a) = templateMatch(cur, ref, dx, dy, m_unique);
        }
        return b;
    }

    // Measured from where the reference patch was actually cut.
    dx = r.x + refOrigin.x - p.x;
    dy = r.y + refOrigin.y - p.y;

    // The search window is cut back where it leaves the reference rather than
    // moved inwards, which could leave the true match just outside; moved
    // only when too little would remain.
    int wx = std::max(static_cast<int>(p.x + dx - m_marginX), 0);
    int wy = std::max(static_cast<int>(p.y + dy - m_marginY), 0);
    int spanW = std::min(m_patchW + 2 * m_marginX, cols - wx);
    int spanH = std::min(m_patchH + 2 * m_marginY, rows - wy);
    // patchW + 2 columns give a score of three columns, the least that lets refineAtPeak see
    // neighbours on both sides of the peak.
    if (spanW < m_patchW + 2) {
        spanW = m_patchW + 2 * m_marginX;
        wx = cols - spanW - 1;
    }
    if (spanH < m_patchH + 2) {
        spanH = m_patchH + 2 * m_marginY;
        wy = rows - spanH - 1;
    }
    cv::Mat score;
    cv::matchTemplate(inFloat(ref(cv::Rect(wx, wy, spanW, spanH)), m_windowF), inFloat(curPatch, m_patchF), score,
                      cv::TM_CCOEFF_NORMED);
    double b = 0.0;
    cv::Point peak;
    cv::minMaxLoc(score, nullptr, &b, nullptr, &peak);
    // A scaled mean of the whole score surface, which doRegister subtracts from the peak to judge
    // contrast.
    a = 1.3 * cv::sum(score)[0] / m_tplH / m_tplW * 0.25;
    refineAtPeak(score, peak, wx - p.x, wy - p.y, dx, dy);
    return b;
}

double CLxRegister::preRegister(const cv::Mat& cur, const cv::Mat& refSmall, double& sx, double& sy)
{
    // Cleared first, so a stale alternate from an earlier frame is never retried.
    m_tplPos = m_searchPos = m_altTplPos = m_altSearchPos = cv::Point(0, 0);
    cv::Mat curSmall = reduce(cur, m_scale);

    // phaseCorrelate works on DFT-friendly sizes; other sizes are padded by replicating the edge,
    // which adds no false edges to correlate.
    const int w = cv::getOptimalDFTSize(curSmall.cols), h = cv::getOptimalDFTSize(curSmall.rows);
    cv::Point2d shift;
    if (w == curSmall.cols && h == curSmall.rows) {
        shift = cv::phaseCorrelate(curSmall, refSmall);
    } else {
        cv::Mat curWide, refWide;
        cv::copyMakeBorder(curSmall, curWide, 0, h - curSmall.rows, 0, w - curSmall.cols, cv::BORDER_REPLICATE);
        cv::copyMakeBorder(refSmall, refWide, 0, h - refSmall.rows, 0, w - refSmall.cols, cv::BORDER_REPLICATE);
        shift = cv::phaseCorrelate(curWide, refWide);
    }
    const int o = static_cast<int>(std::nearbyint(shift.x)), t = static_cast<int>(std::nearbyint(shift.y));

    // Phase correlation wraps around: score the candidates it cannot tell apart.
    double best = 0.0, second = 0.0;
    sx = sy = 0.0;
    // The peak is known only modulo the padded size, so offsets shifted by multiples of half that
    // size are scored too: five steps in each axis, 25 candidates.
    for (int u = -w; u <= w; u += w / 2) {
        for (int v = -h; v <= h; v += h / 2) {
            const cv::Point c(o + u, t + v);
            const double score = matchEval(refSmall, curSmall, c.x, c.y);
            if (score > best) {
                // The best so far becomes the second before it is replaced, so m_secondOffset
                // always holds the runner-up.
                m_secondOffset = cv::Point2d(sx, sy);
                sx = c.x;
                sy = c.y;
                second = best;
                best = score;
            } else if (score > second) {
                m_secondOffset = cv::Point2d(c.x, c.y);
                second = score;
            }
        }
    }

    // The integral of the squared Laplacian lets subProc sum the texture energy of any box in four
    // reads.
    cv::Mat lap, energy;
    cv::Laplacian(curSmall, lap, CV_32F, 1);
    cv::integral(lap.mul(lap), energy, CV_64F);
    subProc(energy, cur.cols, cur.rows, static_cast<int>(sx), static_cast<int>(sy), m_tplPos, m_searchPos);
    // A weak best candidate also gets a template for the runner-up, which estimateOffset uses when
    // the first template matches poorly.
    if (best < 0.8)
        subProc(energy, cur.cols, cur.rows, static_cast<int>(m_secondOffset.x), static_cast<int>(m_secondOffset.y),
                m_altTplPos, m_altSearchPos);
    return best;
}

double CLxRegister::matchEval(const cv::Mat& a, const cv::Mat& b, int dx, int dy) const
{
    // Too small an overlap scores 0. Example: with 64 x 48 reduced images the least side is 6, so
    // an overlap of 4 columns (dx 60) is rejected.
    const int w = b.cols - std::abs(dx), h = b.rows - std::abs(dy);
    if (std::min(w, h) < std::max(a.rows / 10, a.cols / 10))
        return 0.0;
    cv::Mat ra = a(cv::Rect(std::max(dx, 0), std::max(dy, 0), w, h));
    cv::Mat rb = b(cv::Rect(std::max(-dx, 0), std::max(-dy, 0), w, h));
    cv::Mat ca, cb;
    cv::subtract(ra, cv::mean(ra), ca);
    cv::subtract(rb, cv::mean(rb), cb);
    // The conversion saturates, so only the parts above each mean take part in the normalised dot
    // product.
    ca.convertTo(ca, CV_8U);
    cb.convertTo(cb, CV_8U);
    return ca.dot(cb) / std::sqrt(ca.dot(ca) * cb.dot(cb));
}

double CLxRegister::subProc(const cv::Mat& integral, const int& cols, const int& rows, const int& dx,
                            const int& dy, cv::Point& tpl, cv::Point& search) const
{
    // The box size in reduced pixels; a patch of 200 gives 20.
    const int pw = std::max(m_patchW, m_tplH) / 10;
    const int ph = m_patchW > m_tplH ? m_patchH / 10 : m_tplW / 10;
    int bestX = 0, bestY = 0;
    long long best = 0;
    // The bounds keep the box, and the box moved by the offset, inside the integral image, so the
    // template lies in both frames.
    for (int x = std::max(1, 1 - dx); x <= integral.cols - 2 - pw - std::max(dx, 0); ++x) {
        for (int y = std::max(1, 1 - dy); y <= integral.rows - 2 - ph - std::max(dy, 0); ++y) {
            const double s = integral.at<double>(y, x) + integral.at<double>(y + ph, x + pw) -
                             integral.at<double>(y, x + pw) - integral.at<double>(y + ph, x);
            const long long e = static_cast<long long>(std::fabs(s));
            if (e > best) {
                best = e;
                bestX = x;
                bestY = y;
            }
        }
    }
    // Scaled back by 10 and clamped so that a patch fits. Example: with 640 columns and a box of
    // 20, x is at most 640 - 200 - 6 = 434.
    tpl = cv::Point(std::min(std::max(10 * bestX, 5), cols - 10 * pw - 6),
                    std::min(std::max(10 * bestY, 5), rows - 10 * ph - 6));
    // The search window starts one template side before the expected spot, so that spot sits in
    // the middle third of the window.
    search = cv::Point(std::min(std::max(10 * dx + tpl.x - m_tplW, 0), cols - m_searchW - 1),
                       std::min(std::max(10 * dy + tpl.y - m_tplH, 0), rows - m_searchH - 1));
    return static_cast<double>(best);
}

cv::Point2d CLxRegister::weightedCentroid(cv::Mat& img, cv::Point centre, cv::Size size, double& mean)
{
    if (img.type() != CV_32FC1)
        cv::error(cv::Error::StsAssert, "CV_32FC1 == src.type()", "weightedCentroid", __FILE__, __LINE__);
    const int top = std::max(centre.y - size.height / 2, 0);
    const int bottom = std::min(centre.y + size.height / 2, img.rows - 1);
    const int left = std::max(centre.x - size.width / 2, 0);
    const int right = std::min(centre.x + size.width / 2, img.cols - 1);
    double sum = 0.0, sumX = 0.0, sumY = 0.0;
    for (int y = top; y <= bottom; ++y) {
        const float* row = img.ptr<float>(y);
        for (int x = left; x <= right; ++x) {
            sum += row[x];
            sumX += row[x] * x;
            sumY += row[x] * y;
        }
    }
    // The small constant keeps a score window summing to zero from dividing by zero.
    const double weight = 2.220446049250313e-16 + sum;
    // mean is written only when it comes in nonzero; templateMatch passes 0, so it gets no mean
    // back.
    if (mean != 0.0)
        mean = weight / ((bottom - top + 1) * (right - left + 1));
    return cv::Point2d(sumX / weight, sumY / weight);
}

cv::Point2f CLxRegister::featureAlign(const cv::Mat& curPatch, const cv::Mat& refPatch)
{
    const cv::Point2f failure(kFailure, kFailure);
    if (curPatch.empty() || refPatch.empty())
        return failure;
    cv::Mat cur8, ref8;
    curPatch.convertTo(cur8, CV_8U);
    refPatch.convertTo(ref8, CV_8U);

    std::vector<cv::KeyPoint> k1, k2;
    // The threshold follows each patch's contrast; non-maximum suppression keeps one corner for
    // each cluster.
    cv::FAST(cur8, k1, calThreshold(cur8), true, cv::FastFeatureDetector::TYPE_9_16);
    cv::FAST(ref8, k2, calThreshold(ref8), true, cv::FastFeatureDetector::TYPE_9_16);
    cv::Mat d1, d2;
    m_orb->compute(cur8, k1, d1);
    m_orb->compute(ref8, k2, d2);
    // Checked after compute, which can drop corners too close to the border for a descriptor.
    if (k1.empty() || k2.empty())
        return failure;

    std::vector<std::vector<cv::DMatch>> matches;
    nearestTwoHamming(d1, d2, matches);
    std::vector<cv::Point2f> p1, p2;
    for (const auto& entry : matches) {
        // Lowe's ratio test: a best match must be clearly nearer than the second-best one.
        if (entry.size() == 2 && entry[0].distance / entry[1].distance <= 0.65f) {
            p1.push_back(k1[entry[0].queryIdx].pt);
            p2.push_back(k2[entry[0].trainIdx].pt);
        }
    }
    const int good = static_cast<int>(p1.size());
    // conf is the share of matches the ratio test rejected; chGoodPoint weighs it in its final
    // score.
    const double conf = 1.0 - static_cast<double>(good) / static_cast<double>(matches.size());
    if (good <= m_minMatches)
        return failure;
    if (good >= m_largeSet)
        return chGoodPoint(p1, p2, p1, p2, m_sampleLarge, conf);

    // Keep pairs whose displacement agrees with that of their neighbours in the list.
    std::vector<cv::Point2f> f1, f2;
    for (int i = 0; i < good; ++i) {
        int count = 0;
        for (int s = 1; s <= 7; ++s) {
            // Past the end of the list, the neighbours wrap to the first indices.
            const int j = i + s < good ? i + s : s;
            const cv::Point2d u = p1[i] - p1[j], w = p2[i] - p2[j];
            const double longest = std::max(std::hypot(u.x, u.y), std::hypot(w.x, w.y));
            // For a pure shift the two vectors are equal and sim is 1; a pair turned by 90 degrees
            // gives 0 and counts as disagreeing.
            const float sim = static_cast<float>(u.dot(w) / (longest * longest));
            if (sim <= 0.7f)
                ++count;
        }
        // A pair is kept when at most 3 of its 7 neighbours disagree with it.
        if (count <= 3) {
            f1.push_back(p1[i]);
            f2.push_back(p2[i]);
        }
    }
    if (static_cast<int>(f1.size()) < m_sampleSmall)
        return failure;
    return chGoodPoint(f1, f2, p1, p2, m_sampleSmall, conf);
}

cv::Point2f CLxRegister::chGoodPoint(const std::vector<cv::Point2f>& s1, const std::vector<cv::Point2f>& s2,
                                     const std::vector<cv::Point2f>& a1, const std::vector<cv::Point2f>& a2,
                                     const int& n, const double& conf) const
{
    const cv::Point2f failure(kFailure, kFailure);
    const unsigned size = static_cast<unsigned>(s1.size());
    // With one pair, the walk could never find a distinct second pick and would loop forever.
    if (size == 0 || (size == 1 && n >= 2))
        return failure;
    // Seeded on each call, so a fixed seed source makes each registration repeatable.
    std::minstd_rand random(m_seed());

    // Samples whose pairwise distances agree in both patches vote for the displacement.
    double best = 4294967295.0;
    cv::Point2f displacement(0.0f, 0.0f);
    for (int trial = 0; trial < m_trials; ++trial) {
        unsigned prev = random() % size;
        cv::Point2f sum = s2[prev] - s1[prev];
        double err = 0.0;
        // Each pick differs from the one before it, though it may repeat an earlier one; a trial
        // ends after n picks.
        for (int picks = 1; picks < n;) {
            const unsigned j = random() % size;
            if (j == prev)
                continue;
            const cv::Point2d step1 = s1[j] - s1[prev], step2 = s2[j] - s2[prev];
            // A shift keeps distances equal in both patches; trunc lets differences below a whole
            // pixel pass as zero error.
            err += std::fabs(std::trunc(std::hypot(step1.x, step1.y) - std::hypot(step2.x, step2.y)));
            sum += s2[j] - s1[j];
            ++picks;
            prev = j;
        }
        if (err < best) {
            best = err;
            displacement = sum / static_cast<float>(n);
        }
    }
    // Fails when the best trial still has, on average, more than 0.7 pixels of distance error for
    // each pick.
    if (best > 0.7 * n)
        return failure;

    cv::Point2f meanAll(0.0f, 0.0f);
    for (size_t i = 0; i < a1.size(); ++i)
        meanAll += a2[i] - a1[i];
    meanAll /= static_cast<float>(a1.size());
    // The relative gap between the sampled and the overall mean displacement. A sample under one
    // pixel divides by FLT_MIN, so any whole-pixel gap then fails.
    auto deviation = [](float all, float sampled) {
        const float e = std::fabs(std::trunc(all - sampled));
        return e > 0.0f ? e / (std::fabs(std::trunc(sampled)) + FLT_MIN) : 0.0f;
    };
    const float ox = deviation(meanAll.x, displacement.x);
    const float oy = deviation(meanAll.y, displacement.y);
    // Example: with conf 0.5, the score reaches 0.8 only when the deviation is at most 0.125;
    // sampled 40 against a mean of 44 gives 0.1 and passes.
    const double score = 0.2 * (1.0 - conf) + 0.8 * (1.0 - std::max(ox, oy));
    if (score < 0.8)
        return failure;
    return displacement;
}

int CLxRegister::calThreshold(const cv::Mat& img) const
{
    // Takes a square patch: differences over 3 pixels to the right and 3 down are averaged.
    const int u = img.cols - 3;
    const cv::Mat a = img(cv::Rect(0, 0, u, u)), b = img(cv::Rect(3, 0, u, u)), c = img(cv::Rect(0, 3, u, u));
    cv::Mat ab, ac, fab, fac, g;
    cv::absdiff(a, b, ab);
    cv::absdiff(a, c, ac);
    ab.convertTo(fab, CV_32F);
    ac.convertTo(fac, CV_32F);
    cv::addWeighted(fab, 0.5, fac, 0.5, 0.0, g);

    cv::Mat hist;
    const int bins = 256;
    const float range[] = {0.0f, 255.0f};
    const float* ranges[] = {range};
    cv::calcHist(&g, 1, nullptr, cv::Mat(), hist, 1, &bins, ranges, true, false);

    // Iterative two-class threshold, starting at the mean difference.
    int t = static_cast<int>(std::round(cv::mean(g)[0]));
    // Isodata: the threshold moves to the midpoint of the two class means until it is stable,
    // reaches m_fastMax, or has run 256 rounds.
    for (int guard = 0; t < m_fastMax && guard < 256; ++guard) {
        // FLT_MIN keeps an empty class from dividing by zero.
        float upSum = FLT_MIN, upCount = FLT_MIN, lowSum = FLT_MIN, lowCount = FLT_MIN;
        for (int i = 0; i < bins; ++i) {
            const float h = hist.at<float>(i);
            if (i > t) {
                upSum += i * h;
                upCount += h;
            } else {
                lowSum += i * h;
                lowCount += h;
            }
        }
        const int next = static_cast<int>(std::round((upSum / upCount + lowSum / lowCount) / 2.0f));
        if (next == t)
            break;
        t = next;
    }
    // Example: a settled t of 20 gives 14, which is then clamped to the FAST range.
    return std::min(std::max(static_cast<int>(std::round(0.7 * t)), m_fastMin), m_fastMax);
}

std::pair<double, double> CLxRegister::templateMatch(const cv::Mat& cur, const cv::Mat& ref, double& dx,
                                                     double& dy, bool& unique)
{
    // Positions from preRegister; the search window is three template sides, so it holds the
    // template with a template side to spare in each direction.
    const cv::Mat tpl = cur(cv::Rect(m_tplPos.x, m_tplPos.y, m_tplW, m_tplH));
    const cv::Mat search = ref(cv::Rect(m_searchPos.x, m_searchPos.y, m_searchW, m_searchH));
    cv::Mat r;
    cv::matchTemplate(inFloat(search, m_windowF), inFloat(tpl, m_patchF), r, cv::TM_CCOEFF_NORMED);
    double b = 0.0;
    cv::Point peak;
    cv::minMaxLoc(r, nullptr, &b, nullptr, &peak);
    double noMean = 0.0;
    // The 5 x 5 centroid is the offset taken when the parabola's vertex lies more than 2 pixels
    // from it or the peak has no neighbours.
    const cv::Point2d c = weightedCentroid(r, peak, cv::Size(5, 5), noMean);
    dx = m_searchPos.x - m_tplPos.x + c.x;
    dy = m_searchPos.y - m_tplPos.y + c.y;
    // The centroid of a broad peak leans towards the whole pixel; the parabola
    // through the peak does not, and a renewed reference would carry the lean.
    refineAtPeak(r, peak, m_searchPos.x - m_tplPos.x, m_searchPos.y - m_tplPos.y, dx, dy);
    // The mean of the positive scores only; doRegister compares it with the peak.
    const double a = cv::mean(r, r > 0)[0];

    // Second peak, outside a block around the first.
    const int left = peak.x + m_marginX > r.cols ? r.cols - 2 * m_marginX : std::max(peak.x - m_marginX, 0);
    const int top = peak.y + m_marginY > r.rows ? r.rows - 2 * m_marginY : std::max(peak.y - m_marginY, 0);
    // A peak within a margin of the right or bottom edge moves the block inward; the intersection
    // keeps it inside the score.
    const cv::Rect block = cv::Rect(left, top, 2 * m_marginX, 2 * m_marginY) & cv::Rect(0, 0, r.cols, r.rows);
    r(block).setTo(0);
    double second = 0.0;
    cv::minMaxLoc(r, nullptr, &second);
    // Example: a peak of 0.9 with a second peak of 0.8 is ambiguous; a peak of 0.96 or more is
    // never marked ambiguous.
    if (b < 0.96 && b - second < kAmbiguity)
        unique = false;
    return {b, a};
}
