#include "lxpowerpanel.h"

#include "base/maploader.h"
#include "panels/radiocodes.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

LxPowerPanel::LxPowerPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxPowerPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/light.png"), "ids_power");
}

void LxPowerPanel::initGroupBox()
{
    m_ac50 = new QRadioButton(g_ml->value("IDD_CAMERALS.ac50"));
    m_ac60 = new QRadioButton(g_ml->value("IDD_CAMERALS.ac60"));
    m_dc = new QRadioButton(g_ml->value("IDD_CAMERALS.dc"));
    auto* description = new QLabel(g_ml->value("IDD_CAMERALS.desc"));
    description->setWordWrap(true);

    auto* box = new QVBoxLayout;
    for (QRadioButton* button : {m_ac50, m_ac60, m_dc}) {
        box->addWidget(button);
        connect(button, &QRadioButton::toggled, this, &LxPowerPanel::onClickedLightFrequency);
    }
    box->addWidget(description);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

void LxPowerPanel::onClickedLightFrequency(bool checked)
{
    // A change of button toggles two of them; only the newly checked one counts.
    if (!checked)
        return;
    const int code = GetCheckedIndex();
    // Whole half-periods of the mains light: 10 ms at 50 Hz, 8.33 ms at 60 Hz.
    const float step = code == 1 ? 10.0f : code == 0 ? 8.333333f : 0.001f;
    emit clickedLightFrequency(code, true);
    // A choice the camera refused has checked its own button meanwhile, and
    // that button reported its step.
    if (GetCheckedIndex() == code)
        emit expTimeStepChanged(step);
}

int LxPowerPanel::GetCheckedIndex() const
{
    return checkedCode({m_ac60, m_ac50, m_dc});
}

void LxPowerPanel::setChecked(int code, bool on)
{
    QRadioButton* const byCode[] = {m_ac60, m_ac50, m_dc};
    if (code >= 0 && code < 3)
        byCode[code]->setChecked(on);
}
