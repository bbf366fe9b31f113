#pragma once

#include <QComboBox>

// The option list of the parameter grid. Its value changes only through a deliberate choice in
// its opened list: closed, it takes no wheel turn and no key but those that open the list, so
// moving over it with the keyboard or the mouse wheel never changes an option.
class TOptionComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void hidePopup() override;

signals:
    // The opened list closed, with or without a choice (a choice is reported by activated()
    // right after this).
    void PopupHidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The keys that open the option list of the current grid cell: Return, Enter, F2, F4, Space and
// Alt+Down or Alt+Up.
bool IsOptionListOpenKey(const QKeyEvent* event);
