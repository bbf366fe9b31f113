/*
 * Turns the program's argument list into a TCliOptions value plus an error text, and holds the
 * fixed help texts. ParseCliArguments registers every option with QCommandLineParser and takes the
 * first positional argument as the command. It then checks in stages: parser errors, the command
 * name, number ranges, choice lists, clashes between options, whether --format suits the command,
 * and last CheckCommand's per-command argument rules. A later stage runs only when no earlier one
 * set the error. Help and version requests skip every check once the command has been taken.
 */
#include "cli_options.h"

#include <QCommandLineParser>

namespace {

// The only command names accepted; the comparison is case-sensitive, so "List" is an unknown
// command.
const QStringList kCommands = {QStringLiteral("list"),   QStringLiteral("read"),
                               QStringLiteral("write"),  QStringLiteral("export"),
                               QStringLiteral("import"), QStringLiteral("diff"),
                               QStringLiteral("report")};

// The whole program's help, returned by ProgramHelp and by CommandHelp for a name it lacks;
// options are registered without descriptions, so a new option has to be described here by hand.
const char* const kProgramHelp = R"(Usage: parsetta-cli [OPTIONS] COMMAND [ARGS]

Reads, writes, exports, imports and compares the parameters of Modbus devices, on the user
database and the template database of the window, with its connection settings unless options
override them. Results go to standard output, messages to standard error.

Commands:
  list                         the segment and its devices
  read                         read a device into the user database
  write                        write a node's values to its device (asks unless --yes)
  export [FILE]                a node's parameter file (standard output without FILE)
  import FILE                  a parameter file onto a node
  diff A.json B.json           two parameter files
  diff FILE --address N        a file against a node
  diff --address N --device    a node against the device, read into memory
  report FILE                  the service report of a node (PDF, or HTML for .html)

The device:
  --node ID                    a device node of the user database
  --address N                  the device at Modbus address N (node and station)
The connection (else the stored settings):
  --tcp HOST[:PORT]            Modbus TCP (port 502 unless given)
  --rtu-tcp HOST[:PORT]        Modbus RTU over TCP through a serial device server
                               (port 502 unless given)
  --rtu DEVICE                 Modbus RTU on a serial line, with
      --baud N --parity E|O|N --stop 1|2
  --service DEVICE             the service interface of one device (station 68)
  --timeout MS                 response time limit
Other options:
  --db FILE                    the user database (else the brand's)
  --oem N                      the brand, by its number
  --lang de|en|fr              the language of captions and messages
  --json                       results as JSON (list, import, diff)
  --yes                        write without asking
  --format json|csv|pdf|html   the form of an export or a report
  --with-identity              import also the rows that make a device itself
  --dry-run                    import: list what would happen, store nothing
  --all                        diff: every row, not only settings
  --exit-code                  diff: exit 1 when rows differ
  --help                       this help; COMMAND --help for a command's
  --version                    the program's version

Exit status: 0 success, 1 the device or the data refused, 2 bad arguments.
)";

struct TCommandHelp {
    const char* Command;
    const char* Text;
};

// Per-command help, found by CommandHelp through an exact, case-sensitive match on Command; a
// command without an entry gets the program help instead.
const TCommandHelp kCommandHelp[] = {
    {"list", R"(Usage: parsetta-cli list [--json] [--db FILE]

Lists the segment and its devices: node id, address, type code, name, measuring point and
identification text, one device per line.
)"},
    {"read", R"(Usage: parsetta-cli read [--address N | --node ID] [CONNECTION]

Identifies the device at the station (the address given, the node's address, or the stored one)
and reads every readable parameter into its node of the user database; a device not yet in the
database gets a node. Exit 1 when no device answers or a row could not be read.
)"},
    {"write", R"(Usage: parsetta-cli write (--address N | --node ID) [--yes] [CONNECTION]

Writes the node's values to its device, after the device identified itself as the node's type.
Asks before writing unless --yes is given; without a terminal to ask on, --yes is required. A
node whose values come from another device is written only after a confirmation on a terminal.
Exit 1 when nothing was written or a write failed.
)"},
    {"export", R"(Usage: parsetta-cli export (--address N | --node ID) [--format json|csv] [FILE]

Writes the node's parameter file: JSON (the exchange form, one parameter per line) or CSV (for
spreadsheets). The format follows --format, else the file's extension, else JSON.
)"},
    {"import",
     R"(Usage: parsetta-cli import FILE (--address N | --node ID) [--with-identity] [--dry-run]

Imports a parameter file of the node's template onto the node. Every row goes through the checks
of a grid edit; read-only and hidden rows, rows the node lacks and refused values are listed and
skipped. The rows that make a device itself (its address, measuring point and identification)
are kept unless --with-identity is given. Everything is stored in one transaction, or nothing.
--dry-run lists what would happen and stores nothing. Exit 1 when the file was refused or a row
was refused or not found.
)"},
    {"diff", R"(Usage: parsetta-cli diff A B
       parsetta-cli diff FILE (--address N | --node ID)
       parsetta-cli diff (--address N | --node ID) --device [CONNECTION]

Lists the rows that differ, with both display values: two parameter files, a file and a node, or
a node and its device read into memory (nothing is stored). Only settings (rows that are read and
written and apply) are compared unless --all is given. --exit-code: exit 1 when rows differ.
)"},
    {"report", R"(Usage: parsetta-cli report (--address N | --node ID) [--format pdf|html] FILE

Writes the node's service report: device data, every visible parameter by sub-node, the wiring,
the last read and write time and fields for the technician's signature, in the current language.
PDF unless --format html or the file name ends in .html.
)"},
};

// An option that takes a value, registered with an empty description because the help texts above
// are written by hand.
QCommandLineOption Valued(const char* name, const char* valueName) {
    return QCommandLineOption(QLatin1String(name), QString(), QLatin1String(valueName));
}

QCommandLineOption Flag(const char* name) {
    return QCommandLineOption(QLatin1String(name));
}

// An option's value as a whole number within [low, high]; the error names the option.
std::optional<int> NumberOption(const QCommandLineParser& parser, const char* name, int low,
                                int high, QString& error) {
    // An unset option gives no value and leaves error alone, so the result alone cannot tell unset
    // from refused; only error tells them apart.
    if (!parser.isSet(QLatin1String(name)))
        return std::nullopt;
    bool ok = false;
    const QString text = parser.value(QLatin1String(name));
    const int value = text.toInt(&ok);
    // toInt refuses trailing text and values beyond int, so "12abc" fails like an out-of-range
    // number; e.g. --address 300 gives "--address: 300 is no number from 1 to 247". Each failure
    // overwrites error, so when several options are bad, only the last one checked is reported.
    if (!ok || value < low || value > high) {
        error = QStringLiteral("--%1: %2 is no number from %3 to %4")
                    .arg(QLatin1String(name), text)
                    .arg(low)
                    .arg(high);
        return std::nullopt;
    }
    return value;
}

// Matches an option's value against its choices without regard to case and returns the error text,
// which is empty when the option is unset or fits; on a failure value keeps the raw text.
QString CheckChoice(const QCommandLineParser& parser, const char* name, const QStringList& choices,
                    QString& value) {
    if (!parser.isSet(QLatin1String(name)))
        return {};
    value = parser.value(QLatin1String(name));
    if (!choices.contains(value, Qt::CaseInsensitive))
        return QStringLiteral("--%1: %2 is none of %3")
            .arg(QLatin1String(name), value, choices.join(QLatin1Char('|')));
    // Later comparisons rely on this lowercasing, so --format PDF arrives as "pdf" and --parity E
    // as "e", the letter FramingIndexOf in the session expects.
    value = value.toLower();
    return {};
}

// What a command needs besides the options' own checks.
QString CheckCommand(const TCliOptions& o) {
    // Either option chooses a device; ParseCliArguments has already refused the two together
    // before calling this.
    const bool device = o.Node || o.Address;
    const qsizetype n = o.Args.size();
    const QString& c = o.Command;
    // list and read work with or without a device, while write needs one node to write.
    if (c == u"list" || c == u"read" || c == u"write") {
        if (n > 0)
            return c + QStringLiteral(": no arguments expected");
        if (c == u"write" && !device)
            return QStringLiteral("write: choose the node with --node ID or --address N");
        return {};
    }
    if (c == u"diff") {
        // The three accepted forms: two files with neither a device option nor --device; one file
        // with a device option and no --device; no file with a device option and --device. E.g.
        // "diff a.json --device" has one file and --device, so it is refused.
        if ((n == 2 && !device && !o.Device) || (n == 1 && device && !o.Device) ||
            (n == 0 && device && o.Device))
            return {};
        return QStringLiteral("diff: compare two files, a file and a node, or a node (--node or "
                              "--address) and its --device");
    }
    // export, import and report all need a device; the checks below then count their files, zero
    // or one for export and exactly one for import and report.
    if (!device)
        return c + QStringLiteral(": choose the node with --node ID or --address N");
    if (c == u"export" && n > 1)
        return QStringLiteral("export: one file at most");
    if ((c == u"import" || c == u"report") && n != 1)
        return c + QStringLiteral(": one file expected");
    return {};
}

} // namespace

