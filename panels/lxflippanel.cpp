/*
 * Two check boxes for horizontal and vertical flip in the panel's group box; user clicks are
 * forwarded as signals, and the host's setters act on the boxes directly.
 */
#include "lxflippanel.h"

#include "base/maploader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

LxFlipPanel::LxFlipPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxFlipPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/flip.png"), "ids_flip");
}

void LxFlipPanel::initGroupBox()
{
    m_hFlip = new QCheckBox(g_ml->value("ids_horz"));
    m_vFlip = new QCheckBox(g_ml->value("ids_vert"));
    // Clicked rather than toggled: setChecked does not emit clicked, so the host's setHFlipChecked
    // and setVFlipChecked never echo back as user clicks.
    connect(m_hFlip, &QCheckBox::clicked, this, &LxFlipPanel::clickedHFlip);
    connect(m_vFlip, &QCheckBox::clicked, this, &LxFlipPanel::clickedVFlip);

    auto* box = new QVBoxLayout;
    box->addWidget(m_hFlip);
    box->addWidget(m_vFlip);
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

void LxFlipPanel::enabledHFlip(bool on) { m_hFlip->setEnabled(on); }
void LxFlipPanel::enabledVFlip(bool on) { m_vFlip->setEnabled(on); }
void LxFlipPanel::setHFlipChecked(bool on) { m_hFlip->setChecked(on); }
void LxFlipPanel::setVFlipChecked(bool on) { m_vFlip->setChecked(on); }
