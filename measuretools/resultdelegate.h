// Draws the result table's cells and edits them, with one property editor
// for the cell being edited instead of one per cell: a table of a thousand
// shapes holds no widget per row. Each cell is drawn by an editor of its
// column filled with the row's record, so it looks exactly as that editor
// does; pressing a button, list or spin box cell (or turning the wheel over
// a list or spin box) acts on it at once, as on the editor, and the click timer of the grid starts the
// in-place edits of strings, texts and points.
//
// An open editor closes when its edit ends: a string or point when its line
// edit finishes, a text when its dialog closes, a list or spin box after a
// change or when the keyboard focus leaves it. Changes leave through
// editorChanged; the delegate never writes a record.
#ifndef KELVRIX_RESULTDELEGATE_H
#define KELVRIX_RESULTDELEGATE_H

#include "base/itemtype.h"
#include "base/shapetypes.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class InfoTable;
class LxMeasureItem;

class ResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The record and the shown lock of a row; null for a row without one.
    using RowSource = std::function<const tagShapeItem*(int row, bool* locked)>;

    // kinds: the editor kind of each column of table.
    ResultDelegate(const QList<eItemType>& kinds, RowSource rows, InfoTable* table);
    ~ResultDelegate() override;

    // The height every row takes: that of the tallest editor.
    int rowHeight() const { return m_rowHeight; }
    // The width a column starts with: its editor's minimum width.
    int columnWidth(int column) const;
    // The editor the cell is drawn with, filled with its row; null for a
    // cell without one. Valid until the next cell is drawn.
    const LxMeasureItem* drawnCell(const QModelIndex& index) const;
    // Opens the cell's editor and starts an edit at pos (viewport
    // coordinates); cells that cannot be edited now, and those acted on by
    // a press, do nothing.
    void beginEdit(const QModelIndex& index, QPoint pos);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Edits leave through editorChanged, never through the grid's model.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Presses on button, list and spin box cells, and the wheel over lists
    // and spin boxes; the grid's own handling gets every other event.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    // The open editor's content changed; it is still over its cell.
    void editorChanged(LxMeasureItem* editor);
    // A click on an enabled visibility or lock button.
    void buttonClicked(const QModelIndex& index);

protected:
    // Keys and focus reach the editors as they would any widget of the
    // table; no editor is closed or committed behind their back.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    // What a press on the cell does.
    enum class Press { None, Button, Control };
    Press pressKind(const QModelIndex& index) const;
    // The editor the cell is drawn with, filled with the row.
    LxMeasureItem* look(int column, const tagShapeItem& item, bool locked) const;
    // Opens the cell's editor; null when it cannot be opened.
    LxMeasureItem* openEditor(const QModelIndex& index);
    // Closes the editor when it is still open over its cell.
    void endEdit(QWidget* editor);
    // Passes a mouse event at pos (viewport coordinates) on to the open
    // editor's widget there, giving it the focus a click would.
    void forwardMouse(QMouseEvent* event, bool press);
    void onFocusChanged(QWidget* now);

    QList<eItemType> m_kinds;
    RowSource m_rows;
    InfoTable* m_table;
    // One hidden editor per column, parentless so that drawing it lays out
    // nothing but itself.
    mutable std::vector<std::unique_ptr<LxMeasureItem>> m_looks;
    int m_rowHeight = 0;
    QPointer<QWidget> m_editor;            // the open editor
    QPointer<QWidget> m_mouseTarget;       // takes the rest of a forwarded press
    QPersistentModelIndex m_pressedButton; // a button cell pressed, not yet released
};

#endif
