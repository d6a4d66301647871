// The platform's folder chooser, with a seam so that tests never open it.
#ifndef KELVRIX_FOLDERDIALOG_H
#define KELVRIX_FOLDERDIALOG_H

#include <QString>

#include <functional>

class QWidget;

// Lets the user choose a folder, starting in start; an empty text when the
// user cancels.
QString chooseFolder(QWidget* parent, const QString& start);

// Test seam: while an answer function is set, chooseFolder() shows nothing and
// returns the function's answer for the start folder; an empty function goes
// back to the real dialog.
using FolderAnswer = std::function<QString(const QString& start)>;
void setFolderAnswer(FolderAnswer answer);

#endif
