// Watches UVC cameras come and go. Every source of video nodes (the kernel
// through udev, and the simulated cameras) has a monitor descriptor that a
// socket notifier on the constructing (GUI) thread watches: the udev daemon's
// broadcasts, or the kernel's own uevents where no udev daemon runs (said once
// in the log). Any USB or video4linux device arriving or leaving leads to a
// full enumeration of the accepted cameras, reported by devicePlug; a node of
// an accepted camera that cannot be opened is logged once with the reason.
// No thread of its own.
#ifndef KELVRIX_CAMERA_UVC_LXHOTPLUG_H
#define KELVRIX_CAMERA_UVC_LXHOTPLUG_H

#include "platform/uvcsys.h"

#include <QObject>
#include <QString>
#include <QVector>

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
    void onMonitor(uvcsys::DeviceSource* source);

    std::vector<uvcsys::DeviceSource*> m_sources;
    std::set<std::pair<std::string, int>> m_refused;  // nodes logged as not opening, with the errno value
};

#endif
