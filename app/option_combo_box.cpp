#include "app/option_combo_box.h"

#include <QKeyEvent>
#include <QWheelEvent>

bool IsOptionListOpenKey(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
    case Qt::Key_F4:
    case Qt::Key_Space:
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        return event->modifiers() & Qt::AltModifier;
    default:
        return false;
    }
}

void TOptionComboBox::hidePopup() {
    QComboBox::hidePopup();
    emit PopupHidden();
}

void TOptionComboBox::keyPressEvent(QKeyEvent* event) {
    // Arrows, page keys and letters would pick another option of the closed list.
    if (IsOptionListOpenKey(event)) {
        showPopup();
        event->accept();
        return;
    }
    event->ignore();
}

void TOptionComboBox::wheelEvent(QWheelEvent* event) {
    // The turn scrolls the grid underneath instead.
    event->ignore();
}
