// Runs the whole program in this process with the simulated cameras beside
// it, closes its window once it is shown, and checks the exit code is 0 and
// that the program ignores the signal of a file-size limit.
#include "app/exe_main.h"
#include "app/mainwindow.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QSettings>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

bool g_wasShown = false;
// A write past a file-size limit must fail as on a full disk, not kill the program.
bool g_fileSizeSignalIgnored = false;
// The camera libraries load on a thread of their own while the window is
// built: Qt must still take this thread for the main one.
bool g_wrongMainThread = false;

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("main() thread")))
        g_wrongMainThread = true;
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, text)));
}

void closeWhenShown()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (g_mw && g_mw->isVisible()) {
            g_wasShown = true;
            struct sigaction disposition {};
            g_fileSizeSignalIgnored = sigaction(SIGXFSZ, nullptr, &disposition) == 0 && disposition.sa_handler == SIG_IGN;
            timer->stop();
            g_mw->close();
        }
    });
    timer->start(100);
    // Never hang the suite: give up after a minute.
    QTimer::singleShot(60000, QCoreApplication::instance(), [] { QCoreApplication::exit(3); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(closeWhenShown)

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    qInstallMessageHandler(watchMessages);
    const int code = exe_main(argc, argv);
    std::printf("exit code %d, window shown: %s, application in the main thread: %s, SIGXFSZ ignored: %s\n", code,
                g_wasShown ? "yes" : "no", g_wrongMainThread ? "no" : "yes", g_fileSizeSignalIgnored ? "yes" : "no");
    const bool ok = code == 0 && g_wasShown && !g_wrongMainThread && g_fileSizeSignalIgnored;
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
