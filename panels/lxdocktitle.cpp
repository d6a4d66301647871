/*
 * A title bar for a dock holding only a right-aligned, borderless hide button whose click is
 * re-emitted as hideDock; both size hints report 10 by 20.
 */
#include "lxdocktitle.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

LxDockTitle::LxDockTitle(eDockType type, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
{
    setStyleSheet(QStringLiteral(";"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(this);
    button->setMinimumSize(20, 20);
    button->setIcon(QIcon(QStringLiteral(":/images/hide.png")));
    button->setStyleSheet(QStringLiteral("border: 0px"));
    layout->addWidget(button, 0, Qt::AlignRight);
    connect(button, &QPushButton::clicked, this, &LxDockTitle::hideDock);
}

QSize LxDockTitle::minimumSizeHint() const
{
    // The height of 20 matches the button's minimum height, so the title is exactly one button
    // high.
    return QSize(10, 20);
}

QSize LxDockTitle::sizeHint() const
{
    return minimumSizeHint();
}
