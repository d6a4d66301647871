/*
 * Relays the network library's events to the GUI thread. start registers the static callback with
 * this object as its context. The callback re-emits each event as arrived, which the constructor
 * connects to dispatch. dispatch sends list changes out as listChanged and every other event to
 * each live camera in a file-local list that attach and detach keep.
 */
#include "netevents.h"

#include "base/buildconfig.h"
#include "camera/LXLibLoader.h"
#include "camera/camlog.h"
#include "camera/lxcamera.h"

#include <QList>
#include <QPointer>

namespace {

// Built on first use and shared by every LxNetEvents. QPointer turns a destroyed camera's entry
// into null instead of leaving it dangling.
QList<QPointer<LxCamera>>& attached()
{
    static QList<QPointer<LxCamera>> cameras;
    return cameras;
}

}  // namespace

LxNetEvents::LxNetEvents(QObject* parent)
    : QObject(parent)
{
    // arrived is emitted on the library's thread, so this connection delivers it to dispatch on
    // the thread this object lives on.
    connect(this, &LxNetEvents::arrived, this, &LxNetEvents::dispatch);
}

LxNetEvents::~LxNetEvents()
{
    finish();
}

void LxNetEvents::start()
{
    g_lib->Vexanam_Init(&LxNetEvents::callback, this);
    m_started = true;
    g_lib->Vexanam_PriFlag(0, 1);
    if (!get__SUPPORT_NAM())
        g_lib->Vexanam_PriFlag(0, 2);
}

void LxNetEvents::finish()
{
    // A second finish, including the destructor's after an explicit one, does nothing.
    if (!m_started)
        return;
    m_started = false;
    g_lib->Vexanam_Fini();
}

void LxNetEvents::attach(LxCamera* camera)
{
    if (!attached().contains(camera))
        attached().append(camera);
}

void LxNetEvents::detach(LxCamera* camera)
{
    attached().removeAll(camera);
}

void LxNetEvents::callback(unsigned event, int param, void* context, VexanamEventExtra* extra)
{
    // Without an extra, the number passed on is 0.
    emit static_cast<LxNetEvents*>(context)->arrived(event, static_cast<unsigned>(param), extra ? extra->seq : 0);
}

void LxNetEvents::dispatch(unsigned event, unsigned param, unsigned extra)
{
    if (event == VEXANAM_EVENT_LISTCHANGED) {
        emit listChanged();
        return;
    }
    if (event == VEXANAM_EVENT_RECORDFAIL)
        qCWarning(lcCamera, "the network camera's recording stopped after %u frames: %s", param,
                  videoWriteFailure(static_cast<int>(extra)));
    // Drops the entries of cameras destroyed since they attached.
    attached().removeAll(nullptr);
    // A camera may detach itself while it handles the event.
    const QList<QPointer<LxCamera>> cameras = attached();
    for (const QPointer<LxCamera>& camera : cameras) {
        if (camera)
            emit camera->eventOccurred(event, param);
    }
}
