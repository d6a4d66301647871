// FIFOs in the way of code that reads files: the open of a FIFO for reading
// waits for a writer, for good when none comes. A fault then fails its test
// and never hangs the suite.
#ifndef KELVRIX_TESTS_FIFOS_H
#define KELVRIX_TESTS_FIFOS_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO at path, in place of whatever was there; its folder is made.
inline void makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << qPrintable(path);
}

// Runs work on a thread of its own and tells whether it came back. Any FIFO
// of fifos that work still waits on after two minutes is given a writer that
// goes at once, which ends the wait. The FIFOs are reached through readers of
// our own opened beforehand, so they are found after being renamed too.
inline bool returns(const std::function<void()>& work, const QStringList& fifos)
{
    std::vector<int> readers;
    for (const QString& fifo : fifos) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0) << qPrintable(fifo);
        if (fd >= 0)
            readers.push_back(fd);
    }
    std::future<void> done = std::async(std::launch::async, work);
    const bool returned = done.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        for (const int reader : readers) {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(reader);
            const int writer = ::open(self.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
    }
    for (const int reader : readers)
        ::close(reader);
    return returned;
}

#endif