// Returns the options together with an error text; Options may be only partly filled when Error is
// set, so callers check Ok() before using them.
TCliParse ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    // Options may follow the command and its files, as in "diff a.json b.json --all".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // A single dash followed by a word is read as that long option, so -node 5 equals --node 5.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : {"db", "oem", "lang", "node", "address", "tcp", "rtu-tcp", "rtu",
                             "service", "baud", "parity", "stop", "timeout", "format"})
        parser.addOption(Valued(name, "VALUE"));
    for (const char* name : {"help", "version", "yes", "json", "with-identity", "dry-run", "device",
                             "all", "exit-code"})
        parser.addOption(Flag(name));
    // Registered separately so that -h, read as the long option "h" under the single-dash mode,
    // also asks for help.
    parser.addOption(QCommandLineOption(QStringLiteral("h")));
    TCliParse result;
    QStringList all = arguments;
    // QCommandLineParser::parse treats the first entry as the program name, while callers pass the
    // arguments without it.
    all.prepend(QStringLiteral("parsetta-cli"));
    if (!parser.parse(all)) {
        result.Error = parser.errorText();
        return result;
    }
    TCliOptions& o = result.Options;
    o.Help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("h"));
    o.Version = parser.isSet(QStringLiteral("version"));
    o.Args = parser.positionalArguments();
    // The first positional argument is the command; the rest stay in Args as its files.
    if (!o.Args.isEmpty())
        o.Command = o.Args.takeFirst();
    // Help and version need neither a command nor valid options, so "--help" alone and "write
    // --help" both return without an error.
    if (o.Help || o.Version)
        return result;
    QString& error = result.Error;
    if (o.Command.isEmpty()) {
        error = QStringLiteral("no command given");
        return result;
    }
    if (!kCommands.contains(o.Command)) {
        error = QStringLiteral("unknown command: ") + o.Command;
        return result;
    }
    o.Db = parser.value(QStringLiteral("db"));
    o.Tcp = parser.value(QStringLiteral("tcp"));
    o.RtuTcp = parser.value(QStringLiteral("rtu-tcp"));
    o.Rtu = parser.value(QStringLiteral("rtu"));
    o.Service = parser.value(QStringLiteral("service"));
    // Every number is checked even after an earlier one failed; these ranges are only first
    // limits, and the session later checks baud rates and parity/stop pairs against its lists.
    o.Oem = NumberOption(parser, "oem", 0, 1000, error);
    o.Node = NumberOption(parser, "node", 1, INT32_MAX, error);
    o.Address = NumberOption(parser, "address", 1, 247, error);
    o.Baud = NumberOption(parser, "baud", 300, 115200, error);
    o.Stop = NumberOption(parser, "stop", 1, 2, error);
    o.Timeout = NumberOption(parser, "timeout", 1, 60000, error);
    if (!error.isEmpty())
        return result;
    // All three checks run while the list is built, before the loop; the loop then reports the
    // first error in the order language, parity, format.
    for (const QString& e :
         {CheckChoice(parser, "lang",
                      {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr")},
                      o.Language),
          CheckChoice(parser, "parity",
                      {QStringLiteral("E"), QStringLiteral("O"), QStringLiteral("N")}, o.Parity),
          CheckChoice(parser, "format",
                      {QStringLiteral("json"), QStringLiteral("csv"), QStringLiteral("pdf"),
                       QStringLiteral("html")},
                      o.Format)}) {
        if (!e.isEmpty()) {
            error = e;
            return result;
        }
    }
    // Booleans add as 0 or 1, so ways counts the connection options given; e.g. --tcp together
    // with --rtu gives 2.
    const int ways =
        !o.Tcp.isEmpty() + !o.RtuTcp.isEmpty() + !o.Rtu.isEmpty() + !o.Service.isEmpty();
    if (ways > 1)
        error = QStringLiteral("choose one connection: --tcp, --rtu-tcp, --rtu or --service");
    else if (o.Node && o.Address)
        error = QStringLiteral("choose the device with --node or --address, not both");
    // The flags are read whether or not the clash checks above set an error.
    o.Yes = parser.isSet(QStringLiteral("yes"));
    o.Json = parser.isSet(QStringLiteral("json"));
    o.WithIdentity = parser.isSet(QStringLiteral("with-identity"));
    o.DryRun = parser.isSet(QStringLiteral("dry-run"));
    o.Device = parser.isSet(QStringLiteral("device"));
    o.All = parser.isSet(QStringLiteral("all"));
    o.ExitCode = parser.isSet(QStringLiteral("exit-code"));
    const bool fileFormat = o.Format == u"json" || o.Format == u"csv";
    const bool reportFormat = o.Format == u"pdf" || o.Format == u"html";
    // --format suits only export (json or csv) and report (pdf or html); e.g. "export --format
    // pdf" or "list --format json" yields "... --format ... does not apply".
    if (error.isEmpty() &&
        ((o.Command == u"export" && reportFormat) || (o.Command == u"report" && fileFormat) ||
         (!o.Format.isEmpty() && o.Command != u"export" && o.Command != u"report")))
        error = o.Command + QStringLiteral(": --format ") + o.Format +
                QStringLiteral(" does not apply");
    // The command-specific argument checks run last, and only once every general check has passed.
    if (error.isEmpty())
        error = CheckCommand(o);
    return result;
}

QString ProgramHelp() {
    return QString::fromUtf8(kProgramHelp);
}

QString CommandHelp(const QString& command) {
    for (const TCommandHelp& help : kCommandHelp) {
        if (command == QLatin1String(help.Command))
            return QString::fromUtf8(help.Text);
    }
    return ProgramHelp();
}
