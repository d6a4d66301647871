// The main of every test binary: the application runs on the offscreen
// platform, and the settings store and scratch files live in a temporary
// folder that is removed at the end, so no test touches the user's settings.
#include "testenv.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QTemporaryDir* g_scratch = nullptr;
}

namespace testenv {
QString scratchDir()
{
    return g_scratch->path();
}
}  // namespace testenv

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    g_scratch = &scratch;
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", scratch.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path() + "/config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch.path() + "/config");

    QCoreApplication::setOrganizationName("Brenvik");
    QCoreApplication::setApplicationName("Kelvrix");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
