/*
 * Three radio buttons for the conversion gain. A click on any of them emits clickedGain with the
 * code of the button that is checked, as checkedCode reads it, rather than with an id of its own.
 */
#include "lxgainpanel.h"

#include "panels/radiocodes.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

LxGainPanel::LxGainPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxGainPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/cg.png"), "ids_cvtgain");
}

void LxGainPanel::initGroupBox()
{
    // Fixed captions: these names are the same in every language.
    m_hcg = new QRadioButton(QStringLiteral("HCG"));
    m_lcg = new QRadioButton(QStringLiteral("LCG"));
    m_hdr = new QRadioButton(QStringLiteral("HDR"));
    auto* box = new QVBoxLayout;
    // All three buttons share one lambda, because the code is looked up at click time.
    for (QRadioButton* button : {m_hcg, m_lcg, m_hdr}) {
        box->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this](bool checked) { emit clickedGain(GetGainMode(), checked); });
    }
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

void LxGainPanel::setGainMode(int maxCode, int code, bool on)
{
    // Example: maxCode 1 enables LCG and HCG and disables HDR; maxCode 2 enables all three; 0 or 3
    // goes to setEnable(false).
    if (maxCode == 2 || maxCode == 1) {
        m_lcg->setEnabled(true);
        m_hcg->setEnabled(true);
        m_hdr->setEnabled(maxCode == 2);
    } else {
        setEnable(false);
    }
    // The list order, not the member order, fixes the codes: LCG is first even though m_hcg is
    // declared first.
    if (!setCheckedCode({m_lcg, m_hcg, m_hdr}, code, on))
        setEnable(false);
}

int LxGainPanel::GetGainMode() const
{
    // Uses the same order as setGainMode, so the codes read and written agree.
    return checkedCode({m_lcg, m_hcg, m_hdr});
}
