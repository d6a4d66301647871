// The base of every canvas: the picture of one tab page with its zoom, scroll
// offset and watermark, the mapping from widget points to image pixels, the
// page's measurement manager with undo and redo shortcuts, the relay of the
// manager's messages, and saving the picture. GUI thread only.
#ifndef KELVRIX_LXWIDGET_H
#define KELVRIX_LXWIDGET_H

#include "picture/cfits.h"
#include "picture/exifstore.h"
#include "measure/managertypes.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

class LxMeasureManager;
class QPainter;

class LxWidget : public QWidget {
    Q_OBJECT
public:
    explicit LxWidget(QWidget* parent = nullptr);
    ~LxWidget() override;

    // Points the shapes' shared image size at this canvas's picture.
    void resetMManager();

    double getScale() const { return m_fScale; }
    QPoint getOffsetPt() const { return m_offset; }
    LxMeasureManager* getMManager() const { return m_pMManager; }
    // The picture as last initialised; (-1, -1) before that.
    QSize imageSize() const { return m_imageSize; }
    const QImage& image() const { return m_image; }
    const QString& watermark() const { return m_watermark; }

    // The image point shown at the widget centre.
    QPointF centerToImageCrood() const;
    // The image pixel under a widget point, kept within the measured image.
    QPointF mapToImageCoord(const QPointF& pt) const;

    // Writes the picture: "fits" through the FITS writer, anything else with
    // the watermark and the shapes (kept in the file's EXIF block with layer,
    // else burned into the pixels), and the EXIF, IPTC and XMP entries of
    // metadataFrom, the file the picture came from (empty for none), when it
    // still has metadataPrint, the print it had then (picture/exifstore.h;
    // not known: whatever it holds); a file written without those entries
    // is saved, and the user told so and why. Only a written file changes
    // the canvas, and saved, when given, gets its print; a file not written
    // puts why in reason (empty when there is nothing to tell).
    bool saveImage(const QString& path, bool withLayer, const QString& metadataFrom = QString(),
                   QString* reason = nullptr, const EntriesPrint& metadataPrint = {}, EntriesPrint* saved = nullptr);
    // What a FITS file saved from this canvas tells of the capture.
    void setFitsKeys(const FitsKeys& keys) { m_fitsKeys = keys; }

signals:
    void postCustomMsg(eMMsg msg, int value);

public slots:
    void onRecvMeasureMsg(eMMsg msg, int a, int b);

protected:
    // The grey around and behind a picture.
    static const QColor kBackground;

    // Paints the manager's shapes; when their labels were held, releases them
    // and asks for the paint with labels once this one is on screen.
    void paintShapes(QPainter& painter);

    double m_fScale = 1.0;
    LxMeasureManager* m_pMManager;
    QImage m_image;
    QSize m_imageSize{-1, -1};
    QPoint m_offset;     // image pixels from the image centre to the point shown at the widget centre
    QPoint m_center;     // ((width - 1) / 2, (height - 1) / 2) of the picture
    QString m_watermark;
    FitsKeys m_fitsKeys;
};

#endif
