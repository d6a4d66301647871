/*
 * Builds the trigger-capable capture panel on LxCapturePanel: the gain row sits in the resolution
 * grid, a video-mode group holds automatic exposure, its target and the exposure-time slider, and
 * a trigger-mode group holds the source list, five unit boxes, the trigger buttons and the frame
 * count. The mode buttons call setVideoModeOn, which enables one group, disables the other and
 * reports the mode. The unit boxes are summed into one microsecond total on each change; host
 * writes that must not echo back go through showTriggerTime. The source list's order depends on
 * the flags and on I/O lines, and the index constants assume it.
 */
#include "lxtriggerpanel.h"

#include "base/maploader.h"
#include "base/timeconv.h"
#include "panels/expcontrols.h"
#include "panels/exptimetext.h"
#include "panels/slidersetter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr unsigned int kSoftwareFlag = 0x80000;
constexpr unsigned int kExternalFlag = 0x100000;
// With I/O lines the five entries of kLineSources come first, so software, added after them, sits
// at index 5.
constexpr int kSoftwareWithLines = 5;
// Positions of the fourth and fifth kLineSources entries in the I/O-line list;
// onTriggerSourceChanged tests them only when m_ioLines is set.
constexpr int kCounter = 3;
constexpr int kPwm = 4;

const char* const kLineSources[] = {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1", "ids_ioctrlco", "ids_ioctrlpw"};

// The unit boxes from hours to microseconds: their captions, limits and
// microseconds per unit.
struct Unit {
    const char* caption;
    int maximum;
    long long micros;
};
// The maximums cap the spin boxes: 99 for hours, minutes and seconds, 999 for the two smaller
// units. The entry without a caption takes its caption from the "ids_us" string.
const Unit kUnits[] = {
    {"h", 99, 3600000000LL}, {"m", 99, 60000000LL}, {"s", 99, 1000000LL}, {"ms", 999, 1000LL}, {nullptr, 999, 1LL},
};

// Hours to microseconds of a time.
std::array<uint32_t, 5> splitTime(long long micros)
{
    std::array<uint32_t, 5> parts {};
    // Negative times are clamped to 0 before the cast to unsigned.
    formatTime(static_cast<uint64_t>(std::max(micros, 0LL)), parts[0], parts[1], parts[2], parts[3], parts[4]);
    return parts;
}

}  // namespace

LxTriggerPanel::LxTriggerPanel(QWidget* parent)
    : LxCapturePanel(parent)
{
    initPanel();
}

void LxTriggerPanel::initGroupBox()
{
    m_gainSlider = newExpSlider();
    // The label reads 1.00 until setExpGainLabel writes it.
    m_gainLabel = new QLabel(QStringLiteral("1.00"));
    connect(m_gainSlider, &QSlider::valueChanged, this, &LxTriggerPanel::onExpGainValueChanged);
    QGridLayout* grid = createResolutionGrid(7);
    addSliderRows(grid, 2, "ids_gain", m_gainLabel, m_gainSlider);

    m_videoModeBtn = new QRadioButton(g_ml->value("IDD_CAMERATRIGGER.vm"));
    // Video mode is the starting mode; the groups' enabled state is settled only by setVideoModeOn
    // or enableUI(4).
    m_videoModeBtn->setChecked(true);
    m_triggerModeBtn = new QRadioButton(g_ml->value("IDD_CAMERATRIGGER.tr"));
    // clicked fires on user clicks, not on the setChecked calls inside setVideoModeOn, so that
    // method never re-enters itself.
    connect(m_videoModeBtn, &QRadioButton::clicked, this, &LxTriggerPanel::onVideoModeClicked);
    connect(m_triggerModeBtn, &QRadioButton::clicked, this, &LxTriggerPanel::onTriggerModeClicked);

    auto* body = new QVBoxLayout;
    body->setMargin(5);
    body->setSpacing(5);
    body->addLayout(createButtonRow());
    body->addLayout(grid);
    body->addWidget(m_videoModeBtn);
    body->addWidget(createVideoModeGroup());
    body->addWidget(m_triggerModeBtn);
    body->addWidget(createTriggerModeGroup());
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(body);
}

