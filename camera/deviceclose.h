// A camera library's close of a device, off the window thread. A library's
// close waits for the library's own thread to end what it is doing (a frame
// it is making takes a second and more for large frames on a busy machine),
// so the close runs on a thread of its own and the window goes on; the owner
// hears on its own thread once the close is done. A library opens a device
// once: an open of the device waits for its close under way (waitForDevice).
//
// Threads: every operation on the thread that made the object (the GUI
// thread); the close function on the closer thread.
#ifndef KELVRIX_DEVICECLOSE_H
#define KELVRIX_DEVICECLOSE_H

#include <QByteArray>
#include <QObject>

#include <functional>
#include <thread>

class DeviceClose {
public:
    DeviceClose() = default;
    // Waits for the close under way.
    ~DeviceClose();
    DeviceClose(const DeviceClose&) = delete;
    DeviceClose& operator=(const DeviceClose&) = delete;

    // Runs close for the device named key (its library's kind and its id),
    // on a thread of its own, after the one started before has ended; done
    // runs on this thread once close has returned, unless wait() came first.
    // Without a thread, close runs here (logged) and done does not run.
    void start(const QByteArray& key, std::function<void()> close, std::function<void()> done);
    // A close was started and its done has neither run nor been waited for.
    bool running() const { return m_thread.joinable(); }
    // Waits for the close started here; its done does not run.
    void wait();
    // Waits until no close of the device is under way, whoever started it.
    static void waitForDevice(const QByteArray& key);

private:
    void finished(unsigned number, const std::function<void()>& done);

    std::thread m_thread;
    unsigned m_started = 0;  // closes started, so that a late word of an earlier one is known
    QObject m_receiver;      // where the closer's word arrives; it goes with this object
};

#endif
