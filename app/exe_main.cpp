#include "exe_main.h"

#include "base/buildconfig.h"
#include "base/globals.h"
#include "app/mainwindow.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"
#include "picture/decoderkeeper.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFileInfo>

#include <csignal>
#include <future>

int exe_main(int argc, char* argv[])
{
    // Past a file-size limit (ulimit -f, quotas set so) a write then fails
    // with EFBIG, as on a full disk, where the signal would kill the program
    // mid-write: each writer keeps what it wrote and says why it stopped.
    std::signal(SIGXFSZ, SIG_IGN);

    g_langcnt = 19;
    g_zoomcnt = 12;

    QCoreApplication::setOrganizationName(QString::fromLocal8Bit(get__APP_ORG_NAME()));
    QCoreApplication::setOrganizationDomain(QString::fromLocal8Bit(get__APP_ORG_DOMAIN()));
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(get__APP_NAME()));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    // Nothing in the program draws with OpenGL: plain raster windows spare
    // loading the GL libraries when the first window is made.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);

    auto* app = new QApplication(argc, argv);

    // The camera libraries load on a thread of their own while the window is
    // built; it is shown only once they are in, and never when one of them
    // fails. The window calls no library before attachCameraLibraries. The
    // loader is never destroyed: the libraries stay loaded until the process
    // ends. (The loader starts after the application object: while it loads,
    // no other thread of the process can load a library, and the application
    // object loads its display plug-in.)
    auto* loader = new LXLibLoader;
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    std::future<bool> loaded = std::async(std::launch::async, [loader, folder] { return loader->initLoader(folder); });

    auto* texts = new MapLoader;
    // Picture decoders made ready while the window is built; they end after it.
    auto* decoders = new DecoderKeeper;
    auto* window = new MainWindow;
    int exitCode = -1;
    if (loaded.get()) {
        window->attachCameraLibraries();
        const QRect desktop = QApplication::desktop()->geometry();
        window->move((desktop.width() - 1000) / 2, (desktop.height() - 800) / 2);
        window->setWindowState(Qt::WindowMaximized);
        app->installEventFilter(window);
        window->show();
        exitCode = app->exec();
    }

    delete window;
    delete decoders;
    delete texts;
    delete app;
    return exitCode;
}
