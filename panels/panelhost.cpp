/*
 * Default bodies for LxPanelHost: every page getter and page factory returns null,
 * timeLapseFileName returns an empty string, and every other call does nothing, so a host without
 * pages can use the base unchanged.
 */
#include "panelhost.h"

LxView* LxPanelHost::currentPage() const
{
    return nullptr;
}

LxView* LxPanelHost::livePage() const
{
    return nullptr;
}

LxView* LxPanelHost::compositionPage() const
{
    return nullptr;
}

LxVideoView* LxPanelHost::createVideoPage()
{
    return nullptr;
}

LxImageView* LxPanelHost::createImagePage(bool)
{
    return nullptr;
}

void LxPanelHost::addPageTab(LxView*, const QString&, int, int, double, bool) {}

QString LxPanelHost::timeLapseFileName()
{
    return QString();
}

void LxPanelHost::setTimedCapture(bool) {}

void LxPanelHost::enableTimeLapse(bool) {}

void LxPanelHost::reLayoutActions() {}

void LxPanelHost::updateStatusBar() {}

void LxPanelHost::showTriggeredFrame(const QImage&) {}

void LxPanelHost::countTriggeredFrame() {}

void LxPanelHost::triggerDone() {}
