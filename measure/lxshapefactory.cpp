#include "lxshapefactory.h"

#include "measure/lxarea.h"
#include "measure/lxline.h"
#include "measure/lxmarks.h"

namespace {

// Each class's type is fixed by its constructor, so a shape's type names its class.
template <class T>
LxShape* make(const LxShape* from)
{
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
    case SHAPE_CURVE: return make<LxCurve>(from);
    case SHAPE_TEXT: return make<LxText>(from);
    case SHAPE_SCALEBAR: return make<LxScaleBar>(from);
    case SHAPE_CALIBRATION: return make<LxCalibrationShape>(from);
    case SHAPE_CROSSHLINE: return make<LxCrossHLine>(from);
    case SHAPE_CROSSVLINE: return make<LxCrossVLine>(from);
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
    return shape ? build(shape->m_type, shape) : nullptr;
}
