// The UVC camera enumerator: the one list of accepted UVC cameras in the
// process, kept current while devices come and go, and the maker of the
// driver object for a chosen camera. The enumerator lives on the GUI thread;
// its list changes and its signal arrive there.
#ifndef KELVRIX_CAMERA_UVC_LXKAMLOCAMERA_H
#define KELVRIX_CAMERA_UVC_LXKAMLOCAMERA_H

#include "platform/uvcsys.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

class LxHotplug;
class LxKAMLO;

// One accepted UVC camera. Two cameras of one model share the id; each has
// its own node.
struct tagLXKAMLODev {
    QString id;    // vendor then product id, each 4 lower-case hex digits
    QString name;  // display name
    QString node;  // the video node to open
};

class LXKAMLOCAMERA : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QVector<tagLXKAMLODev> enumKAMLODevice() = 0;
    // The caller owns the driver object; null when there is none for the device.
    virtual LxKAMLO* createKAMLOCamera(const QString& id, const QString& node) = 0;

public slots:
    virtual void onUVCCamHotplug(const QVector<QString>& ids, const QVector<QString>& names, const QVector<QString>& nodes);

signals:
    // The device list changed; always with an empty text.
    void kamloHotPlug(QString);
};

class LXKAMLOCAMERALINUX : public LXKAMLOCAMERA {
    Q_OBJECT
public:
    // The system's cameras (the kernel's and the simulated ones).
    LXKAMLOCAMERALINUX();
    // Cameras from the given sources only (tests).
    explicit LXKAMLOCAMERALINUX(const std::vector<uvcsys::DeviceSource*>& sources);

    QVector<tagLXKAMLODev> enumKAMLODevice() override;
    LxKAMLO* createKAMLOCamera(const QString& id, const QString& node) override;

public slots:
    void onUVCCamHotplug(const QVector<QString>& ids, const QVector<QString>& names, const QVector<QString>& nodes) override;

private:
    QVector<tagLXKAMLODev> m_devices;
    LxHotplug* m_hotplug;
};

#endif
