// The pictures that cost a decoder the most processor time a pixel, made
// from a photo-like picture at the highest quality: the calibration opens
// small ones to measure this machine, and the tests and benchmarks open
// them at the largest sizes the program opens.
#ifndef KELVRIX_REFERENCEPICTURES_H
#define KELVRIX_REFERENCEPICTURES_H

#include <QByteArray>

#include <array>
#include <cstddef>
#include <vector>

// A photo-like picture's samples, channels interleaved: smooth shades with
// the grain of a sensor, as much as makes a grey JPEG of a photo at the
// highest quality as dense as the JPEG work's reckoning (jpegscans.h) takes
// a photo to be, so that every coder has as much to do as with a photo.
std::vector<unsigned char> photoSamples(int width, int height, int channels);

// Files of the samples; empty when the library could not write one.
// A JPEG at quality 100 of one channel (grey) or four (CMYK).
QByteArray jpegOf(const std::vector<unsigned char>& samples, int width, int height, int channels, bool progressive,
                  bool arithmetic);
// An interlaced RGBA PNG, every row filtered by the costliest filter to undo.
QByteArray interlacedPngOf(const std::vector<unsigned char>& samples, int width, int height);
// An RGB TIFF in the logarithmic luminance coding, which the TIFF library
// decodes at the most processor time a sample.
QByteArray logLuvTiffOf(const std::vector<unsigned char>& samples, int width, int height);

// The kinds the calibration weighs, each a square picture made from
// photoSamples of its channels: a grey JPEG (first: the JPEG foresight's
// scale), its progressive and arithmetic-coded twins, a CMYK JPEG, an
// interlaced RGBA PNG and an RGB TIFF in logarithmic luminance. Kinds of
// the same channels follow one another, so that their samples are made once.
struct ReferenceKind {
    const char* key;   // one word: grey, progressive, arithmetic, cmyk, png, logluv
    const char* name;  // as a message names it
    int channels;
    QByteArray (*make)(const std::vector<unsigned char>& samples, int side);
};
constexpr std::size_t kReferenceKindCount = 6;
extern const std::array<ReferenceKind, kReferenceKindCount> kReferenceKinds;

#endif
