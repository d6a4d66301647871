// The limits decoders run under on this machine: measured by a decoder's
// calibration (the time its reference pictures take to open), ahead at the
// program's start (DecoderKeeper) or at the first open that needs them,
// and once more a run, for the first decoder about to be stopped for its
// processor time; the mean of the two the run's limits from then on.
//
// State: the limits measured, whether the run's one measurement again was
// made, and the calibration made ahead (under way, or why it failed), under
// one mutex of this file's; calibrations are made one at a time, under
// another, which is taken first.
#ifndef KELVRIX_DECODERLIMITS_H
#define KELVRIX_DECODERLIMITS_H

#include "picture/limitfigures.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Measured by a decoder's calibration the first time it is asked for (or
// ahead of it, by a DecoderKeeper), then kept; measured again when a decoder
// first reaches its processor limit in a run, before it is stopped. False,
// with the reason, when no calibration could be had: no decoder then runs
// (the next call tries again).
bool decoderLimits(DecoderLimits& limits, QString* reason = nullptr, const std::atomic_bool* cancel = nullptr);

// The hard processor-time limit the program runs under, which every
// decoder inherits, in seconds, when the last calibration found it too low
// for the costliest picture (or ran into it itself); 0 otherwise. Such a
// calibration fails (decoderLimits).
int64_t processorLimitTooLow();

// The memory any decoder may take, measured or not: the picture budget and
// what it needs to start.
int64_t memoryLimit();

// The processor time the EXIF step of a save may take for the program's own
// file of so many bytes, besides the part of the file whose entries it keeps.
int64_t storeCostNs(const DecoderLimits& limits, int64_t bytes);

// A fresh processor limit for a decoder about to be stopped for it,
// stretched by besides (a store's own part): the run's one measurement
// again, made by the first decoder to ask, the others waiting for it and
// getting its figures; 0 when none could be had.
std::function<int64_t()> remeasured(const std::atomic_bool* cancel, int64_t besides = 0);

// The calibration made ahead's limits, for a decoder started before they
// were measured.
Ahead aheadLimits(DecoderLimits& limits, QString& reason);

// The calibration made ahead: said to be under way (or not, when it could
// not be started, or its keeper ends), and made.
void setMeasuringAhead(bool measuring);
void measureAhead(const std::atomic_bool* cancel);

// Another decoder set (decodertesting.h): its limits are measured anew.
void forgetLimits();

#endif
