#include "lxlangpanel.h"

#include "base/buildconfig.h"
#include "base/globals.h"
#include "base/maploader.h"
#include "base/textformat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

LxLangPanel::LxLangPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* group = new QGroupBox(this);
    auto* buttons = new QGridLayout(group);
    buttons->setContentsMargins(10, 5, 10, 5);
    const int count = qMin(g_langcnt, static_cast<int>(std::size(g_langarr)));
    // Two columns, read down the first and then the second.
    const int rows = (count + 1) / 2;
    int rowHeight = 0;
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(g_langarr[i].name), group);
        // A name in another script is drawn in a fall-back font that may reach
        // above and below the widget font's own line: rows get the height the
        // tallest name's glyphs need.
        const QRect ink = button->fontMetrics().boundingRect(button->text());
        rowHeight = qMax(rowHeight, qMax(button->sizeHint().height(), ink.height() + 4));
        buttons->addWidget(button, i % rows, i / rows);
        m_buttons << button;
    }
    for (QRadioButton* button : m_buttons)
        button->setMinimumHeight(rowHeight);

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
