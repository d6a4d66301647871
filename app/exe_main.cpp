#include "exe_main.h"

#include "base/buildconfig.h"
#include "base/globals.h"
#include "app/mainwindow.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFileInfo>
#include <QThread>

#include <future>

int exe_main(int argc, char* argv[])
{
    g_langcnt = 19;
    g_zoomcnt = 12;

    QCoreApplication::setOrganizationName(QString::fromLocal8Bit(get__APP_ORG_NAME()));
    QCoreApplication::setOrganizationDomain(QString::fromLocal8Bit(get__APP_ORG_DOMAIN()));
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(get__APP_NAME()));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    // The camera libraries load while the application object is made; no
    // window is built before they are in. The loader is never destroyed: the
    // libraries stay loaded until the process ends.
    auto* loader = new LXLibLoader;
    // Qt takes the first thread that asks for its thread data as the main
    // one: this thread asks before the loader's thread makes its libraries.
    QThread::currentThread();
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    std::future<bool> loaded = std::async(std::launch::async, [loader, folder] { return loader->initLoader(folder); });

    auto* app = new QApplication(argc, argv);

    int exitCode = -1;
    MapLoader* texts = nullptr;
    MainWindow* window = nullptr;
    if (loaded.get()) {
        texts = new MapLoader;
        window = new MainWindow;
        const QRect desktop = QApplication::desktop()->geometry();
        window->move((desktop.width() - 1000) / 2, (desktop.height() - 800) / 2);
        window->setWindowState(Qt::WindowMaximized);
        app->installEventFilter(window);
        window->show();
        exitCode = app->exec();
    }

    delete window;
    delete texts;
    delete app;
    return exitCode;
}