QGroupBox* LxTriggerPanel::createVideoModeGroup()
{
    m_autoExpBox = new QCheckBox(g_ml->value("ids_autoe"));
    m_targetSlider = newTargetSlider();
    m_targetLabel = new QLabel(QStringLiteral("120"));
    m_expTimeSlider = newExpSlider();
    m_expTimeBtn = newExpValueButton();
    connect(m_autoExpBox, &QCheckBox::stateChanged, this, &LxCapturePanel::aexpStateChanged);
    connect(m_targetSlider, &QSlider::valueChanged, this, &LxTriggerPanel::onExpTgtValueChanged);
    m_expTimeMoves = new UserMoves(m_expTimeSlider);
    connect(m_expTimeSlider, &QSlider::valueChanged, this, &LxTriggerPanel::onExpTimeValueChanged);
    connect(m_expTimeSlider, &QSlider::sliderReleased, this, &LxCapturePanel::expTimeSliderReleased);
    connect(m_expTimeBtn, &QPushButton::clicked, this, &LxCapturePanel::valueExpTimeEdit);

    auto* grid = new QGridLayout;
    grid->addWidget(m_autoExpBox, 0, 0, 1, 8, Qt::AlignLeft);
    addSliderRows(grid, 2, "ids_expta", m_targetLabel, m_targetSlider);
    addSliderRows(grid, 4, "ids_expti", m_expTimeBtn, m_expTimeSlider);
    m_videoGroup = new QGroupBox;
    m_videoGroup->setLayout(grid);
    return m_videoGroup;
}

QGroupBox* LxTriggerPanel::createTriggerModeGroup()
{
    // All six sources until a camera's list comes; connected to its slot only
    // by initTriggerSource.
    m_sourceBox = new QComboBox;
    fillSources(kExternalFlag | kSoftwareFlag, true);

    auto* units = new QGridLayout;
    // Each unit takes three grid columns: its caption sits in the middle column of row 0 and its
    // box spans all three in row 1, so seconds (i = 2) has its caption at column 7 and its box
    // over columns 6 to 8.
    for (int i = 0; i < 5; ++i) {
        const QString caption = kUnits[i].caption ? QString::fromLatin1(kUnits[i].caption) : g_ml->value("ids_us");
        units->addWidget(new QLabel(caption), 0, 1 + 3 * i);
        m_unitBoxes[i] = new QSpinBox;
        m_unitBoxes[i]->setRange(0, kUnits[i].maximum);
        // Any box change sends the whole total through onTriggerTimeChanged, not the one unit.
        connect(m_unitBoxes[i], QOverload<int>::of(&QSpinBox::valueChanged), this,
                &LxTriggerPanel::onTriggerTimeChanged);
        units->addWidget(m_unitBoxes[i], 1, 3 * i, 1, 3);
    }

    m_singleBtn = new QPushButton(g_ml->value("IDD_CAMERATRIGGER.si"));
    m_loopBtn = new QPushButton(g_ml->value("IDD_CAMERATRIGGER.lp"));
    m_seqBtn = new QPushButton(g_ml->value("IDD_CAMERATRIGGER.sq"));
    m_optionBtn = new QPushButton(g_ml->value("ids_option"));
    // A trigger starts on the press, not on the release.
    connect(m_singleBtn, &QPushButton::pressed, this, &LxTriggerPanel::onBtnSingleClicked);
    connect(m_loopBtn, &QPushButton::pressed, this, &LxTriggerPanel::onBtnLoopClicked);
    connect(m_seqBtn, &QPushButton::pressed, this, &LxTriggerPanel::onBtnSeqClicked);
    connect(m_optionBtn, &QPushButton::clicked, this, &LxCapturePanel::btnOptionClicked);
    m_numberBox = new QSpinBox;
    // Frames per sequence run from 1 to 65534.
    m_numberBox->setRange(1, 0xFFFE);
    connect(m_numberBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &LxCapturePanel::triggerNumberChange);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(g_ml->value("IDD_CAMERATRIGGER.ts")), 0, 0, Qt::AlignLeft);
    grid->addWidget(m_sourceBox, 0, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(g_ml->value("ids_expti")), 1, 0, Qt::AlignLeft);
    grid->addLayout(units, 2, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(m_singleBtn, 3, 0, Qt::AlignLeft);
    grid->addWidget(m_loopBtn, 3, 2, Qt::AlignRight);
    grid->addWidget(m_seqBtn, 4, 0, Qt::AlignLeft);
    grid->addWidget(m_numberBox, 4, 1, Qt::AlignLeft);
    grid->addWidget(m_optionBtn, 4, 2, Qt::AlignRight);
    m_triggerGroup = new QGroupBox;
    m_triggerGroup->setLayout(grid);
    return m_triggerGroup;
}

