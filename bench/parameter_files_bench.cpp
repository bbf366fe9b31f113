// parsetta-files-bench [DEVICES.DB [ROUNDS]]: export, import and the service report of the
// largest device of the template database (the one with the most parameter rows), on a fresh
// user database: time per operation and the size of each file.
#include "db/database_set.h"
#include "db/db_query.h"
#include "db/node_manager.h"
#include "db/user_database.h"
#include "params/db_option_source.h"
#include "params/import_plan.h"
#include "params/parameter_file.h"
#include "params/report/report_source.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using TClock = std::chrono::steady_clock;

// Mean milliseconds of one run of work over rounds.
double MeanMs(int rounds, const std::function<void()>& work) {
    // The clock covers all rounds together, so each figure is a mean per run and not a median.
    const auto start = TClock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    // For example, 50 rounds taking 100 ms in all give 2 ms.
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count() / rounds;
}

// Picks the top-level node (parentID 0) with the most parameter rows. The count covers the node's
// own rows and those of its direct children, one level deep. LIMIT 0,1 keeps only the largest, and
// the count comes back through rows.
int LargestTemplateDevice(TDatabaseSet& db, int& rows) {
    TDbQuery& q = db.SQLQueryTpl;
    q.Open(QStringLiteral("SELECT n.id, (SELECT count(*) FROM mb_parameter p WHERE p.pid=n.id OR "
                          "p.pid IN (SELECT id FROM mb_node s WHERE s.parentID=n.id)) AS c "
                          "FROM mb_node n WHERE n.parentID=0 ORDER BY c DESC LIMIT 0,1"),
           0);
    const int id = q.FieldAsInteger(QStringLiteral("id"));
    rows = q.FieldAsInteger(QStringLiteral("c"));
    q.Close();
    return id;
}

} // namespace

int main(int argc, char* argv[]) {
    // Set without checking for an existing value, so this bench always runs offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString templatePath =
        argc > 1 ? QString::fromLocal8Bit(argv[1])
                 : QCoreApplication::applicationDirPath() + QStringLiteral("/devices.db");
    // A count below 1, including text that atoi reads as 0, is raised to 1.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    QTemporaryDir dir;
    TDatabaseSet db;
    db.SQLite3ConTpl.SetDatabaseName(templatePath);
    db.SQLite3ConTpl.Open(false);
    // The user database lies in the temporary folder and goes away with it when main returns.
    CreateUserDatabase(db, dir.filePath(QStringLiteral("user.db")));
    int templateRows = 0;
    const int templateId = LargestTemplateDevice(db, templateRows);
    TNodeManager nodes(db);
    // Every later read, export, import and report works on this copy in the user database, not on
    // the template.
    const int deviceId = nodes.AddNodeFromTemplate(templateId);
    TSetSourceContext context;
    context.Brand = "bench";
    context.Language = "en";
    // Each text id gets a made-up caption such as "Caption 12", so no text table has to be read.
    context.LookupText = [](int32_t id) { return "Caption " + std::to_string(id); };

    TParameterSet set = *ReadNodeParameterSet(db, deviceId, context);
    std::printf("largest device: template %d, %d parameter rows; %d rounds each\n", templateId,
                templateRows, rounds);
    for (TFileFormat format : {ffJson, ffCsv}) {
        const char* name = format == ffJson ? "JSON" : "CSV";
        std::string file;
        // Each export round reads the set from the database again, so the time covers the read as
        // well as the writing of the text.
        const double exportMs = MeanMs(rounds, [&] {
            file = WriteParameterFile(*ReadNodeParameterSet(db, deviceId, context), format);
        });
        TParameterSet read;
        // Parses the text of the last export of this format.
        const double parseMs = MeanMs(rounds, [&] { read = ReadParameterFile(file).Set; });
        std::printf("%-4s export (database to text) %7.2f ms, read back %6.3f ms, %zu bytes\n",
                    name, exportMs, parseMs, file.size());
    }
    // An import that stores every row with limits: its lower and its upper limit in turn.
    TDbOptionCatalog options(db.SQLQueryTpl, 0);
    TImportOptions all;
    all.WithIdentity = true;
    int stored = 0;
    int round = 0;
    // Rounds alternate between limits: round 0 writes each limited row's max, round 1 its min, and
    // so on. Where min and max differ, every such row then differs from what the previous round
    // stored.
    const double importMs = MeanMs(rounds, [&] {
        const TParameterSet node = *ReadNodeParameterSet(db, deviceId, context);
        TParameterSet file = node;
        for (TParameterEntry& e : file.Entries) {
            if (!e.Row.min.empty() && !e.Row.max.empty())
                e.Row.value = round % 2 ? e.Row.min : e.Row.max;
        }
        ++round;
        const TImportPlan plan = PlanImport(file, node, options, all);
        ApplyImport(db, plan, 1);
        // Only the last round's count is printed.
        stored = plan.Count(iaStore);
    });
    std::printf("import (plan and one transaction)   %7.2f ms (%d rows stored)\n", importMs,
                stored);
    TReportBrand brand{QStringLiteral("Company"), QStringLiteral("bench"),
                       QStringLiteral("IDB_KOLVANE"), QStringLiteral("DEVICE_GR")};
    QString error;
    for (const char* suffix : {"pdf", "html"}) {
        const QString path = dir.filePath(QStringLiteral("report.") + QLatin1String(suffix));
        // Reports run a fifth as many times, never fewer than once: 50 rounds give 10, 3 rounds
        // give 1.
        const double ms = MeanMs(std::max(1, rounds / 5), [&] {
            const TServiceReport report = *BuildServiceReport(db, deviceId, context, brand);
            // Each run overwrites the same file, so the size printed is that of the last run.
            if (QLatin1String(suffix) == QLatin1String("pdf"))
                WriteServiceReportPdf(path, report, TReportTexts(), error);
            else
                WriteServiceReportHtml(path, report, TReportTexts(), error);
        });
        std::printf("report %-4s                         %7.2f ms, %lld bytes\n", suffix, ms,
                    static_cast<long long>(QFileInfo(path).size()));
    }
    db.CloseAll();
    return 0;
}
