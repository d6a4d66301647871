// The network camera library's start-up and its events. The library calls
// one callback for every event, on a thread of its own, naming no camera;
// this object owns that callback and hands each event on, on the GUI thread:
// a changed camera list to whoever listens, every other event to the network
// camera that streams. A frame thus goes from the library to its camera, and
// from the camera to the capture host.
//
// One object at a time: the library keeps one callback.
#ifndef KELVRIX_NETEVENTS_H
#define KELVRIX_NETEVENTS_H

#include "camera/sdk/vexanam.h"

#include <QObject>

class LxCamera;

class LxNetEvents : public QObject {
    Q_OBJECT
public:
    explicit LxNetEvents(QObject* parent = nullptr);
    // Finishes the library when that has not happened yet, so that it never
    // calls a context that is gone.
    ~LxNetEvents() override;

    // Starts the library with this object's callback and its private flags
    // (network cameras listed only where the build supports them).
    void start();
    // Finishes the library: it closes its cameras and sends nothing more.
    void finish();

    // The network camera that streams receives the library's events until
    // it is detached (it stops or goes away).
    static void attach(LxCamera* camera);
    static void detach(LxCamera* camera);

    // The library's callback (library thread): it only emits a signal.
    static void callback(unsigned event, int param, void* context, VexanamEventExtra* extra);

signals:
    // The list of network cameras changed.
    void listChanged();
    // An event as the library sent it, with its extra's number; reaches
    // dispatch on the GUI thread.
    void arrived(unsigned event, unsigned param, unsigned extra);

public slots:
    // Hands one event on: the list event to listChanged, every other one to
    // the attached camera. A failed recording's reason (extra) is logged here.
    void dispatch(unsigned event, unsigned param, unsigned extra = 0);

private:
    bool m_started = false;
};

#endif
