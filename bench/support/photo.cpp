/*
 * Fills an RGB888 picture pixel by pixel from precomputed per-column sine and per-row cosine
 * tables. It then overlays a disc, a bar and a diagonal step, and adds grain from a fixed-seed
 * generator, so every run gives the same bytes.
 */
#include "photo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

QImage benchPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    std::vector<float> across(static_cast<size_t>(width) * 3), down(static_cast<size_t>(height) * 3);
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < width; ++x)
            across[size_t(c) * width + x] = float(std::sin(x * 7.0 / width + c * 1.3));
        for (int y = 0; y < height; ++y)
            down[size_t(c) * height + y] = float(std::cos(y * 5.0 / height + c * 0.7));
    }
    const float cx = width * 0.32f, cy = height * 0.45f, r2 = std::pow(height * 0.2f, 2.0f);
    const int barTop = height * 6 / 10, barBottom = height * 7 / 10;
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const float dy2 = (y - cy) * (y - cy);
        const bool inBar = y >= barTop && y < barBottom;
        for (int x = 0; x < width; ++x) {
            const bool inDisc = (x - cx) * (x - cx) + dy2 < r2;
            // True past the line x/width + y/height = 1.5, toward the bottom-right corner; below,
            // the disc takes precedence over the bar and the bar over the step.
            const bool beyondStep = x * height + y * width > width * height * 3 / 2;
            for (int c = 0; c < 3; ++c) {
                float v = 118 + 70 * across[size_t(c) * width + x] * down[size_t(c) * height + y]
                          + 30.0f * float(x + y) / float(width + height);
                if (inDisc)
                    v = v * 0.35f + 18 * c;
                else if (inBar && x > width / 2)
                    v = 232 - 24 * c;
                else if (beyondStep)
                    v += 36;
                // The generator advances once per channel; its top four bits give 0..15, which % 9
                // - 4 maps onto -4..4.
                grain = grain * 1664525u + 1013904223u;
                v += float(int(grain >> 28) % 9 - 4);
                row[x * 3 + c] = uchar(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
    return image;
}
