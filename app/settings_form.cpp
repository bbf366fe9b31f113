/*
 * A dialog for the communication settings. The constructor builds every widget and its layout
 * once, then fills in the translated texts. Fill puts a stored record onto the widgets and Choice
 * reads them back unchanged; both accept and the Test button first pass that choice through
 * CheckSettingsChoice. RadioButtonRTUChange runs after every change of way and enables only the
 * fields that way uses.
 */
#include "app/settings_form.h"

#include "app/dialog_service.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The baud combo gets this many items, with the values taken from BaudRateValue(0) up to
// BaudRateValue(9).
constexpr int kBaudRates = 10;
// ApplyTexts takes a translated framing list only when it has exactly this many comma-separated
// entries; a list of any other length leaves the current items in place.
constexpr int kFramings = 4;

// Selected when the widgets are built, and used by Fill when the stored baud index is not a valid
// item of the list.
constexpr int kDefaultBaudIndex = 6;

// The item of a list, or the fallback item when the index lies outside it: any other index means
// what the port runs at, 19200 baud and 8 Even 1.
int IndexIn(const QComboBox* box, int index, int fallback = 0) {
    // For example, with 4 items, index 4 or index -1 both give the fallback, and index 2 stays 2.
    return index >= 0 && index < box->count() ? index : fallback;
}
} // namespace

// The widgets must exist before ApplyTexts runs, because it writes a text into each of them.
TSettingsForm::TSettingsForm(QWidget* parent) : TTranslatedDialog("settings", parent) {
    setObjectName(QStringLiteral("SettingsForm"));
    BuildWidgets();
    ApplyTexts();
}

QLabel* TSettingsForm::NewLabel(const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    return label;
}

void TSettingsForm::BuildWidgets() {
    // Removes the title-bar help button from the dialog's window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* picture = NewLabel("Image1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    LabelTitle_ = NewLabel("LabelTitle");
    QFont bold = LabelTitle_->font();
    bold.setBold(true);
    // Scales the title font up by a fifth, so 10 points becomes 12 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    LabelTitle_->setFont(bold);
    LabelProtocol_ = NewLabel("LabelProtocol");
    RadioButtonDevice_ = new QRadioButton(this);
    RadioButtonDevice_->setObjectName(QStringLiteral("RadioButtonDevice"));
    RadioButtonRTU_ = new QRadioButton(this);
    RadioButtonRTU_->setObjectName(QStringLiteral("RadioButtonRTU"));
    RadioButtonTCP_ = new QRadioButton(this);
    RadioButtonTCP_->setObjectName(QStringLiteral("RadioButtonTCP"));
    RadioButtonRTUTCP_ = new QRadioButton(this);
    RadioButtonRTUTCP_->setObjectName(QStringLiteral("RadioButtonRTUTCP"));
    // RTU is checked before the toggled handlers are connected, so this line runs no handler; the
    // call at the end of BuildWidgets sets the matching enable state.
    RadioButtonRTU_->setChecked(true);
    for (QRadioButton* radio :
         {RadioButtonDevice_, RadioButtonRTU_, RadioButtonTCP_, RadioButtonRTUTCP_})
        connect(radio, &QRadioButton::toggled, this, [this] { RadioButtonRTUChange(); });

    LabelHost_ = NewLabel("LabelHost");
    EditHost_ = new QLineEdit(this);
    EditHost_->setObjectName(QStringLiteral("EditHost"));
    LabelPort_ = NewLabel("LabelPort");
    EditPort_ = new QLineEdit(QStringLiteral("502"), this);
    EditPort_->setObjectName(QStringLiteral("EditPort"));
    LabelComPort_ = NewLabel("LabelComPort");
    ComboBoxComPort_ = new QComboBox(this);
    ComboBoxComPort_->setObjectName(QStringLiteral("ComboBoxComPort"));
    // A port the system does not list (a symbolic link to an adapter, a pseudo-terminal) can
    // be typed as its path.
    ComboBoxComPort_->setEditable(true);
    // NoInsert keeps a typed path out of the item list, but Choice reads currentText, so the typed
    // path is still what gets returned.
    ComboBoxComPort_->setInsertPolicy(QComboBox::NoInsert);
    LabelBaudRate_ = NewLabel("LabelBaudRate");
    ComboBoxBaudRate_ = new QComboBox(this);
    ComboBoxBaudRate_->setObjectName(QStringLiteral("ComboBoxBaudRate"));
    for (int i = 0; i < kBaudRates; ++i)
        ComboBoxBaudRate_->addItem(QString::number(BaudRateValue(i)));
    ComboBoxBaudRate_->setCurrentIndex(kDefaultBaudIndex);
    LabelParity_ = NewLabel("LabelParity");
    ComboBoxParity_ = new QComboBox(this);
    ComboBoxParity_->setObjectName(QStringLiteral("ComboBoxParity"));
    // These are the framing items used until ApplyTexts replaces them with a translated list of
    // kFramings entries.
    ComboBoxParity_->addItems(FramingDialogTexts().split(QLatin1Char(',')));
    LabelTimeout_ = NewLabel("LabelTimeout");
    SpinEditTimeout_ = new QSpinBox(this);
    SpinEditTimeout_->setObjectName(QStringLiteral("SpinEditTimeout"));
    // The timeout is in milliseconds, from 0 to 10000 in steps of 100, and starts at 300.
    SpinEditTimeout_->setRange(0, 10000);
    SpinEditTimeout_->setSingleStep(100);
    SpinEditTimeout_->setValue(300);
    LabelMs_ = NewLabel("LabelMs");
    LabelMs_->setText(QStringLiteral("ms"));
    Buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With ActionRole the Test button neither accepts nor rejects the dialog; it only runs
    // ButtonTestClick.
    ButtonTest_ = Buttons_->addButton(QString(), QDialogButtonBox::ActionRole);
    ButtonTest_->setObjectName(QStringLiteral("ButtonTest"));
    // Without autoDefault, the Test button does not become the default when it has focus, so Enter
    // still goes to OK.
    ButtonTest_->setAutoDefault(false);
    connect(ButtonTest_, &QPushButton::clicked, this, &TSettingsForm::ButtonTestClick);
    LabelTestResult_ = NewLabel("LabelTestResult");
    LabelTestResult_->setWordWrap(true);
    // Plain text, so whatever OnTestConnection returns is shown literally and never read as rich
    // text.
    LabelTestResult_->setTextFormat(Qt::PlainText);
    LabelTestResult_->setMinimumWidth(360);
    LabelTestResult_->hide();

    auto* title = new QHBoxLayout;
    title->addWidget(picture);
    title->addWidget(LabelTitle_, 1);
    auto* protocol = new QHBoxLayout;
    for (QRadioButton* radio :
         {RadioButtonDevice_, RadioButtonRTU_, RadioButtonTCP_, RadioButtonRTUTCP_})
        protocol->addWidget(radio);
    protocol->addStretch(1);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(SpinEditTimeout_);
    timeout->addWidget(LabelMs_);
    timeout->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(LabelProtocol_, protocol);
    form->addRow(LabelHost_, EditHost_);
    form->addRow(LabelPort_, EditPort_);
    form->addRow(LabelComPort_, ComboBoxComPort_);
    form->addRow(LabelBaudRate_, ComboBoxBaudRate_);
    form->addRow(LabelParity_, ComboBoxParity_);
    form->addRow(LabelTimeout_, timeout);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addLayout(form);
    layout->addWidget(LabelTestResult_);
    layout->addWidget(Buttons_);
    // With a fixed size constraint the dialog follows the layout's size hint, so it grows when the
    // test result label appears.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RadioButtonRTUChange();
}

