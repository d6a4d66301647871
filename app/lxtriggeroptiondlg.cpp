/*
 * Builds the trigger options dialog from two tab pages: a sequence page with three radio buttons
 * and a save panel, and an I/O page whose combos and spin boxes sit on a 14-column grid. The line,
 * GPIO-mode and output-mode combos drive setLineSelect, setGpioMode and setOutputMode. These
 * enable only the widgets that apply, and each level re-applies the one below it. setIOParam fills
 * the spin boxes from m_ioParam. OK runs onAccept, which copies every widget back into m_ioParam
 * before accept(). The I/O page is kept in m_ioPage so that setIOSupp can take its tab out and put
 * it back.
 */
#include "lxtriggeroptiondlg.h"

#include "base/dialogbuttons.h"
#include "app/lxsavepanel.h"
#include "base/maploader.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// Index of the line combo's third item. It is the only line whose direction combo is enabled and
// whose debouncer value is kept in debouncerGpio0.
const int kLineGpio0 = 2;
// Indices of the GPIO mode combo's two items, in the order they were added.
const int kGpioInput = 0;
const int kGpioOutput = 1;
// Indices into the four-item output mode combo: the third item enables the strobe widgets, the
// fourth the user value spin box.
const int kOutputStrobe = 2;
const int kOutputUser = 3;
// Upper bound of the trigger delay, strobe delay and strobe duration spin boxes.
const int kMaxTime = 15000000;  // microseconds
// Upper bound of the debouncer spin box, for either line.
const int kMaxDebouncer = 20000;

QString text(const char* id)
{
    return g_ml->value(id);
}

// Widgets carry object names so that tests can reach them.
QComboBox* makeCombo(QWidget* parent, const char* name, std::initializer_list<const char*> ids)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    for (const char* id : ids)
        combo->addItem(text(id));
    return combo;
}

QSpinBox* makeSpin(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(minimum, maximum);
    return spin;
}

// The range label shown beside a spin box; for example, rangeText(20000) gives "[0,20000]"
// followed by the unit text.
QString rangeText(int maximum)
{
    return QStringLiteral("[0,%1]").arg(maximum) + text("ids_us");
}

}  // namespace

// CustomizeWindowHint turns off the default decoration, so only the title bar and close button
// listed here appear.
LxTriggerOptionDlg::LxTriggerOptionDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab{background-color:white; color:black;}QTabBar:tab:selected{background-color:qlineargradient("
        "spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 rgb(64, 132, 235),stop:1 rgb(20, 94, 205));}"));
    m_tabs->addTab(createSequencePage(), text("ids_seqopt"));
    // Held so that setIOSupp can remove this page's tab and add it again; the sequence page is not
    // held because it never leaves.
    m_ioPage = createIOPage();
    m_tabs->addTab(m_ioPage, text("ids_ioctrl"));

    auto* main = new QVBoxLayout(this);
    main->addWidget(m_tabs);
    // OK goes through onAccept, so m_ioParam is filled from the widgets before the dialog closes
    // as accepted.
    main->addLayout(cancelOkRow(this, [this] { onAccept(); }));
    // Fixed to the size of its contents, which follows the folder shown.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Activated now so that the fixed size is computed before the dialog is first shown.
    main->activate();
}

QWidget* LxTriggerOptionDlg::createSequencePage()
{
    auto* page = new QWidget;
    const char* const ids[] = {"IDD_AUTO.sv", "IDD_AUTO.sw", "IDD_AUTO.sd"};
    // Each button's index doubles as its eTriggerShowMode value: clicking button i calls
    // setTriggerShowMode(i), which also checks m_modeBtns[i].
    for (int i = 0; i < 3; ++i) {
        m_modeBtns[i] = new QRadioButton(text(ids[i]), page);
        connect(m_modeBtns[i], &QRadioButton::clicked, this, [this, i] { onTriggerModeClicked(i); });
    }
    // Matches m_showMode's initial value; the save panel's enabled state is set only by
    // setTriggerShowMode.
    m_modeBtns[TRIGGER_SHOW_LIVE]->setChecked(true);
    m_savePanel = new LxSavePanel(false, page);
    m_savePanel->setFolderFits(true);

    // The save button and its panel share a box with tighter spacing (5 against the page's 10), so
    // the panel sits closer to that choice than the other buttons do.
    auto* saveBox = new QVBoxLayout;
    saveBox->setSpacing(5);
    saveBox->addWidget(m_modeBtns[TRIGGER_SHOW_SAVE]);
    saveBox->addWidget(m_savePanel);
    auto* main = new QVBoxLayout(page);
    main->setSpacing(10);
    main->addWidget(m_modeBtns[TRIGGER_SHOW_LIVE]);
    main->addWidget(m_modeBtns[TRIGGER_SHOW_NEWTAB]);
    main->addLayout(saveBox);
    return page;
}

