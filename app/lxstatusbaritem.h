// A status-bar label that hides itself while its text is empty and reports
// double clicks.
#ifndef KELVRIX_LXSTATUSBARITEM_H
#define KELVRIX_LXSTATUSBARITEM_H

#include <QLabel>

class LxStatusBarItem : public QLabel {
    Q_OBJECT
public:
    LxStatusBarItem(const QString& text, QWidget* parent = nullptr);

public slots:
    void setContent(const QString& text);

signals:
    void itemDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

#endif
