/*
 * Provides the shell shared by all pages: a top row holding the canvas and a vertical bar, a
 * bottom row with the horizontal bar, and defaults for each virtual query that subclasses
 * override. Zoom, fitting and resizing all end in updateScrollBar, which reads canvas size, widget
 * size and offset from the subclass and ranges, shows or hides each bar. Bar values are offsets in
 * tens, and moving a bar sets the offset back at ten times the value. Saving goes through
 * getSavePath and saveWithFilePath, with quick-save names from the capture host.
 */
#include "lxview.h"

#include "base/filedialog.h"
#include "base/globals.h"
#include "picture/imagefile.h"
#include "base/lxmessagebox.h"
#include "base/maploader.h"
#include "base/saveformat.h"
#include "camera/capturehost.h"
#include "measure/lxmeasuremanager.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString barStyle(const char* orientation)
{
    return QStringLiteral("QScrollBar::handle:%1{background:rgba(0,0,0,0.5);border-radius:4px;}"
                          "QScrollBar::handle:%1:hover{background:rgba(0,0,0,0.65)}"
                          "QScrollBar::handle:%1:!enabled{background:rgba(0,0,0,0.35)}")
        .arg(QLatin1String(orientation));
}

// Shows or hides one bar for the canvas extent that does not fit; false when
// everything fits, and the offset on that axis must go back to 0.
bool setBarRange(QScrollBar* bar, int canvasExtent, int widgetExtent, double scale, int offset)
{
    // A 3000-wide canvas in a 1000-pixel widget at scale 0.5 gives 3000 - 2000 = 1000, a range of
    // -50 to 50.
    const int excess = canvasExtent - qRound(widgetExtent / scale);
    if (excess <= 0) {
        bar->hide();
        return false;
    }
    bar->setRange(-(excess / 20), excess / 20);
    // Set only when it differs, so valueChanged does not set the same offset again.
    const int value = qRound(offset / 10.0);
    if (bar->value() != value)
        bar->setValue(value);
    bar->show();
    return true;
}

// The index of a step in g_zoom; that of 100 % for a percentage that is none.
int zoomIndexOf(int percent)
{
    // Searching from the top returns the last index holding that percent.
    for (int i = g_zoomcnt - 1; i >= 0; --i) {
        if (g_zoom[i] == percent)
            return i;
    }
    // A percent missing from g_zoom falls back to the index of 100; if 100 is missing too, -1.
    return percent == 100 ? -1 : zoomIndexOf(100);
}

}  // namespace

LxView::LxView(QWidget* parent)
    : QWidget(parent)
    , m_topRow(new QHBoxLayout)
    , m_vBar(new QScrollBar(Qt::Vertical, this))
    , m_hBar(new QScrollBar(Qt::Horizontal, this))
{
    // Tracking emits valueChanged on every drag step, so the canvas scrolls while dragging; bars
    // stay hidden until updateScrollBar finds an excess.
    for (QScrollBar* bar : {m_vBar, m_hBar}) {
        bar->setTracking(true);
        bar->hide();
    }
    m_vBar->setStyleSheet(barStyle("vertical"));
    m_hBar->setStyleSheet(barStyle("horizontal"));
    m_vBar->setFixedWidth(DpiScale(14));
    m_hBar->setFixedHeight(DpiScale(14));
    connect(m_vBar, &QScrollBar::valueChanged, this, &LxView::onVerScrollBarChanged);
    connect(m_hBar, &QScrollBar::valueChanged, this, &LxView::onHorScrollBarChanged);

    m_topRow->setSpacing(2);
    m_topRow->setContentsMargins(0, 0, 0, 0);
    m_topRow->addWidget(m_vBar);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_hBar);
    // A right margin of the vertical bar's width keeps the horizontal bar from running under it.
    bottomRow->setContentsMargins(0, 0, m_vBar->sizeHint().width(), 0);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(2);
    column->addLayout(m_topRow);
    column->addLayout(bottomRow);
}

