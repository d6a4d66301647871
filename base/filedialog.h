// The platform's file choosers, with seams so that tests never open them.
#ifndef KELVRIX_FILEDIALOG_H
#define KELVRIX_FILEDIALOG_H

#include <QString>

#include <functional>

class QWidget;

// A file type as the choosers list it, its translated name and its patterns:
// namedFilter("ids_pngimage", "*.png") gives "PNG image (*.png)".
QString namedFilter(const char* textId, const QString& patterns);

// The image types the program writes, in the order the choosers list them.
struct ImageFileType {
    const char* textId;
    const char* patterns;  // space-separated; a name typed without an extension takes the first
};
extern const ImageFileType kSavedImageTypes[4];

// Lets the user choose a file name to save under, starting in the folder
// start, with the named filters (";;"-separated) and one of them preselected;
// an empty text when the user cancels. A name typed without an extension
// takes the first extension of the chosen filter.
QString chooseSaveFile(QWidget* parent, const QString& start, const QString& filters, const QString& selected);

// Test seam: while an answer function is set, chooseSaveFile() shows nothing
// and returns the function's answer for the start folder and the filters (as
// chosen with the preselected filter); an
// empty function goes back to the real dialog.
using SaveFileAnswer = std::function<QString(const QString& start, const QString& filters)>;
void setSaveFileAnswer(SaveFileAnswer answer);

// Lets the user choose one existing file, starting in the folder start, with
// the filter; an empty text when the user cancels.
QString chooseOpenFile(QWidget* parent, const QString& start, const QString& filter);

// Test seam: the same for the open chooser.
using OpenFileAnswer = std::function<QString(const QString& start, const QString& filter)>;
void setOpenFileAnswer(OpenFileAnswer answer);

#endif
