// The first panel of the camera dock: one clickable line per camera that can
// be opened, separated by thin lines. When no camera is found the list holds a
// single placeholder line that does not react.
#ifndef KELVRIX_LXCAMERALISTPANEL_H
#define KELVRIX_LXCAMERALISTPANEL_H

#include "panels/lxpanel.h"

#include <QLabel>
#include <QList>
#include <QMetaType>

class QVBoxLayout;

// One list entry.
struct LXCamList {
    int type = 0;  // 0 the "no device" placeholder, 1 USB, 2 network, 3 UVC
    QString name;
    int index = 0;  // position in the host's device array of that type
};
Q_DECLARE_METATYPE(LXCamList)

// One line of the list; the placeholder (type 0) never reacts.
class LxLabel : public QLabel {
    Q_OBJECT
public:
    LxLabel(const QString& text, int type, int position, QWidget* parent = nullptr);

signals:
    void onCamClicked(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_type;
    int m_position;
};

class LxCamListPanel : public LxPanel {
    Q_OBJECT
public:
    explicit LxCamListPanel(QWidget* parent = nullptr);

    // Appends an entry unless one of the same type and name is listed.
    void addCam(const QString& name, int type, int index);
    void clearCamList();
    QList<LXCamList> getCamList() const { return m_entries; }

signals:
    void camClicked(LXCamList entry);

public slots:
    void initNavBar() override;
    void initGroupBox() override;
    void onCamClicked(int position);

private:
    void addSeparator();

    QWidget* m_barParent;
    QVBoxLayout* m_listLayout = nullptr;
    QList<LXCamList> m_entries;
};

#endif
