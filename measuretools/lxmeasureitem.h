// The one property editor a result-table cell, a property-dialog row or an
// option-page row holds: it makes the editor of its kind, offers typed
// setters and getters (each ignoring a container of another kind, and each
// getter leaving its out-parameter alone then), an editable flag and a lock,
// and reports every change of its editor as contentChanged.
#ifndef KELVRIX_LXMEASUREITEM_H
#define KELVRIX_LXMEASUREITEM_H

#include "measure/managertypes.h"
#include "base/shapetypes.h"
#include "base/itemtype.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

class LxMeasureItem : public QWidget {
    Q_OBJECT
public:
    LxMeasureItem(eItemType type, QWidget* parent);

    eItemType type() const { return m_type; }
    QWidget* editor() const { return m_editor; }
    bool isEditable() const { return m_editable; }
    bool isLocked() const { return m_locked; }

    // The buttons, lists and spin box are enabled by editable; strings,
    // numbers and points refuse edits without it. Set the lock after it:
    // a later editable enables a locked button or list again.
    void setEditable(const bool& editable);
    // Disables every editor but the lock button, or makes it refuse edits.
    void setLock(const bool& lock);
    // Starts an in-place edit at point (relative to the container): strings
    // and numbers; a point edits x in its left half and y in its right.
    void beginEdit(QPoint point);

    void setContent(const bool& selected);
    void setContent(const int& width);
    // The supported bits choose the entries of a label editor.
    void setLabelContent(const tagShapeLabel& label);
    // The shown bits choose its current entry.
    void setContent(const tagShapeLabel& label);
    void setContent(const QColor& color);
    void setContent(const ePenStyle& style);
    void setContent(const QString& text);
    void setContent(const double& value);
    void setContent(const QPointF& point);

    void getContent(bool* selected) const;
    void getContent(int* width) const;
    // Sets only the shown bits.
    void getContent(tagShapeLabel* label) const;
    void getContent(QColor* color) const;
    void getContent(ePenStyle* style) const;
    void getContent(QString* text) const;
    void getContent(double* value) const;
    void getContent(QPointF* point) const;

signals:
    void contentChanged();

private:
    const eItemType m_type;
    QWidget* m_editor;
    bool m_locked = false;
    bool m_editable = false;
};

#endif
