/*
 * Builds an extended capture panel with four parts. There are focus-motor step buttons and a
 * slider, and a light-source slider. There is a timed capture series: an interval followed by one
 * of three modes (continuous, a count, or a total time), with optional light compensation. There
 * is also a date, time and temperature readout that can be emitted as a watermark. The inputs are
 * loaded from the settings store at construction and saved at destruction. enableUI with kind 15
 * unlocks the inputs and starts a one-second timer that refreshes the readout. The start button
 * validates the inputs, locks them while the series runs and emits startCapture.
 */
#include "lxoemcapturepanel_dunmo.h"

#include "base/clock.h"
#include "base/globals.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "panels/lxctrlpanel.h"
#include "panels/slidersetter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Slider units moved by one press of a coarse or a fine step button.
constexpr int kCoarseStep = 10;
constexpr int kFineStep = 2;
// First-run defaults, in seconds: a span of 300 is 5 minutes, and a total of 86400 is 24 hours.
// kInfoInterval is the readout timer's period in milliseconds.
constexpr int kDefaultSpan = 300;
constexpr int kDefaultNumber = 10;
constexpr int kDefaultTotalTime = 86400;
constexpr int kDefaultLightComp = 3;
constexpr int kInfoInterval = 1000;

// The values index the radio-button array in setCapMode, so their order must stay continuous,
// count, total time.
enum CapMode { CapContinuous = 0, CapNumber = 1, CapTotalTime = 2 };

QSpinBox* spinBox(const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

QPushButton* stepButton(const char* name, const char* text)
{
    auto* button = new QPushButton(QLatin1String(text));
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(DpiScale(28), DpiScale(28));
    return button;
}

// With colon set, a ':' follows the translated text; the readout captions use this.
QLabel* caption(const char* id, bool colon = false)
{
    return new QLabel(colon ? g_ml->value(id) + QLatin1Char(':') : g_ml->value(id));
}

// A row of stretches around the widgets.
QHBoxLayout* spreadRow(std::initializer_list<QWidget*> widgets)
{
    // For n widgets the row holds n+1 stretches, which spreads the widgets evenly across the
    // width.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
        row->addStretch();
    }
    return row;
}
}  // namespace

LxOemCapturePanel_DUNMO::LxOemCapturePanel_DUNMO(QWidget* parent)
    : LxCapturePanel(parent)
{
    // loadCapParams writes into the input widgets, so it has to follow initPanel.
    initPanel();
    loadCapParams();
}

LxOemCapturePanel_DUNMO::~LxOemCapturePanel_DUNMO()
{
    // The timer is stopped and deleted first. Then the inputs are saved as they stand, including
    // the values of modes not selected.
    startInfoTimer(false);
    saveCapParams();
}

void LxOemCapturePanel_DUNMO::initGroupBox()
{
    auto* body = new QVBoxLayout;
    body->setMargin(5);
    body->setSpacing(5);
    body->addLayout(createCaptureRows());
    body->addWidget(initFocusGrpBox());
    body->addWidget(initLightGrpBox());
    body->addWidget(initCapGrpBox());
    body->addWidget(initInfoGrpBox());
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
    // The capture mode is not kept in the settings. Each session starts continuous, which leaves
    // the count and total-time boxes disabled.
    setCapMode(CapContinuous);
}

