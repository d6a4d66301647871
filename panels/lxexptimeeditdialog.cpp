#include "lxexptimeeditdialog.h"

#include "base/dialogbuttons.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/textformat.h"
#include "base/timeconv.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

enum Unit { Hours, Minutes, Seconds, Millis };

struct TimeParts {
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t millis = 0;
    uint32_t micros = 0;
};

TimeParts split(uint64_t micros)
{
    TimeParts p;
    formatTime(micros, p.hours, p.minutes, p.seconds, p.millis, p.micros);
    return p;
}

Unit largestUnit(const TimeParts& p)
{
    if (p.hours != 0)
        return Hours;
    if (p.minutes != 0)
        return Minutes;
    return p.seconds != 0 ? Seconds : Millis;
}

// The exact text of a time in microseconds.
QString exactText(uint64_t micros)
{
    const TimeParts p = split(micros);
    // A fraction of a millisecond is shown only when there are microseconds.
    const bool whole = p.micros == 0;
    const double fraction = p.millis + p.micros / 1000.0;
    switch (largestUnit(p)) {
    case Hours:
        return QString::asprintf("%.2uh%.2um%.2us%.2ums", p.hours, p.minutes, p.seconds, p.millis);
    case Minutes:
        return QString::asprintf("%.2um%.2us%.2ums", p.minutes, p.seconds, p.millis);
    case Seconds:
        return whole ? QString::asprintf("%.2us%.2ums", p.seconds, p.millis)
                     : QString::asprintf("%.2us%.2fms", p.seconds, fraction);
    case Millis:
        break;
    }
    return whole ? QString::asprintf("%.2ums", p.millis) : QString::asprintf("%.2fms", fraction);
}

// Boxes carry object names so that tests can reach them.
QSpinBox* makeUnitBox(QWidget* parent, const char* name, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setFixedWidth(100);
    return box;
}

}  // namespace

LxExpTimeEditDialog::LxExpTimeEditDialog(long value, long minimum, long maximum, bool msUnits,
                                         QWidget* parent)
    : QDialog(parent)
    , m_value(value)
    , m_min(minimum)
    , m_max(maximum)
    , m_msUnits(msUnits)
{
    setWindowTitle(g_ml->value("ids_expti"));
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint & ~Qt::WindowContextHelpButtonHint)
                   | Qt::WindowStaysOnTopHint);
    // The limits are written whole: a 32-bit form would wrap those beyond it.
    m_minText = exactText(toMicros(minimum));
    m_maxText = exactText(toMicros(maximum));

    m_hourBox = makeUnitBox(this, "hourBox", 24);
    m_minuteBox = makeUnitBox(this, "minuteBox", 59);
    m_secondBox = makeUnitBox(this, "secondBox", 59);
    m_msBox = new QDoubleSpinBox(this);
    m_msBox->setObjectName(QStringLiteral("msBox"));
    m_msBox->setRange(0, 1000);
    m_msBox->setSingleStep(0.01);
    m_msBox->setDecimals(2);
    m_msBox->setFixedWidth(100);

    showValue();
    layOut();
}

uint64_t LxExpTimeEditDialog::toMicros(qint64 t) const
{
    return static_cast<uint64_t>(std::max<qint64>(t, 0)) * (m_msUnits ? 1000 : 1);
}

QString LxExpTimeEditDialog::getExactTime(unsigned int t) const
{
    return exactText(toMicros(t));
}

QAbstractSpinBox* LxExpTimeEditDialog::unitBox(int unit) const
{
    QAbstractSpinBox* const boxes[] = {m_hourBox, m_minuteBox, m_secondBox, m_msBox};
    return boxes[unit];
}

// Fills the boxes from the current time; the box of its largest unit has its
// text selected, so typing replaces it.
void LxExpTimeEditDialog::showValue()
{
    const TimeParts p = split(toMicros(m_value));
    const Unit top = largestUnit(p);
    switch (top) {
    case Hours:
        m_hourBox->setValue(static_cast<int>(p.hours));
        [[fallthrough]];
    case Minutes:
        m_minuteBox->setValue(static_cast<int>(p.minutes));
        [[fallthrough]];
    case Seconds:
        m_secondBox->setValue(static_cast<int>(p.seconds));
        m_msBox->setValue(p.millis);
        break;
    case Millis:
        m_msBox->setValue(p.millis + p.micros / 1000.0);
        break;
    }
    unitBox(top)->selectAll();
}

void LxExpTimeEditDialog::layOut()
{
    auto* rangeCaption = new QLabel(g_ml->value("ids_range") + QLatin1Char(':'), this);
    auto* rangeText = new QLabel(QLatin1Char('[') + m_minText + QLatin1Char(',') + m_maxText + QLatin1Char(']'), this);

    // Boxes above the maximum's largest unit are left out; with hours every
    // unit has its own row, with minutes or seconds its own column, and the
    // milliseconds alone stand in one row.
    const char* const captions[] = {"(h)", "(min)", "(s)", "(ms)"};
    const Unit top = largestUnit(split(toMicros(m_max)));
    const bool columns = top == Minutes || top == Seconds;
    auto* grid = new QGridLayout;
    grid->setSpacing(5);
    QSpinBox* const wholeBoxes[] = {m_hourBox, m_minuteBox, m_secondBox};
    for (int unit = Hours; unit < top; ++unit) {
        // A box the user cannot see must not add to the entered time.
        wholeBoxes[unit]->hide();
        wholeBoxes[unit]->setValue(0);
    }
    for (int unit = top; unit <= Millis; ++unit) {
        const int i = unit - top;
        auto* caption = new QLabel(QLatin1String(captions[unit]), this);
        if (columns) {
            grid->addWidget(unitBox(unit), 0, i);
            grid->addWidget(caption, 1, i);
        } else {
            grid->addWidget(unitBox(unit), i, 0);
            grid->addWidget(caption, i, 1);
        }
    }

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(20);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(rangeCaption);
    rangeRow->addStretch();
    rangeRow->addWidget(rangeText);
    groupLayout->addLayout(rangeRow);
    auto* unitRow = new QHBoxLayout;
    unitRow->addStretch();
    unitRow->addLayout(grid);
    groupLayout->addLayout(unitRow);

    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(cancelOkRow(this, [this] { onAccepted(); }));
    // Enter in a box presses OK, never Cancel.
    findChild<QPushButton*>(QStringLiteral("cancelBtn"))->setAutoDefault(false);
    setFixedSize(sizeHint());
}

void LxExpTimeEditDialog::onAccepted()
{
    const qint64 whole = m_hourBox->value() * 3600000000LL + m_minuteBox->value() * 60000000LL
        + m_secondBox->value() * 1000000LL;
    // Rounded, not truncated: the box holds hundredths, whose binary form may
    // fall just short (2.01 ms would become 2009 us).
    qint64 total = whole + std::llround(m_msBox->value() * 1000);
    if (m_msUnits)
        total /= 1000;
    m_value = total;
    if (m_min <= m_value && m_value <= m_max) {
        accept();
        return;
    }
    const QString text = formatText(g_ml->value("ids_exptimeoutofrange"), {m_minText, m_maxText});
    LxMessageBox(this, text, MSG_OK, MSG_OK).display();
}
