/*
 * Turns a TServiceReport into HTML and writes it either as a PDF through a QTextDocument or as a
 * single HTML file. ServiceReportHtml builds the page: header, device-data table, optional wiring
 * picture, parameter tables and signature block, with every text HTML-escaped. For the PDF the
 * pictures become document resources named "logo" and "wiring" that the HTML refers to by name;
 * for the HTML file they are embedded as PNG data URLs. Both writers go through QSaveFile, so the
 * target is replaced only on commit. ComposeWiringImage draws the wiring picture at kScale times
 * the panel's coordinates.
 */
#include "params/report/service_report.h"

#include "params/wiring_layout.h"

#include <QBuffer>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

// Resources of a static library are registered by name; outside any namespace, so that the
// registration function is the library's own.
static void InitWiringResources() {
    Q_INIT_RESOURCE(wiring);
}

namespace {

// The wiring image is kScale times the panel's size. The painter is scaled by the same factor, so
// drawing coordinates stay in panel units.
constexpr int kScale = 2;

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Encodes the image as PNG in memory and wraps the base64 text as a data URL, so an HTML file
// needs no picture file beside it.
QString DataUrl(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// A null image gives no tag at all, so its place in the page stays empty.
QString ImageTag(const QImage& image, const QString& name, bool embed, int width) {
    if (image.isNull())
        return {};
    const QString source = embed ? DataUrl(image) : name;
    return QStringLiteral("<img src=\"%1\" width=\"%2\">").arg(source).arg(width);
}

// An invalid time stands for never and gives the "never" caption; any other time is written in the
// locale's short format.
QString TimeText(const QDateTime& time, const QLocale& locale, const QString& never) {
    return time.isValid() ? locale.toString(time, QLocale::ShortFormat) : never;
}

QString DataRow(const QString& caption, const QString& value) {
    // All arguments are substituted in one pass, so a caption that itself contains "%2" is not
    // replaced again.
    return QStringLiteral("<tr><td class=\"c\">%1</td><td>%2</td></tr>\n")
        .arg(Escaped(caption), Escaped(value));
}

QString DeviceDataTable(const TServiceReport& r, const TReportTexts& t, const QLocale& locale) {
    QString html = QStringLiteral("<table class=\"data\" cellspacing=\"0\" cellpadding=\"3\">\n");
    html += DataRow(t.DeviceType, r.DeviceType);
    html += DataRow(t.TypeCode, r.TypeCode);
    html += DataRow(t.Firmware, r.Firmware);
    html += DataRow(t.Identification, r.Identification);
    // An address of 0 or below is shown as "-".
    html += DataRow(t.Address, r.Address > 0 ? QString::number(r.Address) : QStringLiteral("-"));
    html += DataRow(t.MeasuringPoint, r.MeasuringPoint);
    html += DataRow(t.LastRead, TimeText(r.LastRead, locale, t.Never));
    html += DataRow(t.LastWrite, TimeText(r.LastWrite, locale, t.Never));
    return html + QStringLiteral("</table>\n");
}

// Each group gives a heading and a two-column table with a header row, even when the group has no
// rows.
QString ParameterTables(const TServiceReport& r, const TReportTexts& t) {
    QString html;
    for (const TReportGroup& group : r.Groups) {
        html += QStringLiteral("<h3>%1</h3>\n").arg(Escaped(group.Caption));
        html += QStringLiteral("<table class=\"params\" width=\"100%\" cellspacing=\"0\" "
                               "cellpadding=\"3\" border=\"1\">\n<tr><th width=\"55%\">%1</th>"
                               "<th>%2</th></tr>\n")
                    .arg(Escaped(t.Parameter), Escaped(t.Value));
        for (const auto& [caption, value] : group.Rows)
            html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                        .arg(Escaped(caption), Escaped(value));
        html += QStringLiteral("</table>\n");
    }
    return html;
}

// The blank cell with a bottom border is the line to sign on, used three times as %3. The first
// row holds technician, line, date, line; the second holds signature, line, and two empty cells.
QString SignatureTable(const TReportTexts& t) {
    const QString line = QStringLiteral("<td width=\"40%\" class=\"line\">&nbsp;</td>");
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\">\n"
                          "<tr><td class=\"c\">%1</td>%3<td class=\"c\">%2</td>%3</tr>\n"
                          "<tr><td class=\"c\">%4</td>%3<td></td><td></td></tr>\n</table>\n")
        .arg(Escaped(t.Technician), Escaped(t.Date), line, Escaped(t.Signature));
}

// The text document of the PDF: the HTML with the pictures as its resources.
void FillDocument(QTextDocument& doc, const TServiceReport& r, const TReportTexts& t) {
    // The images are stored under the same names the non-embedded HTML uses in its img tags.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), r.Logo);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("wiring")), r.Wiring);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9.5);
    doc.setDefaultFont(font);
    doc.setHtml(ServiceReportHtml(r, t, false));
}

} // namespace

