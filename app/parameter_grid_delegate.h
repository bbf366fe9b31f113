#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

// Draws and edits the cells of the parameter grid. The value column of a writable row is filled
// with the tooltip background so that the user sees what may be changed; the delegate keeps the
// in-place editor it opened so that a cell selection can take the typed text before it moves on.
class TParameterGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // rwColumn: the column holding the access letters of a row.
    TParameterGridDelegate(int valueColumn, int rwColumn, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

    // Writes the text of an open editor into its cell; false when no editor is open.
    bool CommitOpenEditor();
    // Ends an open editor as Return would: its text goes into the cell and the editor closes
    // (closeEditor is emitted). False when no editor is open.
    bool FinishOpenEditor();
    // The grid row of the editor opened last, also while its closing is reported; -1 for none.
    int EditorRow() const { return EditorIndex_.isValid() ? EditorIndex_.row() : -1; }

private:
    int ValueColumn_;
    int RwColumn_;
    mutable QPointer<QWidget> Editor_;
    mutable QPersistentModelIndex EditorIndex_;
};
