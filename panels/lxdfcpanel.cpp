/*
 * Builds the dark-field correction group: a capture button, an enable box that starts disabled, a
 * frame count from 1 to 99 starting at 10, a progress label and a wrapped tip. Its two private
 * slots turn widget signals into dfcStatusChanged and clickedDfcCapture, which the control panel's
 * wiring table sends to the host. The host in turn reads the count and sets the texts and box
 * states through the setters here.
 */
#include "lxdfcpanel.h"

#include "base/maploader.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// m_barParent is set in the initializer list before initPanel runs, and initNavBar hands it to
// createNavBar.
LxDfcPanel::LxDfcPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxDfcPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/dfc.png"), "ids_dfc");
}

void LxDfcPanel::initGroupBox()
{
    m_captureBtn = new QPushButton(g_ml->value("ids_capture"));
    m_enableBox = new QCheckBox(g_ml->value("ids_en"));
    // Correction needs a dark frame first.
    m_enableBox->setEnabled(false);
    m_countBox = new QSpinBox;
    m_countBox->setRange(1, 99);
    m_countBox->setValue(10);
    m_progress = new QLabel;
    connect(m_enableBox, &QCheckBox::stateChanged, this, &LxDfcPanel::onStatusChanged);
    connect(m_captureBtn, &QPushButton::clicked, this, &LxDfcPanel::onClickedDfcCapture);

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(g_ml->value("ids_qu")));
    count->addWidget(m_countBox);
    auto* grid = new QGridLayout;
    grid->addWidget(m_enableBox, 0, 0, 1, 7, Qt::AlignLeft);
    grid->addWidget(m_progress, 0, 7, Qt::AlignRight);
    grid->addWidget(m_captureBtn, 1, 0, 1, 4, Qt::AlignLeft);
    grid->addLayout(count, 1, 5, 1, 4, Qt::AlignRight);
    auto* tip = new QLabel(g_ml->value("IDD_CAMERADFC.tip"));
    tip->setWordWrap(true);

    auto* body = new QVBoxLayout;
    body->addLayout(grid);
    body->addWidget(tip);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
}

int LxDfcPanel::getCurrentNums() const
{
    return m_countBox->value();
}

void LxDfcPanel::setProgressInfo(const QString& text)
{
    m_progress->setText(text);
}

void LxDfcPanel::setBtnText(const QString& text)
{
    m_captureBtn->setText(text);
}

void LxDfcPanel::setCheckBoxChecked(bool checked)
{
    // A change of check state made here also emits stateChanged. It therefore reaches
    // onStatusChanged and emits dfcStatusChanged just as a user click would.
    m_enableBox->setChecked(checked);
}

void LxDfcPanel::setCheckBoxEnabled(bool enabled)
{
    m_enableBox->setEnabled(enabled);
}

void LxDfcPanel::enableDfc(bool on)
{
    m_captureBtn->setEnabled(on);
    m_countBox->setEnabled(on);
}

void LxDfcPanel::onStatusChanged(int)
{
    emit dfcStatusChanged(m_enableBox->isChecked());
}

void LxDfcPanel::onClickedDfcCapture(bool)
{
    emit clickedDfcCapture();
}
