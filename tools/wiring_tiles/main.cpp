// parsetta-wiring-tiles TEMPLATE.db OUTPUT_DIR
// Renders every wiring view that the template database can show: for each device template, the
// configurations its wiring rules tell apart (params/wiring_configurations.h), each composed as
// the service report composes the view. Writes one PNG per view into OUTPUT_DIR and
// OUTPUT_DIR/captions.txt, one line per view: file name, a tab, the caption (device, template,
// the settings shown; lines separated by "\n"). scripts/wiring_sheet.sh makes the contact sheet.
#include "app/oem_info.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "params/db_option_source.h"
#include "params/report/service_report.h"
#include "params/wiring_configurations.h"
#include "params/wiring_source.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

namespace {

// Versions is empty when the template has neither firmware bound; otherwise it holds ", firmware
// FROM-TO", ready to append to a caption.
struct TDevice {
    int Id = 0;
    QString Title;
    QString Name;
    QString Versions;
};

// Every method opens and closes the one shared query itself, so no two uses may interleave. For
// that reason Devices collects its rows into a vector before any rendering asks for texts.
class TTiles {
public:
    // The option lists are loaded once and then used both for the wiring groups and for naming
    // setting values.
    TTiles(TDbQuery& query, const TOemInfo& oem) : Query_(query), Oem_(oem) {
        TDbOptionListSource source(query);
        Options_.Load(source, nullptr);
    }

    std::vector<TDevice> Devices() {
        std::vector<TDevice> devices;
        // Selects top-level template nodes only, ordered by devid then id, so the file numbering
        // follows that order.
        Query_.Open(QStringLiteral("SELECT id, title, name, minversion, maxversion FROM mb_node "
                                   "WHERE parentID=0 ORDER BY devid, id"),
                    0);
        for (; !Query_.Eof(); Query_.Next()) {
            const QString from = Query_.FieldAsString(QStringLiteral("minversion"));
            const QString to = Query_.FieldAsString(QStringLiteral("maxversion"));
            devices.push_back({Query_.FieldAsInteger(QStringLiteral("id")),
                               Oem_.ReplaceTags(Query_.FieldAsString(QStringLiteral("title"))),
                               Oem_.ReplaceTags(Query_.FieldAsString(QStringLiteral("name"))),
                               from.isEmpty() && to.isEmpty()
                                   ? QString()
                                   : QStringLiteral(", firmware %1-%2").arg(from, to)});
        }
        Query_.Close();
        return devices;
    }

    // Writes the device's views; returns the caption lines, or nothing when it has no rules.
    QStringList Render(const TDevice& device, const QDir& out, int& number) {
        const TWiringInput input = ReadWiringInput(Query_, Query_, device.Id);
        QStringList lines;
        // A device without wiring rules yields no file and uses no number.
        if (input.Rules.empty())
            return lines;
        const std::string image = Oem_.GetValue(QStringLiteral("device_image")).toStdString();
        const std::vector<TWiringGroup> groups =
            WiringGroups(input.Rules, input.Rows, Options_, image);
        const TWiringPictures base = ChooseWiringPictures(input.Rules, input.Rows, image);
        for (const TWiringTile& tile : WiringTiles(groups, base)) {
            // number is shared across devices and incremented first, so files run 001.png, 002.png
            // and so on over the whole run; from 1000 on the name is simply wider.
            const QString file = QStringLiteral("%1.png").arg(++number, 3, 10, QLatin1Char('0'));
            ComposeWiringImage(tile.Pictures, device.Name, QString::fromStdString(image))
                .save(out.filePath(file));
            QStringList caption = {QStringLiteral("%1 (template %2%3)")
                                       .arg(device.Title)
                                       .arg(device.Id)
                                       .arg(device.Versions)};
            for (const std::vector<TWiringSetting>& settings : tile.Settings)
                caption << SettingsText(input.Rows, settings);
            // Caption lines are joined with the two characters backslash and n, not a newline, so
            // each view stays on one line of captions.txt.
            lines << file + QLatin1Char('\t') + caption.join(QStringLiteral("\\n"));
        }
        return lines;
    }

private:
    QString Text(int id) {
        Query_.Open(QStringLiteral("SELECT txt_en FROM mb_text WHERE id=%1").arg(id), 0);
        // A missing text falls back to the id itself, so the caption still shows which text was
        // meant.
        const QString text =
            Query_.Eof() ? QString::number(id) : Query_.FieldAsString(QStringLiteral("txt_en"));
        Query_.Close();
        return Oem_.ReplaceTags(text);
    }

