// What the shape tests share: a context that plays the main window (a view
// zoom and a calibration), the micrometre text, and a 1000 x 800 image.
#ifndef KELVRIX_TESTS_SHAPEFIXTURE_H
#define KELVRIX_TESTS_SHAPEFIXTURE_H

#include "measure/lxshape.h"
#include "measure/shapecontext.h"
#include "tests/base/idtexts.h"

#include <gtest/gtest.h>

#include <memory>

class TestShapeContext : public LxShapeContext {
public:
    double viewScale() const override { return scale; }
    double resolution() const override { return pixelsPerMetre; }
    // As the main window: pixels while there is no resolution.
    eUnit unit() const override { return pixelsPerMetre > 0 ? measureUnit : UNIT_PIXEL; }

    double scale = 0;
    double pixelsPerMetre = 0;
    eUnit measureUnit = UNIT_PIXEL;
};

class ShapeTest : public ::testing::Test {
protected:
    ShapeTest()
        : texts({"ids_abbrum"})
    {
        LxShapeContext::install(&context);
        LxShape::m_fW = 1000;
        LxShape::m_fH = 800;
        LxShape::m_offset = QPointF(0, 0);
    }
    ~ShapeTest() override { LxShapeContext::install(nullptr); }

    // Uncalibrated unless a test says otherwise.
    void calibrate(double pixelsPerMetre, eUnit unit)
    {
        context.pixelsPerMetre = pixelsPerMetre;
        context.measureUnit = unit;
    }

    template <class T>
    static std::unique_ptr<T> withPoints(std::initializer_list<QPointF> pts)
    {
        auto shape = std::make_unique<T>();
        int i = 0;
        for (const QPointF& p : pts)
            shape->setPt(i++, p);
        return shape;
    }

    IdTexts texts;
    TestShapeContext context;
};

#endif
