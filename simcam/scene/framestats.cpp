/*
 * Samples R,G,B pictures on a sparse grid to give a region's mean colour and a frame's four
 * normalised histograms, then turns those histograms into clipping levels. gridStep sets the
 * spacing for both samplers, and autoLevels reads the output of histograms.
 */
#include "framestats.h"

#include <algorithm>
#include <cmath>

namespace simscene {

namespace {
// A grid step that visits about this many pixels of a region.
const double kSamples = 20000.0;

int gridStep(int width, int height)
{
    // The step is sqrt(area / kSamples), at least 1. A 640x480 region gives sqrt(15.36), cut to 3,
    // which visits 214x160 = 34,240 pixels; regions under 20000 pixels are read in full.
    return std::max(1, static_cast<int>(std::sqrt(static_cast<double>(width) * height / kSamples)));
}
}  // namespace

cv::Vec3d meanColour(const cv::Mat& rgb, cv::Rect region)
{
    // A region that does not overlap the picture, or is empty, falls back to the whole picture.
    region &= cv::Rect(0, 0, rgb.cols, rgb.rows);
    if (region.empty())
        region = cv::Rect(0, 0, rgb.cols, rgb.rows);
    const int step = gridStep(region.width, region.height);
    cv::Vec3d sum(0, 0, 0);
    double n = 0;
    for (int y = region.y; y < region.br().y; y += step) {
        const cv::Vec3b* row = rgb.ptr<cv::Vec3b>(y);
        for (int x = region.x; x < region.br().x; x += step) {
            sum += cv::Vec3d(row[x][0], row[x][1], row[x][2]);
            ++n;
        }
    }
    // n is zero only for an empty picture, where the zero sum is returned instead of dividing by
    // zero.
    return n > 0 ? sum / n : sum;
}

Histograms histograms(const uint8_t* frame, cv::Size size, size_t stride)
{
    Histograms h {};
    const int step = gridStep(size.width, size.height);
    float n = 0;
    for (int y = 0; y < size.height; y += step) {
        const uint8_t* row = frame + static_cast<size_t>(y) * stride;
        for (int x = 0; x < size.width; x += step) {
            const uint8_t* p = row + 3 * static_cast<size_t>(x);
            // Integer luma weights that sum to 256, so the shift keeps the index within 0..255;
            // white (255,255,255) lands in bin 255.
            h[0][(77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8] += 1;
            h[1][p[0]] += 1;
            h[2][p[1]] += 1;
            h[3][p[2]] += 1;
            ++n;
        }
    }
    if (n > 0) {
        for (auto& channel : h) {
            for (float& bin : channel)
                bin /= n;
        }
    }
    return h;
}

void autoLevels(const Histograms& h, std::array<uint16_t, 4>& low, std::array<uint16_t, 4>& high)
{
    const double clip = 0.005;
    // Histogram order is grey, R, G, B; levels are R, G, B, grey.
    const int source[4] = {1, 2, 3, 0};
    for (int pair = 0; pair < 4; ++pair) {
        const auto& bins = h[source[pair]];
        double below = 0;
        int lo = 0;
        // Example: a histogram entirely in bin 100 stops lo at 100, the hi walk stops at 101, and
        // the pair is 100..101.
        while (lo < 255 && below + bins[lo] <= clip)
            below += bins[lo++];
        double above = 0;
        int hi = 255;
        while (hi > lo + 1 && above + bins[hi] <= clip)
            above += bins[hi--];
        low[pair] = static_cast<uint16_t>(lo);
        // Forcing high to at least lo + 1 keeps every level pair at least one step wide.
        high[pair] = static_cast<uint16_t>(std::max(hi, lo + 1));
    }
}

}  // namespace simscene
