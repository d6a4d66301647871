// What the benchmarks that build the main window share: the application
// object, settings kept apart from the user's, and the camera libraries
// loaded once per run, as the program loads them.
#ifndef KELVRIX_BENCH_BENCHWINDOW_H
#define KELVRIX_BENCH_BENCHWINDOW_H

#include <QApplication>
#include <QTemporaryDir>

// The one application object, on the offscreen platform unless another is
// named, under the program's organisation and application names.
QApplication* benchApplication();

// Points the settings store at a fresh folder for its lifetime and loads the
// camera libraries (once); ready() is false when they are not beside the
// benchmark.
class BenchWindowSetup {
public:
    BenchWindowSetup();
    bool ready() const { return m_ready; }

private:
    QTemporaryDir m_settings;
    bool m_ready = false;
};

#endif
