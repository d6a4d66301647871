/*
 * Puts colour, grey and negative radio buttons in one exclusive group with ids 0, 1 and 2, with
 * colour checked first. A user click emits the checked id and whether colour is chosen. The host's
 * setters check a button without a click.
 */
#include "lxchromapanel.h"

#include "base/maploader.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

LxChromaPanel::LxChromaPanel(QWidget* parent, bool withNegative)
    : m_barParent(parent)
    , m_withNegative(withNegative)
{
    initPanel();
}

void LxChromaPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/mode.png"), "ids_colorgray");
}

void LxChromaPanel::initGroupBox()
{
    m_groupBox = new QGroupBox;
    m_color = new QRadioButton(g_ml->value("IDD_CAMERAMODE.color"));
    m_gray = new QRadioButton(g_ml->value("IDD_CAMERAMODE.gray"));
    // Parented to the group box, so even when it is hidden and left out of the layout it is
    // deleted with the box.
    m_negative = new QRadioButton(g_ml->value("IDD_CAMERAMODE.neg"), m_groupBox);
    m_group = new QButtonGroup(this);
    m_group->addButton(m_color, 0);
    m_group->addButton(m_gray, 1);
    m_group->addButton(m_negative, 2);
    m_color->setChecked(true);
    // idClicked follows user clicks, not setChecked, so the host's setColorMode and
    // setColorModeChecked do not echo back as signals.
    connect(m_group, &QButtonGroup::idClicked, this,
            [this] { emit clickedColorMode(m_group->checkedId(), m_color->isChecked()); });

    auto* box = new QVBoxLayout;
    box->addWidget(m_color);
    box->addWidget(m_gray);
    // Without the flag the negative button still belongs to the group, so
    // setColorMode(2) works on both panels, but it never shows.
    if (m_withNegative)
        box->addWidget(m_negative);
    else
        m_negative->hide();
    m_groupBox->setLayout(box);
}

void LxChromaPanel::setColorModeChecked(bool on)
{
    (on ? m_color : m_gray)->setChecked(true);
}

void LxChromaPanel::setColorMode(int mode)
{
    // The group is exclusive: checking one button clears the others.
    if (mode == 2)
        m_negative->setChecked(true);
    else if (mode == 1)
        m_gray->setChecked(true);
    else
        m_color->setChecked(true);
}

bool LxChromaPanel::IsPolyMode() const
{
    return m_color->isChecked();
}
