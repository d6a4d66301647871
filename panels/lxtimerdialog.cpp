/*
 * A modal wait dialog that shows a count of seconds in a fixed-size label, lowers it on each
 * one-second timeout and accepts itself once it drops below 1, so exec() returns Accepted.
 */
#include "lxtimerdialog.h"

#include "base/globals.h"
#include "base/maploader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

LxTimerDialog::LxTimerDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(g_ml->value("IDD_WAIT.t"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint & ~Qt::WindowContextHelpButtonHint);

    auto* caption = new QLabel(g_ml->value("IDD_WAIT.p") + QLatin1Char(':'), this);
    m_countLabel = new QLabel(this);
    m_countLabel->setFixedSize(DpiScale(120), DpiScale(40));
    m_countLabel->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->addWidget(caption);
    row->addWidget(m_countLabel);
    setFixedSize(sizeHint());

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &LxTimerDialog::countDown);
}

void LxTimerDialog::startTimer(int const& seconds)
{
    m_remaining = seconds;
    m_countLabel->setNum(m_remaining);
    m_timer->start(1000);
}

void LxTimerDialog::countDown()
{
    // startTimer(3) shows 3, then 2, 1 and 0 at one-second steps and accepts on the third timeout.
    --m_remaining;
    m_countLabel->setNum(m_remaining);
    // Checked only after a step, so a wait of 0 still lasts one step.
    if (m_remaining < 1) {
        m_timer->stop();
        accept();
    }
}
