#include "imagepro/livestitch/lxoverlap.h"

#include "imagepro/livestitch/lxmultiband.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Depth from a width in pixels: trunc(log2(width) - 2); a width of zero or less
// (a boundary touching the frame edge) gives the shallowest depth.
int depthForWidth(int width)
{
    if (width <= 0)
        return 1;
    return static_cast<int>(std::log2(static_cast<double>(width)) - 2.0);
}

}  // namespace

CLxOverlap::CLxOverlap(int maxLevels) : m_maxLevels(maxLevels) {}

int CLxOverlap::templateSide(int cols, int rows)
{
    const double side = std::round(std::sqrt(std::sqrt(static_cast<double>(cols) * rows)) * 0.5) * 10.0;
    return static_cast<int>(side);
}

bool CLxOverlap::reCheck(const cv::Mat& old, const cv::Mat& frame, const cv::Mat& mask, int& x, int& y,
                         bool& moved)
{
    cv::cvtColor(old, m_grey, cv::COLOR_RGB2GRAY);
    cv::Mat& masked = m_masked;
    masked.create(m_grey.size(), m_grey.type());
    masked.setTo(0);  // the buffer holds the last frame's
    m_grey.copyTo(masked, mask);

    const cv::Rect r = findSearchErea(masked, mask);
    if (r.x < 0 || r.y < 0 || r.width > frame.cols || r.height > frame.rows)
        return false;
    if (r.x + r.width > frame.cols || r.y + r.height > frame.rows)
        return false;
    const cv::Mat a = masked(r);
    cv::Mat b = frame(r);
    if (b.channels() > 1)
        cv::cvtColor(b, b, cv::COLOR_RGB2GRAY);

    std::vector<cv::Point2f> pts;
    cv::goodFeaturesToTrack(a, pts, 30, 0.01, 10, cv::noArray(), 3, false, 0.04);
    if (pts.size() < 11)
        return false;

    std::vector<cv::Point2f> next;
    std::vector<unsigned char> status;
    std::vector<float> err;
    cv::calcOpticalFlowPyrLK(a, b, pts, next, status, err, cv::Size(21, 21), 3,
                             cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 30, 0.01), 0,
                             1e-4);
    double errSum = 0.0, mx = 0.0, my = 0.0;
    for (size_t i = 0; i < pts.size(); ++i) {
        errSum += err[i];
        mx += next[i].x - pts[i].x;
        my += next[i].y - pts[i].y;
    }
    const double n = static_cast<double>(pts.size());
    if (errSum / n > 35.0) {
        moved = false;
        return true;
    }
    const int sx = static_cast<int>(std::round(mx / n));
    const int sy = static_cast<int>(std::round(my / n));
    x -= sx;
    y -= sy;
    return sx != 0 || sy != 0;
}

cv::Rect CLxOverlap::findSearchErea(const cv::Mat& img, const cv::Mat& coverage) const
{
    const cv::Size smallSize(img.cols / 10, img.rows / 10);
    cv::Mat small, lap, energy, smallCoverage, gaps;
    cv::resize(img, small, smallSize, 0, 0, cv::INTER_LINEAR);
    cv::Laplacian(small, lap, CV_32F, 1);
    cv::integral(lap.mul(lap), energy, CV_64F);
    // Small pixels not wholly covered, counted by an integral image.
    cv::resize(coverage, smallCoverage, smallSize, 0, 0, cv::INTER_AREA);
    cv::integral(smallCoverage < 255, gaps, CV_32S);

    const int c = templateSide(img.cols, img.rows);
    const int e = c / 10;
    int bestX = -1, bestY = -1;
    long long best = -1;
    if (small.cols - e - 3 >= 0) {
        for (int x = 1; x <= small.cols - e - 2; ++x) {
            for (int y = 1; y <= small.rows - e - 2; ++y) {
                if (gaps.at<int>(y, x) + gaps.at<int>(y + e, x + e) - gaps.at<int>(y, x + e) -
                    gaps.at<int>(y + e, x))
                    continue;
                const double s = energy.at<double>(y, x) + energy.at<double>(y + e, x + e) -
                                 energy.at<double>(y, x + e) - energy.at<double>(y + e, x);
                const long long v = static_cast<long long>(std::fabs(s));
                if (v > best) {
                    best = v;
                    bestX = x;
                    bestY = y;
                }
            }
        }
    }
    if (bestX < 0)
        return cv::Rect(-1, -1, c, c);
    return cv::Rect(std::min(10 * small.cols - c - 6, 10 * bestX), std::min(10 * small.rows - c - 6, 10 * bestY), c, c);
}

