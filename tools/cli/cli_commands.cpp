/*
 * Carries out the command-line tool's commands (list, read, write, export, import, diff and
 * report), each taking the session and returning an exit code. Each command opens the databases,
 * resolves the chosen node through the session and, where it talks to a device, builds a
 * TPassContext over the session's connection for the station StationOf gives. Plain results go out
 * through PrintResult, summaries through PrintMessage, and with the Json option listings are
 * printed as indented JSON instead. kExitOk means everything was done, kExitRefused means
 * something was left undone, and TCliError is thrown for a missing node, an unreadable file or a
 * failed write.
 */
#include "cli_commands.h"

#include "app/shell_texts.h"
#include "cli_session.h"
#include "cli_terminal.h"
#include "db/device_list.h"
#include "db/node_manager.h"
#include "devcomm/device_connection.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/device_snapshot.h"
#include "devcomm/device_write_pass.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_cli.h"
#include "i18n/strings_main.h"
#include "i18n/strings_report.h"
#include "params/db_option_source.h"
#include "params/import_plan.h"
#include "params/parameter_diff.h"
#include "params/parameter_file.h"
#include "params/parameter_history.h"
#include "params/report/report_source.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <iostream>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString N(long long number) {
    return QString::number(number);
}

// Fills the resource's pattern with the arguments through FormatResource, so every message below
// takes its wording from the string resources.
QString Format(const TResourceString& pattern, const QStringList& args) {
    return FormatResource(pattern.Text(), args);
}

// A JSON document holds only an array or an object, so the value is wrapped according to its kind;
// the callers here pass only those two kinds.
void PrintJson(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    std::cout << doc.toJson(QJsonDocument::Indented).toStdString();
}

// The device pass context over the session's connection.
struct TPassContext {
    // Messages is declared before Context, so it is constructed first and can be handed to
    // Context's initializer; reordering these fields would pass Context an object not yet
    // constructed.
    TPassContext(TCliSession& session, std::optional<int> station)
        : Context{session.Connection(station), Messages, TranslatedDeviceTexts(), false, 16} {}
    TTerminalMessages Messages;
    TDeviceContext Context;
    TDeviceInfo Info;
    TTerminalProgress Progress;
};

// The stored parameter set of a node; a node without one ends the command with the rsnonode error
// instead of an empty set.
TParameterSet NodeSet(TCliSession& session, int deviceId) {
    std::optional<TParameterSet> set =
        ReadNodeParameterSet(session.Db(), deviceId, session.SetContext());
    if (!set)
        throw TCliError(Format(rs_cli::rsnonode, {N(deviceId)}));
    return std::move(*set);
}

// The address part is added only for a positive address: a template name plus address 0 and no
// identification gives just the name, while address 5 and an identification gives "name, <address
// word> 5, identification".
QString DeviceLabel(const TParameterSetHeader& h) {
    QString label = Q(h.TemplateName);
    if (h.Address > 0)
        label +=
            QStringLiteral(", ") + rs_report::rsaddress.Text() + QLatin1Char(' ') + N(h.Address);
    if (!h.Identification.empty())
        label += QStringLiteral(", ") + Q(h.Identification);
    return label;
}

// The station a command talks to: the address given, else the chosen node's address.
std::optional<int> StationOf(TCliSession& session, int deviceId) {
    // An address given on the command line wins even when a node is chosen; the node's own address
    // counts only when it is above 0, and otherwise no station is set.
    if (session.Options().Address)
        return session.Options().Address;
    if (const auto device = DeviceOfNode(session.Db(), deviceId); device && device->Address > 0)
        return device->Address;
    return std::nullopt;
}

// Any problem reported by the reader becomes a TCliError carrying the path, so callers only ever
// get a readable set back.
TParameterSet ReadFile(const QString& path) {
    const TFileReadResult read = ReadParameterFileAt(path);
    if (!read.Ok())
        throw TCliError(ParameterFileProblemText(path, read));
    return read.Set;
}

