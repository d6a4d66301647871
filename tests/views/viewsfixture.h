// What the page and canvas tests share: a test application for the pages to
// read (work folder, layer mode, save rules); texts that name their ids;
// message boxes and save dialogs answered from scripts; and a scratch folder
// per test.
#ifndef KELVRIX_TESTS_VIEWSFIXTURE_H
#define KELVRIX_TESTS_VIEWSFIXTURE_H

#include "base/filedialog.h"
#include "base/lxmessagebox.h"
#include "tests/base/idtexts.h"
#include "testhost.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

// One message box as the code asked for it.
struct Prompt {
    QString text;
    unsigned buttons;
    unsigned defaultButton;
};

class ViewsTest : public ::testing::Test {
protected:
    ViewsTest();
    ~ViewsTest() override;

    // Answers for the next message boxes, in order; an empty script answers
    // as a dismissed box.
    void answerPrompts(std::initializer_list<unsigned> answers) { m_answers.assign(answers); }
    // Names for the next save dialogs, in order; "" is a cancelled dialog.
    void answerSaveDialogs(std::initializer_list<QString> names) { m_names.assign(names); }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A folder in which no file can be written, whoever runs the tests;
    // reason gets the system's reason a file cannot be made there.
    QString unwritableFolder(QString* reason = nullptr) const;
    // Points the image save rules of the application at a folder.
    void setImageSaveFolder(const QString& folder);

    IdTexts texts;
    TestHost app;  // the application the pages talk to
    std::vector<Prompt> prompts;
    int saveDialogs = 0;

private:
    QTemporaryDir m_dir;
    std::deque<unsigned> m_answers;
    std::deque<QString> m_names;
};

#endif