QGroupBox* LxOemCapturePanel_DUNMO::initFocusGrpBox()
{
    m_coarseAddBtn = stepButton("coarseAdd", "+");
    m_coarseReduceBtn = stepButton("coarseReduce", "-");
    m_fineAddBtn = stepButton("fineAdd", "+");
    m_fineReduceBtn = stepButton("fineReduce", "-");
    m_focusSlider = new QSlider(Qt::Vertical);
    m_focusSlider->setObjectName(QStringLiteral("focus"));
    m_focusMax = new QLabel;
    m_focusMin = new QLabel;
    connect(m_coarseAddBtn, &QPushButton::clicked, this, &LxOemCapturePanel_DUNMO::onCoarseAddCkbClicked);
    connect(m_coarseReduceBtn, &QPushButton::clicked, this, &LxOemCapturePanel_DUNMO::onCoarseReduceCkbClicked);
    connect(m_fineAddBtn, &QPushButton::clicked, this, &LxOemCapturePanel_DUNMO::onFineAddCkbClicked);
    connect(m_fineReduceBtn, &QPushButton::clicked, this, &LxOemCapturePanel_DUNMO::onFineReduceCkbClicked);
    // Dragging moves the motor only once the slider is let go.
    connect(m_focusSlider, &QSlider::sliderReleased, this, &LxOemCapturePanel_DUNMO::onFocusSliderReleased);

    auto* steps = new QVBoxLayout;
    // Each row pairs a caption key with its + and − buttons, which are laid out in a 3:1:1 ratio.
    const std::pair<const char*, std::pair<QPushButton*, QPushButton*>> rows[] = {
        {"IDD_CAMERAMOTOR.c", {m_coarseAddBtn, m_coarseReduceBtn}},
        {"IDD_CAMERAMOTOR.f", {m_fineAddBtn, m_fineReduceBtn}},
    };
    for (const auto& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(20);
        line->addWidget(caption(row.first), 3);
        line->addWidget(row.second.first, 1);
        line->addWidget(row.second.second, 1);
        steps->addLayout(line);
    }
    auto* ends = new QVBoxLayout;
    ends->addWidget(m_focusMax);
    ends->addStretch();
    ends->addWidget(m_focusMin);

    auto* layout = new QHBoxLayout;
    layout->setSpacing(5);
    layout->setMargin(5);
    layout->addLayout(steps);
    layout->addStretch();
    layout->addLayout(ends);
    layout->addWidget(m_focusSlider);
    auto* group = new QGroupBox(g_ml->value("ids_focus"));
    group->setLayout(layout);
    return group;
}

QGroupBox* LxOemCapturePanel_DUNMO::initLightGrpBox()
{
    m_lightValue = new QLabel(QStringLiteral("0"));
    m_lightSlider = new QSlider(Qt::Horizontal);
    m_lightSlider->setObjectName(QStringLiteral("light"));
    // sliderMoved fires only while the user drags, so setLightSourceValue does not echo a value
    // back to the camera.
    connect(m_lightSlider, &QSlider::sliderMoved, this, &LxOemCapturePanel_DUNMO::onLightSliderMoved);

    auto* row = new QHBoxLayout;
    row->addWidget(caption("ids_off"));
    row->addStretch();
    row->addWidget(m_lightValue);
    row->addStretch();
    row->addWidget(caption("ids_high"));
    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    layout->setMargin(5);
    layout->addLayout(row);
    layout->addWidget(m_lightSlider);
    auto* group = new QGroupBox(g_ml->value("ids_lightsource"));
    group->setLayout(layout);
    return group;
}