// QSaveFile replaces the target only on commit, so a failed open, a short write or a failed commit
// leaves any existing file at that path as it was.
void WriteFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw TCliError(Format(rs_cli::rswritefail, {path, file.errorString()}));
}

// ---- import ----------------------------------------------------------------------------------

QString ProblemText(const TImportItem& item) {
    // A type difference is checked before Problem, so it takes precedence over whatever problem
    // the item also has.
    if (item.TypeDiffers)
        return Format(rs_cli::rstypediffer, {Q(item.NewValue), Q(item.NodeRow.type)});
    switch (item.Problem) {
    case vpNotOfType:
        return Format(rs_cli::rsnotoftype, {Q(item.NodeRow.type)});
    case vpBelowMin:
        return Format(rs_cli::rsbelowmin, {Q(item.Limit)});
    case vpAboveMax:
        return Format(rs_cli::rsabovemax, {Q(item.Limit)});
    case vpNotOption:
        return rs_cli::rsnotoption.Text();
    case vpTooLong:
        return Format(rs_cli::rstoolong, {Q(item.Limit)});
    case vpBadCharacter:
        return rs_cli::rsbadchar.Text();
    default:
        // Items with no problem get an empty text, which becomes an empty "reason" in the JSON
        // plan.
        return {};
    }
}

QString ActionText(const TImportItem& item) {
    switch (item.Action) {
    case iaStore:
        return rs_cli::rsactstore.Text();
    case iaKeepIdentity:
        return rs_cli::rsactkeep.Text();
    case iaReadOnly:
        return rs_cli::rsactreadonly.Text();
    case iaHidden:
        return rs_cli::rsacthidden.Text();
    case iaNoSuchRow:
        return rs_cli::rsactnorow.Text();
    case iaRefused:
        // Only a refusal carries its reason in the text output.
        return rs_cli::rsactrefused.Text() + QStringLiteral(": ") + ProblemText(item);
    default:
        return {};
    }
}

QString RowLabel(const std::string& nodeCaption, const std::string& caption,
                 const TParameterKey& key) {
    // For example a node caption, a row caption and their key become "node / row [key text]", the
    // label shared by the plan and the diff.
    return Q(nodeCaption) + QStringLiteral(" / ") + Q(caption) + QStringLiteral(" [") +
           Q(KeyText(key)) + QLatin1Char(']');
}

void PrintPlan(const TImportPlan& plan, bool json) {
    if (!json) {
        // One line per item, in the form "label: old -> new: action".
        for (const TImportItem& item : plan.Items)
            PrintResult(RowLabel(item.NodeCaption, item.Caption, item.Key) + QStringLiteral(": ") +
                        Q(item.OldValue) + QStringLiteral(" -> ") + Q(item.NewValue) +
                        QStringLiteral(": ") + ActionText(item));
        return;
    }
    QJsonArray items;
    // Indexed by item.Action, so the order of these names must follow the values of the action
    // enumerators.
    const char* actions[] = {"store",  "unchanged",   "kept",   "read-only",
                             "hidden", "no-such-row", "refused"};
    for (const TImportItem& item : plan.Items)
        items.append(QJsonObject{{QStringLiteral("node"), item.Key.Node},
                                 {QStringLiteral("sorting"), item.Key.Sorting},
                                 {QStringLiteral("register"), item.Key.Register},
                                 {QStringLiteral("offset"), item.Key.Offset},
                                 {QStringLiteral("caption"), Q(item.Caption)},
                                 {QStringLiteral("old"), Q(item.OldValue)},
                                 {QStringLiteral("new"), Q(item.NewValue)},
                                 {QStringLiteral("action"), QLatin1String(actions[item.Action])},
                                 {QStringLiteral("reason"), ProblemText(item)}});
    PrintJson(items);
}

// ---- diff ------------------------------------------------------------------------------------

