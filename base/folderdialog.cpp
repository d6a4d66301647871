/*
 * Routes the folder chooser through a function-local static answer function that tests can set,
 * falling back to the platform dialog showing folders only.
 */
#include "folderdialog.h"

#include <QFileDialog>

namespace {

FolderAnswer& folderAnswer()
{
    static FolderAnswer answer;
    return answer;
}

}  // namespace

QString chooseFolder(QWidget* parent, const QString& start)
{
    const FolderAnswer& answer = folderAnswer();
    if (answer)
        return answer(start);
    return QFileDialog::getExistingDirectory(parent, QString(), start, QFileDialog::ShowDirsOnly);
}

void setFolderAnswer(FolderAnswer answer)
{
    folderAnswer() = std::move(answer);
}
