// What the measurement benchmarks share: a patterned test picture and a
// drawing of many shapes as a user makes them.
#ifndef KELVRIX_BENCH_DRAWING_H
#define KELVRIX_BENCH_DRAWING_H

#include "measure/lxshape.h"

#include <QImage>

#include <memory>
#include <vector>

// A 1920 x 1080 picture that no encoder squeezes to nothing.
QImage benchPicture();
// n shapes inside the picture: mostly lines and boxes, some polygons,
// traced curves, texts and points.
std::vector<std::unique_ptr<LxShape>> benchDrawing(int n);

#endif
