// Runs the whole program in this process on a real X server and walks it the
// way a user does, with key and mouse clicks on its own widgets: the camera
// list shows the simulated USB camera, a click opens it, the live tab streams,
// F8 takes a snapshot into a new image tab, the save action writes it, F9 records
// a short video and stops it, a second snapshot saved as FITS opens again
// unchanged; then the simulated UVC camera, whose exposure and resolution
// change on the way, snaps, records, and is unplugged while it records into a
// SER file; then a webcam with manual and automatic exposure only, a camera
// whose automatic exposure the exposure panel follows as the light changes,
// and a monochrome camera plugged in later each stream, expose shorter and
// save a still; and closing the window ends the program with 0.
// Each step waits on a condition with its own limit and says how it ended; a
// watchdog ends the process if the program stops answering.
#include "app/exe_main.h"
#include "base/filedialog.h"
#include "base/lxmessagebox.h"
#include "app/lxstatusbaritem.h"
#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "picture/pictureopener.h"
#include "base/maploader.h"
#include "base/settings.h"
#include "camera/lxcamera.h"
#include "panels/lxcameralistpanel.h"
#include "panels/lxcapturepanel.h"
#include "panels/lxctrlpanel.h"
#include "panels/lxexppanel.h"
#include "panels/lxnavbar.h"
#include "simcam/uvc/uvchub.h"
#include "views/lximageview.h"
#include "views/lxpresentwidget.h"
#include "views/lxvideoview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <opencv2/videoio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Limits: the program not coming back to the road (a hang), and one wait
// for the program. Both only bound a failure: a loaded machine is slow
// throughout, a hung program never comes back.
constexpr auto kHangLimit = std::chrono::seconds(120);
constexpr int kStepLimitMs = 60000;
// Frames the camera delivers while it records.
constexpr int kRecordFrames = 30;
// Frames recorded before the camera is unplugged.
constexpr int kUnplugFrames = 10;

QString g_saveDir;
std::atomic<const char*> g_step {"start"};
// When the road last ran: began a step, checked, or looked at a condition.
std::atomic<std::chrono::steady_clock::rep> g_lastSeen {std::chrono::steady_clock::now().time_since_epoch().count()};
bool g_roadPassed = false;
QStringList g_prompts;
int g_saveDialogs = 0;

void seen()
{
    g_lastSeen = std::chrono::steady_clock::now().time_since_epoch().count();
}

// Ends the process when the program hangs (a modal window no seam answers, a
// deadlock): the road has not run for a while. Says at which step.
class Watchdog {
public:
    Watchdog()
        : m_thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopped.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
                const std::chrono::steady_clock::duration quiet(std::chrono::steady_clock::now().time_since_epoch().count()
                                                                - g_lastSeen.load());
                if (quiet < kHangLimit)
                    continue;
                std::printf("FAIL time-out: the program stopped answering at step \"%s\"\n", g_step.load());
                std::printf("0 passed, 1 failed\n");
                std::fflush(stdout);
                std::_Exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_thread;
};

void beginStep(const char* name)
{
    seen();
    g_step = name;
    std::printf("-- %s\n", name);
    std::fflush(stdout);
}

// Prints the outcome of a check of the current step.
bool check(bool passed, const QString& what)
{
    seen();
    std::printf("   %s %s\n", passed ? "ok  " : "FAIL", qPrintable(what));
    std::fflush(stdout);
    return passed;
}

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(
        [&condition] {
            seen();
            return condition();
        },
        kStepLimitMs);
}