QString ServiceReportHtml(const TServiceReport& r, const TReportTexts& t, bool embedImages) {
    // The report's language picks the locale for the created date and for the read and write
    // times.
    const QLocale locale(r.Language);
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>%2 - %3</title>\n<style>\n"
                       "body { font-family: 'DejaVu Sans', sans-serif; font-size: 10pt; }\n"
                       "h1 { font-size: 16pt; } h2 { font-size: 13pt; margin-top: 14pt; }\n"
                       "h3 { font-size: 11pt; margin-top: 10pt; }\n"
                       "td.c { font-weight: bold; padding-right: 12pt; }\n"
                       "table.params { border-collapse: collapse; border-color: #888; }\n"
                       "th { background-color: #e4e4e4; text-align: left; }\n"
                       "td.line { border-bottom: 1px solid black; }\n"
                       "</style>\n</head>\n<body>\n")
            .arg(Escaped(r.Language), Escaped(t.Title), Escaped(r.DeviceType));
    // The logo sits on the left at 160 pixels wide; company, program and the long-form creation
    // date sit on the right.
    html += QStringLiteral("<table width=\"100%\"><tr><td>%1</td><td align=\"right\"><b>%2</b>"
                           "<br>%3<br>%4</td></tr></table>\n")
                .arg(ImageTag(r.Logo, QStringLiteral("logo"), embedImages, 160), Escaped(r.Company),
                     Escaped(r.Program), Escaped(locale.toString(r.Created, QLocale::LongFormat)));
    html += QStringLiteral("<h1>%1: %2</h1>\n").arg(Escaped(t.Title), Escaped(r.DeviceType));
    html += QStringLiteral("<h2>%1</h2>\n").arg(Escaped(t.DeviceData));
    html += DeviceDataTable(r, t, locale);
    // The whole wiring section, heading included, is left out when there is no picture.
    if (!r.Wiring.isNull()) {
        html += QStringLiteral("<h2>%1</h2>\n").arg(Escaped(t.Wiring));
        html += QStringLiteral("<p>%1</p>\n")
                    .arg(ImageTag(r.Wiring, QStringLiteral("wiring"), embedImages, 351));
    }
    html += QStringLiteral("<h2>%1</h2>\n").arg(Escaped(t.Parameters));
    html += ParameterTables(r, t);
    html += QStringLiteral("<h2>%1</h2>\n").arg(Escaped(t.Signature));
    html += SignatureTable(t);
    return html + QStringLiteral("</body>\n</html>\n");
}

bool WriteServiceReportPdf(const QString& path, const TServiceReport& report,
                           const TReportTexts& texts, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    {
        // The writer and the document live in this inner scope, so both are gone before the file
        // is committed.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter);
        writer.setTitle(texts.Title + QStringLiteral(" - ") + report.DeviceType);
        writer.setCreator(report.Program);
        QTextDocument doc;
        FillDocument(doc, report, texts);
        doc.print(&writer);
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool WriteServiceReportHtml(const QString& path, const TServiceReport& report,
                            const TReportTexts& texts, QString& error) {
    QSaveFile file(path);
    // A failed open, write or commit is reported through errorString. A QSaveFile that is never
    // committed discards its temporary file, leaving the target untouched.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(ServiceReportHtml(report, texts, true).toUtf8()) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

namespace {

QRect RectOf(const TWiringRect& r) {
    return QRect(r.Left, r.Top, r.Width, r.Height);
}

} // namespace

// Each non-empty picture name is loaded from the wiring resources and centred in the rectangle of
// its place index. Pictures larger than the rectangle are shrunk with their aspect ratio kept, and
// smaller ones are never enlarged. For example, a 120x40 picture in a 60x60 place becomes 60x20,
// centred.
QImage ComposeWiringImage(const TWiringPictures& pictures, const QString& deviceName,
                          const QString& deviceImage) {
    // Registers the wiring resources once, on the first call.
    static const bool initialised = (InitWiringResources(), true);
    (void)initialised;
    QImage image(kWiringPanelWidth * kScale, kWiringPanelHeight * kScale,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(kScale, kScale);
    for (size_t place = 0; place < pictures.Pictures.size(); ++place) {
        const QString name = QString::fromStdString(pictures.Pictures[place]);
        QImage picture(QStringLiteral(":/wiring/") + name);
        if (name.isEmpty() || picture.isNull())
            continue;
        const QRect rect = RectOf(WiringPlaceRects()[place]);
        QSize size = picture.size();
        if (size.width() > rect.width() || size.height() > rect.height())
            size.scale(rect.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(rect.center());
        painter.drawImage(target, picture);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(8);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Each terminal number is centred in a 12x11 box around its mark's point, in 8-pixel text in
    // panel units.
    for (const TTerminalMark& mark : WiringTerminalMarks(pictures))
        painter.drawText(QRect(mark.X - 6, mark.Y - 5, 12, 11), Qt::AlignCenter,
                         QString::number(mark.Number));
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    // The device name is white on the "DEVICE_SW" device image and black on any other.
    painter.setPen(deviceImage == QLatin1String("DEVICE_SW") ? Qt::white : Qt::black);
    painter.drawText(RectOf(kWiringDeviceLabel), Qt::AlignCenter, deviceName);
    return image;
}
