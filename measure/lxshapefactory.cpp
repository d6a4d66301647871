/*
 * Maps each shape type number to its concrete class in one switch and builds either a new shape or
 * a copy of an existing one. createShape passes null as the source and copyShape passes the shape
 * itself, so both use the same table, and a new type needs just one case there. Copies go through
 * each class's constructor that takes a pointer. The factory keeps no reference to the heap
 * objects it returns.
 */
#include "lxshapefactory.h"

#include "measure/lxangle.h"
#include "measure/lxarc.h"
#include "measure/lxarea.h"
#include "measure/lxcircle.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"
#include "measure/lxparallel.h"
#include "measure/lxtwocircle.h"

namespace {

// Each class's type is fixed by its constructor, so a shape's type names its class.
template <class T>
LxShape* make(const LxShape* from)
{
    // The downcast relies on build picking T from the source's own m_type, so T matches the class
    // of from.
    return from ? new T(static_cast<const T*>(from)) : new T;
}

// The one table from type numbers to classes: a new shape when from is
// null, else a copy of from.
LxShape* build(eShapeType type, const LxShape* from)
{
    switch (type) {
    case SHAPE_RECT: return make<LxRect>(from);
    case SHAPE_ELLIPSE: return make<LxEllipse>(from);
    case SHAPE_POLYGON: return make<LxPolygon>(from);
    case SHAPE_HLINE: return make<LxHLine>(from);
    case SHAPE_VLINE: return make<LxVLine>(from);
    case SHAPE_LINE: return make<LxArbLine>(from);
    case SHAPE_ARROW: return make<LxArrow>(from);
    case SHAPE_POINT: return make<LxPoint>(from);
    case SHAPE_ANGLE: return make<LxAngle>(from);
    case SHAPE_ANGLE4PT: return make<Lx4PtAngle>(from);
    case SHAPE_PARALLEL: return make<LxParallel>(from);
    case SHAPE_TWOPARALLELS: return make<LxTwoParallels>(from);
    case SHAPE_VERTICAL: return make<LxVertical>(from);
    case SHAPE_VERTICAL4PT: return make<Lx4PtVertical>(from);
    case SHAPE_CIRCLE: return make<LxCircle>(from);
    case SHAPE_CIRCLE2PT: return make<Lx2PtCircle>(from);
    case SHAPE_CIRCLE3PT: return make<Lx3PtCircle>(from);
    case SHAPE_CURVE: return make<LxCurve>(from);
    case SHAPE_ANNULUS: return make<LxAnnulus>(from);
    case SHAPE_TWOCIRCLES: return make<LxTwoCircles>(from);
    case SHAPE_TWOCIRCLES3PT: return make<Lx3PtTwoCircles>(from);
    case SHAPE_ARC: return make<LxArc>(from);
    case SHAPE_TEXT: return make<LxText>(from);
    case SHAPE_SCALEBAR: return make<LxScaleBar>(from);
    case SHAPE_CALIBRATION: return make<LxCalibrationShape>(from);
    case SHAPE_CROSSHLINE: return make<LxCrossHLine>(from);
    case SHAPE_CROSSVLINE: return make<LxCrossVLine>(from);
    // An unknown number gives null, and both public functions pass it on.
    default: return nullptr;
    }
}

}  // namespace

LxShape* LxShapeFactory::createShape(eShapeType type)
{
    return build(type, nullptr);
}

LxShape* LxShapeFactory::copyShape(const LxShape* shape)
{
    // The class is chosen by the type stored in the shape, not by the pointer's static type.
    return shape ? build(shape->m_type, shape) : nullptr;
}
