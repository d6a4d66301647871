/*
 * Offers the bin and skip subsampling choices as two radio buttons. A click emits clickedSubSample
 * with the code that checkedCode gives for the checked button, read after the click, in the order
 * bin, skip. The host sets the choice through setCheckedCode.
 */
#include "lxsamplepanel.h"

#include "base/maploader.h"
#include "panels/radiocodes.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

LxSamplePanel::LxSamplePanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxSamplePanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/sample.png"), "ids_sampling");
}

void LxSamplePanel::initGroupBox()
{
    m_bin = new QRadioButton(g_ml->value("ids_bin"));
    m_skip = new QRadioButton(g_ml->value("ids_skip"));
    auto* box = new QVBoxLayout;
    for (QRadioButton* button : {m_bin, m_skip}) {
        box->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this](bool checked) { emit clickedSubSample(GetSubSampleMode(), checked); });
    }
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

void LxSamplePanel::setSubSampleMode(int code, bool on)
{
    // When setCheckedCode reports failure, the whole body is disabled; the title bar still
    // collapses it, and nothing here enables it again.
    if (!setCheckedCode({m_bin, m_skip}, code, on))
        setEnable(false);
}

int LxSamplePanel::GetSubSampleMode() const
{
    return checkedCode({m_bin, m_skip});
}
