// The two nearest train descriptors of each query descriptor by Hamming
// distance, by brute force: what the image library's brute-force matcher gives
// for k = 2 (one entry per query row, nearest first, the earlier train row
// winning a tie, fewer than two only when train has fewer rows), on one thread
// and with the processor's bit count where it has one.
//
// Threading: no state; any thread.
#ifndef KELVRIX_LIVESTITCH_HAMMINGMATCH_H
#define KELVRIX_LIVESTITCH_HAMMINGMATCH_H

#include <opencv2/core.hpp>

#include <vector>

// query and train: 8-bit binary descriptors, one a row, of one length.
void nearestTwoHamming(const cv::Mat& query, const cv::Mat& train, std::vector<std::vector<cv::DMatch>>& matches);

#endif
