// Opening a camera from the list and closing it: the live tab, the panels
// (those of some cameras made at the first open),
// one connection per wiring row however often it is done, the camera objects
// released, the panel states kept, and deletion only after the camera's own
// slots have returned, nested event loops included.
#include "hostfixture.h"

#include "app/lxtabwidget.h"
#include "base/settings.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxhistpanel.h"
#include "panels/lxhistwidget.h"
#include "panels/lxpanel.h"
#include "panels/lxwbpanel.h"
#include "views/lxvideoview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <thread>

namespace {

// Receivers of every signal of the camera, the host and the panels in use.
std::map<std::string, int> receiverCounts(LxCtrlPanel* host)
{
    std::map<std::string, int> counts;
    const QList<const QObject*> objects = {static_cast<QObject*>(host->m_camera), host, static_cast<QObject*>(host->capturePanel()),
                                           static_cast<QObject*>(host->expPanel()),
                                           static_cast<QObject*>(host->wbPanel()),
                                           static_cast<QObject*>(host->histPanel())};
    for (const QObject* object : objects) {
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                counts[std::string(meta->className()) + "::" + method.methodSignature().toStdString()] =
                    receiverCount(object, method);
        }
    }
    return counts;
}

class OpenClose : public HostTest {
protected:
    // Opens the first USB camera of the list; null when it did not open.
    LxCamera* openUsb()
    {
        host()->onEventHotPlug(QString());
        clickCamera({1, QString(), 0});
        return host()->m_camera;
    }
    // Closes the live tab as its close button does.
    void closeLiveTab()
    {
        LxTabWidget* tabs = app.tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (qobject_cast<LxVideoView*>(tabs->widget(i))) {
                tabs->closeWidgetAt(i);
                return;
            }
        }
        ADD_FAILURE() << "no live tab";
    }
};

TEST_F(OpenClose, OpeningShowsTheLiveTabAndThePanelsOfTheCameraAndClosingDisablesThem)
{
    LxCamera* camera = openUsb();
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(qobject_cast<LxVideoView*>(app.currentPage()));
    LxCapturePanel* capture = host()->capturePanel();
    EXPECT_EQ(capture->previewBox()->count(), camera->resolutionList().size());
    EXPECT_TRUE(capture->snapButton()->isEnabled());
    EXPECT_TRUE(host()->m_visiblePanels.contains(capture));
    EXPECT_EQ(host()->m_visiblePanels.contains(host()->histPanel()), true);

    closeLiveTab();
    EXPECT_EQ(host()->m_camera, nullptr);
    EXPECT_FALSE(capture->snapButton()->isEnabled());
    EXPECT_EQ(capture->previewBox()->count(), 0);
}

// The panels that only some cameras show are made at the first open and go
// into the column once, in the panels' order, before the stretch.
TEST_F(OpenClose, TheColumnHoldsEveryPanelOnceInOrderBeforeAndAfterOpens)
{
    const auto column = [this] {
        QVector<LxPanel*> panels;
        for (int i = 0; i < host()->m_panelLayout->count(); ++i) {
            if (auto* panel = qobject_cast<LxPanel*>(host()->m_panelLayout->itemAt(i)->widget()))
                panels.append(panel);
        }
        return panels;
    };
    const QVector<LxPanel*> atStart = host()->m_allPanels;
    EXPECT_EQ(column(), atStart);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(openUsb(), nullptr);
        closeLiveTab();
    }
    const QVector<LxPanel*> all = host()->m_allPanels;
    EXPECT_EQ(column(), all);
    EXPECT_EQ(all.size(), atStart.size() + 7);
    EXPECT_EQ(QSet<LxPanel*>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(host()->m_panelLayout->itemAt(host()->m_panelLayout->count() - 1)->widget(), nullptr);
}

TEST_F(OpenClose, FiftyOpensLeaveOneConnectionPerRowAndNoCameraBehind)
{
    QList<QPointer<LxCamera>> cameras;
    std::map<std::string, int> first;
    for (int i = 0; i < 51; ++i) {
        LxCamera* camera = openUsb();
        ASSERT_NE(camera, nullptr) << "open " << i;
        cameras.append(camera);
        if (i == 0) {
            first = receiverCounts(host());
        } else if (i == 50) {
            EXPECT_EQ(receiverCounts(host()), first);
        }
        closeLiveTab();
        // A closed camera goes once the library's close, on a thread of its own, is done.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cameras.last().isNull(); }, 60000)) << "close " << i;
    }
    EXPECT_EQ(cameras.count(nullptr), 51);
    // A closed host keeps nothing wired from the panels.
    EXPECT_EQ(receiverCount(host()->capturePanel(),
                            QMetaMethod::fromSignal(&LxCapturePanel::curPrevResIndexChanged)),
              0);
}