void LxTriggerPanel::hideStatusChanged()
{
    emit expPanelHideStatusChanged(1);
}

bool LxTriggerPanel::isSoftware(int index) const
{
    // The software entry is last in the I/O-line list and first otherwise; see fillSources.
    return index == (m_ioLines ? kSoftwareWithLines : 0);
}

void LxTriggerPanel::enableTriggerTimeSpinbox(long long maximum)
{
    // Boxes stay disabled until the first non-zero part of the maximum and are enabled from there
    // down: a maximum that splits into 0 h, 1 m, 30 s, 0 ms, 0 µs leaves hours off and the other
    // four on.
    const std::array<uint32_t, 5> parts = splitTime(maximum);
    bool reached = false;
    for (int i = 0; i < 5; ++i) {
        reached = reached || parts[i] != 0;
        m_unitBoxes[i]->setEnabled(reached);
    }
}

void LxTriggerPanel::enableUI(int kind, bool enable)
{
    switch (kind) {
    case 4:
        m_videoModeBtn->setEnabled(enable);
        m_triggerModeBtn->setEnabled(enable);
        // Only the group of the current mode follows enable; the other stays off.
        m_videoGroup->setEnabled(enable && !isTriggerMode());
        m_triggerGroup->setEnabled(enable && isTriggerMode());
        break;
    // Whoever enables the exposure controls (a tab switch, a trigger's stop),
    // automatic exposure keeps the target and leaves the time and, in video
    // mode, the gain to the camera.
    case 6:
        m_targetSlider->setEnabled(enable && isAutoExp());
        break;
    case 7:
        m_expTimeSlider->setEnabled(enable && !isAutoExp());
        m_expTimeBtn->setEnabled(enable && !isAutoExp() && m_expTimeEditable);
        break;
    case 8:
        // In trigger mode the gain follows enable whatever automatic exposure says; in video mode
        // only without it.
        m_gainSlider->setEnabled(enable && (isTriggerMode() || !isAutoExp()));
        break;
    case 11:
        m_singleBtn->setEnabled(enable);
        break;
    case 12:
        m_loopBtn->setEnabled(enable);
        break;
    case 13:
        m_seqBtn->setEnabled(enable);
        break;
    default:
        break;
    }
    // Every kind, handled here or not, also reaches the base panel.
    LxCapturePanel::enableUI(kind, enable);
}

void LxTriggerPanel::setAutoExp(bool on)
{
    // setChecked emits stateChanged, and so aexpStateChanged, only when the state flips. The calls
    // below then lock time and gain under automatic exposure and unlock the target.
    m_autoExpBox->setChecked(on);
    enableUI(7, !on);
    enableUI(8, !on);
    enableUI(6, on);
}

bool LxTriggerPanel::isAutoExp() const
{
    return m_autoExpBox->isChecked();
}

bool LxTriggerPanel::isTriggerMode() const
{
    return m_triggerModeBtn->isChecked();
}

void LxTriggerPanel::setExpTgtValue(int value, int minimum, int maximum)
{
    setSliderValue(m_targetSlider, value, minimum, maximum);
}

void LxTriggerPanel::setExpGainValue(int value, int minimum, int maximum)
{
    setSliderValue(m_gainSlider, value, minimum, maximum);
}

void LxTriggerPanel::setExpTimeValue(int position, int minimum, int maximum)
{
    moveExpTimeSlider(m_expTimeSlider, position, minimum, maximum);
}

void LxTriggerPanel::setExpTgtLabel(int value)
{
    m_targetLabel->setNum(value);
}

void LxTriggerPanel::setExpTimeLabel(unsigned int micros)
{
    m_expTimeBtn->setText(expTimeText(micros));
}

void LxTriggerPanel::setExpGainLabel(int value)
{
    m_gainLabel->setText(gainText(value / 100.0));
}

