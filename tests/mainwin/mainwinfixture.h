// A main window built as the program builds it: the simulated camera
// libraries beside the test binary, the text table, scripted message-box
// answers, and the calls the libraries received.
#ifndef KELVRIX_TESTS_MAINWINFIXTURE_H
#define KELVRIX_TESTS_MAINWINFIXTURE_H

#include "app/lxmessagebox.h"
#include "app/mainwindow.h"
#include "app/maploader.h"
#include "app/settings.h"
#include "camera/LXLibLoader.h"
#include "simcam/simcam_test.h"

#include <QLibrary>
#include <QStringList>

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
        static LXLibLoader loader;
        static const bool loaded = loader.initLoader();
        ASSERT_TRUE(loaded) << "the simulated camera libraries belong beside the test binary";
    }

    void SetUp() override
    {
        SettingsStore().clear();
        LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned def) {
            prompts.append({text, buttons, def});
            return answers.isEmpty() ? def : answers.takeFirst();
        });
        clearLibraryLogs();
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

    MapLoader texts;
    std::unique_ptr<MainWindow> window;
    QList<unsigned> answers;  // scripted message-box answers, in order
    QList<Prompt> prompts;
};

#endif
