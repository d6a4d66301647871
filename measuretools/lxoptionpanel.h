// The column page of the options dialog: which result-table columns are shown.
#ifndef KELVRIX_LXOPTIONPANEL_H
#define KELVRIX_LXOPTIONPANEL_H

#include <QList>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

class LxOptionPanel : public QWidget {
    Q_OBJECT
public:
    explicit LxOptionPanel(QWidget* parent = nullptr);

    // One flag per column; a list of another length changes nothing.
    void setStates(const QList<bool>& states);
    // One flag per column, in column order: true when checked.
    QList<bool> getStates() const;

public slots:
    // Toggles the entry's check mark; the fixed entries never change.
    void onItemClicked(QListWidgetItem* item);

private:
    QListWidget* m_columnList = nullptr;
};

#endif
