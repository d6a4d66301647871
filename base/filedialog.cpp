#include "filedialog.h"

#include <QFileDialog>

namespace {

SaveFileAnswer& saveFileAnswer()
{
    static SaveFileAnswer answer;
    return answer;
}

OpenFileAnswer& openFileAnswer()
{
    static OpenFileAnswer answer;
    return answer;
}

}  // namespace

QString chooseSaveFile(QWidget* parent, const QString& start, const QString& filters, const QString& selected)
{
    const SaveFileAnswer& answer = saveFileAnswer();
    if (answer)
        return answer(start, filters);
    QString chosenFilter = selected;
    return QFileDialog::getSaveFileName(parent, QString(), start, filters, &chosenFilter,
                                        QFileDialog::HideNameFilterDetails);
}

void setSaveFileAnswer(SaveFileAnswer answer)
{
    saveFileAnswer() = std::move(answer);
}

QString chooseOpenFile(QWidget* parent, const QString& start, const QString& filter)
{
    const OpenFileAnswer& answer = openFileAnswer();
    if (answer)
        return answer(start, filter);
    return QFileDialog::getOpenFileName(parent, QString(), start, filter);
}

void setOpenFileAnswer(OpenFileAnswer answer)
{
    openFileAnswer() = std::move(answer);
}