TEST_F(OpenClose, CollapseStatesAreSavedAtCloseAndRestoredAtOpen)
{
    ASSERT_NE(openUsb(), nullptr);
    LxExpPanel* exposure = host()->expPanel();
    const bool collapsed = exposure->isCollapse();
    exposure->changePanelStatus();
    closeLiveTab();
    EXPECT_EQ(cfgRead("PanelStatus", "PanelExposure", 1, 0, 1), collapsed ? 0 : 1);

    exposure->changePanelStatus();
    ASSERT_NE(openUsb(), nullptr);
    EXPECT_EQ(host()->expPanel()->isCollapse(), !collapsed);
}

TEST_F(OpenClose, AFailedOpenReportsTheErrorAndLeavesNoCamera)
{
    class Unopenable : public StandInCamera {
    public:
        int openDevice() override { return 1; }
    };
    QPointer<LxCamera> camera = new Unopenable;
    const int tabs = app.tabs()->count();
    QSignalSpy errors(host(), &LxCtrlPanel::errorOccured);
    host()->m_camera = camera;
    host()->openCamera();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(camera.isNull());
    EXPECT_EQ(app.tabs()->count(), tabs);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toInt(), int(ERR_PREVIEW));
}

// The camera's slot emits an error; the host closes the camera from inside it.
TEST_F(OpenClose, ACameraClosedFromItsOwnSlotIsDeletedAfterTheSlotReturns)
{
    QPointer<StandInCamera> camera = new StandInCamera;
    host()->m_camera = camera;
    QObject::connect(camera, &StandInCamera::poked, host(), [this] { host()->handleEvent(EVENT_ERROR, 2); });
    camera->onPoke();
    ASSERT_FALSE(camera.isNull());
    EXPECT_EQ(camera->pokesSeen, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(camera.isNull());
}

// The camera's slot runs a nested event loop (a message box) in which a
// hot-plug closes the camera; it must survive until the slot has returned to
// the outer loop.
TEST_F(OpenClose, ACameraClosedInsideANestedLoopOutlivesItsSlot)
{
    QPointer<StandInCamera> camera = new StandInCamera;
    host()->m_camera = camera;
    bool aliveAfterNestedLoop = false;
    QObject::connect(camera, &StandInCamera::poked, host(), [this, &camera, &aliveAfterNestedLoop] {
        QEventLoop nested;
        QTimer::singleShot(0, host(), [this] { host()->closeDevice(); });
        QTimer::singleShot(200, &nested, &QEventLoop::quit);
        nested.exec();
        aliveAfterNestedLoop = !camera.isNull();
    });
    QEventLoop outer;
    QTimer::singleShot(0, camera, &StandInCamera::onPoke);
    QTimer::singleShot(1000, &outer, &QEventLoop::quit);
    outer.exec();

    EXPECT_TRUE(aliveAfterNestedLoop);
    EXPECT_TRUE(camera.isNull());
}

TEST_F(OpenClose, HistogramsReachTheVisiblePanelOnlyWhileWanted)
{
    ASSERT_NE(openUsb(), nullptr);
    LxHistPanel* hist = host()->histPanel();
    if (hist->isCollapse())
        hist->changePanelStatus();
    host()->show();
    float a[256], b[256], c[256], d[256];
    for (int i = 0; i < 256; ++i) {
        a[i] = 1.0f;
        b[i] = 2.0f;
        c[i] = 3.0f;
        d[i] = 4.0f;
    }
    std::thread([&] { LxCtrlPanel::histogramCallback(a, b, c, d, host()); }).join();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(hist->isVisible());
    // Last array first; the colour histograms share the scale of the tallest.
    const LxHistWidget* shown = hist->histWidget();
    EXPECT_EQ(shown->histogram(0)[0], 1.0f);
    EXPECT_EQ(shown->histogram(1)[0], 0.75f);
    EXPECT_EQ(shown->histogram(2)[0], 0.5f);
    EXPECT_EQ(shown->histogram(3)[255], 1.0f);

    // Collapsed: the callback is removed and nothing more arrives.
    hist->changePanelStatus();
    a[0] = 9.0f;
    d[0] = 9.0f;
    std::thread([&] { LxCtrlPanel::histogramCallback(a, b, c, d, host()); }).join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shown->histogram(0)[1], 1.0f) << "a delivery would have scaled it to 4/9";
    host()->hide();
}

}  // namespace
