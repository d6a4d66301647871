/*
 * Runs each device close on a thread of its own and keeps a process-wide list of closes under way,
 * by device key, which waitForDevice blocks on until no close of that key remains. start joins the
 * previous close, lists the key, then runs close, unlists the key and queues finished to
 * m_receiver on the owner's thread. finished runs done only for the latest start whose thread is
 * still unjoined.
 */
#include "deviceclose.h"

#include "camera/camlog.h"

#include <QList>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace {

// The closes under way, by device; a device closed twice at once is listed twice.
class ClosesUnderWay {
public:
    void begin(const QByteArray& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keys.append(key);
    }
    void end(const QByteArray& key)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // removeOne takes out one entry, so a device listed twice stays until both closes end.
            m_keys.removeOne(key);
        }
        m_ended.notify_all();
    }
    void waitFor(const QByteArray& key)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ended.wait(lock, [&] { return !m_keys.contains(key); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    QList<QByteArray> m_keys;
};

ClosesUnderWay& closesUnderWay()
{
    // One list shared by every DeviceClose in the process.
    static ClosesUnderWay closes;
    return closes;
}

}  // namespace

DeviceClose::~DeviceClose()
{
    wait();
}

void DeviceClose::start(const QByteArray& key, std::function<void()> close, std::function<void()> done)
{
    // Joined first so that assigning m_thread never replaces a joinable thread, which would
    // terminate the program.
    wait();
    closesUnderWay().begin(key);
    const auto run = [key, close = std::move(close)] {
        close();
        closesUnderWay().end(key);
    };
    const unsigned number = ++m_started;
    try {
        m_thread = std::thread([this, run, number, done = std::move(done)] {
            run();
            QMetaObject::invokeMethod(&m_receiver, [this, number, done] { finished(number, done); },
                                      Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        qCWarning(lcCamera, "no thread to close %s on (%s): it is closed here", key.constData(), error.what());
        // Runs on the caller's thread; done is not called on this path.
        run();
    }
}

void DeviceClose::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void DeviceClose::waitForDevice(const QByteArray& key)
{
    closesUnderWay().waitFor(key);
}

void DeviceClose::finished(unsigned number, const std::function<void()>& done)
{
    // With starts 1 and 2, start 2 joins close 1, so close 1's late call carries 1, not 2, and
    // returns.
    if (number != m_started || !m_thread.joinable())
        return;  // waited for since
    m_thread.join();
    if (done)
        done();
}
