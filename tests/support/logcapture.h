// The warnings of one logging category and its sub-categories ("kelvrix.camera"
// takes "kelvrix.camera.uvc" too), collected while a capture lives; any
// thread may log meanwhile.
#ifndef KELVRIX_TESTS_LOGCAPTURE_H
#define KELVRIX_TESTS_LOGCAPTURE_H

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        std::lock_guard<std::mutex> lock(mutex());
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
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
        if (type != QtWarningMsg || !context.category)
            return;
        std::lock_guard<std::mutex> lock(mutex());
        const QByteArray category(context.category);
        if (category == s_category || category.startsWith(s_category + '.'))
            s_lines << text;
    }
    static inline QByteArray s_category;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

#endif
