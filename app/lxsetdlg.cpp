/*
 * Builds the options dialog as five pages in a tab widget whose tab bar is hidden. An exclusive
 * column of checkable buttons picks the page, and each button's id equals its page's tab index.
 * loadPages gives every page its part of MainSettings and takePages copies the values back. The
 * dialog's size is fixed once, from its largest page.
 */
#include "lxsetdlg.h"

#include "base/dialogbuttons.h"
#include "app/lxlangpanel.h"
#include "app/lxsavepanel.h"
#include "app/mainsettings.h"
#include "base/maploader.h"
#include "measuretools/lxcalibmanagerpanel.h"
#include "measuretools/lxoptionpanel.h"
#include "measuretools/lxshapesetpanel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Button texts in id order. This order must match the pages added in initPanel.
const char* const kPageButtons[] = {"ids_save", "ids_misclang", "ids_measurelist", "ids_object", "ids_beilv"};

}  // namespace

LxSetDlg::LxSetDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(g_ml->value("ids_option"));
    setStyleSheet(QStringLiteral(";"));
    initPanel();
}

void LxSetDlg::setParams(SSParam param)
{
    m_savePanel->setParams(std::move(param));
}

void LxSetDlg::loadPages(const MainSettings& settings)
{
    setParams(settings.m_saveParam);
    m_langPanel->setLanguage(settings.m_language);
    m_optionPanel->setStates(settings.m_measureStates);
    m_shapePanel->setProps(settings.m_shapeProps);
    m_calibPanel->setCalibrations(settings.m_calibrations);
}

void LxSetDlg::takePages(MainSettings& settings) const
{
    settings.m_saveParam = m_savePanel->getParams();
    settings.m_language = m_langPanel->getLanguage();
    settings.m_measureStates = m_optionPanel->getStates();
    settings.m_shapeProps = m_shapePanel->m_props;
    settings.m_calibrations = m_calibPanel->m_calibrations;
}

void LxSetDlg::onButtonClicked(int id)
{
    m_stack->setCurrentIndex(id);
}

void LxSetDlg::initPanel()
{
    auto* leftFrame = new QFrame(this);
    leftFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* buttons = new QVBoxLayout(leftFrame);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    m_btnGroup = new QButtonGroup(this);
    m_btnGroup->setExclusive(true);
    // One button per entry of kPageButtons.
    for (int id = 0; id < 5; ++id) {
        auto* button = new QPushButton(g_ml->value(kPageButtons[id]), leftFrame);
        button->setCheckable(true);
        m_btnGroup->addButton(button, id);
        buttons->addWidget(button);
        // Each button passes its own id. The group serves only to keep one button checked.
        connect(button, &QPushButton::clicked, this, [this, id] { onButtonClicked(id); });
    }
    // Matches the first tab added, which the tab widget shows first.
    m_btnGroup->button(0)->setChecked(true);
    buttons->addStretch();

    auto* rightFrame = new QFrame(this);
    rightFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* pages = new QVBoxLayout(rightFrame);
    pages->setContentsMargins(0, 0, 0, 0);
    m_stack = new QTabWidget(rightFrame);
    // With the tab bar hidden, the page buttons are the only way to switch pages.
    m_stack->tabBar()->hide();
    pages->addWidget(m_stack);

    m_savePanel = new LxSavePanel(true, m_stack);
    m_langPanel = new LxLangPanel(m_stack);
    m_optionPanel = new LxOptionPanel(m_stack);
    m_shapePanel = new LxShapeSetPanel(m_stack);
    m_calibPanel = new LxCalibManagerPanel(m_stack);
    // Tab index i is the page of button id i.
    const QList<QWidget*> pagesInIdOrder = {m_savePanel, m_langPanel, m_optionPanel, m_shapePanel, m_calibPanel};
    for (QWidget* page : pagesInIdOrder)
        m_stack->addTab(page, QString());

    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addWidget(leftFrame);
    row->addWidget(rightFrame);

    auto* main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(cancelOkRow(this));
    // At least 640 x 480, and as large as the widest and tallest page needs
    // in the chosen language's font.
    setFixedSize(sizeHint().expandedTo(QSize(640, 480)));
    rightFrame->setFocusPolicy(Qt::StrongFocus);
    // Initial focus goes to the page side rather than to a page button.
    rightFrame->setFocus();
}
