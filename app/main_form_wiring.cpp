// The wiring view: the device body and up to eight terminal pictures in the info panel, chosen
// by the template's rules over the selected device's parameter values.
#include "app/main_form.h"

#include "params/wiring_layout.h"
#include "params/wiring_source.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

// The same id role that the tree items are built with; showBeschaltung reads the device id from
// it.
constexpr int kIdRole = Qt::UserRole;

// The nine places of the panel, by the names of their picture controls.
const std::array<const char*, kWiringPlaces> kPlaceNames = {
    "ImageDEVICE", "ImageIN1",    "ImageIN4Lo",  "ImageIN4Lu", "ImageIN4Ro",
    "ImageIN4Ru",  "ImageINRAIL", "ImageTRENNL", "ImageTRENNR"};
// The terminal labels are numbered from 1 to 8 and stay hidden until the wiring rules mark them.
constexpr int kTerminalNumbers = 8;

QRect RectOf(const TWiringRect& r) {
    return QRect(r.Left, r.Top, r.Width, r.Height);
}

QString TerminalLabelName(int number) {
    return QStringLiteral("TerminalNo%1").arg(number);
}

// A picture drawn for a larger place is shrunk to fit, keeping its proportions.
QPixmap WiringPixmap(const QString& name, const QSize& place) {
    // Reads from the wiring resources registered in BuildWiringPanel. A null picture, or one that
    // already fits, is returned unchanged. For example, an 80x40 picture in a 40x40 place becomes
    // 40x20.
    QPixmap picture(QStringLiteral(":/wiring/") + name);
    if (picture.isNull() ||
        (picture.width() <= place.width() && picture.height() <= place.height()))
        return picture;
    return picture.scaled(place, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ShowTerminalNumbers(QWidget* panel, const TWiringPictures& view) {
    // All eight labels are hidden first and only the marked ones are shown again; the lookup
    // expects the labels that BuildWiringPanel created.
    for (int number = 1; number <= kTerminalNumbers; ++number)
        panel->findChild<QLabel*>(TerminalLabelName(number))->hide();
    for (const TTerminalMark& mark : WiringTerminalMarks(view)) {
        QLabel* label = panel->findChild<QLabel*>(TerminalLabelName(mark.Number));
        // The 12x11 label is centred on the mark point, which is why the offsets are 6 and 5.
        label->setGeometry(mark.X - 6, mark.Y - 5, 12, 11);
        label->show();
    }
}

} // namespace

QWidget* TMainForm::BuildWiringPanel(QWidget* parent) {
    // Registers the wiring resource, which WiringPixmap loads pictures from by path.
    Q_INIT_RESOURCE(wiring);
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("PanelBESCHALTUNG"));
    panel->resize(kWiringPanelWidth, kWiringPanelHeight);
    for (size_t place = 0; place < kPlaceNames.size(); ++place) {
        auto* image = new QLabel(panel);
        image->setObjectName(QLatin1String(kPlaceNames[place]));
        image->setGeometry(RectOf(WiringPlaceRects()[place]));
        image->setAlignment(Qt::AlignCenter);
        // WiringImages_ follows the order of kPlaceNames and WiringPlaceRects, and showBeschaltung
        // matches view.Pictures to places by that same index.
        WiringImages_[place] = image;
    }
    // Terminal numbers, placed and shown by showBeschaltung beside the pictures that have them.
    QFont small = panel->font();
    small.setPixelSize(8);
    for (int number = 1; number <= kTerminalNumbers; ++number) {
        auto* label = new QLabel(QString::number(number), panel);
        label->setObjectName(TerminalLabelName(number));
        label->setFont(small);
        label->setAlignment(Qt::AlignCenter);
        label->hide();
    }
    LabelDEVICE_ = new QLabel(panel);
    LabelDEVICE_->setObjectName(QStringLiteral("LabelDEVICE"));
    LabelDEVICE_->setGeometry(RectOf(kWiringDeviceLabel));
    LabelDEVICE_->setAlignment(Qt::AlignCenter);
    QFont bold = LabelDEVICE_->font();
    bold.setBold(true);
    LabelDEVICE_->setFont(bold);
    // Raised above the picture labels created before it, so the name stays visible over the device
    // body.
    LabelDEVICE_->raise();
    panel->hide();
    return panel;
}

void TMainForm::showBeschaltung() {
    Memo1_->appendPlainText(QStringLiteral("--- showBeschaltung ---"));
    QTreeWidgetItem* item = NodeTreeView_->currentItem();
    // Climbs to the device ancestor, so an item under a device shows that device; for the segment
    // root, device is false and the panel is hidden.
    while (item && item->parent() && item->parent()->parent())
        item = item->parent();
    const bool device = item && item->parent();
    PanelBESCHALTUNG_->setVisible(device);
    if (!device)
        return;
    const QString deviceImage = OemInfo_->GetValue(QStringLiteral("device_image"));
    LabelDEVICE_->setText(SelectedDeviceName_);
    QPalette palette = LabelDEVICE_->palette();
    // White text is used for the DEVICE_SW body picture; any other value uses the form's normal
    // text colour.
    palette.setColor(QPalette::WindowText, deviceImage == QLatin1String("DEVICE_SW")
                                               ? QColor(Qt::white)
                                               : this->palette().color(QPalette::WindowText));
    LabelDEVICE_->setPalette(palette);
    // The old pictures and numbers are removed before the database is read, so a read that throws
    // leaves none of the previous device showing.
    for (QLabel* image : WiringImages_)
        image->clear();
    ShowTerminalNumbers(PanelBESCHALTUNG_, {});
    const TWiringInput input =
        ReadWiringInput(Db_->SQLQuery1, Db_->SQLQueryTpl, item->data(0, kIdRole).toInt());
    Memo1_->appendPlainText(QStringLiteral("devid = ") + QString::fromStdString(input.Devid));
    const TWiringPictures view =
        ChooseWiringPictures(input.Rules, input.Rows, deviceImage.toStdString());
    for (const std::string& line : view.MemoLines)
        Memo1_->appendPlainText(QString::fromStdString(line));
    // A place with an empty name stays cleared; the "picture" property records the name, even when
    // it is empty.
    for (size_t place = 0; place < view.Pictures.size(); ++place) {
        const QString name = QString::fromStdString(view.Pictures[place]);
        if (!name.isEmpty())
            WiringImages_[place]->setPixmap(
                WiringPixmap(name, RectOf(WiringPlaceRects()[place]).size()));
        WiringImages_[place]->setProperty("picture", name);
    }
    ShowTerminalNumbers(PanelBESCHALTUNG_, view);
}
