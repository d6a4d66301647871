// The platform's file-save chooser, with a seam so that tests never open it.
#ifndef KELVRIX_FILEDIALOG_H
#define KELVRIX_FILEDIALOG_H

#include <QString>

#include <functional>

class QWidget;

// Lets the user choose a file name to save under, starting in the folder
// start, with the filters (";;"-separated) and one of them preselected; an
// empty text when the user cancels. The filters' details stay hidden.
QString chooseSaveFile(QWidget* parent, const QString& start, const QString& filters, const QString& selected);

// Test seam: while an answer function is set, chooseSaveFile() shows nothing
// and returns the function's answer for the start folder and the filters; an
// empty function goes back to the real dialog.
using SaveFileAnswer = std::function<QString(const QString& start, const QString& filters)>;
void setSaveFileAnswer(SaveFileAnswer answer);

#endif
