// A main window built as the program builds it: the simulated camera
// libraries beside the test binary, the text table, scripted message-box
// answers, and the calls the libraries received.
#ifndef KELVRIX_TESTS_MAINWINFIXTURE_H
#define KELVRIX_TESTS_MAINWINFIXTURE_H

#include "base/globals.h"
#include "base/lxmessagebox.h"
#include "app/lxtabwidget.h"
#include "app/mainwindow.h"
#include "base/maploader.h"
#include "picture/pictureopener.h"
#include "base/settings.h"
#include "camera/LXLibLoader.h"
#include "camera/lxcamera.h"
#include "panels/lxctrlpanel.h"
#include "simcam/simcam_test.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// One prompt the window showed.
struct Prompt {
    QString text;
    unsigned buttons;
    unsigned defaultButton;
};

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_zoomcnt = 12;
        static LXLibLoader loader;
        static const bool loaded = loader.initLoader();
        ASSERT_TRUE(loaded) << "the simulated camera libraries belong beside the test binary";
    }

    void SetUp() override
    {
        SettingsStore().clear();
        answerBoxes();
        clearLibraryLogs();
    }

    // Message boxes show nothing: each is noted and given the next scripted
    // answer, or its default.
    void answerBoxes()
    {
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned def) {
            prompts.append({text, buttons, def});
            return answers.isEmpty() ? def : answers.takeFirst();
        });
    }

    void TearDown() override
    {
        window.reset();
        // A window that was not closed leaves the network library running.
        g_lib->Vexanam_Fini();
        LxMessageBox::setAnswerFunction(nullptr);
    }

    MainWindow& build()
    {
        window = std::make_unique<MainWindow>();
        window->attachCameraLibraries();
        return *window;
    }

    // The calls a library received since the test began, one per entry.
    static QStringList libraryLog(bool network)
    {
        QLibrary* lib = network ? g_lib->m_vexanamLib : g_lib->m_vexacamLib;
        auto read = reinterpret_cast<PSimcamUsb_ReadLog>(lib->resolve(network ? "SimcamNet_ReadLog" : "SimcamUsb_ReadLog"));
        if (!read)
            return {};
        QByteArray buffer(1 << 16, '\0');
        read(buffer.data(), buffer.size());
        return QString::fromUtf8(buffer.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void clearLibraryLogs()
    {
        for (QLibrary* lib : {g_lib->m_vexanamLib, g_lib->m_vexacamLib})
            for (const char* name : {"SimcamNet_ClearLog", "SimcamUsb_ClearLog"})
                if (auto clear = reinterpret_cast<PSimcamUsb_ClearLog>(lib->resolve(name)))
                    clear();
    }

    // A picture of the size in the scratch folder, in the format of its
    // extension.
    QString writeImage(const QString& name, QSize size = QSize(64, 48)) const
    {
        const QString path = scratch.filePath(name);
        QImage image(size, QImage::Format_RGB888);
        image.fill(QColor(40, 90, 160));
        EXPECT_TRUE(image.save(path)) << name.toStdString();
        return path;
    }
    // Opens the file as the open action does after the dialog, and waits
    // until the window was told how the decoding ended.
    void open(const QString& path)
    {
        QSignalSpy told(window->pictureOpener(), &PictureOpener::opened);
        window->onShowImage(QFileInfo(path));
        if (window->pictureOpener()->busy()) {
            EXPECT_TRUE(told.wait(120000)) << path.toStdString();
        }
    }
    QStringList titles() const
    {
        QStringList list;
        for (int i = 0; i < window->tabWidget()->count(); ++i)
            list << window->tabWidget()->tabText(i);
        return list;
    }

    QTemporaryDir scratch;
    MapLoader texts;
    std::unique_ptr<MainWindow> window;
    QList<unsigned> answers;  // scripted message-box answers, in order
    QList<Prompt> prompts;
};

// A window whose control panel holds a camera without a device, its events
// wired to the panel as an opened camera's are, and save rules for pictures
// (PNG, numbered, in the scratch folder) to start from.
class CameraWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        build();
        camera = new LxCamera(window->ctrlPanel());
        window->ctrlPanel()->m_camera = camera;
        QObject::connect(camera, &LxCamera::sendEvent, window->ctrlPanel(), &LxCtrlPanel::handleEvent);
        window->enableAutoCap(true);
        rules = window->m_saveParam;
        rules.imagePath = scratch.path();
        rules.imageSubPath = 0;
        rules.imageRules = 4;
        rules.imageType = 1;
    }
    void TearDown() override
    {
        window->ctrlPanel()->m_camera = nullptr;
        delete camera;  // also when the panel retired it: its deletion has not come yet
        MainWindowTest::TearDown();
    }
    // A file in the scratch folder where a folder should be: no folder can be
    // made below it, whoever runs the test.
    QString blocker() const
    {
        const QString path = scratch.filePath(QStringLiteral("blocker"));
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
    static QImage frame()
    {
        QImage image(32, 24, QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        return image;
    }

    QPointer<LxCamera> camera;
    SSParam rules;
};

#endif
