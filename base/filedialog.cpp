/*
 * Wraps the platform's save and open choosers behind two function-local static answer functions
 * that tests can set, so either the dialog or the test function supplies the name. The save name
 * then passes through withFilterSuffix, which appends the first extension of the chosen filter
 * when the typed name has none.
 */
#include "filedialog.h"

#include "base/maploader.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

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

const ImageFileType kSavedImageTypes[4] = {
    {"ids_pngimage", "*.png"}, {"ids_jpegimage", "*.jpg *.jpeg"}, {"ids_tiffimage", "*.tif *.tiff"}, {"ids_fitsimage", "*.fits"}};

QString namedFilter(const char* textId, const QString& patterns)
{
    return g_ml->value(textId) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// A name typed without an extension takes the first one of the chosen filter
// ("PNG image (*.png)" gives ".png").
static QString withFilterSuffix(const QString& name, const QString& filter)
{
    // An empty name (cancelled) or a name that already has any suffix is returned unchanged.
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    // Only the first *.ext counts: "*.jpg *.jpeg" gives jpg, so "photo" becomes "photo.jpg".
    const QRegularExpressionMatch pattern = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    return pattern.hasMatch() ? name + QLatin1Char('.') + pattern.captured(1) : name;
}

QString chooseSaveFile(QWidget* parent, const QString& start, const QString& filters, const QString& selected)
{
    const SaveFileAnswer& answer = saveFileAnswer();
    // With a test answer the dialog never runs, so chosenFilter stays the preselected filter and
    // supplies the extension.
    QString chosenFilter = selected;
    const QString name = answer ? answer(start, filters)
                                : QFileDialog::getSaveFileName(parent, QString(), start, filters, &chosenFilter);
    return withFilterSuffix(name, chosenFilter);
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
