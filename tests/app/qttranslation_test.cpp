// Qt's own texts follow the program's language: the buttons of Qt's file
// dialog and message box, from the translations installed with Qt.
#include "app/qttranslation.h"
#include "base/globals.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// Button texts without their mnemonic marks ("&Save").
std::string cancelText()
{
    QMessageBox box;
    return box.addButton(QMessageBox::Cancel)->text().remove(QLatin1Char('&')).toStdString();
}

std::string fileDialogAcceptText()
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')).toStdString() : "";
}

class QtTranslation : public ::testing::Test {
protected:
    void TearDown() override { installQtTranslation(QStringLiteral("en")); }
};

TEST_F(QtTranslation, FileDialogAndMessageBoxButtonsFollowTheLanguage)
{
    struct Case {
        const char* language;
        bool installed;
        const char* cancel;
        const char* save;
    };
    // Switching goes from one language to the next, as restarts in turn do.
    const Case cases[] = {
        {"de", true, "Abbrechen", "Speichern"},
        {"ja", true, "キャンセル", "保存(S)"},
        {"hans", true, "取消", "保存(S)"},
        {"ptbr", true, "Cancelar", "Salvar"},
        {"en", false, "Cancel", "Save"},
        {"de", true, "Abbrechen", "Speichern"},
        {"th", false, "Cancel", "Save"},  // Qt has no Thai texts: English, silently
        {"pt", false, "Cancel", "Save"},  // nor European Portuguese: not the Brazilian ones either
        {"", false, "Cancel", "Save"},
        {"../de", false, "Cancel", "Save"},  // a code the options do not offer reads no file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(installQtTranslation(QString::fromUtf8(c.language)), c.installed) << c.language;
        EXPECT_EQ(cancelText(), c.cancel) << c.language;
        EXPECT_EQ(fileDialogAcceptText(), c.save) << c.language;
    }
}

// Every language of the options that Qt translates gets its texts; the
// others (and English) stay English.
TEST_F(QtTranslation, EveryOfferedLanguageQtTranslatesIsInstalled)
{
    const QStringList english = {"en", "id", "pt", "th"};
    for (const LangEntry& entry : g_langarr) {
        const QString code = QString::fromLatin1(entry.code);
        EXPECT_EQ(installQtTranslation(code), !english.contains(code)) << entry.code;
        EXPECT_EQ(cancelText() == "Cancel", english.contains(code)) << entry.code;
    }
}

}  // namespace
