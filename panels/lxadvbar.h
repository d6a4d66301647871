// The processing tool bar: live stitching and live extended depth of field,
// of which at most one runs at a time.
#ifndef KELVRIX_LXADVBAR_H
#define KELVRIX_LXADVBAR_H

#include "base/records.h"

#include <QToolBar>

class LxAdvBar : public QToolBar {
    Q_OBJECT
public:
    // Both actions start disabled: processing needs an open camera.
    explicit LxAdvBar(QWidget* parent = nullptr);

    void enableAdv(bool on);
    // Switches off whichever mode is on, reporting it.
    void reset();
    // After a mode was asked for: a mode that did not start shows released.
    void showRunning(bool running);

    QAction* stitchAction() const { return m_evfAct; }
    QAction* edfAction() const { return m_edfAct; }

signals:
    void process(eAdvMode mode);

public slots:
    void onEVFActionClicked();
    void onEDFActionClicked();

private:
    QAction* m_evfAct;
    QAction* m_edfAct;
    bool m_evfOn = false;
    bool m_edfOn = false;
};

#endif