void CLxOverlap::fillOverlapArea(const cv::Mat& old, const cv::Mat& mask, const cv::Mat& frame,
                                 cv::Mat& out)
{
    int diff = 0;
    diffBrightness(old, frame, mask, diff);
    int band = 0, levels = 1;
    const bool found = calMinWidth(mask, band, levels, diff);

    cv::Mat left = old;
    cv::Mat& weights = m_weights;
    if (found) {
        // Old content only where it was covered; its edge moves inwards by half a band.
        m_left.create(old.size(), old.type());
        m_left.setTo(cv::Scalar::all(0));
        old.copyTo(m_left, mask);
        left = m_left;
        erodeCoverage(mask, band, weights);
    } else {
        const int last = mask.cols - 1, bottom = mask.rows - 1;
        if (!mask.at<unsigned char>(0, 0) && !mask.at<unsigned char>(0, last) &&
            !mask.at<unsigned char>(bottom, 0) && !mask.at<unsigned char>(bottom, last)) {
            frame.copyTo(out);
            return;
        }
        // Fully covered: keep the old content only in a ring at the frame edge.
        mask.copyTo(weights);
        const cv::Rect inner(band / 2, band / 2, mask.cols - band, mask.rows - band);
        if (inner.width > 0 && inner.height > 0)
            weights(inner).setTo(0);
    }
    // Away from the edge of the weights the blend gives each pixel exactly
    // the side its weight picks: only the part around that edge is blended.
    frame.copyTo(out);
    left.copyTo(out, weights);
    const cv::Rect part = blendedPart(weights, levels);
    if (part.empty())
        return;
    m_blender.setInputs(left(part), frame(part), weights(part), levels, frame.size());
    cv::Mat target = out(part);
    m_blender.blend().convertTo(target, CV_8UC3);
}

cv::Rect CLxOverlap::blendedPart(const cv::Mat& weights, int levels)
{
    // The edge: pixels whose weight differs from the next one along a row or a column.
    cv::absdiff(weights.colRange(1, weights.cols), weights.colRange(0, weights.cols - 1), m_steps);
    cv::Rect edge = cv::boundingRect(m_steps);
    edge.width += edge.empty() ? 0 : 1;
    cv::absdiff(weights.rowRange(1, weights.rows), weights.rowRange(0, weights.rows - 1), m_steps);
    cv::Rect across = cv::boundingRect(m_steps);
    across.height += across.empty() ? 0 : 1;
    edge = edge.empty() ? across : (across.empty() ? edge : (edge | across));
    if (edge.empty())
        return cv::Rect();
    // Each level reaches two of its pixels further in building the pyramid
    // and as far again in collapsing it; a quarter more is kept to spare.
    const int cell = 1 << levels;
    const int reach = 4 * cell + cell;
    // The part starts on the pyramid's grid, so that its levels sample the
    // same pixels as those of the whole frame.
    const int left = std::max(edge.x - reach, 0) / cell * cell;
    const int top = std::max(edge.y - reach, 0) / cell * cell;
    const int right = std::min(edge.x + edge.width + reach, weights.cols);
    const int bottom = std::min(edge.y + edge.height + reach, weights.rows);
    return cv::Rect(left, top, right - left, bottom - top);
}

void CLxOverlap::brightness(const cv::Mat& image, cv::Mat& value)
{
    cv::split(image, m_planes);
    cv::max(m_planes[0], m_planes[1], value);
    cv::max(value, m_planes[2], value);
}

