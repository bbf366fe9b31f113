/*
 * Gathers a TServiceReport for one device from the user database. The full parameter set supplies
 * the header fields and the grouped rows, the node times supply the last read and write, and the
 * device's wiring rules supply an optional composed picture. Brand logos come from the image
 * resources, which are registered once, on first use.
 */
#include "params/report/report_source.h"

#include "db/database_set.h"
#include "db/db_query.h"
#include "db/node_times.h"
#include "params/wiring_source.h"

// Resources of a static library are registered by name; outside any namespace, so that the
// registration function is the library's own.
static void InitImageResources() {
    Q_INIT_RESOURCE(images);
}

namespace {

// The static's initializer runs the registration exactly once, before the first load. A name with
// no matching resource gives a null image.
QImage BrandLogo(const QString& name) {
    static const bool initialised = (InitImageResources(), true);
    (void)initialised;
    return QImage(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Hidden rows and rows that don't apply are left out. A new group starts whenever the node index
// changes, so a node whose rows are all skipped gets no group. One group per node relies on the
// entries being in node order.
std::vector<TReportGroup> VisibleGroups(const TParameterSet& set) {
    std::vector<TReportGroup> groups;
    int node = -1;
    for (const TParameterEntry& entry : set.Entries) {
        if (IsHiddenAccess(entry.Access()) || !entry.Applies)
            continue;
        if (entry.Key.Node != node) {
            node = entry.Key.Node;
            groups.push_back({Q(entry.NodeCaption), {}});
        }
        groups.back().Rows.emplace_back(Q(entry.Caption), Q(entry.Display));
    }
    return groups;
}

// The device's short name, which the wiring view writes on the device body.
QString DeviceName(TDatabaseSet& db, int deviceId) {
    TDbQuery& q = db.SQLQuery1;
    q.Open(QStringLiteral("SELECT name FROM mb_node WHERE id=%1").arg(deviceId), 60);
    const QString name = q.Eof() ? QString() : q.FieldAsString(QStringLiteral("name"));
    q.Close();
    return name;
}

} // namespace

// Gives nothing when the set cannot be read. Created is the moment the report is built, not a time
// from the database.
std::optional<TServiceReport> BuildServiceReport(TDatabaseSet& db, int deviceId,
                                                 const TSetSourceContext& context,
                                                 const TReportBrand& brand) {
    const std::optional<TParameterSet> set = ReadNodeParameterSet(db, deviceId, context);
    if (!set)
        return std::nullopt;
    const TParameterSetHeader& h = set->Header;
    TServiceReport report;
    report.Company = brand.Company;
    report.Program = brand.Program;
    report.Logo = BrandLogo(brand.LogoResource);
    report.Language = Q(context.Language);
    report.Created = QDateTime::currentDateTime();
    report.DeviceType = Q(h.TemplateName);
    report.TypeCode = Q(h.TypeCode);
    report.Firmware = Q(h.Firmware);
    report.Identification = Q(h.Identification);
    report.Address = h.Address;
    report.MeasuringPoint = Q(h.MeasuringPoint);
    const TNodeTimes times = ReadNodeTimes(db, deviceId);
    report.LastRead = times.LastRead;
    report.LastWrite = times.LastWrite;
    report.Groups = VisibleGroups(*set);
    const TWiringInput wiring = ReadWiringInput(db.SQLQuery1, db.SQLQueryTpl, deviceId);
    // Without wiring rules Wiring stays a null image, which both writers take as no picture.
    if (!wiring.Rules.empty()) {
        const TWiringPictures pictures =
            ChooseWiringPictures(wiring.Rules, wiring.Rows, brand.DeviceImage.toStdString());
        report.Wiring = ComposeWiringImage(pictures, DeviceName(db, deviceId), brand.DeviceImage);
    }
    return report;
}
