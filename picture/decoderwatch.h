// Watching a decoder's run until it ends or is given up, every few
// milliseconds: its processor time against its limit (measured once more,
// the decoder held still, before it is stopped for it), its memory, its
// progress (processor time or bytes of its file), its wall time; and how
// the run ended, told as a picture's status and in the log. No state of
// its own: each watch is the caller's thread's.
#ifndef KELVRIX_DECODERWATCH_H
#define KELVRIX_DECODERWATCH_H

#include "picture/decodedpicture.h"
#include "picture/decoderprocess.h"
#include "picture/decoderreply.h"
#include "picture/limitfigures.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// What a decoder's run is bounded by.
struct Bounds {
    int64_t cpuNs = 0;  // 0: none yet (the calibration's own run, or awaited)
    int64_t memoryBytes = 0;
    int64_t wallNs = 0;  // 0: kWallTimes times cpuNs
    // A fresh processor limit, measured as the machine is now, asked once
    // before the decoder is stopped for its processor time; 0 when none
    // could be had.
    std::function<int64_t()> remeasure;
    // For a decoder started before the limits were measured (cpuNs 0): the
    // limits, once measured ahead. Meanwhile it runs bounded by the
    // calibration's time and its memory, and may wait for its JPEG work; it
    // is stopped should they fail.
    std::function<Ahead(DecoderLimits&, QString&)> awaitLimits;
};

struct Run {
    enum Stop { None, Cpu, Memory, Cancel, Stalled, Wall, Unwatched, LongReply, Uncalibrated };
    bool started = false;
    int startError = 0;  // errno of a decoder not started
    Stop stoppedFor = None;
    int status = 0;  // as waitpid gives it; 0 for one left to the system
    int64_t cpuNs = 0;
    int64_t cpuLimitNs = 0;  // the limit in force when it ended
    QByteArray stream;       // the reply, when it came through the socket
    QString reason;          // Uncalibrated: why no limit could be had
};

// The decoder's own processor limit (RLIMIT_CPU), in seconds: well past
// the watch's, which it stands behind.
int64_t backstopSeconds(int64_t cpuNs);

// The wall time a calibration may take: its few small pictures take a
// second or so of processor time.
constexpr int64_t kCalibrationWallNs = int64_t(120) * 1000000000;

// Watches a started decoder until it ends or is given up. block, when
// given, is sent to it through decoder.block as it reads it.
Run watchDecoder(Decoder& decoder, Bounds bounds, const std::atomic_bool* cancel, const QByteArray* block = nullptr);

// How the decoder's run ended: Ok when its reply is to be read; the reason
// for NotStarted. path names the file in the log.
DecodedPicture::Status endOf(const Run& run, const QString& path, QString& reason);

// The reply of a run that ended well: through its socket when it came so,
// else in its memory file.
bool replyOf(const Run& run, int memfd, DecoderReply& reply);

// The system's reason a decoder could not be started: the decoder's path
// and the error's text.
QString notStartedReason(int error);

#endif