void CLxOverlap::erodeCoverage(const cv::Mat& mask, int band, cv::Mat& out)
{
    // The erosion's cost grows with the band; for narrow bands it is the cheaper.
    if (band <= 64) {
        cv::erode(mask, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(band, band)), cv::Point(-1, -1), 1,
                  cv::BORDER_CONSTANT);
        return;
    }
    // A pixel stays covered when no uncovered pixel lies under the square
    // around it, which reaches from before to after pixels of it (anchored as
    // the library anchors an even square); outside the frame counts as
    // covered. The uncovered pixels under the square's width are counted
    // along each row, then the rows that hold one under its height down each
    // column, in running counts that cost the same for any band.
    const int cols = mask.cols, rows = mask.rows;
    const int before = band / 2, after = band - 1 - before;
    m_gaps.create(mask.size(), CV_8U);  // 1 where the square's width holds an uncovered pixel of the row
    for (int y = 0; y < rows; ++y) {
        const unsigned char* m = mask.ptr<unsigned char>(y);
        unsigned char* gaps = m_gaps.ptr<unsigned char>(y);
        int count = 0;
        for (int x = 0; x <= std::min(after, cols - 1); ++x)
            count += m[x] != 255;
        for (int x = 0; x < cols; ++x) {
            gaps[x] = count > 0;
            if (x + after + 1 < cols)
                count += m[x + after + 1] != 255;
            if (x >= before)
                count -= m[x - before] != 255;
        }
    }
    m_columnGaps.assign(static_cast<size_t>(cols), 0);
    int* down = m_columnGaps.data();
    auto addRow = [&](int y, int sign) {
        const unsigned char* gaps = m_gaps.ptr<unsigned char>(y);
        for (int x = 0; x < cols; ++x)
            down[x] += sign * gaps[x];
    };
    for (int y = 0; y <= std::min(after, rows - 1); ++y)
        addRow(y, 1);
    out.create(mask.size(), CV_8U);
    for (int y = 0; y < rows; ++y) {
        unsigned char* o = out.ptr<unsigned char>(y);
        for (int x = 0; x < cols; ++x)
            o[x] = down[x] == 0 ? 255 : 0;
        if (y + after + 1 < rows)
            addRow(y + after + 1, 1);
        if (y >= before)
            addRow(y - before, -1);
    }
}

void CLxOverlap::diffBrightness(const cv::Mat& old, const cv::Mat& frame, const cv::Mat& mask, int& diff)
{
    diff = 0;
    if (cv::countNonZero(mask) == 0)
        return;
    brightness(old, m_oldValue);
    brightness(frame, m_frameValue);
    diff = static_cast<int>(cv::mean(m_frameValue, mask)[0] - cv::mean(m_oldValue, mask)[0]);
}

bool CLxOverlap::calMinWidth(const cv::Mat& mask, int& band, int& levels, int diff)
{
    const int cols = mask.cols, rows = mask.rows;
    cv::Mat& eroded = m_eroded;
    cv::Mat& edge = m_edge;
    cv::erode(mask, eroded, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)), cv::Point(-1, -1), 1,
              cv::BORDER_CONSTANT);
    cv::subtract(mask, eroded, edge);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edge, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

    int minX = cols, minY = rows;
    int lx = cols, rx = 0, ty = rows, by = 0;
    bool found = false;
    for (const auto& contour : contours) {
        for (const cv::Point& p : contour) {
            minX = std::min(minX, std::min(p.x, cols - p.x));
            minY = std::min(minY, std::min(p.y, rows - p.y));
            if ((p.y == 0 || p.y == rows - 1) && p.x > 0 && p.x < cols - 1) {
                found = true;
                if (p.x < lx && mask.at<unsigned char>(p.y, p.x - 1) == 255)
                    lx = p.x;
                if (p.x > rx && mask.at<unsigned char>(p.y, p.x + 1) == 255)
                    rx = p.x;
            }
            if ((p.x == 0 || p.x == cols - 1) && p.y > 0 && p.y < rows - 1) {
                found = true;
                if (p.y < ty && mask.at<unsigned char>(p.y - 1, p.x) == 255)
                    ty = p.y;
                if (p.y > by && mask.at<unsigned char>(p.y + 1, p.x) == 255)
                    by = p.y;
            }
        }
    }

    int lv;
    if (found) {
        lv = depthForWidth(std::min(std::min(lx, cols + 1 - rx), std::min(ty, rows + 1 - by)));
        if (diff < -1)
            --lv;
        lv = std::min(lv, std::abs(diff) > 1 ? m_maxLevels : m_maxLevels - 1);
    } else {
        lv = std::min(m_maxLevels, depthForWidth(std::min(minX, minY)));
    }
    lv = std::max(lv, 1);
    levels = lv;
    band = 1 << (lv + 2);
    return found;
}
