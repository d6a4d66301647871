/*
 * Implements the fake UVC driver's out-of-line calls and its maker: setters log "name value" and
 * ranges come from the test's kind or fixed bounds. The maker notes each request and returns a new
 * driver or none.
 */
#include "fakekamlo.h"

void FakeKamlo::put(const char* call, long value)
{
    log << QStringLiteral("%1 %2").arg(QLatin1String(call)).arg(value);
}

void FakeKamlo::range(long* mn, long* mx, long* def, long value)
{
    *mn = 0;
    *mx = 200;
    *def = value;
}

bool FakeKamlo::startKAMLOCamera()
{
    log << "start";
    return m_kind.starts;
}

void FakeKamlo::setPreviewResolution(int index)
{
    put("setPreviewResolution", index);
    // An index outside the kind's sizes is logged but ignored, so getResolution keeps the previous
    // size.
    if (index >= 0 && index < m_kind.sizes.size())
        m_index = index;
}

void FakeKamlo::setExpROI(const QRect& r)
{
    expRoi = r;
    log << QStringLiteral("setExpROI %1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

void FakeKamlo::getDefaultExposureTime(long* mn, long* mx, long* def)
{
    *mn = m_kind.expMin;
    *mx = m_kind.expMax;
    *def = m_kind.expDef;
}

void FakeKamlo::getDefaultColorTempture(long* mn, long* mx, long* def)
{
    *mn = 2000;
    *mx = 10000;
    *def = 6500;
}

long FakeKamlo::getColorTempture()
{
    log << "getColorTempture";
    return colorTemp;
}

void FakeKamlo::setROI(const QRectF& r)
{
    log << QStringLiteral("setROI %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

LxKAMLO* FakeKamloMaker::createKAMLOCamera(const QString& id, const QString& node)
{
    asked << id + QLatin1Char(' ') + node;
    // With makes false, last becomes nullptr, so it never points to a driver from an earlier call.
    last = makes ? new FakeKamlo(kind) : nullptr;
    return last;
}
