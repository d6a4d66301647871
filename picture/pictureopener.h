// Pictures opened one after another on a thread of their own, each in its
// decoder process (picturedecoder.h), so that the window keeps painting and
// live frames keep coming while a picture decodes.
#ifndef KELVRIX_PICTUREOPENER_H
#define KELVRIX_PICTUREOPENER_H

#include "picture/picturedecoder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class PictureOpener : public QObject {
    Q_OBJECT
public:
    explicit PictureOpener(QObject* parent = nullptr);
    // Stops the decoder at work and drops the files still waiting.
    ~PictureOpener() override;
    PictureOpener(const PictureOpener&) = delete;
    PictureOpener& operator=(const PictureOpener&) = delete;

    // Opens the file after those asked before it; opened() tells the end.
    // Throws std::system_error, the file not taken, when the opener's
    // thread cannot be started.
    void open(const QString& path);
    // Asked and not yet told.
    bool isOpening(const QString& path) const;
    bool busy() const;
    // The files asked and not yet told, in the order they are told: the
    // first is the one decoding (or just done, or about to start), the
    // others wait.
    QStringList asked() const;

signals:
    // On the thread the opener lives on, once for each open().
    void opened(const QString& path, const DecodedPicture& picture);

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QString> m_taken;     // decoded or being decoded, not yet told
    std::deque<QString> m_waiting;   // not yet taken
    bool m_stopping = false;
    std::atomic_bool m_cancel{false};
    std::thread m_thread;
};

#endif
