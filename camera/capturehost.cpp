/*
 * Holds the default host's answers: hooks do nothing or return empty, zero, false or null, except
 * imageType, which gives "jpg", and tell, which shows a message box. current returns the installed
 * host, else a static default. install only stores the pointer, and a destroyed host clears it
 * when it is the installed one, so current returns the default rather than that host.
 */
#include "capturehost.h"

#include "base/lxmessagebox.h"

#include <QImage>

namespace {

LxCaptureHost* g_installed = nullptr;

}  // namespace

LxCaptureHost::~LxCaptureHost()
{
    if (g_installed == this)
        g_installed = nullptr;
}

void LxCaptureHost::showFrame(const void*, int, int) {}

void LxCaptureHost::showLiveFrame(const QImage& frame)
{
    // Passes the image's pixels and size on, so a host that overrides only showFrame receives live
    // frames from both paths.
    showFrame(frame.constBits(), frame.width(), frame.height());
}

void LxCaptureHost::showOnLivePage(const QImage&) {}

void LxCaptureHost::showLiveRegion(eAuxRectType, bool) {}

bool LxCaptureHost::quickSaveMarkup(ImageMarkup*) const
{
    return false;
}

QString LxCaptureHost::nextFileName(bool)
{
    return QString();
}

TimeLapsePlan LxCaptureHost::timeLapse() const
{
    return TimeLapsePlan();
}

double LxCaptureHost::calibrationResolution() const
{
    return 0;
}

bool LxCaptureHost::layerMode() const
{
    return false;
}

IOParam LxCaptureHost::ioParams() const
{
    return IOParam();
}

QString LxCaptureHost::workDir() const
{
    return QString();
}

QString LxCaptureHost::imageType() const
{
    return QStringLiteral("jpg");
}

void LxCaptureHost::setWorkDir(const QString&) {}

bool LxCaptureHost::openEdfPage(int, int)
{
    return false;
}

bool LxCaptureHost::openStitchPage(int, int, CLxProcessor*)
{
    return false;
}

bool LxCaptureHost::composing(eAdvMode) const
{
    return false;
}

void LxCaptureHost::presentStitch(void*, int, int, int, int, int, int, int, float, bool, bool) {}

void LxCaptureHost::presentEdfResult(unsigned char*, int, int) {}

void LxCaptureHost::showExpandNotice(bool) {}

void LxCaptureHost::endProcessing() {}

void LxCaptureHost::resetCompositionButtons(bool) {}

QWidget* LxCaptureHost::dialogParent() const
{
    return nullptr;
}

void LxCaptureHost::showStatus(const QString&) {}

void LxCaptureHost::clearStatus(const QString&) {}

void LxCaptureHost::tell(const QString& text) const
{
    // The parent comes from the current object's dialogParent, null by default, so the box then
    // has no owning window.
    LxMessageBox(dialogParent(), text, MSG_OK, MSG_OK).display();
}

LxCaptureHost& LxCaptureHost::current()
{
    // Built on first use and kept for the process.
    static LxCaptureHost fallback;
    return g_installed ? *g_installed : fallback;
}

void LxCaptureHost::install(LxCaptureHost* host)
{
    g_installed = host;
}
