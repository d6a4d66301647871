// The real program, copied into folders that lack what it needs, ends at once
// with -1 and shows nothing.
#include "testenv.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Copies the given libraries and the program into a fresh temporary folder, runs it there, and
// returns its exit code, or -1000 if it was killed after 60 seconds.
int runProgramWith(const QStringList& libraries)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/kelvrix";
    EXPECT_TRUE(testenv::copyInto(QStringList(libraries) << testenv::binDir() + "/kelvrix", dir.path()));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList());
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits after the kill so the process has ended before the temporary folder holding its
        // files is removed.
        p.waitForFinished();
        return -1000;  // still running: it showed a window
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
}

}  // namespace

TEST(ProgramStart, EndsWithMinusOneWhenACameraLibraryCannotBeLoaded)
{
    const QString bin = testenv::binDir();
    const QString noPrefix = QStringLiteral(KX_LOADER_LIBS) + "/noprefix/libdazavaz.so";
    struct Case {
        const char* what;
        QStringList libs;
    };
    const Case cases[] = {
        {"no camera library", {}},
        {"network library missing", {bin + "/libdazavaz.so"}},
        {"USB library missing", {bin + "/libzivozed.so"}},
        {"USB library without DllPrefix", {noPrefix, bin + "/libzivozed.so"}},
    };
    // On Unix only the low eight bits of the exit code come back, so an exit with -1 reads as 255.
    for (const Case& c : cases)
        EXPECT_EQ(runProgramWith(c.libs), 255) << c.what;
}
