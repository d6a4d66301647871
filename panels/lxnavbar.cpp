/*
 * Builds an option panel's title bar from three parts: a disabled tool button that acts as an
 * icon-and-title label, a flat collapse button, and a container whose horizontal layout is rebuilt
 * for normal or compact style. The bar filters events on itself and on both buttons. Outside
 * compact mode, a mouse release on any of them emits switchHideStatus. Entering or leaving the bar
 * sets or restores a pointing-hand override cursor. reset and switchNavBar change the mode. The
 * cursor is taken back on reset, on hide and on destruction.
 */
#include "lxnavbar.h"

#include "base/globals.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

LxToolButton::LxToolButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QToolButton(parent)
    , m_icon(icon)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIcon(icon);
    // A title is plain text: "&" is not a mnemonic.
    setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setEnabled(false);
}

// The titles line up at 300 pixels; a longer one takes the width it needs.
QSize LxToolButton::sizeHint() const
{
    const QSize hint = QToolButton::sizeHint();
    return {std::max(300, hint.width()), hint.height()};
}

void LxToolButton::hideIcon(bool hide)
{
    // The original icon is kept in m_icon, so compact mode can drop it and normal mode can put it
    // back.
    setIcon(hide ? QIcon() : m_icon);
}

LxNavBar::LxNavBar(const QIcon& icon, const QString& title, QWidget* parent)
    : QToolBar(parent)
{
    initBar(icon, title);
}

LxNavBar::~LxNavBar()
{
    restoreCursor();
}

void LxNavBar::initBar(const QIcon& icon, const QString& title)
{
    m_layout = new QHBoxLayout;
    m_layout->setMargin(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_titleBtn = new LxToolButton(icon, title, this);
    m_titleBtn->installEventFilter(this);
    m_collapseBtn = new QPushButton(QIcon(QStringLiteral(":/images/collapse.png")), QString(), this);
    m_collapseBtn->setFlat(true);
    m_collapseBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px;background-color: qlineargradient(spread:reflect, x1:0, y1:0, x2:0, y2:1, "
        "stop:0 rgba(90, 90, 90, 0), stop:1 rgba(50, 50, 50, 0));}"));
    m_collapseBtn->installEventFilter(this);
    m_container = new QWidget(this);
    m_container->setLayout(m_layout);
    // Lays out the buttons in normal style, matching m_compact's initial false, before the
    // container joins the toolbar.
    setBarStyle(false);
    addWidget(m_container);
    setFixedHeight(DpiScale(28));
    setAutoFillBackground(true);
    setMouseTracking(true);
    installEventFilter(this);
}

void LxNavBar::setBarStyle(bool compact)
{
    // Empties the layout before refilling it. Deleting a layout item that holds a widget leaves
    // the widget alive, so the same two buttons can be added again, while the old stretch spacers
    // are freed.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    if (compact) {
        m_layout->addStretch();
        m_layout->addWidget(m_titleBtn, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_layout->addStretch();
    } else {
        m_layout->addWidget(m_titleBtn, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_layout->addStretch();
        m_layout->addWidget(m_collapseBtn, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void LxNavBar::reset(bool compact)
{
    restoreCursor();
    // The cursor is restored first, because compact mode ignores the Leave event that would
    // otherwise take it back.
    m_compact = compact;
    m_titleBtn->hideIcon(compact);
    // In compact mode the collapse button is hidden, and setBarStyle also leaves it out of the
    // layout.
    m_collapseBtn->setVisible(!compact);
    setBarStyle(compact);
}

void LxNavBar::switchNavBar()
{
    reset(!m_compact);
}

void LxNavBar::swithIcon(bool collapsed)
{
    m_collapseBtn->setIcon(QIcon(collapsed ? QStringLiteral(":/images/expansion.png")
                                           : QStringLiteral(":/images/collapse.png")));
}

bool LxNavBar::eventFilter(QObject* watched, QEvent* event)
{
    // In compact mode no event is acted on, so clicking the title can never collapse the panel
    // there.
    if (m_compact)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A release on the bar or on either button toggles the panel. The filter still returns
        // false, so each event goes on to its target.
        if (watched == m_titleBtn || watched == this || watched == m_collapseBtn)
            emit switchHideStatus();
        break;
    case QEvent::Enter:
        // Only the bar's own Enter and Leave events move the cursor. Events on the buttons are
        // ignored here.
        if (watched == this)
            setHandCursor();
        break;
    case QEvent::Leave:
        if (watched == this)
            restoreCursor();
        break;
    default:
        break;
    }
    return false;
}

void LxNavBar::hideEvent(QHideEvent* event)
{
    // A hide may come without a Leave event, so the override cursor is taken back here to keep the
    // stack balanced.
    restoreCursor();
    QToolBar::hideEvent(event);
}

void LxNavBar::setHandCursor()
{
    if (m_cursorSet)
        return;
    QApplication::setOverrideCursor(Qt::PointingHandCursor);
    m_cursorSet = true;
}

void LxNavBar::restoreCursor()
{
    if (!m_cursorSet)
        return;
    QApplication::restoreOverrideCursor();
    m_cursorSet = false;
}