QString Shown(const std::string& display, const std::string& value, bool present) {
    // A side that lacks the row shows the missing text; a display that is empty or equal to the
    // value shows just the value, otherwise "display (value)".
    if (!present)
        return rs_cli::rsmissing.Text();
    if (display.empty() || display == value)
        return Q(value);
    return Q(display) + QStringLiteral(" (") + Q(value) + QLatin1Char(')');
}

void PrintDiff(const TParameterDiff& diff, bool json) {
    if (json) {
        QJsonArray header, rows;
        for (const THeaderDiff& h : diff.Header)
            header.append(QJsonObject{{QStringLiteral("field"), Q(h.Field)},
                                      {QStringLiteral("first"), Q(h.First)},
                                      {QStringLiteral("second"), Q(h.Second)}});
        for (const TDiffRow& r : diff.Rows)
            rows.append(QJsonObject{
                {QStringLiteral("node"), r.Key.Node},
                {QStringLiteral("sorting"), r.Key.Sorting},
                {QStringLiteral("register"), r.Key.Register},
                {QStringLiteral("offset"), r.Key.Offset},
                {QStringLiteral("node_caption"), Q(r.NodeCaption)},
                {QStringLiteral("caption"), Q(r.Caption)},
                {QStringLiteral("first"), r.Kind == dkOnlySecond ? QJsonValue() : Q(r.FirstValue)},
                {QStringLiteral("first_display"), Q(r.FirstDisplay)},
                {QStringLiteral("second"), r.Kind == dkOnlyFirst ? QJsonValue() : Q(r.SecondValue)},
                {QStringLiteral("second_display"), Q(r.SecondDisplay)}});
        PrintJson(QJsonObject{{QStringLiteral("header"), header}, {QStringLiteral("rows"), rows}});
        return;
    }
    // Header differences come first as "field: first | second", then one line per differing row in
    // the same two-column form.
    for (const THeaderDiff& h : diff.Header)
        PrintResult(Q(h.Field) + QStringLiteral(": ") + Q(h.First) + QStringLiteral(" | ") +
                    Q(h.Second));
    for (const TDiffRow& r : diff.Rows)
        PrintResult(RowLabel(r.NodeCaption, r.Caption, r.Key) + QStringLiteral(": ") +
                    Shown(r.FirstDisplay, r.FirstValue, r.Kind != dkOnlySecond) +
                    QStringLiteral(" | ") +
                    Shown(r.SecondDisplay, r.SecondValue, r.Kind != dkOnlyFirst));
}

} // namespace

int CommandList(TCliSession& session) {
    session.OpenDatabases(false);
    const std::vector<TDeviceRow> devices = ListDevices(session.Db(), session.SegmentId());
    if (session.Options().Json) {
        QJsonArray rows;
        for (const TDeviceRow& d : devices)
            rows.append(QJsonObject{{QStringLiteral("node"), d.Id},
                                    {QStringLiteral("address"), d.Address},
                                    {QStringLiteral("type_code"), d.TypeCode},
                                    {QStringLiteral("name"), d.Name},
                                    {QStringLiteral("measuring_point"), d.Tag},
                                    {QStringLiteral("identification"), d.Rfid}});
        PrintJson(rows);
        return kExitOk;
    }
    // The four text fields go through one multi-argument arg call, which fills %3 to %6 in a
    // single pass, so a "%" inside a name is not taken for a placeholder.
    for (const TDeviceRow& d : devices)
        PrintResult(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                        .arg(d.Id)
                        .arg(d.Address)
                        .arg(d.TypeCode, d.Name, d.Tag, d.Rfid));
    return kExitOk;
}