QGroupBox* LxOemCapturePanel_DUNMO::initCapGrpBox()
{
    // Seconds go up to 60 here, so getCapTime can reach 999*60+60 = 60000 s.
    m_spanMinutes = spinBox("spanMinutes", 0, 999);
    m_spanSeconds = spinBox("spanSeconds", 0, 60);
    m_continuousBtn = new QRadioButton(g_ml->value("IDD_CAMERATRIGGER.lp"));
    m_continuousBtn->setObjectName(QStringLiteral("continuous"));
    m_numberBtn = new QRadioButton(g_ml->value("ids_capnum"));
    m_numberBtn->setObjectName(QStringLiteral("number"));
    // The count starts at 1, so a count of zero cannot be entered.
    m_numberBox = spinBox("numberBox", 1, 9999);
    m_totalBtn = new QRadioButton(g_ml->value("ids_captt"));
    m_totalBtn->setObjectName(QStringLiteral("totalTime"));
    m_totalHours = spinBox("totalHours", 0, 199);
    m_totalMinutes = spinBox("totalMinutes", 0, 59);
    m_compBox = new QCheckBox(g_ml->value("ids_capls"));
    m_compBox->setObjectName(QStringLiteral("lightComp"));
    m_compSeconds = spinBox("lightCompSeconds", 1, 3600);
    m_compSeconds->setEnabled(false);
    m_startBtn = new QPushButton(QIcon(QStringLiteral(":/images/dunmo.svg")), g_ml->value("ids_strtdspz"));
    m_startBtn->setObjectName(QStringLiteral("start"));
    m_startBtn->setFixedHeight(ICONBUTTONHEIGHT);
    m_startBtn->setIconSize(QSize(DpiScale(45), DpiScale(45)));
    // All three radios share one slot, which tells them apart by sender().
    for (QRadioButton* button : {m_continuousBtn, m_numberBtn, m_totalBtn})
        connect(button, &QRadioButton::clicked, this, &LxOemCapturePanel_DUNMO::onCapModeRadioClicked);
    connect(m_compBox, &QCheckBox::clicked, this, &LxOemCapturePanel_DUNMO::onCapCompCkbClicked);
    connect(m_startBtn, &QPushButton::clicked, this, &LxOemCapturePanel_DUNMO::onCapBtnClicked);

    auto* grid = new QGridLayout;
    grid->addWidget(caption("ids_capspan"), 0, 0, 1, 8);
    grid->addWidget(m_spanMinutes, 0, 8, 1, 2);
    grid->addWidget(caption("ids_ssmi"), 0, 10);
    grid->addWidget(m_spanSeconds, 0, 11, 1, 2);
    grid->addWidget(caption("ids_ssec"), 0, 13);
    grid->addWidget(m_continuousBtn, 1, 0);
    grid->addWidget(m_numberBtn, 2, 0);
    grid->addWidget(m_numberBox, 2, 1, 1, 6);
    grid->addWidget(m_totalBtn, 3, 0);
    grid->addWidget(m_totalHours, 3, 1, 1, 2);
    grid->addWidget(caption("ids_sshr"), 3, 3);
    grid->addWidget(m_totalMinutes, 3, 4, 1, 2);
    grid->addWidget(caption("ids_ssmi"), 3, 6);
    grid->addWidget(m_compBox, 4, 0);
    grid->addWidget(m_compSeconds, 4, 1, 1, 5);
    grid->addWidget(caption("ids_ssec"), 4, 6);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    layout->setMargin(5);
    layout->addLayout(grid);
    layout->addWidget(m_startBtn);
    auto* group = new QGroupBox(g_ml->value("ids_dspz"));
    group->setLayout(layout);
    return group;
}

QGroupBox* LxOemCapturePanel_DUNMO::initInfoGrpBox()
{
    m_dateValue = new QLabel;
    m_timeValue = new QLabel;
    m_tempValue = new QLabel;
    m_dateBox = new QCheckBox(g_ml->value("ids_date"));
    m_dateBox->setObjectName(QStringLiteral("watermarkDate"));
    m_timeBox = new QCheckBox(g_ml->value("ids_time"));
    m_timeBox->setObjectName(QStringLiteral("watermarkTime"));
    m_tempBox = new QCheckBox(g_ml->value("ids_stemp"));
    m_tempBox->setObjectName(QStringLiteral("watermarkTemp"));
    // Ticking a watermark box refreshes the readout and the watermark at once, without waiting up
    // to a second for the timer.
    for (QCheckBox* box : {m_dateBox, m_timeBox, m_tempBox})
        connect(box, &QCheckBox::clicked, this, &LxOemCapturePanel_DUNMO::onInfoCkbClicked);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(5);
    layout->setMargin(5);
    layout->addLayout(spreadRow({caption("ids_date", true), m_dateValue, caption("ids_time", true), m_timeValue,
                                 caption("ids_stemp", true), m_tempValue}));
    layout->addWidget(caption("ids_watermark"));
    layout->addLayout(spreadRow({m_dateBox, m_timeBox, m_tempBox}));
    auto* group = new QGroupBox;
    group->setLayout(layout);
    return group;
}

