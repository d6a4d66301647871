// The title bar of the camera dock: only a button that hides the dock.
#ifndef KELVRIX_LXDOCKTITLE_H
#define KELVRIX_LXDOCKTITLE_H

#include <QWidget>

class LxDockTitle : public QWidget {
    Q_OBJECT
public:
    enum eDockType : int {
        DOCK_CAMERA = 1,
    };

    LxDockTitle(eDockType type, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    eDockType dockType() const { return m_type; }

signals:
    void hideDock();

private:
    eDockType m_type;
};

#endif
