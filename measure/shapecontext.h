// What shapes and their manager ask of the window around them: the zoom and
// the visible part of the current view, the calibration in use, the pen a new
// shape starts with, and the window's dialogs. The main window
// installs a context of its own; until then, and wherever shapes live without
// a window (tests, reading a file's measurements), they get the default one,
// which answers as a main window with no current view and no calibration.
#ifndef KELVRIX_SHAPECONTEXT_H
#define KELVRIX_SHAPECONTEXT_H

#include "base/records.h"
#include "base/units.h"
#include "base/shapetypes.h"

#include <QPointF>

class QWidget;

class LxShapeContext {
public:
    LxShapeContext() = default;
    LxShapeContext(const LxShapeContext&) = delete;
    LxShapeContext& operator=(const LxShapeContext&) = delete;
    virtual ~LxShapeContext();

    // The current view's zoom (1: one image pixel per screen pixel); 0 when
    // no view is current.
    virtual double viewScale() const;
    // Pixels per metre of the calibration in use; 0 when there is none.
    virtual double resolution() const;
    // The unit measures are shown in; pixels without a calibration.
    virtual eUnit unit() const;
    // The pen a new shape of the type starts with (types 0 to 24).
    virtual tagShapeProperty defaultProperty(eShapeType type) const;
    // The part of the image the current view shows: its centre and width in
    // image pixels. False when no view is current.
    virtual bool visibleImagePart(QPointF* centre, double* width) const;
    // The window that dialogs opened for shapes belong to; none by default.
    virtual QWidget* dialogParent() const;
    // Lets the user edit a shape's record in the property dialog; true when
    // the edit was confirmed. Without a window there is no dialog, and the
    // answer is "cancelled".
    virtual bool editShapeInfo(tagShapeItem* item) const;

    // The installed context, else the default one.
    static const LxShapeContext& current();
    // Installs a context, which stays owned by the caller and must outlive
    // its installation; null goes back to the default.
    static void install(const LxShapeContext* context);
};

#endif