void LxOemCapturePanel_DUNMO::loadCapParams()
{
    SettingsStore store;
    const int span = store.value(QStringLiteral("OemCaptureTime"), kDefaultSpan).toInt();
    // The stored span is in seconds: 300 splits into 5 min 0 s. QSpinBox clamps a stored value
    // that falls outside a box's range.
    m_spanMinutes->setValue(span / 60);
    m_spanSeconds->setValue(span % 60);
    m_numberBox->setValue(store.value(QStringLiteral("OemCaptureNumber"), kDefaultNumber).toInt());
    const int total = store.value(QStringLiteral("OemCaptureTotalTime"), kDefaultTotalTime).toInt();
    // Example: 86400 gives 24 h and 86400 % 3600 / 60 = 0 min. Seconds below a whole minute are
    // dropped.
    m_totalHours->setValue(total / 3600);
    m_totalMinutes->setValue(total % 3600 / 60);
    m_compSeconds->setValue(store.value(QStringLiteral("OemCaptureLightComp"), kDefaultLightComp).toInt());
    m_dateBox->setChecked(store.value(QStringLiteral("OemCaptureWatermarkDate"), false).toBool());
    m_timeBox->setChecked(store.value(QStringLiteral("OemCaptureWatermarkTime"), false).toBool());
    m_tempBox->setChecked(store.value(QStringLiteral("OemCaptureWatermarkTemp"), false).toBool());
}

void LxOemCapturePanel_DUNMO::saveCapParams() const
{
    SettingsStore store;
    // Saved in seconds, the same unit that loadCapParams splits apart again.
    store.setValue(QStringLiteral("OemCaptureTime"), getCapTime());
    store.setValue(QStringLiteral("OemCaptureNumber"), m_numberBox->value());
    // Saved whatever the mode is, so the total survives a session spent in another mode.
    store.setValue(QStringLiteral("OemCaptureTotalTime"), m_totalHours->value() * 3600 + m_totalMinutes->value() * 60);
    store.setValue(QStringLiteral("OemCaptureLightComp"), m_compSeconds->value());
    store.setValue(QStringLiteral("OemCaptureWatermarkDate"), m_dateBox->isChecked());
    store.setValue(QStringLiteral("OemCaptureWatermarkTime"), m_timeBox->isChecked());
    store.setValue(QStringLiteral("OemCaptureWatermarkTemp"), m_tempBox->isChecked());
}

void LxOemCapturePanel_DUNMO::enableUI(int kind, bool enable)
{
    // Only kind 15 touches this panel's own inputs and the readout timer. Every kind is still
    // passed to the base class.
    if (kind == 15) {
        enableInputs(enable);
        startInfoTimer(enable);
    }
    LxCapturePanel::enableUI(kind, enable);
}

void LxOemCapturePanel_DUNMO::enableInputs(bool on)
{
    // Widgets whose enabling also depends on the mode or on the compensation box are handled after
    // this loop.
    for (QWidget* input : std::initializer_list<QWidget*> {
             m_coarseAddBtn, m_coarseReduceBtn, m_fineAddBtn, m_fineReduceBtn, m_focusSlider, m_lightSlider,
             m_spanMinutes, m_spanSeconds, m_continuousBtn, m_numberBtn, m_totalBtn, m_compBox, m_startBtn,
             m_dateBox, m_timeBox, m_tempBox})
        input->setEnabled(on);
    m_numberBox->setEnabled(on && m_capMode == CapNumber);
    m_totalHours->setEnabled(on && m_capMode == CapTotalTime);
    m_totalMinutes->setEnabled(on && m_capMode == CapTotalTime);
    m_compSeconds->setEnabled(on && m_compBox->isChecked());
}

int LxOemCapturePanel_DUNMO::switchFocusVal(const int& value) const
{
    // Mirrors a value within the slider's range. With a range of 0 to 1000, camera 300 becomes
    // slider 700, and 700 maps back to 300, because the map is its own inverse.
    return m_focusSlider->minimum() + m_focusSlider->maximum() - value;
}

