#include "viewsfixture.h"

#include "base/globals.h"
#include "app/lxsavepanel.h"
#include "app/lxsetdlg.h"
#include "app/mainwindow.h"
#include "base/maploader.h"
#include "camera/LXLibLoader.h"
#include "testenv.h"

#include <QDir>
#include <QFile>

namespace {

// The main window reads the camera libraries and the language files from
// the bin folder, as the program does.
class MainWindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_zoomcnt = 12;
        ASSERT_TRUE(m_loader.initLoader(testenv::binDir()));
        MapLoader texts;
        m_window = new MainWindow;
    }
    void TearDown() override
    {
        delete m_window;
        g_lib->Vexanam_Fini();
    }

private:
    LXLibLoader m_loader;
    MainWindow* m_window = nullptr;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new MainWindowEnvironment);

}  // namespace

ViewsTest::ViewsTest()
    : texts({"IDD_PROMTSAVE.com", "IDD_PROMTSAVE.name", "IDD_SFT.com", "ids_allsupported", "ids_res", "IDD_CALIBRATE.pm",
             "ids_whitebalance", "ids_autoe", "nccls", "nccla", "ids_abbrum"})
{
    texts.table().insert(QStringLiteral("ids_savefilefail2"), QStringLiteral("cannot save %s"), false);
    LxMessageBox::setAnswerFunction([this](const QString& text, unsigned buttons, unsigned defaultButton) {
        prompts.push_back({text, buttons, defaultButton});
        if (m_answers.empty())
            return 0u;
        const unsigned answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
    setSaveFileAnswer([this](const QString&, const QString&) {
        ++saveDialogs;
        if (m_names.empty())
            return QString();
        const QString name = m_names.front();
        m_names.pop_front();
        return name;
    });
    g_mw->m_withLayer = false;
    g_mw->m_workDir = m_dir.path();
    g_mw->m_curView = nullptr;
}

ViewsTest::~ViewsTest()
{
    LxMessageBox::setAnswerFunction(nullptr);
    setSaveFileAnswer(nullptr);
    QFile::setPermissions(path(QStringLiteral("readonly")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ViewsTest::unwritableFolder() const
{
    const QString readOnly = path(QStringLiteral("readonly"));
    QDir().mkdir(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    if (!QFile(readOnly + QStringLiteral("/probe")).open(QIODevice::WriteOnly))
        return readOnly;
    // Whoever writes into read-only folders cannot make a folder inside a file.
    QFile::remove(readOnly + QStringLiteral("/probe"));
    const QString plain = path(QStringLiteral("plain"));
    QFile file(plain);
    file.open(QIODevice::WriteOnly);
    return plain + QStringLiteral("/folder");
}

void ViewsTest::setImageSaveFolder(const QString& folder)
{
    SSParam param = g_mw->m_saveParam;
    param.imagePath = folder;
    param.imageSubPath = 0;
    param.imageType = 1;  // png
    g_mw->findChild<LxSetDlg*>()->savePanel()->setParams(param);
}
