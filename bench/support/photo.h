// A photo-like colour picture for the benchmarks that open and save pictures.
#ifndef KELVRIX_BENCH_PHOTO_H
#define KELVRIX_BENCH_PHOTO_H

#include <QImage>

// The same every run: shading in broad waves, a dark disc, a bright bar and
// a diagonal step with hard edges, and a little grain (RGB888).
QImage benchPhoto(int width, int height);

#endif
