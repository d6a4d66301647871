/*
 * Offers a low 8-bit button and a high-depth radio button. setBitdepthMode fits the high button's
 * caption and both enabled states to the camera, then checks the button for a code. A click
 * reports the code that is now checked. Captions come from a language text formatted with the bit
 * count.
 */
#include "lxbitdepthpanel.h"

#include "base/maploader.h"
#include "base/textformat.h"
#include "panels/radiocodes.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The caption for a depth from the language text, which should carry one
// integer conversion; a text without one still shows the number.
QString depthCaption(int bits)
{
    const QString& text = g_ml->value("ids_bits");
    // If formatting leaves the text unchanged, the text had no conversion. For 12 bits the
    // fallback then puts the number before the text, or shows the number alone when the text is
    // empty.
    const QString caption = formatText(text, {bits});
    if (caption != text)
        return caption;
    return text.isEmpty() ? QString::number(bits) : QStringLiteral("%1 %2").arg(bits).arg(text);
}

} // namespace

LxBitdepthPanel::LxBitdepthPanel(QWidget* parent)
    : m_barParent(parent)
{
    initPanel();
}

void LxBitdepthPanel::initNavBar()
{
    createNavBar(m_barParent, QStringLiteral(":/images/bitdepth.png"), "ids_bitdepth");
}

void LxBitdepthPanel::initGroupBox()
{
    m_low = new QRadioButton(depthCaption(8));
    m_high = new QRadioButton(depthCaption(16));
    auto* box = new QVBoxLayout;
    for (QRadioButton* button : {m_low, m_high}) {
        box->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this](bool checked) { emit clickedBitdepth(GetBitdepthMode(), checked); });
    }
    m_groupBox = new QGroupBox;
    m_groupBox->setLayout(box);
}

void LxBitdepthPanel::setBitdepthMode(int maxDepth, int code, bool on)
{
    // An 8-bit camera has no high depth, so its disabled high button keeps a 16-bit caption;
    // maxDepth 12 captions it with 12.
    const QString caption = depthCaption(maxDepth == 8 ? 16 : maxDepth);
    switch (maxDepth) {
    case 8:
        m_low->setEnabled(true);
        m_high->setEnabled(false);
        m_high->setText(caption);
        break;
    case 10:
    case 12:
    case 14:
    case 16:
        m_low->setEnabled(true);
        m_high->setEnabled(true);
        m_high->setText(caption);
        break;
    // Any other depth leaves both buttons and their captions as they were.
    default:
        break;
    }
    // Buttons are passed in code order, 0 low and 1 high; a code that matches neither disables the
    // body.
    if (!setCheckedCode({m_low, m_high}, code, on))
        setEnable(false);
}

int LxBitdepthPanel::GetBitdepthMode() const
{
    return checkedCode({m_low, m_high});
}