// The station comes from the address option, but when a node is chosen its station is used, the
// address option still winning inside StationOf.
int CommandRead(TCliSession& session) {
    session.OpenDatabases(true);
    std::optional<int> station = session.Options().Address;
    if (session.Options().Node)
        station = StationOf(session, session.ChosenDevice());
    TPassContext pass(session, station);
    TNodeManager nodes(session.Db());
    nodes.SetCurrentSegmentId(session.SegmentId());
    nodes.SetReplaceTags(
        [&session](const QString& text) { return session.Oem().ReplaceTags(text); });
    nodes.SetProgressCaption(rs_main::rsaddnode.Text());
    TDeviceReadPass read(session.Db(), nodes, pass.Context, pass.Info);
    read.SetProgress(&pass.Progress);
    const TReadPassResult result = read.Run();
    // Any outcome of the read pass other than roDone ends with kExitRefused before anything is
    // printed here.
    if (result.Outcome != roDone)
        return kExitRefused;
    const TParameterSet set = NodeSet(session, result.NodeId);
    int rows = 0, failed = 0;
    // Only rows the device can be read for count; a row whose stored value is the text "Error"
    // counts as failed.
    for (const TParameterEntry& entry : set.Entries) {
        if (!IsReadableAccess(entry.Access()))
            continue;
        ++rows;
        failed += entry.Value() == "Error" ? 1 : 0;
    }
    PrintMessage(Format(rs_cli::rsreadsumm,
                        {N(result.NodeId), Q(set.Header.TemplateName), N(set.Header.Address),
                         Q(set.Header.Identification), N(rows), N(failed)}));
    // The read pass may store into a node other than the chosen one; the summary is still printed,
    // but the command then reports where it went and is refused.
    if (session.Options().Node && result.NodeId != session.ChosenDevice()) {
        PrintMessage(Format(rs_cli::rsreadinto, {N(station.value_or(0)), N(result.NodeId),
                                                 N(*session.Options().Node)}));
        return kExitRefused;
    }
    return failed == 0 ? kExitOk : kExitRefused;
}

int CommandWrite(TCliSession& session) {
    session.OpenDatabases(false);
    const int deviceId = session.ChosenDevice();
    const TParameterSet set = NodeSet(session, deviceId);
    const std::optional<int> station = StationOf(session, deviceId);
    TPassContext pass(session, station);
    const QString stationText = N(pass.Context.Link.Station());
    // Without the Yes option the user must confirm; with no way to ask, this is a usage error
    // rather than a silent write.
    if (!session.Options().Yes) {
        if (!CanAsk())
            throw TCliError(rs_cli::rswriteyes.Text(), kExitUsage);
        if (!AskYes(
                Format(rs_cli::rswriteask, {N(deviceId), DeviceLabel(set.Header), stationText}))) {
            PrintMessage(rs_cli::rsnotwritten.Text());
            return kExitRefused;
        }
    }
    TDeviceWritePass write(session.Db(), pass.Context, pass.Info);
    write.SetProgress(&pass.Progress);
    write.SetProgName(session.Oem().GetValue(QStringLiteral("prog_name")));
    const TWriteOutcome outcome = write.Run(deviceId);
    // A cancel caused by a refused warning gets an extra line naming the node's identification and
    // the one the device reported.
    if (outcome == woCancelled && pass.Messages.WarningRefused)
        PrintMessage(Format(rs_cli::rsotherdevice,
                            {Q(set.Header.Identification), pass.Info.Rfid.trimmed()}));
    if (outcome != woDone) {
        PrintMessage(rs_cli::rsnotwritten.Text());
        return kExitRefused;
    }
    PrintMessage(Format(rs_cli::rswritesumm, {N(deviceId), stationText, N(write.Counts.Written),
                                              N(write.Counts.Failed)}));
    return write.Counts.Failed == 0 ? kExitOk : kExitRefused;
}

