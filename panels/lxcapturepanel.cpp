/*
 * Builds the body the capture panels share: snapshot and record buttons above a grid holding the
 * preview and still resolution boxes. The host fills the boxes, picks their indices and switches
 * the widgets on through enableUI. User picks and clicks leave as the panel's signals. Unlike the
 * other panels, the constructor does not call initPanel.
 */
#include "lxcapturepanel.h"

#include "base/globals.h"
#include "base/maploader.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

LxCapturePanel::LxCapturePanel(QWidget* barParent)
    : m_barParent(barParent)
{
}

void LxCapturePanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/res.png"), "ids_capres");
}

void LxCapturePanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(createCaptureRows());
}

QVBoxLayout* LxCapturePanel::createCaptureRows()
{
    auto* rows = new QVBoxLayout;
    rows->setMargin(5);
    rows->setSpacing(0);
    rows->addLayout(createButtonRow());
    // Each box spans 5 columns after the caption column.
    rows->addLayout(createResolutionGrid(5));
    return rows;
}

QHBoxLayout* LxCapturePanel::createButtonRow()
{
    const QSize iconSize(DpiScale(45), DpiScale(45));
    m_snapBtn = new QPushButton(QIcon(QStringLiteral(":/images/capture.png")), g_ml->value("ids_snap"));
    m_recordBtn = new QPushButton;
    for (QPushButton* button : {m_snapBtn, m_recordBtn}) {
        button->setFixedHeight(ICONBUTTONHEIGHT);
        button->setIconSize(iconSize);
        // Both buttons stay disabled until the host enables them through enableUI kinds 0 and 1.
        button->setEnabled(false);
    }
    m_snapBtn->setShortcut(Qt::Key_F8);
    // Gives the record button its icon, text and F9 shortcut in the not-recording look.
    setRecordState(false);
    connect(m_snapBtn, &QPushButton::clicked, this, &LxCapturePanel::clickedBtnCapture);
    connect(m_recordBtn, &QPushButton::clicked, this, &LxCapturePanel::clickedBtnRecord);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addWidget(m_snapBtn);
    buttons->addWidget(m_recordBtn);
    return buttons;
}

QGridLayout* LxCapturePanel::createResolutionGrid(int boxSpan)
{
    m_previewBox = new QComboBox;
    m_snapBox = new QComboBox;
    // Every index change is forwarded, including those made by clear (index -1), by the first
    // addItem into an empty box (index 0) and by setCurrentIndex.
    connect(m_previewBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxCapturePanel::curPrevResIndexChanged);
    connect(m_snapBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxCapturePanel::curSnapResIndexChanged);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    grid->addWidget(new QLabel(g_ml->value("IDD_CAMERATRIGGER.live")), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_previewBox, 0, 1, 1, boxSpan);
    grid->addWidget(new QLabel(g_ml->value("ids_snap") + QLatin1Char(':')), 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_snapBox, 1, 1, 1, boxSpan);
    return grid;
}

void LxCapturePanel::appendPreviewRes(const QString& text)
{
    m_previewBox->addItem(text);
}

void LxCapturePanel::appendSnapRes(const QString& text)
{
    m_snapBox->addItem(text);
}

void LxCapturePanel::setPreviewBoxIndex(int index)
{
    // A programmatic index emits curPrevResIndexChanged too, whenever it changes the index.
    m_previewBox->setCurrentIndex(index);
}

void LxCapturePanel::setSnapBoxIndex(int index)
{
    m_snapBox->setCurrentIndex(index);
}

void LxCapturePanel::setRecordState(bool recording)
{
    m_recordBtn->setIcon(QIcon(recording ? QStringLiteral(":/images/record_stop.png")
                                         : QStringLiteral(":/images/record_start.png")));
    // One button serves both start and stop, so only its icon and text switch, and F9 reaches it
    // in either state.
    m_recordBtn->setText(g_ml->value(recording ? "ids_stop" : "ids_reco"));
    m_recordBtn->setShortcut(Qt::Key_F9);
}

void LxCapturePanel::enableUI(int kind, bool enable)
{
    // Any kind other than 0 to 3 is ignored.
    switch (kind) {
    case 0:
        m_snapBtn->setEnabled(enable);
        break;
    case 1:
        m_recordBtn->setEnabled(enable);
        break;
    case 2:
        m_snapBox->setEnabled(enable);
        break;
    case 3:
        m_previewBox->setEnabled(enable);
        break;
    default:
        break;
    }
}

void LxCapturePanel::clearComBox()
{
    // Clearing each box emits its index signal with -1.
    m_previewBox->clear();
    m_snapBox->clear();
}