void LxView::fitWindow()
{
    const QSize frame = getFrameSize();
    if (frame.width() <= 0 || frame.height() <= 0)
        return;
    const QSize widget = getWidgetSize();
    // A 1000 x 800 widget on a 2000 x 1000 frame gives min(50, 80) = 50.
    const double fit = 100.0 * std::min(double(widget.width()) / frame.width(), double(widget.height()) / frame.height());

    // Walks down to the first step strictly below fit; none leaves the scale unchanged.
    int index = g_zoomcnt - 1;
    while (index >= 0 && !(g_zoom[index] < fit))
        --index;
    if (index < 0)
        return;
    // A page is never fitted above its natural size.
    if (g_zoom[index] > 100)
        index = zoomIndexOf(100);

    m_fitted = true;
    const double scale = g_zoom[index] / 100.0;
    setScale(scale);
    updateScrollBar(scale);
    emit scaleIndexChanged(index);
}

void LxView::updateScale(int percent)
{
    // Zero is ignored, and a negative percent fails the scale check below.
    if (percent == 0)
        return;
    const double scale = percent / 100.0;
    if (scale > 0) {
        setScale(scale);
        updateScrollBar(scale);
    }
}

void LxView::updateScrollBar(double scale)
{
    const QSize canvas = getCanvasSize();
    const QSize widget = getWidgetSize();
    const QPoint offset = getOffsetPt();
    // An axis that fits resets its offset to 0, centring the picture again.
    if (!setBarRange(m_hBar, canvas.width(), widget.width(), scale, offset.x()))
        setOffsetX(0);
    if (!setBarRange(m_vBar, canvas.height(), widget.height(), scale, offset.y()))
        setOffsetY(0);
}

int LxView::getScaleIndex()
{
    // Truncates: a scale of 0.333 looks up 33, or the 100 % index when 33 is no step.
    return zoomIndexOf(static_cast<int>(getScale() * 100));
}

QString LxView::saveImage(bool quick, bool withLayer)
{
    if (quick) {
        // No dialog here either: the status bar says a write failed, as it
        // does for the live picture's quick save.
        LxCaptureHost& host = LxCaptureHost::current();
        const QString name = host.nextFileName(false);
        // An empty name from the host cancels without a message.
        if (name.isEmpty())
            return QString();
        QString reason;
        if (!saveWithFilePath(name, withLayer, &reason)) {
            host.showStatus(frameWriteFailureText(name, reason));
            return QString();
        }
        return name;
    }

    const QString name = getSavePath();
    if (name.isEmpty())
        return QString();
    // FITS holds the pixels alone: the user hears so before the shapes stay behind.
    LxMeasureManager* shapes = getMManager();
    if (isFitsName(name) && shapes && !shapes->getShapeListRef().isEmpty()
        && LxMessageBox(LxCaptureHost::current().dialogParent(), g_ml->value("ids_fitsnoshapes"), MSG_OK | MSG_CANCEL,
                        MSG_OK).display() != MSG_OK)
        return QString();
    QString reason;
    if (!saveWithFilePath(name, withLayer, &reason)) {
        LxCaptureHost::current().tell(frameWriteFailureText(name, reason));
        return QString();
    }
    // A successful normal save is also reported in the status bar.
    LxCaptureHost::current().showStatus(quickSaveText(name));
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // Without a slash past the first character the full name comes back; otherwise the work
    // directory moves to the folder and only the file name returns, so dir/a.png gives a.png, and
    // a trailing slash returns the whole name.
    if (slash <= 0)
        return name;
    LxCaptureHost::current().setWorkDir(name.left(slash));
    return slash + 1 < name.size() ? name.mid(slash + 1) : name;
}

bool LxView::saveOnClose()
{
    // A cancelled file dialog cancels the close, as a failed write does.
    return !saveImage(false, LxCaptureHost::current().layerMode()).isEmpty();
}

QString LxView::resolutionInfo(double pixelsPerMetre)
{
    // Zero or less shows NA; otherwise two decimals, so 1234.5 shows 1234.50.
    const QString value = pixelsPerMetre > 0 ? QString::number(pixelsPerMetre, 'f', 2) : QStringLiteral("NA");
    return g_ml->value("ids_res") + QStringLiteral(": ") + value + QLatin1Char(' ') + g_ml->value("IDD_CALIBRATE.pm");
}

void LxView::setInitSize(int, int) {}

