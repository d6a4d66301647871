/*
 * Finds, for every query descriptor, the two train descriptors with the fewest differing bits.
 * scanAll compares each pair eight bytes at a time, then byte by byte for the rest, and writes
 * four ints per query row. nearestTwoHamming sizes that buffer and turns each row's entries into
 * matches, skipping slots that were never filled.
 */
#include "imagepro/livestitch/hammingmatch.h"

#include "imagepro/engine/vectorclones.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Best and second best (distance, train row) of each query row into best.
// Built twice, with and without the processor's bit-count instruction; the
// loader picks the one the processor runs.
KELVRIX_POPCOUNT_CLONES void scanAll(const cv::Mat& query, const cv::Mat& train, int* best)
{
    const int bytes = query.cols;
    const int words = bytes / 8;
    for (int i = 0; i < query.rows; ++i) {
        const unsigned char* q = query.ptr<unsigned char>(i);
        int d0 = INT_MAX, d1 = INT_MAX, i0 = -1, i1 = -1;
        for (int j = 0; j < train.rows; ++j) {
            const unsigned char* t = train.ptr<unsigned char>(j);
            int d = 0;
            for (int w = 0; w < words; ++w) {
                std::uint64_t a, b;
                // memcpy loads each word with no alignment requirement on the rows.
                std::memcpy(&a, q + 8 * w, 8);
                std::memcpy(&b, t + 8 * w, 8);
                d += __builtin_popcountll(a ^ b);
            }
            for (int k = 8 * words; k < bytes; ++k)
                d += __builtin_popcount(static_cast<unsigned>(q[k] ^ t[k]));
            // A distance no better than the second best is skipped, so an equal later row never
            // displaces an earlier one.
            if (d >= d1)
                continue;
            if (d < d0) {
                d1 = d0;
                i1 = i0;
                d0 = d;
                i0 = j;
            } else {
                d1 = d;
                i1 = j;
            }
        }
        // Layout: best distance, its row, second distance, its row; a row stays -1 while its slot
        // is unfilled.
        int* out = best + 4 * i;
        out[0] = d0;
        out[1] = i0;
        out[2] = d1;
        out[3] = i1;
    }
}

}  // namespace

void nearestTwoHamming(const cv::Mat& query, const cv::Mat& train, std::vector<std::vector<cv::DMatch>>& matches)
{
    CV_Assert(query.depth() == CV_8U && train.depth() == CV_8U);
    CV_Assert(train.empty() || query.empty() || query.cols == train.cols);
    // One entry per query row, even when either side is empty.
    matches.assign(static_cast<size_t>(query.rows), std::vector<cv::DMatch>());
    if (query.empty() || train.empty())
        return;
    std::vector<int> best(4 * static_cast<size_t>(query.rows));
    scanAll(query, train, best.data());
    for (int i = 0; i < query.rows; ++i) {
        const int* b = &best[4 * static_cast<size_t>(i)];
        std::vector<cv::DMatch>& entry = matches[static_cast<size_t>(i)];
        // Stops at a -1 row, so a single train row yields a single match.
        for (int k = 0; k < 2 && b[2 * k + 1] >= 0; ++k)
            entry.emplace_back(i, b[2 * k + 1], 0, static_cast<float>(b[2 * k]));
    }
}
