/*
 * Gives the test binaries their shared folders and helpers. FileSizeLimit keeps the old limit and
 * signal handler so the destructor can put both back. The two wait loops keep handling events
 * until a deadline.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace testenv {

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString decoderSeamPath()
{
    return QStringLiteral(KELVRIX_DECODER_SEAM_PATH);
}

bool copyInto(const QStringList& files, const QString& folder)
{
    bool ok = true;
    for (const QString& file : files)
        ok = QFile::copy(file, folder + "/" + QFileInfo(file).fileName()) && ok;
    return ok;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // Ignoring SIGXFSZ makes a write past the limit fail instead of ending the process.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    // Only the soft limit changes. isSet() is false when setrlimit refuses.
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_handler);
}

bool waitForSignals(QSignalSpy& spy, int count)
{
    const QDeadlineTimer limit(60 * 1000);
    while (spy.size() < count && !limit.hasExpired())
        spy.wait(100);
    return spy.size() >= count;
}

bool handleUntil(const std::function<bool()>& done, const std::function<void()>& step)
{
    const QDeadlineTimer limit(120 * 1000);
    while (!done() && !limit.hasExpired()) {
        if (step)
            step();
        QTest::qWait(5);
    }
    // done() is checked once more, so a condition met at the deadline still counts.
    return done();
}

}  // namespace testenv
