/*
 * Holds the state that one command run shares: the chosen brand, stored settings and language, the
 * template and user databases with the user-database lock, the translated text table and one
 * device connection. The constructor settles brand, settings and language and loads the
 * translations. A command then calls OpenTemplate or OpenDatabases before any database access,
 * ChosenDevice only after OpenDatabases because it searches the segment found there, and
 * Connection whenever it talks to a device. Values the option parser only range-checked are turned
 * here into setting indices, and refusals are thrown as TCliError.
 */
#include "cli_session.h"

#include "app/command_line.h"
#include "app/settings_store.h"
#include "app/shell_texts.h"
#include "app/start_environment.h"
#include "cli_terminal.h"
#include "db/db_query.h"
#include "db/device_list.h"
#include "db/template_locator.h"
#include "db/user_database.h"
#include "devcomm/device_connection.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_cli.h"
#include "i18n/strings_main.h"
#include "i18n/translate_unit.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

QString Format(const TResourceString& pattern, const QStringList& args) {
    return FormatResource(pattern.Text(), args);
}

// The baud-rate list index of a rate.
int BaudIndexOf(int baud) {
    // Scans the ten list positions for the rate, so a rate the parser's range of 300 to 115200
    // admits but the list lacks is refused here as a usage error.
    for (int index = 0; index < 10; ++index) {
        if (BaudRateValue(index) == baud)
            return index;
    }
    throw TCliError(QStringLiteral("--baud: %1 is not one of 300, 600, 1200, 2400, 4800, 9600, "
                                   "19200, 38400, 57600, 115200")
                        .arg(baud),
                    kExitUsage);
}

// The framing list index of parity and stop bits.
int FramingIndexOf(const QString& parity, int stop) {
    // parity arrives lowercased from option parsing; the pairs map as e/1 to 0, o/1 to 1, n/2 to 2
    // and n/1 to 3, and any other pair, e.g. E with stop 2, is a usage error.
    if (parity == u"e" && stop == 1)
        return 0;
    if (parity == u"o" && stop == 1)
        return 1;
    if (parity == u"n")
        return stop == 2 ? 2 : 3;
    throw TCliError(QStringLiteral("--parity %1 --stop %2: the line settings offer E 1, O 1, N 1 "
                                   "and N 2")
                        .arg(parity.toUpper())
                        .arg(stop),
                    kExitUsage);
}

// HOST[:PORT] of --tcp or --rtu-tcp into the setting; port 502 unless given.
void SetHostAndPort(const QString& option, const QString& text, TModbusSetting& s) {
    // The last colon splits host from port: "plc:1502" gives host "plc" and port 1502, "plc" keeps
    // port 502, and "plc:" or ":502" are refused for a missing port or a missing host.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    s.Host = colon < 0 ? text : text.left(colon);
    s.Port = 502;
    if (colon >= 0) {
        bool ok = false;
        s.Port = text.mid(colon + 1).toInt(&ok);
        if (!ok || s.Port < 1 || s.Port > 65535)
            throw TCliError(option + QStringLiteral(": no port number in ") + text, kExitUsage);
    }
    if (s.Host.isEmpty())
        throw TCliError(option + QStringLiteral(": no host in ") + text, kExitUsage);
}

} // namespace

TCliSession::TCliSession(const TCliOptions& options, const QString& programPath)
    : Options_(options), ProgramPath_(programPath) {
    if (options.Oem)
        Oem_.SelectByOemId(*options.Oem);
    // An unknown brand number leaves Oem_ invalid, which becomes a usage error before anything
    // else is read.
    if (options.Oem && !Oem_.IsValid())
        throw TCliError(QStringLiteral("--oem: no brand %1").arg(*options.Oem), kExitUsage);
    SelectBrand(Oem_, ProgramNameFromPath(programPath, false));
    Settings_ = ReadStoredSettings(Oem_);
    // As the window does at its start: what the ports cannot take is replaced (and said).
    const auto replaced = ReplaceUnusableSettings(Settings_.Modbus);
    // --lang wins; otherwise SettleLanguage chooses from the stored language, the system locale
    // and the languages the brand offers.
    Language_ = options.Language.isEmpty()
                    ? SettleLanguage(LanguageCode(Settings_.Language), QLocale::system().name(),
                                     LanguageOfferOf(Oem_))
                    : options.Language;
    Oem_.SetLanguageIndex(LanguageIndexOf(Language_));
    // Translations load before the replacement message below is printed, so that message appears
    // in the chosen language.
    for (const char* unit : {"main", "cli", "report"})
        TranslateUnit(QLatin1String(unit), Language_);
    if (!replaced.empty())
        PrintMessage(
            FormatResource(rs_main::rseinstellersetzt.Text(), {ReplacementsText(replaced)}));
}

