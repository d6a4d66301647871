// The program's one top-level window.
#ifndef KELVRIX_MAINWINDOW_H
#define KELVRIX_MAINWINDOW_H

#include "app/mainsettings.h"
#include "camera/sdk/vexanam.h"

#include <QMainWindow>

class MainWindow : public QMainWindow, public MainSettings {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QSize sizeHint() const override;

    // The network library's event callback (a library thread): only emits vexanamEvent.
    static void VexanamEventCallback(unsigned event, int param, void* ctx, VexanamEventExtra* extra);

signals:
    void vexanamEvent(unsigned event, unsigned param);

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern MainWindow* g_mw;

#endif