void LxView::setInitPicture(const QImage& picture)
{
    // The default passes only the size on to setInitSize.
    setInitSize(picture.width(), picture.height());
}

void LxView::resetMManager() {}

LxMeasureManager* LxView::getMManager()
{
    return nullptr;
}

QPointF LxView::getCenter2Image()
{
    return QPointF(0, 0);
}

double LxView::getWidth2Image()
{
    // Visible width in canvas pixels, capped at the canvas: canvas 2000, widget 800 at 0.5 gives
    // 1600.
    return std::min(double(getCanvasSize().width()), getWidgetSize().width() / getScale());
}

QString LxView::getCanvSizeInfo()
{
    const QSize size = getCanvasSize();
    // Empty text for the -1 x -1 default or any empty canvas.
    if (size.width() <= 0 || size.height() <= 0)
        return QString();
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QString LxView::getCanvResInfo()
{
    return QString();
}

bool LxView::saveEnabled()
{
    return false;
}

bool LxView::quickSaveEnabled()
{
    return false;
}

void LxView::setProcessing(bool processing)
{
    m_processing = processing;
}

double LxView::getScale()
{
    return 1.0;
}

QImage LxView::getCurImage()
{
    return QImage();
}

bool LxView::supportMeasure()
{
    return true;
}

bool LxView::closeView(bool)
{
    return true;
}

void LxView::setWatermark(const QString&) {}

QString LxView::getWatermark()
{
    return QString();
}

QString LxView::getSavePath()
{
    // One named filter per type; the default type of the save rules comes preselected.
    LxCaptureHost& host = LxCaptureHost::current();
    const QString defaultPattern = QStringLiteral("*.") + host.imageType();
    QStringList filters;
    QString selected;
    for (const ImageFileType& type : kSavedImageTypes) {
        const QString patterns = QLatin1String(type.patterns);
        filters << namedFilter(type.textId, patterns);
        // Patterns are space separated; the type holding the host's default pattern is
        // preselected, the last such when several do.
        if (patterns.split(QLatin1Char(' ')).contains(defaultPattern))
            selected = filters.last();
    }
    filters << g_ml->value("ids_allsupported");
    const QString name = chooseSaveFile(this, host.workDir(), filters.join(QStringLiteral(";;")), selected);
    // Accepted formats, FITS names and an empty cancelled name return at once; anything else asks
    // the user.
    if (name.isEmpty() || saveSupportFormat(name) || isFitsName(name))
        return name;

    const QString text = g_ml->value("IDD_SFT.com") + QStringLiteral("<p>  JPEG(*.jpg;*.jpeg)")
        + QStringLiteral("<p>  PNG(*.png)") + QStringLiteral("<p>  TIFF(*.tif;*.tiff)")
        + QStringLiteral("<p>  FITS(*.fits)");
    // Keep returns the name as typed, reset opens the dialog again, any other answer cancels.
    switch (LxMessageBox(host.dialogParent(), text, MSG_KEEP | MSG_CANCEL | MSG_RESET, MSG_KEEP).display()) {
    case MSG_KEEP: return name;
    case MSG_RESET: return getSavePath();
    default: return QString();
    }
}

void LxView::setScale(double) {}

QSize LxView::getWidgetSize()
{
    // The -1 sizes mean no canvas; fitWindow and getCanvSizeInfo treat them as empty.
    return QSize(-1, -1);
}

QSize LxView::getCanvasSize()
{
    return QSize(-1, -1);
}

QSize LxView::getFrameSize()
{
    return getCanvasSize();
}

bool LxView::saveWithFilePath(const QString&, bool, QString*)
{
    return false;
}

void LxView::setOffsetY(int) {}

void LxView::setOffsetX(int) {}

QPoint LxView::getOffsetPt()
{
    return QPoint(0, 0);
}

void LxView::onVerScrollBarChanged(int y)
{
    // One bar unit is ten canvas pixels of offset.
    setOffsetY(y * 10);
}

void LxView::onHorScrollBarChanged(int x)
{
    setOffsetX(x * 10);
}

void LxView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double scale = getScale();
    // Keeps bar ranges in step with the new widget size; a scale of 0 or less skips it.
    if (scale > 0)
        updateScrollBar(scale);
}
