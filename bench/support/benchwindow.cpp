#include "benchwindow.h"

#include "camera/LXLibLoader.h"

#include <QFile>
#include <QSettings>

QApplication* benchApplication()
{
    static int argc = 1;
    static char name[] = "kelvrix_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setOrganizationName(QStringLiteral("Brenvik"));
        QCoreApplication::setApplicationName(QStringLiteral("Kelvrix"));
        return new QApplication(argc, argv);
    }();
    return app;
}

BenchWindowSetup::BenchWindowSetup()
{
    benchApplication();
    // Never read or write the user's own settings: the store's file follows
    // the configuration folder, Qt's own settings the path.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    static LXLibLoader loader;
    static const bool loaded = loader.initLoader();
    m_ready = loaded;
}
