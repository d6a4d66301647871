// The camera dock at its narrowest, in every language: the column of panels
// is as wide as its widest panel needs, so no control reaches past the
// visible part of the column and no caption, button or box is squeezed below
// the width its text needs.
#include "hostfixture.h"

#include "base/maploader.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxpanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>

#include <memory>

namespace {

class DockLayout : public HostTest {
protected:
    void TearDown() override
    {
        m_dock.reset();
        g_ml = m_english;
        HostTest::TearDown();
    }

    // A dock of its own whose texts are those of the language; its first
    // listed camera of the model (any, when null) opened.
    LxCtrlPanel* dockIn(const QString& language, const char* model)
    {
        m_dock.reset();
        m_texts = std::make_unique<MapLoader>();
        m_texts->init(language);
        m_dock = std::make_unique<LxCtrlPanel>(app);
        m_dock->listCameras();
        for (const LXCamList& entry : m_dock->camListPanel()->getCamList()) {
            if (entry.type == 1 && (!model || entry.name.contains(QLatin1String(model)))) {
                m_dock->onCamClicked(entry);
                break;
            }
        }
        EXPECT_NE(m_dock->m_camera, nullptr) << language.toStdString();
        return m_dock.get();
    }

    // Lays the dock out at its narrowest width, as a dock widget holds it.
    static void narrowest(LxCtrlPanel* dock)
    {
        dock->show();
        for (int round = 0; round < 3; ++round) {
            deliver();
            dock->resize(dock->minimumSizeHint().width(), 900);
            deliver();
        }
    }

    // The controls that are cut: beyond the column's visible width, or
    // narrower than their text needs.
    static QStringList cutControls(LxCtrlPanel* dock)
    {
        QStringList cut;
        auto* area = dock->findChild<QScrollArea*>();
        if (!area)
            return {QStringLiteral("no scroll area")};
        QWidget* viewport = area->viewport();
        for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->objectName() == QLatin1String("qt_toolbar_ext_button"))
                continue;
            const QString name = QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text(w));
            const int right = w->mapTo(viewport, QPoint(w->width(), 0)).x();
            if (right > viewport->width())
                cut << QStringLiteral("%1 ends at %2 of %3").arg(name).arg(right).arg(viewport->width());
            const bool texted = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                                || (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->wordWrap());
            if (texted && w->width() < w->minimumSizeHint().width())
                cut << QStringLiteral("%1 is %2 wide of %3").arg(name).arg(w->width()).arg(w->minimumSizeHint().width());
        }
        return cut;
    }

    static QString text(const QWidget* w)
    {
        if (auto* b = qobject_cast<const QAbstractButton*>(w))
            return b->text();
        if (auto* l = qobject_cast<const QLabel*>(w))
            return l->text();
        if (auto* c = qobject_cast<const QComboBox*>(w))
            return c->currentText();
        return QString();
    }

    // Every panel made so far shown and expanded.
    static void showEveryPanel(LxCtrlPanel* dock)
    {
        for (LxPanel* panel : dock->m_allPanels) {
            panel->show();
            if (panel->isCollapse())
                panel->changePanelStatus();
        }
    }

private:
    MapLoader* m_english = g_ml;
    std::unique_ptr<MapLoader> m_texts;
    std::unique_ptr<LxCtrlPanel> m_dock;
};

// The trigger camera's dock in German, as a user met it.
TEST_F(DockLayout, TheTriggerCamerasDockFitsInGerman)
{
    LxCtrlPanel* dock = dockIn(QStringLiteral("de"), "SC2100TR");
    ASSERT_NE(dock->m_camera, nullptr);
    for (LxPanel* panel : dock->m_visiblePanels) {
        if (panel->isCollapse())
            panel->changePanelStatus();
    }
    narrowest(dock);
    const QStringList cut = cutControls(dock);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

// Every panel at once in every language: the dock of any camera holds some of them.
TEST_F(DockLayout, EveryPanelFitsInEveryLanguage)
{
    const QStringList files = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/i18n"))
                                  .entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_GE(files.size(), 2);
    for (const QString& file : files) {
        const QString language = file.chopped(4);
        LxCtrlPanel* dock = dockIn(language, nullptr);
        showEveryPanel(dock);
        narrowest(dock);
        const QStringList cut = cutControls(dock);
        EXPECT_TRUE(cut.isEmpty()) << language.toStdString() << ":\n" << cut.join('\n').toStdString();
    }
}

}  // namespace