void TSettingsForm::ApplyTexts() {
    // A caption set through SetCaption takes the place of the translated title.
    setWindowTitle(Caption_.isEmpty() ? rs_settings::rscommunicatio.Text() : Caption_);
    LabelTitle_->setText(rs_settings::rscommunicatio.Text());
    LabelProtocol_->setText(rs_settings::rsprotocol.Text());
    RadioButtonDevice_->setText(rs_settings::rsdevice.Text());
    RadioButtonRTU_->setText(rs_settings::rsmodbusrtu.Text());
    RadioButtonTCP_->setText(rs_settings::rsmodbustcp.Text());
    RadioButtonRTUTCP_->setText(rs_settings::rsmodbusrtutcp.Text());
    RadioButtonRTUTCP_->setToolTip(rs_settings::rsmodbusrtutcphint.Text());
    LabelHost_->setText(rs_settings::rshostipaddres.Text());
    LabelPort_->setText(rs_settings::rshostportnumb.Text());
    LabelComPort_->setText(rs_settings::rsserialport.Text());
    LabelBaudRate_->setText(rs_settings::rsbaudrate.Text());
    LabelParity_->setText(rs_settings::rsparitystopbi.Text());
    LabelTimeout_->setText(rs_settings::rstimeout.Text());
    Buttons_->button(QDialogButtonBox::Ok)->setText(rs_settings::rsok.Text());
    Buttons_->button(QDialogButtonBox::Cancel)->setText(rs_settings::rscancel.Text());
    ButtonTest_->setText(rs_settings::rstestconn.Text());
    // The index is saved before clear(), because clearing leaves the combo with no current item.
    const int framing = ComboBoxParity_->currentIndex();
    const QStringList texts = rs_settings::rsparityeven1s.Text().split(QLatin1Char(','));
    if (texts.size() == kFramings) {
        ComboBoxParity_->clear();
        ComboBoxParity_->addItems(texts);
        // Restores the framing chosen before the items were replaced; an index of -1 falls back to
        // the first item.
        ComboBoxParity_->setCurrentIndex(IndexIn(ComboBoxParity_, framing));
    }
    RadioButtonRTUChange();
}

void TSettingsForm::SetCaption(const QString& caption) {
    Caption_ = caption;
    setWindowTitle(caption.isEmpty() ? rs_settings::rscommunicatio.Text() : caption);
}

