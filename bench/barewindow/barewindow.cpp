// A bare Qt main window, maximised and shown, and nothing else: what any Qt
// program pays from process start to its first window. With --raster it
// draws its widgets without OpenGL, as kelvrix does, so the first window does
// not load the GL libraries.
#include <QApplication>
#include <QMainWindow>

#include <cstring>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    if (argc > 1 && std::strcmp(argv[1], "--raster") == 0)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    return app.exec();
}
