// Watches UVC cameras come and go. Every source of video nodes (the kernel
// through udev, and the simulated cameras) has monitor descriptors that socket
// notifiers on the constructing (GUI) thread watch: the kernel's own uevents
// always, and the udev daemon's broadcasts while one runs. While a daemon
// runs, its broadcast (sent once its rules have set the node's permissions)
// is the one followed; where none runs, the kernel's. The daemon's start and
// stop are noticed at the next uevent and logged. A video node arriving or
// leaving leads to a full enumeration of the accepted cameras, reported by
// devicePlug, which opens only the nodes not seen before; other devices (the
// USB device itself, a memory stick) lead to none. A node of an accepted
// camera that cannot be opened is logged once with the reason. No thread of
// its own.
#ifndef KELVRIX_CAMERA_UVC_LXHOTPLUG_H
#define KELVRIX_CAMERA_UVC_LXHOTPLUG_H

#include "platform/uvcsys.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;

// Whether a USB vendor and product pair is a camera the program accepts.
bool match_pid_vid(unsigned short vendor, unsigned short product);

class LxHotplug : public QObject {
    Q_OBJECT
public:
    LxHotplug(const std::vector<uvcsys::DeviceSource*>& sources, QObject* parent);

    // Enumerates the accepted cameras attached now and emits devicePlug.
    void enumCam();

signals:
    // One entry per capture node of an accepted camera, in the same order in
    // all three: the id (vendor and product, 8 lower-case hex digits), the
    // display name and the node to open.
    void devicePlug(QVector<QString> vecID, QVector<QString> vecName, QVector<QString> vecNode);

private:
    struct Watch {
        uvcsys::DeviceSource* source;
        bool daemon;                          // as last seen
        QSocketNotifier* udev = nullptr;      // the daemon's broadcasts, while it runs
    };
    // Lists the cameras again, the nodes that came or went asked anew.
    void rescan(const std::vector<std::string>& changed);
    void onKernel(Watch& w);
    void onUdev(Watch& w);
    // Follows the daemon's start or stop: true when it changed.
    bool followDaemon(Watch& w);
    void watchUdev(Watch& w);
    QSocketNotifier* notifier(int fd, Watch& w, void (LxHotplug::*handler)(Watch&));

    std::vector<uvcsys::DeviceSource*> m_sources;
    std::vector<std::unique_ptr<Watch>> m_watches;
    std::set<std::pair<std::string, int>> m_refused;  // nodes logged as not opening, with the errno value
    std::map<std::string, bool> m_capture;            // the nodes opened: whether each is a capture node
};

#endif
