// Plays a video file as a player would, through libavformat and libavcodec:
// every frame decoded, with its presentation time.
#ifndef KELVRIX_VIDEOPROBE_H
#define KELVRIX_VIDEOPROBE_H

#include <string>
#include <vector>

struct PlayedVideo {
    bool opened = false;
    int width = 0;
    int height = 0;
    std::vector<double> times;  // milliseconds of each decoded frame from the first
    double lengthMs = 0;        // how long it plays: the stream's duration
    int frames() const { return static_cast<int>(times.size()); }
};

PlayedVideo playVideo(const std::string& path);

#endif
