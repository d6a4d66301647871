/*
 * Sets up the shared fixture for the view tests. It loads the listed text ids plus two "cannot
 * save" formats, then replaces the message box and the save-file dialog with hooks that record
 * each call and hand out queued answers, giving 0 or an empty name once a queue runs dry. Tests
 * queue answers before the call that prompts, then read prompts and saveDialogs. The destructor
 * removes both hooks and gives the read-only folder its write permission back.
 */
#include "viewsfixture.h"

#include "base/globals.h"

#include <QDir>
#include <QFile>

ViewsTest::ViewsTest()
    : texts({"IDD_PROMTSAVE.com", "IDD_PROMTSAVE.name", "ids_pngimage", "ids_jpegimage", "ids_tiffimage", "ids_fitsimage", "IDD_SFT.com", "ids_allsupported", "ids_res", "IDD_CALIBRATE.pm",
             "ids_whitebalance", "ids_autoe", "nccls", "nccla", "ids_abbrum", "ids_fitsnoshapes", "ids_savewhy_noroom"})
{
    texts.table().insert(QStringLiteral("ids_savefilefail2"), QStringLiteral("cannot save %s"), false);
    texts.table().insert(QStringLiteral("ids_savefilefailwhy"), QStringLiteral("cannot save %s: %s"), false);
    // A return of 0 stands for a dismissed box, which the tab tests treat like Cancel.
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
    g_zoomcnt = 12;
    app.folder = m_dir.path();
    LxCaptureHost::install(&app);
}

ViewsTest::~ViewsTest()
{
    LxMessageBox::setAnswerFunction(nullptr);
    setSaveFileAnswer(nullptr);
    // Gives write access back to the read-only folder if a test created it.
    QFile::setPermissions(path(QStringLiteral("readonly")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ViewsTest::unwritableFolder(QString* reason) const
{
    const QString readOnly = path(QStringLiteral("readonly"));
    QDir().mkdir(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(readOnly + QStringLiteral("/probe"));
    // A failed write proves the folder is unwritable, and its error text becomes the reason.
    if (!probe.open(QIODevice::WriteOnly)) {
        if (reason)
            *reason = probe.errorString();
        return readOnly;
    }
    // Whoever writes into read-only folders cannot make a folder inside a file.
    probe.remove();
    const QString plain = path(QStringLiteral("plain"));
    QFile file(plain);
    file.open(QIODevice::WriteOnly);
    QFile inside(plain + QStringLiteral("/folder/probe"));
    if (!inside.open(QIODevice::WriteOnly) && reason)
        *reason = inside.errorString();
    return plain + QStringLiteral("/folder");
}

void ViewsTest::setImageSaveFolder(const QString& folder)
{
    SSParam param = app.saveRules();
    param.imagePath = folder;
    param.imageSubPath = 0;
    param.imageType = 1;  // png
    app.setSaveRules(param);
}
