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
    return std::find(m_taken.begin(), m_taken.end(), path) != m_taken.end()
           || std::find(m_waiting.begin(), m_waiting.end(), path) != m_waiting.end();
}

bool PictureOpener::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_taken.empty() || !m_waiting.empty();
}

QStringList PictureOpener::asked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList files(m_taken.begin(), m_taken.end());
    files.append(QStringList(m_waiting.begin(), m_waiting.end()));
    return files;
}

void PictureOpener::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_stopping)
            return;
        const QString path = m_waiting.front();
        m_waiting.pop_front();
        m_taken.push_back(path);
        lock.unlock();
        const DecodedPicture picture = decodePictureFile(path, DecoderTask::Picture, &m_cancel);
        // Told on the opener's thread, in the order taken (the next may be
        // decoding by then); dropped when the opener is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, path, picture] {
                {
                    std::lock_guard<std::mutex> told(m_mutex);
                    m_taken.pop_front();
                }
                emit opened(path, picture);
            },
            Qt::QueuedConnection);
        lock.lock();
    }
}
