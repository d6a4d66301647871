// The warnings of one logging category, collected while a capture lives.
#ifndef KELVRIX_TESTS_LOGCAPTURE_H
#define KELVRIX_TESTS_LOGCAPTURE_H

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

// Collects the messages of one category and its sub-categories
// ("kelvrix.camera" and "kelvrix.camera.uvc") while it lives.
class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtWarningMsg || !context.category)
            return;
        const QByteArray category(context.category);
        if (category == s_category || category.startsWith(s_category + '.'))
            s_lines << text;
    }
    static inline QByteArray s_category;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

#endif
