// What every test binary shares: the folder of the program under test and a
// private scratch folder.
#ifndef KELVRIX_TESTENV_H
#define KELVRIX_TESTENV_H

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/resource.h>

class QSignalSpy;

namespace testenv {

// The build's bin folder: the program, its camera libraries and language files.
QString binDir();
// The tests' own decoder (see DecoderSeam), kept out of the bin folder.
QString decoderSeamPath();
// A folder private to this test binary, removed when it ends.
QString scratchDir();

// Copies each file into the folder under its own name; false when one fails.
bool copyInto(const QStringList& files, const QString& folder);

// Handles this thread's events until the spy holds count signals; false when
// they have not come after a minute (a test then fails rather than hangs).
bool waitForSignals(QSignalSpy& spy, int count = 1);

// Handles this thread's events, calling the step (if any) between rounds,
// until the condition holds; false when it does not after two minutes. The
// bound only keeps a broken test from hanging: what is waited for is an event
// (an engine's answer, a frame), which a loaded machine delays by seconds.
bool handleUntil(const std::function<bool()>& done, const std::function<void()>& step = {});

// A full disk without mounting one: while it lives, no file of this process
// may grow beyond the limit, and a write beyond it fails with EFBIG instead of
// raising SIGXFSZ. Both are restored when it ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

}  // namespace testenv

#endif
