// Makes the shape object of a shape type, new or as a copy of another.
#ifndef KELVRIX_LXSHAPEFACTORY_H
#define KELVRIX_LXSHAPEFACTORY_H

#include "base/shapetypes.h"

class LxShape;

class LxShapeFactory {
public:
    // A new shape without points; null for a number that is no shape type.
    static LxShape* createShape(eShapeType type);
    // A new shape of the same class holding a copy of the shape's data; null
    // for null.
    static LxShape* copyShape(const LxShape* shape);
};

#endif
