// The warnings of one logging category, kept while an object lives; any
// thread may log meanwhile.
#ifndef KELVRIX_TESTS_UVC_LOGCAPTURE_H
#define KELVRIX_TESTS_UVC_LOGCAPTURE_H

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace uvctest {

class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        // The category and lines are reset under the lock before the handler is installed, so a
        // thread logging meanwhile never sees them half set.
        std::lock_guard<std::mutex> lock(mutex());
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler saved at construction; the captured lines stay until the next
    // LogCapture clears them.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        // Returns a copy taken under the lock, which other threads can no longer change.
        std::lock_guard<std::mutex> lock(mutex());
        return s_lines;
    }
    // The lines that contain a text.
    QStringList with(const QString& text) const { return lines().filter(text); }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        std::lock_guard<std::mutex> lock(mutex());
        // Other types or categories, and messages without a category, are dropped here, not passed
        // to the previous handler.
        if (type == QtWarningMsg && context.category && s_category == context.category)
            s_lines << text;
    }
    // These are static because the handler is a plain function with no object, so a second live
    // LogCapture replaces the category and clears the lines.
    static inline QByteArray s_category;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

}  // namespace uvctest

#endif