TCliSession::~TCliSession() {
    // The device connection is released before the databases are closed.
    Connection_.reset();
    Db_.CloseAll();
}

void TCliSession::OpenTemplate() {
    // Opens at most once per session; later calls return at once, so any command may call it.
    if (Db_.SQLite3ConTpl.Connected())
        return;
    const TStartEnvironment env = TStartEnvironment::FromApplication();
    // The template file name is the brand's templateDB value plus ".db", searched for in the
    // application's template folders.
    const TTemplateLookup lookup = FindTemplateDatabase(
        Oem_.GetValue(QStringLiteral("templateDB")) + QStringLiteral(".db"), env.TemplateFolders);
    if (!lookup.Found())
        throw TCliError(TemplateNotFoundMessage(lookup));
    Db_.SQLite3ConTpl.SetDatabaseName(lookup.Path);
    Db_.SQLite3ConTpl.Open(false);
    // The text table comes from the template, so it can load only once the template is open.
    LoadTexts();
}

void TCliSession::OpenDatabases(bool mayCreate) {
    // The template opens first, so a missing template is reported before anything touches the user
    // database.
    OpenTemplate();

    const QString path =
        Options_.Db.isEmpty() ? BrandUserDatabasePath(Oem_, Settings_) : Options_.Db;
    TDbConnection& user = Db_.SQLite3Con;
    // Without mayCreate a missing file is an error; with it, the missing file is handed to
    // OpenUserDatabase below.
    if (!QFileInfo::exists(path) && !mayCreate)
        throw TCliError(Format(rs_cli::rsnouserdb, {path}));
    // One program at a time on a user database, the window included: while another holds it,
    // the command is refused, naming that program.
    Lock_ = std::make_unique<TUserDbLock>(path);
    if (Lock_->TryLock() == TUserDbLock::lrHeldByOther)
        throw TCliError(UserDbInUseText(path, Lock_->Holder()));
    if (!QFileInfo::exists(path)) {
        OpenUserDatabase(Db_, path);
    } else {
        user.SetDatabaseName(path);
        user.Open(false);
        // A file without the user tables is refused, never replaced by a new database.
        const QStringList tables = user.TableNames();
        for (const char* table : {"mb_segment", "mb_node", "mb_parameter"}) {
            if (!tables.contains(QLatin1String(table), Qt::CaseInsensitive))
                throw TCliError(Format(rs_cli::rsnotuserdb, {path}));
        }
        // Only an existing file is upgraded; the new-file branch above goes straight to
        // OpenUserDatabase.
        UpgradeUserDatabase(Db_);
    }
    // ChosenDevice searches device addresses only in this segment.
    SegmentId_ = FirstSegmentId(Db_, 1);
}

void TCliSession::LoadTexts() {
    std::vector<TTextRow> rows;
    TDbQuery& q = Db_.SQLQueryTpl;
    q.Open(LoadTextsSql(Language_), 30);
    for (; !q.Eof(); q.Next()) {
        const QStringList fields = q.FieldNames();
        // Columns are taken by position, the id first and the text second, whatever their names.
        rows.push_back({q.FieldAsInteger(fields.value(0)), q.FieldAsString(fields.value(1))});
    }
    q.Close();
    // Brand tags in every text are replaced once, at load time.
    Texts_.Load(rows, [this](const QString& text) { return Oem_.ReplaceTags(text); });
}