void LxOemCapturePanel_DUNMO::setFocusValue(int value, int minimum, int maximum)
{
    // The range is set first, because switchFocusVal mirrors against the slider's new minimum and
    // maximum.
    setSliderRange(m_focusSlider, minimum, maximum);
    m_focusSlider->setValue(switchFocusVal(value));
    m_focusMax->setText(QString::number(maximum));
    m_focusMin->setText(QString::number(minimum));
}

void LxOemCapturePanel_DUNMO::setLightSourceValue(int value, int minimum, int maximum)
{
    setSliderValue(m_lightSlider, value, minimum, maximum);
    // The label shows the value passed in, even where the slider clamped it to its range.
    m_lightValue->setText(QString::number(value));
}

void LxOemCapturePanel_DUNMO::setAutoCapStatus(const bool& running)
{
    // A repeat of the current state is ignored, so the inputs and the button are not touched
    // again.
    if (running == m_running)
        return;
    m_running = running;
    // The inputs stay locked while the series runs; the watermark keeps
    // refreshing, so that every captured image carries its own moment.
    enableInputs(!running);
    // The start button must stay usable to stop the series, even though enableInputs(!running) has
    // just disabled it.
    m_startBtn->setEnabled(true);
    m_startBtn->setText(g_ml->value(running ? "ids_stopdspz" : "ids_strtdspz"));
}

int LxOemCapturePanel_DUNMO::getCapTime() const
{
    return m_spanMinutes->value() * 60 + m_spanSeconds->value();
}

int LxOemCapturePanel_DUNMO::getCapNum() const
{
    // Returns 0 unless count mode is selected, whatever the spin box holds.
    return m_capMode == CapNumber ? m_numberBox->value() : 0;
}

int LxOemCapturePanel_DUNMO::getCapTotalTime() const
{
    // Example: 2 h 30 min gives 7200+1800 = 9000 s. Outside total-time mode the result is 0.
    return m_capMode == CapTotalTime ? m_totalHours->value() * 3600 + m_totalMinutes->value() * 60 : 0;
}

int LxOemCapturePanel_DUNMO::getLightCompTime() const
{
    // 0 whenever compensation is unticked.
    return m_compBox->isChecked() ? m_compSeconds->value() : 0;
}

void LxOemCapturePanel_DUNMO::stepFocus(int steps)
{
    // QSlider clamps the stepped value, and the value emitted is read back after clamping and
    // mirrored into camera units. So + lowers the camera value. Example: with a range of 0 to 1000
    // and the slider at 995, coarse + stops at 1000 and emits 0.
    m_focusSlider->setValue(m_focusSlider->value() + steps);
    emit focusValueChanged(switchFocusVal(m_focusSlider->value()));
}

void LxOemCapturePanel_DUNMO::onCoarseAddCkbClicked()
{
    stepFocus(kCoarseStep);
}

void LxOemCapturePanel_DUNMO::onCoarseReduceCkbClicked()
{
    stepFocus(-kCoarseStep);
}

void LxOemCapturePanel_DUNMO::onFineAddCkbClicked()
{
    stepFocus(kFineStep);
}

void LxOemCapturePanel_DUNMO::onFineReduceCkbClicked()
{
    stepFocus(-kFineStep);
}

void LxOemCapturePanel_DUNMO::onFocusSliderReleased()
{
    // Mirrored into camera units, the same way the step buttons do it.
    emit focusValueChanged(switchFocusVal(m_focusSlider->value()));
}

void LxOemCapturePanel_DUNMO::onLightSliderMoved(int value)
{
    m_lightValue->setText(QString::number(value));
    emit lightValueChanged(value);
}

