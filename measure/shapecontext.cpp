/*
 * Gives shapes a default window context that answers as if there were no view, calibration or
 * dialog, and keeps a pointer to the installed context. current returns the installed context when
 * one is set, else a static default built on first use. A context destroyed while installed clears
 * the pointer, so current falls back to the default.
 */
#include "shapecontext.h"

#include "base/shapenames.h"

namespace {

const LxShapeContext* g_installed = nullptr;

}  // namespace

LxShapeContext::~LxShapeContext()
{
    if (g_installed == this)
        g_installed = nullptr;
}

double LxShapeContext::viewScale() const
{
    return 0;
}

double LxShapeContext::resolution() const
{
    return 0;
}

eUnit LxShapeContext::unit() const
{
    return UNIT_PIXEL;
}

// The pen of the first start, before the user changed any default.
tagShapeProperty LxShapeContext::defaultProperty(eShapeType type) const
{
    tagShapeProperty prop;
    prop.type = type;
    // Only the type and line colour are set; every other field keeps the record's own default.
    prop.lineColor = getDefColor(type);
    return prop;
}

bool LxShapeContext::visibleImagePart(QPointF*, double*) const
{
    return false;
}

QWidget* LxShapeContext::dialogParent() const
{
    return nullptr;
}

bool LxShapeContext::editShapeInfo(tagShapeItem*) const
{
    return false;
}

const LxShapeContext& LxShapeContext::current()
{
    static const LxShapeContext fallback;
    return g_installed ? *g_installed : fallback;
}

void LxShapeContext::install(const LxShapeContext* context)
{
    g_installed = context;
}
