#include "pictureopener.h"

#include "base/threadstart.h"

#include <QMetaObject>

#include <algorithm>

PictureOpener::PictureOpener(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<DecodedPicture>();
}

PictureOpener::~PictureOpener()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_waiting.clear();
    }
    m_cancel = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void PictureOpener::open(const QString& path)
{
    // The thread is started with the first open: most sessions open no
    // file. One that cannot be started throws, the file not taken.
    if (!m_thread.joinable())
        m_thread = startThread([this] { run(); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(path);
    }
    m_wake.notify_one();
}

bool PictureOpener::isOpening(const QString& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoding == path || std::find(m_waiting.begin(), m_waiting.end(), path) != m_waiting.end();
}

bool PictureOpener::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_decoding.isEmpty() || !m_waiting.empty();
}

void PictureOpener::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        m_decoding = m_waiting.front();
        m_waiting.pop_front();
        const QString path = m_decoding;
        lock.unlock();
        const DecodedPicture picture = decodePictureFile(path, DecoderTask::Picture, &m_cancel);
        // Told on the opener's thread; dropped when the opener is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, path, picture] {
                {
                    std::lock_guard<std::mutex> told(m_mutex);
                    if (m_decoding == path)
                        m_decoding.clear();
                }
                emit opened(path, picture);
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}
