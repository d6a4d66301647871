// What shapes ask of the window around them, answered by the main window: the
// current view's zoom and visible part, the calibration in use, the default
// pens of the options dialog and the property dialog. The window installs one
// for its life.
#ifndef KELVRIX_MAINSHAPECONTEXT_H
#define KELVRIX_MAINSHAPECONTEXT_H

#include "measure/shapecontext.h"

class MainWindow;

class MainShapeContext : public LxShapeContext {
public:
    explicit MainShapeContext(MainWindow* window) : m_window(window) {}

    double viewScale() const override;
    double resolution() const override;
    eUnit unit() const override;
    tagShapeProperty defaultProperty(eShapeType type) const override;
    bool visibleImagePart(QPointF* centre, double* width) const override;
    QWidget* dialogParent() const override;
    // A new property dialog of the window for each double click on a shape.
    bool editShapeInfo(tagShapeItem* item) const override;

private:
    MainWindow* m_window;
};

#endif
