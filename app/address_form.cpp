/*
 * Builds a fixed-size dialog with one or two address spin boxes and OK/Cancel, with every widget
 * at absolute coordinates. The stored height picks the layout: SetLayoutHeight fixes the window
 * size, and FormActivate shows or hides the second field and moves the separator and buttons below
 * the last visible field. ApplyTexts repeats that placement before setting the translated texts.
 */
#include "app/address_form.h"

#include "i18n/strings_address.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr int kWidth = 250;
constexpr int kMargin = 12;
constexpr int kFieldWidth = 80;

QSpinBox* AddressField(QWidget* parent, const char* name) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QLatin1String(name));
    // Both fields accept only 1 to 247 and start at 1.
    field->setRange(1, 247);
    field->setValue(1);
    return field;
}
} // namespace

TAddressForm::TAddressForm(QWidget* parent) : TTranslatedDialog("address", parent) {
    setObjectName(QStringLiteral("AddressForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    LabelAddress_ = new QLabel(this);
    LabelAddress_->setObjectName(QStringLiteral("LabelAddress"));
    SpinEditAddress_ = AddressField(this, "SpinEditAddress");
    LabelNewAddress_ = new QLabel(this);
    LabelNewAddress_->setObjectName(QStringLiteral("LabelNewAddress"));
    SpinEditNewAddress_ = AddressField(this, "SpinEditNewAddress");
    Bevel1_ = new QFrame(this);
    Bevel1_->setObjectName(QStringLiteral("Bevel1"));
    Bevel1_->setFrameShape(QFrame::HLine);
    Bevel1_->setFrameShadow(QFrame::Sunken);
    Buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(Buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    LabelAddress_->setGeometry(kMargin, 8, kWidth - 2 * kMargin, 20);
    SpinEditAddress_->setGeometry(kMargin, 30, kFieldWidth, 26);
    LabelNewAddress_->setGeometry(kMargin, 62, kWidth - 2 * kMargin, 20);
    SpinEditNewAddress_->setGeometry(kMargin, 84, kFieldWidth, 26);
    SetLayoutHeight(kOneFieldHeight);
    ApplyTexts();
}

// Height_ must be set before FormActivate runs, because TwoFields reads it: 174 gives the
// two-field layout and 120 the one-field layout.
void TAddressForm::SetLayoutHeight(int height) {
    Height_ = height;
    setFixedSize(kWidth, height);
    FormActivate();
}

void TAddressForm::FormActivate() {
    const bool two = TwoFields();
    LabelNewAddress_->setVisible(two);
    SpinEditNewAddress_->setVisible(two);
    // Example: with two fields the separator sits at y 122 and the buttons at 134, ending at 162
    // inside the 174-pixel window; with one field they sit at 68 and 80, ending at 108 inside 120.
    const int bevel = two ? 122 : 68;
    Bevel1_->setGeometry(kMargin, bevel, kWidth - 2 * kMargin, 2);
    Buttons_->setGeometry(kMargin, bevel + 12, kWidth - 2 * kMargin, 28);
}

void TAddressForm::ApplyTexts() {
    FormActivate();
    setWindowTitle(rs_address::rsselectaddres.Text());
    LabelAddress_->setText(rs_address::rsselectaddres.Text());
    LabelNewAddress_->setText(rs_address::rsnewmodbusadd.Text());
    Buttons_->button(QDialogButtonBox::Ok)->setText(rs_address::rsok.Text());
    Buttons_->button(QDialogButtonBox::Cancel)->setText(rs_address::rscancel.Text());
}

void TAddressForm::showEvent(QShowEvent* event) {
    TTranslatedDialog::showEvent(event);
    // When the first field is disabled, the new-address field is chosen instead; if that one is
    // hidden in the one-field layout, no field takes the focus.
    QSpinBox* field = SpinEditAddress_->isEnabled() ? SpinEditAddress_ : SpinEditNewAddress_;
    if (!field->isVisible())
        return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}