void LxTriggerPanel::enableTriggerPanel(bool on, const CameraParam& param)
{
    // The trigger source value is read as an index into the current list.
    const bool sw = isSoftware(static_cast<int>(param[PARAM_TRIGSOURCE].value));
    m_videoModeBtn->setEnabled(on);
    m_triggerModeBtn->setEnabled(on);
    // Single and loop need the software source; sequence stays enabled for any source, and its
    // handler ignores presses without software.
    m_singleBtn->setEnabled(on && sw);
    m_loopBtn->setEnabled(on && sw);
    m_seqBtn->setEnabled(on);
    m_optionBtn->setEnabled(on);
    m_sourceBox->setEnabled(on && param[PARAM_TRIGSOURCE].supported);
    m_numberBox->setEnabled(on);
    // The maximum is kept even when disabling, so a later source change can re-enable the boxes
    // with it; disabling passes 0, which turns every box off.
    m_maxTriggerTime = param[PARAM_TRIGTIME].maximum;
    enableTriggerTimeSpinbox(on ? m_maxTriggerTime : 0);
    repaint();
}

void LxTriggerPanel::setVideoModeOn(bool video)
{
    const bool sw = isSoftware(m_sourceBox->currentIndex());
    m_videoModeBtn->setChecked(video);
    m_triggerModeBtn->setChecked(!video);
    m_singleBtn->setEnabled(sw);
    m_loopBtn->setEnabled(sw);
    m_videoGroup->setEnabled(video);
    m_triggerGroup->setEnabled(!video);
    // Same gain rule as enableUI(8): always in trigger mode, in video mode only without automatic
    // exposure.
    m_gainSlider->setEnabled(!video || !isAutoExp());
    // Sent on every call, changed or not.
    emit captureModeChanged(video);
}

void LxTriggerPanel::triggerDone()
{
    // All three texts are reset because the shared state does not record which button started; the
    // stop goes out even when nothing runs.
    m_running = false;
    m_singleBtn->setText(g_ml->value("IDD_CAMERATRIGGER.si"));
    m_seqBtn->setText(g_ml->value("IDD_CAMERATRIGGER.sq"));
    m_loopBtn->setText(g_ml->value("IDD_CAMERATRIGGER.lp"));
    emit trigger(TRIGGER_STOP);
}

void LxTriggerPanel::setTriggerTimeValue(long long micros, long maximum)
{
    m_maxTriggerTime = maximum;
    // Unblocked, each box whose value changes emits its own triggerTimeChange with the running
    // total. A part over its box's limit is clamped by the spin box; the INT_MAX bound only guards
    // the cast.
    enableTriggerTimeSpinbox(maximum);
    const std::array<uint32_t, 5> parts = splitTime(micros);
    for (int i = 0; i < 5; ++i)
        m_unitBoxes[i]->setValue(static_cast<int>(std::min<uint32_t>(parts[i], INT_MAX)));
}

// Each box changed alone would send the camera a total it never had.
void LxTriggerPanel::showTriggerTime(long long micros)
{
    // The blockers live until return, so the boxes stay silent through the whole write and speak
    // again afterward; the stored maximum is passed back unchanged.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QSpinBox* box : m_unitBoxes)
        quiet.push_back(std::make_unique<QSignalBlocker>(box));
    setTriggerTimeValue(micros, m_maxTriggerTime);
}

void LxTriggerPanel::initTriggerSource(unsigned int flags, unsigned int ioLines)
{
    // The slot is detached while the list is rebuilt so the clearing and refilling send no source
    // change; on the first call there is no connection yet and disconnect does nothing.
    m_ioLines = ioLines != 0;
    disconnect(m_sourceBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &LxTriggerPanel::onTriggerSourceChanged);
    fillSources(flags, m_ioLines);
    // A single choice, or none, leaves the box disabled.
    m_sourceBox->setEnabled(m_sourceBox->count() > 1);
    connect(m_sourceBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxTriggerPanel::onTriggerSourceChanged);
}

void LxTriggerPanel::fillSources(unsigned int flags, bool ioLines)
{
    // With lines: the five line entries if external, then software. Without: software, then
    // external. With neither flag the list is empty and currentIndex is -1.
    m_sourceBox->clear();
    const bool external = (flags & kExternalFlag) != 0;
    const bool software = (flags & kSoftwareFlag) != 0;
    if (ioLines) {
        if (external) {
            for (const char* id : kLineSources)
                m_sourceBox->addItem(g_ml->value(id));
        }
        if (software)
            m_sourceBox->addItem(g_ml->value("ids_sw"));
    } else {
        if (software)
            m_sourceBox->addItem(g_ml->value("ids_sw"));
        if (external)
            m_sourceBox->addItem(g_ml->value("ids_extrigger"));
    }
}

void LxTriggerPanel::setTriggerSourceValue(int index, bool enable)
{
    // Once initTriggerSource has connected the box, an index change here runs
    // onTriggerSourceChanged and so emits triggerSourceChange.
    m_sourceBox->setCurrentIndex(index);
    m_sourceBox->setEnabled(enable);
}

