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
    // Starts or stops the mode; a start returns once the mode's page is ready.
    void process(eAdvMode mode);
    // The text to show while a mode starts; an empty text once it has.
    void busy(const QString& text);

public slots:
    void onEVFActionClicked();
    void onEDFActionClicked();

private:
    void toggle(eAdvMode mode);
    void start(eAdvMode mode);
    // Both buttons as the running mode and the camera allow.
    void applyEnabled();

    QAction* m_evfAct;
    QAction* m_edfAct;
    bool m_evfOn = false;
    bool m_edfOn = false;
    bool m_enabled = false;   // a camera to compose from is open
    bool m_starting = false;  // a mode is being started
};

#endif
