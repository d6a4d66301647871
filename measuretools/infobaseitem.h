// A cell that shows a one-line string, a multi-line text or a number, and lets
// the user change it when it is editable and not locked: a line edit over the
// cell for strings and numbers, the text dialog for texts.
#ifndef KELVRIX_INFOBASEITEM_H
#define KELVRIX_INFOBASEITEM_H

#include "base/itemtype.h"

#include <QLabel>
#include <QString>

class QLineEdit;

class InfoBaseItem : public QLabel {
    Q_OBJECT
public:
    // type is ITEM_STRING, ITEM_TEXT or ITEM_NUMBER.
    InfoBaseItem(eItemType type, QWidget* parent);

    // A null string shows "--" unless the cell is editable.
    void setString(const QString& text);
    // A negative number shows "--", any other two decimals.
    void setNumber(const double& value);
    // Starts (true) or ends (false) an edit; refused unless editable and not
    // locked. Ending an edit that changed the text emits contentDidChange,
    // also for a number that did not convert and so kept its value.
    void setEditState(bool begin);

    void setEditable(bool editable) { m_editable = editable; }
    void setLocked(bool locked) { m_locked = locked; }
    eItemType type() const { return m_type; }
    QString string() const { return m_string; }
    double number() const { return m_number; }

signals:
    void contentDidChange();

public slots:
    void onEditingFinish();

private:
    const eItemType m_type;
    bool m_editable = false;
    bool m_locked = false;
    QLineEdit* m_lineEdit;
    QString m_string;
    double m_number = -1.0;
};

#endif