void LxTriggerPanel::setTriggerNumberValue(int number, bool enable)
{
    // A changed value emits triggerNumberChange through the valueChanged connection.
    m_numberBox->setValue(number);
    m_numberBox->setEnabled(enable);
}

int LxTriggerPanel::getExpTimeSliderPos() const
{
    return m_expTimeSlider->value();
}

int LxTriggerPanel::getExpGainSliderPos() const
{
    return m_gainSlider->value();
}

long long LxTriggerPanel::getTriggerTimeValue() const
{
    // Each box's int is promoted to long long before summing; 1 m, 30 s and 250 ms give 60,000,000
    // + 30,000,000 + 250,000 = 90,250,000.
    long long total = 0;
    for (int i = 0; i < 5; ++i)
        total += m_unitBoxes[i]->value() * kUnits[i].micros;
    return total;
}

void LxTriggerPanel::onExpGainValueChanged(int value)
{
    // The gain is withheld only in video mode with automatic exposure on.
    if (!(isAutoExp() && !isTriggerMode()))
        emit expGainValueChanged(value);
}

void LxTriggerPanel::onVideoModeClicked(bool)
{
    setVideoModeOn(true);
}

void LxTriggerPanel::onExpTgtValueChanged(int value)
{
    // The label follows the slider always; the value is emitted only under automatic exposure.
    if (isAutoExp())
        emit expTgtValueChanged(value);
    setExpTgtLabel(value);
}

// As on the exposure panels: every user move, a move other than a drag
// being its own release.
void LxTriggerPanel::onExpTimeValueChanged(int position)
{
    // A drag sends only its values here; its end comes from the sliderReleased connection. Setter
    // moves and automatic exposure send nothing.
    const UserMoves::Move move = m_expTimeMoves->take();
    if (move == UserMoves::Setter || isAutoExp())
        return;
    emit expTimeValueChanged(position);
    if (move == UserMoves::Step)
        emit expTimeSliderReleased();
}

void LxTriggerPanel::onTriggerModeClicked(bool)
{
    setVideoModeOn(false);
}

void LxTriggerPanel::onBtnSingleClicked()
{
    toggleTrigger(m_singleBtn, "IDD_CAMERATRIGGER.si", TRIGGER_SINGLE);
}

void LxTriggerPanel::onBtnSeqClicked()
{
    // Sequences come from the software source only.
    if (isSoftware(m_sourceBox->currentIndex()))
        toggleTrigger(m_seqBtn, "IDD_CAMERATRIGGER.sq", TRIGGER_MULTIPLE);
}

void LxTriggerPanel::onBtnLoopClicked()
{
    toggleTrigger(m_loopBtn, "IDD_CAMERATRIGGER.lp", TRIGGER_CONTINUOUS);
}

// The state flips before the command goes out: a host that refuses the start
// calls triggerDone on the way, and that reset must stand.
void LxTriggerPanel::toggleTrigger(QPushButton* button, const char* nameId, eTriggerType type)
{
    // First press: m_running turns true, the button shows the stop caption and its type goes out;
    // the next press of any of the three sends TRIGGER_STOP and restores that button's name.
    const bool start = !m_running;
    m_running = start;
    button->setText(g_ml->value(start ? "ids_stop" : nameId));
    emit trigger(start ? type : TRIGGER_STOP);
}

void LxTriggerPanel::onTriggerSourceChanged(int index)
{
    const bool sw = isSoftware(index);
    m_singleBtn->setEnabled(sw);
    m_loopBtn->setEnabled(sw);
    m_seqBtn->setEnabled(sw);
    // With lines, the entry at kPwm disables all unit boxes and the frame count, and the entry at
    // kCounter disables only the frame count; without lines every index keeps them.
    const bool timed = !(m_ioLines && index == kPwm);
    for (QSpinBox* box : m_unitBoxes)
        box->setEnabled(timed);
    if (timed)
        enableTriggerTimeSpinbox(m_maxTriggerTime);
    m_numberBox->setEnabled(timed && !(m_ioLines && index == kCounter));
    emit triggerSourceChange(index);
}

void LxTriggerPanel::onTriggerTimeChanged(int)
{
    // The boxes never go below 0, so the total is never negative for the cast.
    emit triggerTimeChange(static_cast<unsigned long long>(getTriggerTimeValue()));
}
