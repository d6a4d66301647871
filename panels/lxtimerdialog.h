// The wait dialog: counts whole seconds down and closes itself when the
// count is spent. It lives on the caller's stack for one exec().
#ifndef KELVRIX_LXTIMERDIALOG_H
#define KELVRIX_LXTIMERDIALOG_H

#include <QDialog>

class QLabel;
class QTimer;

class LxTimerDialog : public QDialog {
    Q_OBJECT
public:
    explicit LxTimerDialog(QWidget* parent);

    // Shows the number of seconds and starts counting; run exec() next.
    void startTimer(int const& seconds);

private slots:
    void countDown();

private:
    QLabel* m_countLabel = nullptr;
    int m_remaining = 0;
    QTimer* m_timer = nullptr;
};

#endif