// The number at the end of the frame-rate status text ("...: 123"); -1 without one.
int shownFrameCount()
{
    static const QRegularExpression trailingNumber(QStringLiteral("(\\d+)\\s*$"));
    const QRegularExpressionMatch match = trailingNumber.match(g_mw->statusItems().at(1)->text());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The enabled state of the button a shortcut key presses; false when no
// button has it.
bool keyButtonEnabled(Qt::Key key)
{
    for (QAbstractButton* button : g_mw->findChildren<QAbstractButton*>()) {
        if (button->shortcut() == QKeySequence(key) && button->isVisibleTo(g_mw))
            return button->isEnabled();
    }
    return false;
}

int tabIndexOf(QWidget* page)
{
    return g_mw->tabWidget()->indexOf(page);
}

void clickTab(int index)
{
    QTabBar* bar = g_mw->tabWidget()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// A picture is more than one flat colour.
bool hasDetail(const QImage& image)
{
    const QImage small = image.scaled(64, 36).convertToFormat(QImage::Format_RGB32);
    const QRgb first = small.pixel(0, 0);
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            if (small.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QStringList findFiles(const QString& folder, const QString& pattern)
{
    QStringList found;
    QDirIterator it(folder, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// The one file of the pattern that is not among those found before; empty
// when there is none or more than one.
QString newFile(const QString& folder, const QString& pattern, const QStringList& before)
{
    QStringList added = findFiles(folder, pattern);
    for (const QString& path : before)
        added.removeAll(path);
    return added.size() == 1 ? added.first() : QString();
}

// The mean grey level of a picture, 0 to 255.
double meanLevel(const QImage& image)
{
    const QImage small = image.scaled(64, 36).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            sum += small.constScanLine(y)[x];
    }
    return sum / (small.width() * small.height());
}

struct Road {
    LxVideoView* live = nullptr;
    QSize previewSize;
    LxImageView* snapshot = nullptr;
    QString videoPath;
    QString videoFiles = QStringLiteral("*.mp4");  // what recordings are named

    bool start()
    {
        beginStep("start: the window is shown and active");
        if (!check(waitFor([] { return g_mw && g_mw->isVisible(); }), QStringLiteral("the main window is shown")))
            return false;
        // Shortcut keys reach only the active window.
        g_mw->activateWindow();
        return check(QTest::qWaitForWindowActive(g_mw, kStepLimitMs), QStringLiteral("the main window is active"));
    }

    // A camera of the list type (1 USB, 3 UVC) is listed and opened by a click.
    bool listAndOpen(int type = 1)
    {
        const char* kind = type == 3 ? "UVC" : "USB";
        beginStep(type == 3 ? "list: the camera list shows the simulated UVC camera"
                            : "list: the camera list shows the simulated USB camera");
        LxCamListPanel* list = g_mw->ctrlPanel()->camListPanel();
        // A line added to the shown dock is shown by a queued call, and a
        // hot-plug may make the lines anew: wait for a shown one.
        QString name;
        LxLabel* line = nullptr;
        const bool listed = waitFor([&] {
            for (const LXCamList& entry : list->getCamList()) {
                if (entry.type == type)
                    name = entry.name;
            }
            line = nullptr;
            for (LxLabel* label : list->findChildren<LxLabel*>()) {
                if (!name.isEmpty() && label->text() == name && label->isVisibleTo(g_mw))
                    line = label;
            }
            return line != nullptr;
        });
        if (!check(!name.isEmpty(), QStringLiteral("a %1 camera is listed: \"%2\"").arg(QLatin1String(kind), name))
            || !check(listed, QStringLiteral("its line is shown in the camera dock")))
            return false;

        beginStep("open: a click on the camera's line opens its live tab");
        QTest::mouseClick(line, Qt::LeftButton);
        const bool opened = waitFor([this] {
            live = qobject_cast<LxVideoView*>(g_mw->videoView());
            return live && g_mw->m_curView == live && g_mw->ctrlPanel()->m_camera;
        });
        return check(opened, QStringLiteral("the live tab \"%1\" is current")
                                 .arg(opened ? g_mw->tabWidget()->tabText(tabIndexOf(live)) : QString()));
    }

    bool stream()
    {
        beginStep("stream: frames arrive and the live tab shows them");
        const bool counting = waitFor([] { return shownFrameCount() > 0; });
        if (!check(counting, QStringLiteral("the status bar counts frames: \"%1\"").arg(g_mw->statusItems().at(1)->text())))
            return false;
        const int first = shownFrameCount();
        const bool goesOn = waitFor([first] { return shownFrameCount() > first; });
        if (!check(goesOn, QStringLiteral("the count goes on: %1 after %2").arg(shownFrameCount()).arg(first)))
            return false;
        const LxCamera* camera = g_mw->ctrlPanel()->m_camera;
        previewSize = QSize(camera->frameWidth(), camera->frameHeight());
        const QImage shown = live->canvas()->image();
        return check(shown.size() == previewSize && hasDetail(shown),
                     QStringLiteral("the live tab shows a %1 picture with detail (preview %2)")
                         .arg(sizeText(shown.size()), sizeText(previewSize)));
    }

    bool snap()
    {
        beginStep("snapshot: F8 opens the still as an unsaved image tab beside the live one");
        if (!check(waitFor([] { return keyButtonEnabled(Qt::Key_F8); }),
                   QStringLiteral("the snapshot button (F8) is enabled")))
            return false;
        // Tells a still that never came from one that came and opened no tab.
        int stills = 0;
        const QMetaObject::Connection counter =
            QObject::connect(g_mw->ctrlPanel()->m_camera, &LxCamera::imageCaptured, [&stills] { ++stills; });
        QTest::keyClick(g_mw, Qt::Key_F8);
        const bool opened = waitFor([this] {
            LxTabWidget* tabs = g_mw->tabWidget();
            for (int i = 0; i < tabs->count(); ++i) {
                auto* page = qobject_cast<LxImageView*>(tabs->widget(i));
                if (page && page->isUnsaved())
                    snapshot = page;
            }
            return snapshot != nullptr;
        });
        QObject::disconnect(counter);
        if (!check(stills == 1, QStringLiteral("the camera delivered %1 still(s)").arg(stills))
            || !check(opened, QStringLiteral("an unsaved image tab opened"))
            || !check(g_mw->m_curView == live, QStringLiteral("the live tab stays current")))
            return false;
        const QString title = g_mw->tabWidget()->tabText(tabIndexOf(snapshot));
        const QImage still = snapshot->getCurImage();
        if (!check(title.endsWith(QLatin1Char('*')), QStringLiteral("its title \"%1\" marks it unsaved").arg(title))
            || !check(still.size() == previewSize && hasDetail(still),
                      QStringLiteral("it holds a %1 picture with detail").arg(sizeText(still.size()))))
            return false;
        clickTab(tabIndexOf(snapshot));
        return check(waitFor([this] { return g_mw->m_curView == snapshot; }),
                     QStringLiteral("a click on its tab makes it current"));
    }

    bool save(const QString& name = QStringLiteral("snapshot.png"))
    {
        beginStep("save: the save action writes the snapshot where the file dialog answers");
        const QString path = g_saveDir + QLatin1Char('/') + name;
        const int dialogsBefore = g_saveDialogs;
        setSaveFileAnswer([path](const QString&, const QString&) {
            ++g_saveDialogs;
            return path;
        });
        QAction* saveAction = g_mw->mainActions().at(1);
        QWidget* button = nullptr;
        for (QWidget* widget : saveAction->associatedWidgets()) {
            if (qobject_cast<QAbstractButton*>(widget))
                button = widget;
        }
        if (!check(button && saveAction->isEnabled(), QStringLiteral("the tool bar's save button is enabled")))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        setSaveFileAnswer(nullptr);
        const QImage written(path);
        const QString title = g_mw->tabWidget()->tabText(tabIndexOf(snapshot));
        return check(g_saveDialogs == dialogsBefore + 1, QStringLiteral("the save dialog was asked once"))
               && check(written.size() == previewSize,
                        QStringLiteral("%1 reads back as a %2 picture").arg(path, sizeText(written.size())))
               && check(title == name, QStringLiteral("the tab is named \"%1\"").arg(title))
               && check(!saveAction->isEnabled(), QStringLiteral("the save action is off for the saved picture"));
    }

    static bool isRecording()
    {
        const LxCamera* camera = g_mw->ctrlPanel()->m_camera;
        return camera && camera->isRecording();
    }

    // F9 starts a recording; true once the camera made that many frames
    // with the file open.
    bool startRecording(int frames)
    {
        QTest::keyClick(g_mw, Qt::Key_F9);
        if (!check(waitFor(isRecording), QStringLiteral("the camera records")))
            return false;
        const bool recordShown = waitFor([] { return !g_mw->statusItems().at(0)->text().isEmpty(); });
        if (!check(recordShown, QStringLiteral("the status bar shows the recording: \"%1\"")
                                    .arg(g_mw->statusItems().at(0)->text())))
            return false;
        // The key returns once the file is open, but the status bar may still
        // show a count from before (it is renewed each second, also while the
        // file opens): counting starts at the next one. Without that, a slow
        // machine records no frame before the step goes on.
        const int shown = shownFrameCount();
        const bool renewed = waitFor([shown] { return shownFrameCount() > shown; });
        const int first = shownFrameCount();
        const bool framesCame = renewed && waitFor([first, frames] { return shownFrameCount() >= first + frames; });
        return check(framesCame, QStringLiteral("%1 frames came while recording").arg(shownFrameCount() - first));
    }

    bool record()
    {
        beginStep("record: back on the live tab, F9 records and F9 stops");
        clickTab(tabIndexOf(live));
        if (!check(waitFor([this] { return g_mw->m_curView == live && keyButtonEnabled(Qt::Key_F9); }),
                   QStringLiteral("the live tab is current and the record button (F9) is enabled")))
            return false;
        const QStringList videosBefore = findFiles(g_saveDir, QStringLiteral("*.mp4"));
        if (!startRecording(kRecordFrames))
            return false;
        QTest::keyClick(g_mw, Qt::Key_F9);
        const bool stopped = waitFor([] { return !isRecording(); });
        if (!check(stopped, QStringLiteral("the recording stops")))
            return false;
        videoPath = newFile(g_saveDir, QStringLiteral("*.mp4"), videosBefore);
        // The stop is told once the file is complete on the disk.
        waitFor([this] { return g_mw->statusBar()->currentMessage().startsWith(videoPath + QStringLiteral(": ")); });
        const QString message = g_mw->statusBar()->currentMessage();
        return check(!videoPath.isEmpty(), QStringLiteral("an MP4 file was written: %1").arg(videoPath))
               && check(message.startsWith(videoPath + QStringLiteral(": ")) && message.contains(QStringLiteral("written")),
                        QStringLiteral("the status bar names it and the frames written: \"%1\"").arg(message));
    }

    bool readVideo()
    {
        beginStep("read back: the MP4 holds frames of the preview size");
        // Read through libavformat alone: a file it cannot open goes to no
        // other reader.
        cv::VideoCapture video(videoPath.toStdString(), cv::CAP_FFMPEG);
        if (!check(video.isOpened(), QStringLiteral("the video opens")))
            return false;
        int frames = 0;
        int wrongSize = 0;
        cv::Mat frame;
        while (video.read(frame)) {
            ++frames;
            if (frame.cols != previewSize.width() || frame.rows != previewSize.height())
                ++wrongSize;
        }
        return check(frames > 0 && wrongSize == 0,
                     QStringLiteral("%1 frames, %2 of them not %3").arg(frames).arg(wrongSize).arg(sizeText(previewSize)));
    }

    // A second still saved as FITS through the save dialog, its tab closed,
    // and the file opened again from the open dialog.
    bool fitsRoundTrip()
    {
        beginStep("fits: back on the live tab for a second still");
        clickTab(tabIndexOf(live));
        snapshot = nullptr;
        if (!check(waitFor([this] { return g_mw->m_curView == live; }), QStringLiteral("back on the live tab"))
            || !snap())
            return false;
        beginStep("fits: the save dialog's FITS name writes the still, File > Open shows it again");
        const QImage still = snapshot->getCurImage().convertToFormat(QImage::Format_RGB888);
        const QString path = g_saveDir + QStringLiteral("/still.fits");
        setSaveFileAnswer([path](const QString&, const QString&) { return path; });
        QTest::keyClick(g_mw, Qt::Key_S, Qt::ControlModifier);
        setSaveFileAnswer(nullptr);
        const int index = tabIndexOf(snapshot);
        if (!check(QFile::exists(path), QStringLiteral("%1 was written").arg(path))
            || !check(g_mw->tabWidget()->tabText(index) == QStringLiteral("still.fits"),
                      QStringLiteral("the tab is named \"%1\"").arg(g_mw->tabWidget()->tabText(index))))
            return false;
        QTabBar* bar = g_mw->tabWidget()->tabBar();
        auto* closeButton = qobject_cast<QAbstractButton*>(bar->tabButton(index, QTabBar::RightSide));
        if (!check(closeButton != nullptr, QStringLiteral("the tab has a close button")))
            return false;
        closeButton->click();
        if (!check(waitFor([this] { return tabIndexOf(snapshot) < 0; }), QStringLiteral("the saved tab closes")))
            return false;

        setOpenFileAnswer([path](const QString&, const QString&) { return path; });
        QTest::keyClick(g_mw, Qt::Key_O, Qt::ControlModifier);
        setOpenFileAnswer(nullptr);
        // The picture decodes in a process of its own; its page comes once it is done.
        if (!check(waitFor([] { return !g_mw->pictureOpener()->busy(); }), QStringLiteral("the file is decoded")))
            return false;
        auto* reopened = qobject_cast<LxImageView*>(g_mw->m_curView);
        const QImage shown = reopened ? reopened->getCurImage().convertToFormat(QImage::Format_RGB888) : QImage();
        return check(reopened && g_mw->tabWidget()->tabText(tabIndexOf(reopened)) == QStringLiteral("still.fits"),
                     QStringLiteral("the opened file is the current tab"))
               && check(!still.isNull() && shown == still,
                        QStringLiteral("it shows the saved %1 still unchanged").arg(sizeText(still.size())));
    }

    bool run()
    {
        return start() && listAndOpen() && stream() && snap() && save() && record() && readVideo() && fitsRoundTrip();
    }

    bool closeLive()
    {
        beginStep("close live: the live tab's close button closes the camera");
        QTabBar* bar = g_mw->tabWidget()->tabBar();
        const int index = tabIndexOf(live);
        QWidget* button = bar->tabButton(index, QTabBar::RightSide);
        if (!button)
            button = bar->tabButton(index, QTabBar::LeftSide);
        if (!check(index >= 0 && button, QStringLiteral("the live tab has a close button")))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return check(waitFor([] { return !g_mw->ctrlPanel()->m_camera && !g_mw->videoView(); }),
                     QStringLiteral("the camera and its live tab are closed"));
    }
};

unsigned answerPrompt(const QString& text, unsigned buttons, unsigned defaultButton);

// The simulated UVC camera, opened from the list once the USB camera's live
// tab is closed: moving frames, a shorter exposure, a smaller preview, a
// saved snapshot, a recording that reads back, and a second recording cut
// short by unplugging the camera.
struct UvcRoad : Road {
    bool exposure()
    {
        beginStep("exposure: with automatic exposure off, a shorter exposure darkens the picture");
        LxExpPanel* panel = g_mw->ctrlPanel()->expPanel();
        if (panel->isCollapse())
            QTest::mouseClick(panel->navBar(), Qt::LeftButton);
        QCheckBox* automatic = panel->autoExpBox();
        QSlider* slider = panel->expTimeSlider();
        if (!check(automatic->isVisibleTo(g_mw) && automatic->isEnabled(), QStringLiteral("the exposure panel is open")))
            return false;
        if (automatic->isChecked())
            QTest::mouseClick(automatic, Qt::LeftButton);
        if (!check(!automatic->isChecked() && slider->isEnabled(),
                   QStringLiteral("automatic exposure is off and the exposure slider is usable")))
            return false;
        const LxCamera* camera = g_mw->ctrlPanel()->m_camera;
        const int64_t timeBefore = camera->m_curParam[PARAM_EXPTIME].value;
        const double levelBefore = meanLevel(live->canvas()->image());
        // The handle dragged half of its way down, as the mouse drags it.
        slider->setSliderDown(true);
        slider->setSliderPosition((slider->minimum() + slider->value()) / 2);
        slider->setSliderDown(false);
        const int64_t timeAfter = camera->m_curParam[PARAM_EXPTIME].value;
        double level = levelBefore;
        const bool darker = waitFor([&] { return (level = meanLevel(live->canvas()->image())) < levelBefore * 0.8; });
        return check(timeAfter < timeBefore,
                     QStringLiteral("the exposure time went from %1 to %2 us").arg(timeBefore).arg(timeAfter))
               && check(darker, QStringLiteral("the picture's mean level went from %1 to %2").arg(levelBefore).arg(level));
    }

    bool resolution()
    {
        beginStep("resolution: the preview box chooses 640 x 480 and the live tab follows");
        const QSize wanted(640, 480);
        QComboBox* box = g_mw->ctrlPanel()->capturePanel()->previewBox();
        const int index = box->findText(sizeText(wanted));
        if (!check(index >= 0 && box->isEnabled() && box->isVisibleTo(g_mw),
                   QStringLiteral("the preview box offers %1").arg(sizeText(wanted))))
            return false;
        box->setFocus();
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        const LxCamera* camera = g_mw->ctrlPanel()->m_camera;
        const int first = shownFrameCount();
        const bool followed = waitFor([&] {
            return QSize(camera->frameWidth(), camera->frameHeight()) == wanted
                   && live->canvas()->image().size() == wanted && shownFrameCount() > first;
        });
        previewSize = wanted;
        return check(followed && hasDetail(live->canvas()->image()),
                     QStringLiteral("frames of %1 with detail arrive").arg(sizeText(live->canvas()->image().size())));
    }

    bool unplugWhileRecording()
    {
        beginStep("unplug: the UVC camera leaves while it records");
        if (!check(waitFor([this] { return g_mw->m_curView == live && keyButtonEnabled(Qt::Key_F9); }),
                   QStringLiteral("the live tab is current and the record button (F9) is enabled")))
            return false;
        const QStringList videosBefore = findFiles(g_saveDir, videoFiles);
        if (!startRecording(kUnplugFrames))
            return false;
        // The removal is the one message of this step.
        QStringList messages;
        LxMessageBox::setAnswerFunction([&messages](const QString& text, unsigned, unsigned defaultButton) {
            messages << text;
            return defaultButton;
        });
        // The one simulated UVC camera of the configuration is number 1.
        const bool detached = simuvc::UvcHub::instance().detach(1);
        const bool closed = waitFor([] { return !g_mw->ctrlPanel()->m_camera; });
        const bool unlisted = waitFor([] {
            for (const LXCamList& entry : g_mw->ctrlPanel()->camListPanel()->getCamList()) {
                if (entry.type == 3)
                    return false;
            }
            return true;
        });
        LxMessageBox::setAnswerFunction(answerPrompt);
        videoPath = newFile(g_saveDir, videoFiles, videosBefore);
        return check(detached && closed, QStringLiteral("the camera was unplugged and closed"))
               && check(unlisted, QStringLiteral("the camera list no longer shows it"))
               && check(messages == QStringList {g_ml->value("ids_surpriseremoval")},
                        QStringLiteral("the user was told once: \"%1\"").arg(messages.join(QStringLiteral("\", \""))))
               && check(!videoPath.isEmpty(), QStringLiteral("the recording was kept: %1").arg(videoPath));
    }

    // The options offer MP4 alone: SER is the stored video type, which the
    // options dialog, opened from the tool bar and closed with OK, takes up.
    bool chooseSerVideos()
    {
        beginStep("ser: the stored video type makes the next recording a SER file");
        g_mw->m_saveParam.videoType = 1;
        QAction* options = nullptr;
        for (QAction* action : g_mw->findChildren<QAction*>()) {
            if (action->text() == g_ml->value("ids_option"))
                options = action;
        }
        if (!check(options && options->isEnabled(), QStringLiteral("the options action is there")))
            return false;
        bool closed = false;
        QTimer::singleShot(0, [&closed] {
            QWidget* dialog = QApplication::activeModalWidget();
            for (QPushButton* button : dialog ? dialog->findChildren<QPushButton*>() : QList<QPushButton*>()) {
                if (button->text() == g_ml->value("ids_ok")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    closed = true;
                    return;
                }
            }
        });
        options->trigger();
        videoFiles = QStringLiteral("*.ser");
        return check(closed, QStringLiteral("the options dialog closed with OK"));
    }

    // A SER file plays when its header names its frames and its size holds
    // each of them whole, with their time stamps.
    bool readSer()
    {
        beginStep("read back: the SER file holds whole frames of the preview size");
        QFile file(videoPath);
        if (!check(file.open(QIODevice::ReadOnly), QStringLiteral("the video opens")))
            return false;
        const QByteArray header = file.read(178);
        const auto int32At = [&header](int offset) {
            int32_t value = 0;
            if (header.size() >= offset + 4)
                std::memcpy(&value, header.constData() + offset, sizeof value);
            return static_cast<qint64>(value);
        };
        const qint64 frames = int32At(38);
        const QSize size(static_cast<int>(int32At(26)), static_cast<int>(int32At(30)));
        const qint64 expected = 178 + frames * size.width() * size.height() * 3 + frames * 8;
        return check(header.startsWith("LUCAM-RECORDER") && size == previewSize,
                     QStringLiteral("a SER header of %1 frames").arg(sizeText(size)))
               && check(frames > 0 && file.size() == expected,
                        QStringLiteral("%1 whole frames with their time stamps in %2 bytes").arg(frames).arg(file.size()));
    }

    bool run()
    {
        return listAndOpen(3) && stream() && exposure() && resolution() && snap() && save(QStringLiteral("uvc.png"))
               && record() && readVideo() && chooseSerVideos() && unplugWhileRecording() && readSer();
    }
};

// Cameras plugged in once the first UVC camera has left: the webcam whose
// exposure menu offers manual and automatic only (its Motion-JPEG carries
// stray bytes), a camera that reports the exposure time its automatic
// exposure chooses, and a monochrome camera that sends grey frames only. Each
// is listed, streams, takes a shorter exposure with automatic exposure off,
// and saves a still; its live tab closes and it is unplugged again.
struct UvcModelsRoad : UvcRoad {
    // The camera's automatic exposure runs: the exposure panel shows the
    // time it chose at opening, then, as the light on the specimen halves,
    // the longer one it chooses.
    bool automaticExposure(int number)
    {
        beginStep("automatic exposure: the exposure panel follows the time the camera chooses");
        LxExpPanel* panel = g_mw->ctrlPanel()->expPanel();
        if (panel->isCollapse())
            QTest::mouseClick(panel->navBar(), Qt::LeftButton);
        if (!check(panel->autoExpBox()->isVisibleTo(g_mw) && panel->autoExpBox()->isChecked(),
                   QStringLiteral("the exposure panel is open with automatic exposure on")))
            return false;
        const LxCamera* camera = g_mw->ctrlPanel()->m_camera;
        const QSlider* slider = panel->expTimeSlider();
        const auto shown = [camera] { return camera->m_curParam[PARAM_EXPTIME].value; };
        if (!check(waitFor([&] { return shown() == 25000; }),
                   QStringLiteral("the panel shows the time the camera chose at opening: %1 us").arg(shown())))
            return false;
        const int before = slider->value();
        simuvc::UvcHub::instance().camera(number)->changeLight(0.5);
        const bool followed = waitFor([&] { return shown() == 50000 && slider->value() != before; });
        return check(followed, QStringLiteral("the panel shows %1 us, its slider moved from %2 to %3")
                                   .arg(shown())
                                   .arg(before)
                                   .arg(slider->value()));
    }

    bool run()
    {
        simuvc::UvcHub& hub = simuvc::UvcHub::instance();
        // The live tab of the camera unplugged before stays with its last picture until closed.
        live = qobject_cast<LxVideoView*>(g_mw->videoView());
        if (live && !closeLive())
            return false;
        for (const char* model : {"UVWEB2", "UVAUTO4", "UVMONO"}) {
            beginStep("plug in: another UVC camera arrives");
            const int number = hub.attach(model, 10);
            if (!check(number > 0, QStringLiteral("the camera %1 was plugged in").arg(QLatin1String(model))))
                return false;
            live = nullptr;
            snapshot = nullptr;
            const bool followsItsExposure = std::strcmp(model, "UVAUTO4") == 0;
            if (!(listAndOpen(3) && stream() && (!followsItsExposure || automaticExposure(number)) && exposure() && snap()
                  && save(QStringLiteral("%1.png").arg(QLatin1String(model)).toLower()) && closeLive()))
                return false;
            beginStep("unplug: the closed camera leaves the list");
            hub.detach(number);
            const bool unlisted = waitFor([] {
                for (const LXCamList& entry : g_mw->ctrlPanel()->camListPanel()->getCamList()) {
                    if (entry.type == 3)
                        return false;
                }
                return true;
            });
            if (!check(unlisted, QStringLiteral("the camera list no longer shows %1").arg(QLatin1String(model))))
                return false;
        }
        return true;
    }
};

// Prompts are recorded; none belongs on the road. After a failed step the
// window closes without saving anything.
unsigned answerPrompt(const QString& text, unsigned buttons, unsigned defaultButton)
{
    g_prompts << text;
    std::printf("   a message box appeared at step \"%s\": %s\n", g_step.load(), qPrintable(text));
    std::fflush(stdout);
    for (unsigned discard : {unsigned(MSG_NOTOALL), unsigned(MSG_NO)}) {
        if (buttons & discard)
            return discard;
    }
    return defaultButton;
}

void walkRoad()
{
    LxMessageBox::setAnswerFunction(answerPrompt);
    Road usb;
    g_roadPassed = usb.run() && usb.closeLive() && UvcRoad().run()
                   && UvcModelsRoad().run();
    if (!g_roadPassed)
        std::printf("the road stopped at step \"%s\"\n", g_step.load());
    beginStep("close: the window closes and the program ends");
    if (!check(g_mw->close(), QStringLiteral("the window closes")))
        QCoreApplication::exit(1);
}

void startRoad()
{
    // Runs once the event loop has started, with the window shown.
    QTimer::singleShot(0, QCoreApplication::instance(), walkRoad);
}

// One colour USB camera and one UVC camera on a still stage, no network
// camera. Ten frames a second keep a sanitizer build on a loaded machine ahead
// of the camera while it records: frames the window cannot keep up with queue
// in front of the keys that stop the recording.
bool writeCameraConfig(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[scene]\npath = still\n[usb]\ncamera = SC1080C 10\n[net]\n[uvc]\ncamera = UV510A 10\n");
    return true;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startRoad)

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    QTemporaryDir saves;
    const QString cameraConfig = settings.filePath(QStringLiteral("simcam.ini"));
    if (!settings.isValid() || !saves.isValid() || !writeCameraConfig(cameraConfig)) {
        std::printf("cannot make the temporary folders\n0 passed, 1 failed\n");
        return 1;
    }
    g_saveDir = saves.path();
    qputenv("KELVRIX_SIMCAM", cameraConfig.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    {
        // Recordings and pictures land in the private folder, in English texts.
        SettingsStore store;
        store.setValue(QStringLiteral("SettingLang"), QStringLiteral("en"));
        store.setValue(QStringLiteral("DefaultWorkDir"), g_saveDir);
        for (const QString& kind : {QStringLiteral("_Image"), QStringLiteral("_Video")}) {
            store.setValue(QStringLiteral("SavePath") + kind, g_saveDir);
            store.setValue(QStringLiteral("SaveSubPath") + kind, 0);
            store.setValue(QStringLiteral("SaveType") + kind, 0);
        }
    }

    int code = -1;
    {
        Watchdog watchdog;
        code = exe_main(argc, argv);
    }
    std::printf("exit code %d\n", code);
    const bool passed = g_roadPassed && g_prompts.isEmpty() && code == 0;
    if (!g_prompts.isEmpty())
        std::printf("FAIL %lld message box(es) appeared\n", static_cast<long long>(g_prompts.size()));
    std::printf("%d passed, %d failed\n", passed ? 1 : 0, passed ? 0 : 1);
    return passed ? 0 : 1;
}
