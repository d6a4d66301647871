// Collects the warnings of one logging category while it lives.
#ifndef KELVRIX_TESTS_LOGCAPTURE_H
#define KELVRIX_TESTS_LOGCAPTURE_H

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && context.category && s_category == context.category)
            s_lines << text;
    }
    static inline QByteArray s_category;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

#endif