std::string TCliSession::LookupText(int id) const {
    return Texts_.LookupText(id).toStdString();
}

TSetSourceContext TCliSession::SetContext() const {
    TSetSourceContext context;
    context.LookupText = [this](int32_t id) { return LookupText(id); };
    context.Brand = Oem_.GetValue(QStringLiteral("prog_name")).toStdString();
    context.Language = Language_.toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    // The time is written in ISO 8601 with its UTC offset, e.g. ending in +01:00.
    context.Time = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
    return context;
}

int TCliSession::ChosenDevice() {
    if (Options_.Node) {
        const std::optional<TDeviceRow> device = DeviceOfNode(Db_, *Options_.Node);
        if (!device)
            throw TCliError(Format(rs_cli::rsnonode, {QString::number(*Options_.Node)}));
        return device->Id;
    }
    // Without --node the address is used; value_or(0) covers commands such as read that may run
    // with neither option.
    const int address = Options_.Address.value_or(0);
    QStringList ids;
    for (const TDeviceRow& device : ListDevices(Db_, SegmentId_)) {
        if (device.Address == address)
            ids << QString::number(device.Id);
    }
    if (ids.isEmpty())
        throw TCliError(Format(rs_cli::rsnodeviceat, {QString::number(address)}));
    // Devices sharing an address are refused rather than guessed: e.g. ids 12 and 17 at address 5
    // give a message naming "5" and "12, 17".
    if (ids.size() > 1)
        throw TCliError(Format(rs_cli::rsseveraldev,
                               {QString::number(address), ids.join(QStringLiteral(", "))}));
    return ids.first().toInt();
}

TModbusSetting TCliSession::ConnectionSetting(std::optional<int> station) const {
    // Starts from the stored settings and overrides only what options give; the parser admits at
    // most one connection option, so the chain applies just that one.
    TModbusSetting s = Settings_.Modbus;
    const TCliOptions& o = Options_;
    if (!o.Tcp.isEmpty()) {
        s.Protocol = ProtocolTCP;
        SetHostAndPort(QStringLiteral("--tcp"), o.Tcp, s);
    } else if (!o.RtuTcp.isEmpty()) {
        s.Protocol = ProtocolRtuOverTcp;
        SetHostAndPort(QStringLiteral("--rtu-tcp"), o.RtuTcp, s);
    } else if (!o.Rtu.isEmpty()) {
        s.Protocol = ProtocolRTU;
        s.COMPort = o.Rtu;
    } else if (!o.Service.isEmpty()) {
        s.Protocol = ProtocolDevice;
        s.COMPort = o.Service;
        ApplyDeviceLineDefaults(s);
    }
    // Baud, parity and stop apply only when the result is RTU, whether from --rtu or the stored
    // protocol, and are ignored otherwise. With only --stop 2, parity defaults to E, a pair the
    // list lacks, so it is refused; --parity n alone gives N 1.
    if (s.Protocol == ProtocolRTU) {
        if (o.Baud)
            s.BaudRate = BaudIndexOf(*o.Baud);
        if (!o.Parity.isEmpty() || o.Stop)
            s.Parity = FramingIndexOf(o.Parity.isEmpty() ? QStringLiteral("e") : o.Parity,
                                      o.Stop.value_or(1));
    }
    // Timeout and station apply to every protocol; station replaces the stored address for this
    // connection only.
    if (o.Timeout)
        s.Timeout = *o.Timeout;
    if (station)
        s.Address = *station;
    return s;
}

TDeviceConnection& TCliSession::Connection(std::optional<int> station) {
    // The setting is built first, so a bad --baud or host throws before any connection object
    // exists.
    const TModbusSetting setting = ConnectionSetting(station);
    // One connection per session, created on first use; later calls only apply the new setting to
    // it, and its errors are printed as messages.
    if (!Connection_) {
        Connection_ = std::make_unique<TDeviceConnection>();
        Connection_->OnError = [](const QString& text) { PrintMessage(text); };
    }
    Connection_->ApplyConnectionSettings(setting);
    return *Connection_;
}