QWidget* LxTriggerOptionDlg::createIOPage()
{
    auto* page = new QWidget;
    // Item order matters: the line, GPIO mode and output mode indices are compared with the
    // constants above, and onAccept stores each combo's index as its value.
    m_lineCombo = makeCombo(page, "lineCombo", {"ids_ioctrlii", "ids_ioctrlio", "ids_ioctrlg0"});
    m_gpioModeCombo = makeCombo(page, "gpioModeCombo", {"ids_ioctrlip", "ids_ioctrlop"});
    m_inverterCombo = makeCombo(page, "inverterCombo", {"ids_yes", "ids_no"});
    m_activationCombo = makeCombo(page, "activationCombo", {"ids_ioctrlpo", "ids_ioctrlne"});
    m_outputModeCombo =
        makeCombo(page, "outputModeCombo", {"ids_ioctrlft", "ids_ioctrlea", "ids_ioctrlsb", "ids_ioctrluo"});
    m_strobeModeCombo = makeCombo(page, "strobeModeCombo", {"ids_ioctrlpd", "ids_ioctrldl"});
    m_counterSourceCombo = makeCombo(page, "counterSourceCombo", {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"});
    m_pulseSourceCombo = makeCombo(page, "pulseSourceCombo", {"ids_ioctrlii", "ids_ioctrlg0", "ids_ioctrlg1"});
    m_debouncerSpin = makeSpin(page, "debouncerSpin", 0, kMaxDebouncer);
    m_triggerDelaySpin = makeSpin(page, "triggerDelaySpin", 0, kMaxTime);
    m_strobeDelaySpin = makeSpin(page, "strobeDelaySpin", 0, kMaxTime);
    m_strobeDurationSpin = makeSpin(page, "strobeDurationSpin", 0, kMaxTime);
    m_userValueSpin = makeSpin(page, "userValueSpin", 0, 99);
    m_counterSpin = makeSpin(page, "counterSpin", 1, 1023);
    m_formatLabel = new QLabel(page);
    m_formatLabel->setObjectName(QStringLiteral("formatLabel"));
    auto* resetBtn = new QPushButton(text("ids_reset"), page);
    resetBtn->setObjectName(QStringLiteral("counterResetBtn"));
    connect(resetBtn, &QPushButton::clicked, this, &LxTriggerOptionDlg::counterReset);

    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(15);
    grid->setContentsMargins(10, 10, 10, 10);
    auto label = [page](const QString& s) { return new QLabel(s, page); };
    // Left half: label in columns 0-2, control in 3-6; right half: 7-9 and 10-13.
    auto leftRow = [&](int row, const char* id, QWidget* control) {
        grid->addWidget(label(text(id)), row, 0, 1, 3);
        // A null control leaves columns 3-6 free for a spin box and its range label placed by
        // hand, as on rows 3 and 8.
        if (control)
            grid->addWidget(control, row, 3, 1, 4);
    };
    auto rightRow = [&](int row, const char* id, QWidget* control) {
        grid->addWidget(label(text(id)), row, 7, 1, 3);
        grid->addWidget(control, row, 10, 1, 4);
    };
    // A time row splits the control span: the spin box takes columns 10-11 and the range label
    // 12-13. The user value row passes an empty range.
    auto rightTime = [&](int row, const char* id, QSpinBox* spin, const QString& range) {
        grid->addWidget(label(text(id)), row, 7, 1, 3);
        grid->addWidget(spin, row, 10, 1, 2);
        grid->addWidget(label(range), row, 12, 1, 2);
    };

    leftRow(0, "IDD_IOCONTROL.ls", m_lineCombo);
    rightRow(0, "IDD_IOCONTROL.om", m_outputModeCombo);
    leftRow(1, "IDD_IOCONTROL.gm", m_gpioModeCombo);
    rightTime(1, "IDD_IOCONTROL.td", m_triggerDelaySpin, rangeText(kMaxTime));
    leftRow(2, "ids_format", m_formatLabel);
    rightRow(2, "IDD_IOCONTROL.sdt", m_strobeModeCombo);
    leftRow(3, "IDD_IOCONTROL.dt", nullptr);
    grid->addWidget(m_debouncerSpin, 3, 3, 1, 2);
    grid->addWidget(label(rangeText(kMaxDebouncer)), 3, 5, 1, 2);
    rightTime(3, "IDD_IOCONTROL.sdm", m_strobeDelaySpin, rangeText(kMaxTime));
    leftRow(4, "IDD_IOCONTROL.ia", m_activationCombo);
    rightTime(4, "IDD_IOCONTROL.sd", m_strobeDurationSpin, rangeText(kMaxTime));
    leftRow(5, "IDD_IOCONTROL.oi", m_inverterCombo);
    rightTime(5, "IDD_IOCONTROL.uv", m_userValueSpin, QString());
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // The rule spans all 14 columns and separates the line settings from the counter rows.
    grid->addWidget(line, 6, 0, 1, 14);
    leftRow(7, "IDD_IOCONTROL.cs", m_counterSourceCombo);
    rightRow(7, "IDD_IOCONTROL.ps", m_pulseSourceCombo);
    leftRow(8, "IDD_IOCONTROL.cv", nullptr);
    grid->addWidget(m_counterSpin, 8, 3, 1, 2);
    grid->addWidget(label(QStringLiteral("[1,1023]")), 8, 5, 1, 2);
    rightRow(8, "IDD_IOCONTROL.cr", resetBtn);

    // This initial state mirrors setLineSelect(0), the line combo's first item: GPIO mode disabled
    // at input, the inverter at its second item and the same format text. Only the debouncer value
    // is left to setIOParam.
    m_counterSpin->setValue(1);
    m_inverterCombo->setCurrentIndex(1);
    m_gpioModeCombo->setEnabled(false);
    setGpioMode(kGpioInput);
    m_formatLabel->setText(text("ids_ioctrloc"));
    // Connected only after the setup above, so these handlers run only on later index changes.
    connect(m_lineCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxTriggerOptionDlg::onLsComboIndexChanged);
    connect(m_gpioModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxTriggerOptionDlg::onGmComboIndexChanged);
    connect(m_outputModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LxTriggerOptionDlg::onOmComboIndexChanged);
    return page;
}

void LxTriggerOptionDlg::setParams(SSParam param)
{
    m_savePanel->setParams(std::move(param));
}

void LxTriggerOptionDlg::setTriggerShowMode(eTriggerShowMode mode)
{
    // The mode is stored as given; a value outside LIVE..SAVE checks no button but still disables
    // the save panel.
    m_showMode = mode;
    if (mode >= TRIGGER_SHOW_LIVE && mode <= TRIGGER_SHOW_SAVE)
        m_modeBtns[mode]->setChecked(true);
    m_savePanel->setEnabled(mode == TRIGGER_SHOW_SAVE);
}

void LxTriggerOptionDlg::setIOSupp(bool supported)
{
    // The early return stops a repeated call from adding a second I/O tab or removing a tab that
    // is not there.
    if (supported == m_ioSupported)
        return;
    if (supported)
        m_tabs->addTab(m_ioPage, text("ids_ioctrl"));
    else
        m_tabs->removeTab(m_tabs->indexOf(m_ioPage));
    m_ioSupported = supported;
}

void LxTriggerOptionDlg::setIOParam(const IOParam& param)
{
    m_ioParam = param;
    // Only the debouncer depends on the line: it shows the stored value of whichever line the
    // combo currently selects. The combos are not touched.
    m_debouncerSpin->setValue(m_lineCombo->currentIndex() == kLineGpio0 ? param.debouncerGpio0 : param.debouncerIso);
    m_triggerDelaySpin->setValue(param.triggerDelay);
    m_strobeDelaySpin->setValue(param.strobeDelayTime);
    m_strobeDurationSpin->setValue(param.strobeDuration);
    m_userValueSpin->setValue(param.userValue);
    m_counterSpin->setValue(param.counterValue);
}

void LxTriggerOptionDlg::setLineSelect(int line)
{
    if (line == kLineGpio0) {
        m_gpioModeCombo->setEnabled(true);
        // The combo goes back to input too, so that what OK stores matches
        // the widgets that input mode enables.
        m_gpioModeCombo->setCurrentIndex(kGpioInput);
        // Called directly because setCurrentIndex emits no change when the combo is already at
        // input. Without this call the enabling rules would not be re-applied.
        setGpioMode(kGpioInput);
        m_formatLabel->setText(QStringLiteral("TTL"));
        m_inverterCombo->setCurrentIndex(0);
        m_debouncerSpin->setValue(m_ioParam.debouncerGpio0);
    } else if (line == 0 || line == 1) {
        m_gpioModeCombo->setEnabled(false);
        setGpioMode(line == 0 ? kGpioInput : kGpioOutput);
        m_formatLabel->setText(text("ids_ioctrloc"));
        m_inverterCombo->setCurrentIndex(1);
        m_debouncerSpin->setValue(line == 0 ? m_ioParam.debouncerIso : 0);
    }
}

void LxTriggerOptionDlg::setGpioMode(int mode)
{
    // Only 0 and 1 change the direction-dependent widgets; any other index leaves them as they are
    // but still runs the rest of the method.
    if (mode == kGpioInput || mode == kGpioOutput) {
        const bool input = mode == kGpioInput;
        m_debouncerSpin->setEnabled(input);
        m_activationCombo->setEnabled(input);
        m_triggerDelaySpin->setEnabled(input);
        m_inverterCombo->setEnabled(!input);
        m_outputModeCombo->setEnabled(!input);
    }
    // The strobe and user widgets are switched off first, and setOutputMode turns them back on
    // only while the output mode combo is enabled. For example, output with the output combo at
    // index 2 ends with the three strobe widgets enabled, while input ends with all four off.
    m_strobeModeCombo->setEnabled(false);
    m_strobeDelaySpin->setEnabled(false);
    m_strobeDurationSpin->setEnabled(false);
    m_userValueSpin->setEnabled(false);
    if (m_outputModeCombo->isEnabled())
        setOutputMode(m_outputModeCombo->currentIndex());
}

void LxTriggerOptionDlg::setOutputMode(int mode)
{
    // Out-of-range indices such as -1 change nothing.
    if (mode < 0 || mode > kOutputUser)
        return;
    const bool strobe = mode == kOutputStrobe;
    m_strobeModeCombo->setEnabled(strobe);
    m_strobeDelaySpin->setEnabled(strobe);
    m_strobeDurationSpin->setEnabled(strobe);
    m_userValueSpin->setEnabled(mode == kOutputUser);
}

void LxTriggerOptionDlg::onTriggerModeClicked(int index)
{
    setTriggerShowMode(static_cast<eTriggerShowMode>(index));
}

void LxTriggerOptionDlg::onLsComboIndexChanged(int index)
{
    setLineSelect(index);
}

void LxTriggerOptionDlg::onGmComboIndexChanged(int index)
{
    setGpioMode(index);
}

void LxTriggerOptionDlg::onOmComboIndexChanged(int index)
{
    setOutputMode(index);
}

void LxTriggerOptionDlg::onAccept()
{
    IOParam& p = m_ioParam;
    // Every combo's index is stored, including those of disabled combos.
    p.lineSelect = m_lineCombo->currentIndex();
    p.gpioMode = m_gpioModeCombo->currentIndex();
    p.outputInverter = m_inverterCombo->currentIndex();
    p.inputActivation = m_activationCombo->currentIndex();
    // Only the selected line's debouncer field is overwritten; the other line's field keeps what
    // setIOParam gave it.
    if (p.lineSelect == kLineGpio0)
        p.debouncerGpio0 = m_debouncerSpin->value();
    else
        p.debouncerIso = m_debouncerSpin->value();
    p.triggerDelay = m_triggerDelaySpin->value();
    p.outputMode = m_outputModeCombo->currentIndex();
    p.strobeDelayMode = m_strobeModeCombo->currentIndex();
    p.strobeDelayTime = m_strobeDelaySpin->value();
    p.strobeDuration = m_strobeDurationSpin->value();
    p.counterSource = m_counterSourceCombo->currentIndex();
    p.counterValue = m_counterSpin->value();
    p.userValue = m_userValueSpin->value();
    p.pulseSource = m_pulseSourceCombo->currentIndex();
    // Runs after m_ioParam is complete, so ioParam() read after exec() returns Accepted reflects
    // the widgets.
    accept();
}
