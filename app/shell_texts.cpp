/*
 * Collects the current language's resource strings into the plain text bundles that the device
 * passes and the service report take, and builds two messages from resource patterns. One names
 * who holds the user database. The other says why a parameter file was refused. Each call reads
 * the strings anew, so a bundle holds the language that was current when it was built.
 */
#include "app/shell_texts.h"

#include "i18n/format_pattern.h"
#include "i18n/strings_cli.h"
#include "i18n/strings_main.h"
#include "i18n/strings_report.h"

#include <QDir>

// Each field is filled by calling Text() on its resource at this moment. A later change of
// language does not reach a bundle that was already returned.
TDeviceTexts TranslatedDeviceTexts() {
    TDeviceTexts texts;
    texts.NoDeviceFound = rs_main::rsnodevicefoun.Text();
    texts.ReadDevice = rs_main::rsreaddevice.Text();
    texts.WriteDevice = rs_main::rswritedevice.Text();
    texts.FreeAddress = rs_main::rserstadrfreim.Text();
    texts.NotPcMode = rs_main::rskeinpcmode.Text();
    texts.NodeNotFound = rs_main::rsselektiertes.Text();
    texts.TypeMismatch = rs_main::rsgeraetetypst.Text();
    texts.OtherDevice = rs_main::rsderdatensatz.Text();
    texts.AddressChangeFailed = rs_main::rsadressnderun.Text();
    texts.AddressNotWritten = rs_main::rsadrnichtgeschr.Text();
    texts.DeviceProtocol = rs_main::rsdevice.Text();
    // A reference into texts, so the cause strings land in the returned bundle and not in a copy.
    TCauseTexts& causes = texts.Causes;
    causes.NoSerialPort = rs_main::rsursportkeine.Text();
    causes.PortMissing = rs_main::rsursportfehlt.Text();
    causes.PortBusy = rs_main::rsursportbelegt.Text();
    causes.PortDenied = rs_main::rsursportrechte.Text();
    causes.PortError = rs_main::rsursportfehler.Text();
    causes.TcpRefused = rs_main::rsurstcpabgew.Text();
    causes.TcpHost = rs_main::rsurstcphost.Text();
    causes.TcpNoConnection = rs_main::rsurstcpzeit.Text();
    causes.TcpError = rs_main::rsurstcpfehler.Text();
    causes.NoAnswer = rs_main::rsurskeineantw.Text();
    causes.BadAnswers = rs_main::rsursfalsch.Text();
    causes.DeviceAnswered = rs_main::rsursgeraetantw.Text();
    // What a device says in its exception answer, in the user's language.
    texts.Results = {
        {ioAcknowledge, rs_main::rsdasgeraethat.Text()},
        {ioBusy, rs_main::rsdasgeraetist.Text()},
        {ioNACK, rs_main::rsdasgeraetkan.Text()},
        {ioMemoryParityError, rs_main::rsdasgeraetmel.Text()},
        {ioGatewayUnavailable, rs_main::rskeinwegdurch.Text()},
        {ioDeviceGatewayFailedToRespond, rs_main::rsdasgeraethin.Text()},
    };
    return texts;
}

TReportTexts TranslatedReportTexts() {
    using namespace rs_report;
    TReportTexts t;
    t.Title = rstitle.Text();
    t.DeviceData = rsdevicedata.Text();
    t.DeviceType = rsdevicetype.Text();
    t.TypeCode = rstypecode.Text();
    t.Firmware = rsfirmware.Text();
    t.Identification = rsidentific.Text();
    t.Address = rsaddress.Text();
    t.MeasuringPoint = rsmeasuring.Text();
    t.LastRead = rslastread.Text();
    t.LastWrite = rslastwrite.Text();
    t.Never = rsnever.Text();
    t.Wiring = rswiring.Text();
    t.Parameters = rsparameters.Text();
    t.Parameter = rsparameter.Text();
    t.Value = rsvalue.Text();
    t.Technician = rstechnician.Text();
    t.Date = rsdate.Text();
    t.Signature = rssignature.Text();
    return t;
}

// A holder with no program name is shown as "?". The database path gets the platform's separators.
// The pattern's arguments go in this order: path, program, process id, host.
QString UserDbInUseText(const QString& databasePath, const TUserDbLock::THolder& holder) {
    const QString program = holder.Program.isEmpty() ? QStringLiteral("?") : holder.Program;
    return FormatResource(rs_main::rsdiebenutzerda.Text(),
                          {QDir::toNativeSeparators(databasePath), program,
                           QString::number(holder.Pid), holder.Host});
}

// fpNone gives an empty string, so a caller can test isEmpty() to see whether there is anything to
// report. Each other case passes the path and the reader's detail. The size and version cases add
// the limit and the expected version that the file was measured against.
QString ParameterFileProblemText(const QString& path, const TFileReadResult& read) {
    const QString detail = QString::fromStdString(read.Detail);
    switch (read.Problem) {
    case fpNone:
        return {};
    case fpUnreadable:
        return FormatResource(rs_cli::rsfileunread.Text(), {path, detail});
    case fpTooLarge:
        return FormatResource(rs_cli::rsfiletoolarg.Text(),
                              {path, detail, QString::number(kMaxParameterFileBytes)});
    case fpVersion:
        return FormatResource(rs_cli::rsfileversion.Text(),
                              {path, detail, QString::number(kParameterFileVersion)});
    case fpDuplicateRow:
        return FormatResource(rs_cli::rsduplicatero.Text(), {path, detail});
    case fpBadRow:
        return FormatResource(rs_cli::rsfilebadrow.Text(), {path, detail});
    // Any Problem value not listed above falls to the general "not a parameter file" text.
    default:
        return FormatResource(rs_cli::rsnotparamfil.Text(), {path, detail});
    }
}
