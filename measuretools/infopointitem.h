// A cell that shows a point as "(x, y)" with two number editors, or a single
// "--" for the point (0, 0), which stands for no point.
#ifndef KELVRIX_INFOPOINTITEM_H
#define KELVRIX_INFOPOINTITEM_H

#include <QPointF>
#include <QWidget>

class InfoBaseItem;
class QLabel;

class InfoPointItem : public QWidget {
    Q_OBJECT
public:
    explicit InfoPointItem(QWidget* parent);

    void setPoint(const QPointF& point);
    QPointF point() const { return m_point; }
    // Starts editing the x (true) or y (false) coordinate.
    void beginEdit(bool x);
    void setEditable(bool editable);
    void setLocked(bool locked);

signals:
    // An edit gave a new point; an edit to (0, 0) is undone without it.
    void pointChannged();

public slots:
    void onBaseContentChanged();

private:
    QPointF m_point;
    InfoBaseItem* m_xItem;
    InfoBaseItem* m_yItem;
    QLabel* m_open;
    QLabel* m_comma;
    QLabel* m_close;
};

// (0, 0), negative zeros included, stands for a point a shape lacks.
bool isNoPoint(const QPointF& point);

#endif