void LxOemCapturePanel_DUNMO::setCapMode(const int& mode)
{
    m_capMode = mode;
    QRadioButton* const buttons[] = {m_continuousBtn, m_numberBtn, m_totalBtn};
    // mode must be 0 to 2, because it indexes the array directly.
    buttons[mode]->setChecked(true);
    // A box follows the mode only while its radio is enabled, so picking a mode on a locked panel
    // keeps the box locked.
    m_numberBox->setEnabled(mode == CapNumber && m_numberBtn->isEnabled());
    m_totalHours->setEnabled(mode == CapTotalTime && m_totalBtn->isEnabled());
    m_totalMinutes->setEnabled(mode == CapTotalTime && m_totalBtn->isEnabled());
}

void LxOemCapturePanel_DUNMO::onCapModeRadioClicked()
{
    const QObject* button = sender();
    // Any other sender, which is the continuous radio, falls through to CapContinuous.
    setCapMode(button == m_numberBtn ? CapNumber : button == m_totalBtn ? CapTotalTime : CapContinuous);
}

void LxOemCapturePanel_DUNMO::onCapCompCkbClicked()
{
    m_compSeconds->setEnabled(m_compBox->isChecked());
}

void LxOemCapturePanel_DUNMO::onCapBtnClicked()
{
    const bool start = !m_running;
    // Stopping is never refused: the inputs may have changed while the series ran.
    if (start) {
        const char* error = nullptr;
        const int span = getCapTime();
        // Example: a span of 60 s with 30 s of compensation fails, since 2*30 >= 60, while 29 s
        // passes. Total-time mode skips the compensation check.
        if (span < 1)
            error = "ids_capspanerr";
        else if (m_capMode == CapTotalTime && getCapTotalTime() < 1)
            error = "ids_captterr";
        else if (m_capMode != CapTotalTime && m_compBox->isChecked() && 2 * getLightCompTime() >= span)
            error = "ids_capstless";
        if (error) {
            // On an error, only the message box shows: the running state and the camera are left
            // as they were.
            LxMessageBox(this, g_ml->value(error), MSG_OK, MSG_OK).display();
            return;
        }
    }
    // The panel locks its inputs before the signal, so they are locked by the time the capture
    // starts.
    setAutoCapStatus(start);
    emit startCapture(start);
}

void LxOemCapturePanel_DUNMO::onInfoCkbClicked()
{
    showInfo();
}

void LxOemCapturePanel_DUNMO::onInfoTimeout()
{
    showInfo();
}

void LxOemCapturePanel_DUNMO::showInfo()
{
    const QDateTime now = currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy.MM.dd"));
    const QString time = now.toString(QStringLiteral("hh:mm:ss"));
    QString temp;
    // The temperature is filled in only when the bar parent is a control panel with a camera.
    // Otherwise that field stays blank.
    if (auto* host = qobject_cast<LxCtrlPanel*>(m_barParent); host && host->m_camera)
        temp = host->m_camera->tempInfo(false);
    m_dateValue->setText(date);
    m_timeValue->setText(time);
    m_tempValue->setText(temp);

    QStringList parts;
    // Only ticked items join, in date, time, temperature order and separated by spaces. With none
    // ticked, an empty string is emitted.
    if (m_dateBox->isChecked())
        parts << date;
    if (m_timeBox->isChecked())
        parts << time;
    if (m_tempBox->isChecked())
        parts << temp;
    emit showWatermark(parts.join(QLatin1Char(' ')));
}

void LxOemCapturePanel_DUNMO::startInfoTimer(const bool& on)
{
    if (on) {
        // The timer is created on the first start and reused by later starts while it exists.
        if (!m_infoTimer) {
            m_infoTimer = new QTimer(this);
            m_infoTimer->setInterval(kInfoInterval);
            connect(m_infoTimer, &QTimer::timeout, this, &LxOemCapturePanel_DUNMO::onInfoTimeout);
        }
        m_infoTimer->start();
    } else if (m_infoTimer) {
        // Stopping deletes the timer, so the next start builds a new one. Calling with false when
        // no timer exists does nothing.
        m_infoTimer->stop();
        delete m_infoTimer;
        m_infoTimer = nullptr;
    }
}