int CommandExport(TCliSession& session) {
    session.OpenDatabases(false);
    const int deviceId = session.ChosenDevice();
    const TParameterSet set = NodeSet(session, deviceId);
    const TCliOptions& o = session.Options();
    const QString path = o.Args.value(0);
    // An explicit format of "csv" gives CSV and any other explicit value gives JSON (for example
    // "xml" gives JSON); without a format, output to the screen is JSON and a file takes its
    // format from its name.
    const TFileFormat format = !o.Format.isEmpty() ? (o.Format == u"csv" ? ffCsv : ffJson)
                               : path.isEmpty()    ? ffJson
                                                   : FileFormatOfName(path);
    const QByteArray content = QByteArray::fromStdString(WriteParameterFile(set, format));
    // Without a path the file content goes to standard output, flushed so it appears whole before
    // the process ends.
    if (path.isEmpty()) {
        std::cout << content.toStdString() << std::flush;
        return kExitOk;
    }
    WriteFile(path, content);
    PrintMessage(Format(rs_cli::rsexported,
                        {N(static_cast<long long>(set.Entries.size())), N(deviceId), path}));
    return kExitOk;
}

int CommandImport(TCliSession& session) {
    const QString path = session.Options().Args.value(0);
    // The file first: a bad file is refused before any database is touched.
    const TParameterSet file = ReadFile(path);
    session.OpenDatabases(false);
    const int deviceId = session.ChosenDevice();
    const TParameterSet node = NodeSet(session, deviceId);
    // A file made for another template is refused with both headers printed, before any plan is
    // made.
    if (!SameTemplate(file.Header, node.Header)) {
        const TParameterSetHeader& f = file.Header;
        const TParameterSetHeader& n = node.Header;
        throw TCliError(Format(rs_cli::rsothertempl,
                               {Q(f.TypeCode), N(f.TemplateId), Q(f.TemplateName), N(deviceId),
                                Q(n.TypeCode), N(n.TemplateId), Q(n.TemplateName)}));
    }
    // The option catalog lets the plan check values against a row's allowed options.
    TDbOptionCatalog options(session.Db().SQLQueryTpl, 64);
    TImportOptions importOptions;
    importOptions.WithIdentity = session.Options().WithIdentity;
    const TImportPlan plan = PlanImport(file, node, options, importOptions);
    PrintPlan(plan, session.Options().Json);
    // A dry run prints the same plan but stores nothing, and the summary then shows 0 stored.
    if (!session.Options().DryRun)
        ApplyImportWithHistory(session.Db(), plan, session.SegmentId(), deviceId,
                               QFileInfo(path).absoluteFilePath().toStdString());
    const int stored = session.Options().DryRun ? 0 : plan.Count(iaStore);
    // File entries that got no plan item are counted as unchanged: a file of 40 entries with 12
    // plan items reports 28 unchanged.
    const int unchanged =
        static_cast<int>(file.Entries.size()) - static_cast<int>(plan.Items.size());
    PrintMessage(
        Format(rs_cli::rsimportsumm, {N(stored), N(unchanged), N(plan.Count(iaKeepIdentity)),
                                      N(plan.Count(iaReadOnly) + plan.Count(iaHidden)),
                                      N(plan.Count(iaRefused)), N(plan.Count(iaNoSuchRow))}));
    if (session.Options().DryRun)
        PrintMessage(rs_cli::rsdryrun.Text());
    // Only refused items and items without a matching row make the import fail; kept, read-only
    // and hidden items do not.
    return plan.Count(iaRefused) + plan.Count(iaNoSuchRow) == 0 ? kExitOk : kExitRefused;
}