    QString OptionText(const TParameterRow& row, const TWiringSetting& setting) {
        // Unset takes precedence over any stored value.
        if (setting.Unset)
            return QStringLiteral("0 (not set)");
        // Looks up the option list by the row's type and names the matching value; with no list or
        // no match, the raw number is shown.
        if (const TOptionList* list = Options_.Find(row.type))
            for (const TOptionEntry& option : list->Options)
                if (option.value == setting.Value)
                    return Text(option.textID);
        return QString::number(setting.Value);
    }

    QString NodeName(int id) {
        Query_.Open(QStringLiteral("SELECT name FROM mb_node WHERE id=%1").arg(id), 0);
        const QString name =
            Query_.Eof() ? QString::number(id) : Query_.FieldAsString(QStringLiteral("name"));
        Query_.Close();
        return Oem_.ReplaceTags(name);
    }

    // "Relay 1 – Function: Minimum alarm, Contact: Normally open; Relay 2 – ...": the settings
    // by the node they belong to.
    QString SettingsText(const std::vector<TParameterRow>& rows,
                         const std::vector<TWiringSetting>& settings) {
        QStringList nodes;
        QStringList parts;
        // Settings are grouped by runs of the same node (row.pid), and a group is flushed when the
        // node changes. Nodes 5, 5, 6 give "name5 – a, b; name6 – c", while nodes 5, 6, 5 give
        // three groups. The start value -1 only marks that no group has begun; the first setting
        // never flushes because parts is empty.
        int node = -1;
        for (const TWiringSetting& setting : settings) {
            const TParameterRow& row = rows[setting.Row];
            if (row.pid != node && !parts.isEmpty()) {
                nodes << NodeName(node) + QStringLiteral(" – ") + parts.join(QStringLiteral(", "));
                parts.clear();
            }
            node = row.pid;
            parts << Text(row.textID) + QStringLiteral(": ") + OptionText(row, setting);
        }
        if (!parts.isEmpty())
            nodes << NodeName(node) + QStringLiteral(" – ") + parts.join(QStringLiteral(", "));
        return nodes.join(QStringLiteral("; "));
    }

    TDbQuery& Query_;
    const TOemInfo& Oem_;
    TOptionListTable Options_;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Exit status is 2 for wrong usage. It is 1 for a missing database, an output folder that
    // cannot be made, or a captions file that cannot be written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: parsetta-wiring-tiles TEMPLATE.db OUTPUT_DIR\n");
        return 2;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    QDir out(QString::fromLocal8Bit(argv[2]));
    // mkpath(".") creates the output folder with any missing parents and succeeds when the folder
    // already exists.
    if (!QFile::exists(database) || !out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "parsetta-wiring-tiles: no template database %s or no folder %s\n",
                     argv[1], argv[2]);
        return 1;
    }
    TOemInfo oem;
    oem.SelectByIndex(0);
    oem.SetLanguageIndex(1);
    TDbConnection connection(QStringLiteral("SQLite3ConTpl"), drTemplate);
    connection.SetDatabaseName(database);
    connection.Open(false);
    TDbQuery query(connection, QStringLiteral("SQLQueryTpl"));
    TTiles tiles(query, oem);
    QStringList captions;
    int number = 0;
    // Render adds one caption line per file and nothing for devices without rules, so captions and
    // number stay in step.
    for (const TDevice& device : tiles.Devices())
        captions << tiles.Render(device, out, number);
    QFile file(out.filePath(QStringLiteral("captions.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "parsetta-wiring-tiles: cannot write captions.txt\n");
        return 1;
    }
    // The file ends with a newline; with no views it holds one empty line.
    QTextStream(&file) << captions.join(QLatin1Char('\n')) << '\n';
    // number rose once per view, so it is the count of views.
    std::printf("%d views written to %s\n", number, argv[2]);
    return 0;
}
