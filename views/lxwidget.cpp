/*
 * Implements the canvas base. The constructor connects the measurement manager's messages to a
 * relay slot and adds the manager's undo and redo actions to the widget. Painting hands the shapes
 * to the manager. Coordinate mapping turns widget points into clamped image pixels using scale,
 * offset and picture centre. Saving writes a marked-up copy and changes the picture and the undo
 * history only after the file is written. The canvas owns the manager and deletes it in its
 * destructor.
 */
#include "lxwidget.h"

#include "base/saveformat.h"
#include "camera/capturehost.h"
#include "measure/imagewriter.h"
#include "measure/lxmeasuremanager.h"
#include "measure/lxshape.h"

#include <QAction>
#include <QCursor>
#include <QPixmap>
#include <QUndoStack>

#include <algorithm>

const QColor LxWidget::kBackground(171, 171, 171);

LxWidget::LxWidget(QWidget* parent)
    : QWidget(parent)
    , m_pMManager(new LxMeasureManager)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    connect(m_pMManager, &LxMeasureManager::postMeasureMsg, this, &LxWidget::onRecvMeasureMsg);

    // The undo and redo actions have no text; adding them to this widget lets their shortcuts work
    // without any menu.
    QAction* undo = m_pMManager->undoStack()->createUndoAction(this, QString());
    undo->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    QAction* redo = m_pMManager->undoStack()->createRedoAction(this, QString());
    redo->setShortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z));
    addAction(undo);
    addAction(redo);
}

LxWidget::~LxWidget()
{
    delete m_pMManager;
}

void LxWidget::paintShapes(QPainter& painter)
{
    m_pMManager->paint(painter);
    if (!m_pMManager->labelsHeld())
        return;
    m_pMManager->releaseLabels();
    // The update is queued, so the repaint with labels is requested only after the current paint
    // returns.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void LxWidget::resetMManager()
{
    // LxShape::m_fW and m_fH are static and shared, so the last canvas to call this sets the image
    // size for every shape.
    if (qRound(LxShape::m_fW) != m_imageSize.width() || qRound(LxShape::m_fH) != m_imageSize.height()) {
        LxShape::m_fW = m_imageSize.width();
        LxShape::m_fH = m_imageSize.height();
    }
}

QPointF LxWidget::centerToImageCrood() const
{
    return QPointF(m_center + m_offset);
}

QPointF LxWidget::mapToImageCoord(const QPointF& pt) const
{
    // This is integer division: a 640-pixel-wide widget gives a centre x of 319.
    const QPointF widgetCenter((width() - 1) / 2, (height() - 1) / 2);
    // Example: scale 2, widget centre (319,239), offset (0,0) and picture centre (399,299). Widget
    // point (419,239) then maps to (100/2 + 399, 299) = (449,299).
    const QPointF image = (pt - widgetCenter) / m_fScale + QPointF(m_offset) + QPointF(m_center);
    // The bounds are the shared shape size, not m_imageSize. std::max keeps the upper bound at
    // zero or above, as std::clamp needs.
    const double x = std::clamp(image.x(), 0.0, std::max(0.0, LxShape::m_fW));
    const double y = std::clamp(image.y(), 0.0, std::max(0.0, LxShape::m_fH));
    return QPointF(qRound(x), qRound(y));
}

bool LxWidget::saveImage(const QString& path, bool withLayer, const QString& metadataFrom, QString* reason,
                         const EntriesPrint& metadataPrint, EntriesPrint* saved)
{
    // Everything is burned into a copy: until the file is written the canvas
    // keeps its picture, its shapes and their undo history.
    ImageMarkup markup;
    markup.watermark = m_watermark;
    markup.measures = m_pMManager;
    markup.storeShapes = withLayer;
    markup.resolution = m_pMManager->resolution();
    markup.metadataFrom = metadataFrom;
    markup.metadataPrint = metadataPrint;
    markup.fitsKeys = m_fitsKeys;
    const ImageWriteResult written = writeImage(m_image, path, markup);
    if (!written.written) {
        if (reason)
            *reason = written.reason;
        return false;
    }
    if (saved)
        *saved = written.print;
    if (!written.metadataLost.isEmpty())
        LxCaptureHost::current().tell(written.metadataLost);
    // A FITS write returns here, before m_image is replaced or the undo history is touched.
    if (isFitsName(path))
        return true;  // the page keeps its picture and shapes

    m_image = written.picture;
    if (withLayer) {
        // A file without the block still holds the picture; the shapes then
        // stay unsaved, so closing the page asks again.
        if (written.shapesStored)
            m_pMManager->undoStack()->clear();
    } else {
        // Without a layer, the shapes are now burned into written.picture, so the manager's shapes
        // are reset.
        m_pMManager->reSetMMager();
    }
    update();
    return true;
}

void LxWidget::onRecvMeasureMsg(eMMsg msg, int a, int b)
{
    switch (msg) {
    case MMSG_NONE:
        return;
    case MMSG_REPAINT:
    case MMSG_CURRENT:
        update();
        emit postCustomMsg(msg, a);
        return;
    case MMSG_CURSOR:
        // For CURSOR_TOOLKIT, b is a Qt cursor shape. For CURSOR_OWN, b picks a cursor image. Any
        // other value leaves the cursor unchanged.
        if (a == CURSOR_TOOLKIT) {
            setCursor(QCursor(static_cast<Qt::CursorShape>(b)));
        } else if (a == CURSOR_OWN) {
            if (b == CURSOR_ARROW)
                setCursor(Qt::ArrowCursor);
            else if (b == CURSOR_MOVE)
                setCursor(QCursor(QPixmap(QStringLiteral(":/images/dragMoveCursor.png")), 12, 10));
            else if (b == CURSOR_LABELMOVE)
                setCursor(QCursor(QPixmap(QStringLiteral(":/images/labelMoveCursor.png"))));
        }
        return;
    default:
        // Only a is forwarded; b is dropped for every relayed message.
        emit postCustomMsg(msg, a);
        return;
    }
}