int CommandDiff(TCliSession& session) {
    const TCliOptions& o = session.Options();
    TParameterSet first, second;
    int failed = 0;
    // Two arguments compare two files, one compares a file with the chosen node, and none compares
    // the node with what its device holds now.
    if (o.Args.size() == 2) {
        first = ReadFile(o.Args[0]);
        second = ReadFile(o.Args[1]);
    } else if (o.Args.size() == 1) {
        first = ReadFile(o.Args[0]);
        session.OpenDatabases(false);
        second = NodeSet(session, session.ChosenDevice());
    } else {
        session.OpenDatabases(false);
        const int deviceId = session.ChosenDevice();
        first = NodeSet(session, deviceId);
        TPassContext pass(session, StationOf(session, deviceId));
        TDeviceSnapshot snapshot =
            ReadDeviceSnapshot(pass.Context, pass.Info, first, &pass.Progress);
        // With no device found the command is refused without printing anything further here.
        if (snapshot.Outcome == soNoDevice)
            return kExitRefused;
        if (snapshot.Outcome == soTypeMismatch) {
            PrintMessage(pass.Context.Texts.TypeMismatch);
            return kExitRefused;
        }
        second = std::move(snapshot.Set);
        // The number of rows the snapshot could not read, reported after the diff.
        failed = snapshot.Failed;
    }
    // Display values of the template: a file's own may be stale after its values were edited.
    session.OpenTemplate();
    TDbOptionCatalog catalog(session.Db().SQLQueryTpl, 64);
    const auto lookup = [&session](int32_t id) { return session.LookupText(id); };
    // Both sides get their display texts from the same template, so a difference in display alone
    // never comes from a stale file.
    RefreshDisplays(first, catalog, lookup);
    RefreshDisplays(second, catalog, lookup);
    TDiffOptions options;
    // With the All option the diff is asked for all rows rather than only differing ones, which is
    // why the count below reports every row it returned.
    options.All = o.All;
    const TParameterDiff diff = DiffParameterSets(first, second, options);
    PrintDiff(diff, o.Json);
    PrintMessage(diff.Rows.empty()
                     ? rs_cli::rsnodiff.Text()
                     : Format(rs_cli::rsdiffcount, {N(static_cast<long long>(diff.Rows.size()))}));
    // Rows that could not be read make the diff refused even when no difference was found.
    if (failed > 0) {
        PrintMessage(Format(rs_cli::rsreadfailed, {N(failed)}));
        return kExitRefused;
    }
    // The ExitCode option turns any difference into a refused exit, so a script can test for
    // sameness by the status alone.
    return o.ExitCode && !diff.Rows.empty() ? kExitRefused : kExitOk;
}

int CommandReport(TCliSession& session) {
    session.OpenDatabases(false);
    const int deviceId = session.ChosenDevice();
    const TCliOptions& o = session.Options();
    const QString path = o.Args.value(0);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is lowercased, so "out.HTM" gives HTML while "out.txt" or no suffix gives a PDF;
    // an explicit format overrides the suffix, and any value other than "html" means PDF.
    const bool html =
        o.Format.isEmpty() ? (suffix == u"html" || suffix == u"htm") : o.Format == u"html";
    TOemInfo& oem = session.Oem();
    TReportBrand brand;
    brand.Company = oem.GetValue(QStringLiteral("prog_company"));
    brand.Program = oem.GetValue(QStringLiteral("prog_name"));
    brand.LogoResource = oem.GetValue(QStringLiteral("company_logo"));
    brand.DeviceImage = oem.GetValue(QStringLiteral("device_image"));
    // The report is built from the node's stored set with the branding names taken from the OEM
    // settings; no report means the node has no set.
    const std::optional<TServiceReport> report =
        BuildServiceReport(session.Db(), deviceId, session.SetContext(), brand);
    if (!report)
        throw TCliError(Format(rs_cli::rsnonode, {N(deviceId)}));
    QString error;
    const TReportTexts texts = TranslatedReportTexts();
    const bool written = html ? WriteServiceReportHtml(path, *report, texts, error)
                              : WriteServiceReportPdf(path, *report, texts, error);
    // The writer's error text goes into the message together with the path.
    if (!written)
        throw TCliError(Format(rs_cli::rswritefail, {path, error}));
    PrintMessage(Format(rs_cli::rsreportdone, {N(deviceId), path}));
    return kExitOk;
}
