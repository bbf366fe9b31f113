/*
 * Paints the value cells of writable rows in the tooltip background colour and remembers the
 * editor it creates, so the grid can commit or end an edit from outside. paint reads the access
 * letters from the RwColumn_ cell of the same row. createEditor records the editor and its index.
 * The closeEditor connection drops only the editor, so EditorRow still answers while the closing
 * is handled.
 */
#include "app/parameter_grid_delegate.h"

#include "params/grid_rules.h"

#include <QApplication>
#include <QPainter>

TParameterGridDelegate::TParameterGridDelegate(int valueColumn, int rwColumn, QObject* parent)
    : QStyledItemDelegate(parent), ValueColumn_(valueColumn), RwColumn_(rwColumn) {
    // A closed editor has nothing left to commit; its row stays known to the handlers of the
    // closing.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { Editor_.clear(); });
}

void TParameterGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QString rw = index.siblingAtColumn(RwColumn_).data().toString();
    const bool selected = option.state & QStyle::State_Selected;
    // Other columns, selected cells and rows that IsWritableRw rejects get the default painting.
    if (index.column() != ValueColumn_ || selected || !IsWritableRw(rw.toStdString())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    painter->fillRect(option.rect, option.palette.color(QPalette::ToolTipBase));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    // The text is inset 2 px, drawn on one line at the top left, and elided at the right to the
    // cell's width.
    const QRect text = option.rect.adjusted(2, 2, -2, 0);
    const QString shown =
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter->restore();
}

QWidget* TParameterGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    Editor_ = editor;
    EditorIndex_ = index;
    return editor;
}

// Emits the two signals a view handles on Return: commitData writes the text, and closeEditor with
// NoHint closes the editor without moving on. The QPointer is null if the editor widget is already
// gone.
bool TParameterGridDelegate::FinishOpenEditor() {
    QWidget* editor = Editor_;
    if (!editor)
        return false;
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool TParameterGridDelegate::CommitOpenEditor() {
    if (!Editor_ || !EditorIndex_.isValid())
        return false;
    // Writes without closing the editor. A persistent index yields a const model, hence the
    // const_cast.
    setModelData(Editor_, const_cast<QAbstractItemModel*>(EditorIndex_.model()), EditorIndex_);
    return true;
}
