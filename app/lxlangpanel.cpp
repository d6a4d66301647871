#include "lxlangpanel.h"

#include "base/buildconfig.h"
#include "base/globals.h"
#include "base/maploader.h"
#include "base/textformat.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

LxLangPanel::LxLangPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* group = new QGroupBox(this);
    auto* buttons = new QVBoxLayout(group);
    buttons->setContentsMargins(10, 5, 10, 5);
    const int count = qMin(g_langcnt, static_cast<int>(std::size(g_langarr)));
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(g_langarr[i].name), group);
        // A name in another script is drawn in a fall-back font that may reach
        // above and below the widget font's own line: give it the height its glyphs need.
        const QRect ink = button->fontMetrics().boundingRect(button->text());
        button->setMinimumHeight(qMax(button->sizeHint().height(), ink.height() + 4));
        buttons->addWidget(button);
        m_buttons << button;
    }

    const QString appName = QString::fromUtf8(get__APP_NAME());
    auto* label = new QLabel(formatText(g_ml->value("ids_miscte"), {appName, appName}), this);
    label->setWordWrap(true);

    auto* main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(group);
    main->addSpacing(10);
    main->addStretch();
}

void LxLangPanel::setLanguage(const QString& code)
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (code == QLatin1String(g_langarr[i].code))
            m_buttons.at(i)->setChecked(true);
    }
}

QString LxLangPanel::getLanguage() const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return QString::fromLatin1(g_langarr[i].code);
    }
    return QString();
}