void TSettingsForm::Fill(const TModbusSetting& setting, const QStringList& portItems) {
    // Any protocol value other than the three named ones selects the Device way.
    if (setting.Protocol == ProtocolRTU)
        RadioButtonRTU_->setChecked(true);
    else if (setting.Protocol == ProtocolTCP)
        RadioButtonTCP_->setChecked(true);
    else if (setting.Protocol == ProtocolRtuOverTcp)
        RadioButtonRTUTCP_->setChecked(true);
    else
        RadioButtonDevice_->setChecked(true);
    EditHost_->setText(setting.Host);
    EditPort_->setText(QString::number(setting.Port));
    ComboBoxComPort_->clear();
    ComboBoxComPort_->addItems(portItems);
    // A stored port that no longer exists selects no item; its name stays in the field, so
    // that OK keeps it.
    ComboBoxComPort_->setCurrentIndex(ComboBoxComPort_->findText(
        setting.COMPort.isEmpty() ? QStringLiteral("-") : setting.COMPort));
    // When the lookup finds nothing, the stored name is put into the edit field by hand so that
    // Choice returns it.
    if (ComboBoxComPort_->currentIndex() < 0)
        ComboBoxComPort_->setEditText(setting.COMPort);
    LabelTestResult_->clear();
    LabelTestResult_->hide();
    // A baud index outside the list falls back to kDefaultBaudIndex, and a parity index outside
    // the list falls back to the first item.
    ComboBoxBaudRate_->setCurrentIndex(
        IndexIn(ComboBoxBaudRate_, setting.BaudRate, kDefaultBaudIndex));
    ComboBoxParity_->setCurrentIndex(IndexIn(ComboBoxParity_, setting.Parity));
    SpinEditTimeout_->setValue(setting.Timeout);
    // Called directly as well as through the toggled signal, because no toggled signal fires when
    // the record's way is the button that was already checked.
    RadioButtonRTUChange();
}

TSettingsDialogChoice TSettingsForm::Choice() const {
    TSettingsDialogChoice choice;
    // The Device way is returned when none of the other three buttons is checked.
    choice.Protocol = RadioButtonRTU_->isChecked()      ? ProtocolRTU
                      : RadioButtonTCP_->isChecked()    ? ProtocolTCP
                      : RadioButtonRTUTCP_->isChecked() ? ProtocolRtuOverTcp
                                                        : ProtocolDevice;
    choice.HostText = EditHost_->text();
    choice.PortText = EditPort_->text();
    // Trimmed, so spaces around a typed port path are dropped.
    choice.PortItem = ComboBoxComPort_->currentText().trimmed();
    choice.BaudIndex = ComboBoxBaudRate_->currentIndex();
    choice.FramingIndex = ComboBoxParity_->currentIndex();
    choice.Timeout = SpinEditTimeout_->value();
    return choice;
}

void TSettingsForm::accept() {
    // Refused here, before anything is replaced: a value the port cannot take would otherwise
    // be stored and met again at every start.
    if (CheckChoice())
        TTranslatedDialog::accept();
}

void TSettingsForm::ButtonTestClick() {
    // With no test callback set, the button does nothing. An invalid host or port shows the error
    // from CheckChoice and tries nothing.
    if (!OnTestConnection || !CheckChoice())
        return;
    LabelTestResult_->setText(rs_settings::rstesting.Text());
    LabelTestResult_->show();
    // OnTestConnection runs synchronously inside the click. The button stays disabled and the wait
    // cursor stays up until it returns, and the cursor must be restored after the call.
    ButtonTest_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString result = OnTestConnection(Choice());
    QApplication::restoreOverrideCursor();
    ButtonTest_->setEnabled(true);
    LabelTestResult_->setText(result);
}

bool TSettingsForm::CheckChoice() {
    QWidget* field = nullptr;
    QString problem;
    // seNone passes the check. seHost and sePort each name the field at fault and the message to
    // show, and then fall through to the error display below.
    switch (CheckSettingsChoice(Choice())) {
    case seHost:
        field = EditHost_;
        problem = FormatResource(rs_settings::rshostinvalid.Text(), {EditHost_->text()});
        break;
    case sePort:
        field = EditPort_;
        problem = FormatResource(rs_settings::rsportinvalid.Text(), {EditPort_->text()});
        break;
    case seNone:
        return true;
    }
    TDialogService::Instance().ShowError(this, windowTitle(), problem);
    // Focus and selectAll let the user type over the rejected value straight away.
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    return false;
}

void TSettingsForm::RadioButtonRTUChange() {
    // Both TCP ways use host and port, and the serial port serves every other way. Baud rate and
    // framing are enabled only for RTU, so the Device way keeps only the serial port, and RTU over
    // TCP keeps only host and port.
    const bool tcp = RadioButtonTCP_->isChecked() || RadioButtonRTUTCP_->isChecked();
    const bool rtu = RadioButtonRTU_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelHost_, EditHost_, LabelPort_, EditPort_})
        w->setEnabled(tcp);
    LabelComPort_->setEnabled(!tcp);
    ComboBoxComPort_->setEnabled(!tcp);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelBaudRate_, ComboBoxBaudRate_,
                                                      LabelParity_, ComboBoxParity_})
        w->setEnabled(rtu);
}
