// parsetta-cli: the program's parameter work on the command line (list, read, write, export,
// import, diff, report) on the same code, databases and settings as the window. It never opens
// a window; the service report draws with Qt's offscreen platform.
#include "cli_commands.h"
#include "cli_session.h"
#include "cli_terminal.h"

#include "app/app_settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

namespace {

// Qt's own notes (a missing runtime folder of the offscreen platform, say) are no message of
// this program; only its critical errors are passed on.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        PrintMessage(text);
}

int Run(const TCliOptions& options, const QString& programPath) {
    TCliSession session(options, programPath);
    const QString& c = options.Command;
    if (c == u"list")
        return CommandList(session);
    if (c == u"read")
        return CommandRead(session);
    if (c == u"write")
        return CommandWrite(session);
    if (c == u"export")
        return CommandExport(session);
    if (c == u"import")
        return CommandImport(session);
    if (c == u"diff")
        return CommandDiff(session);
    return CommandReport(session);
}

} // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCliParse parse = ParseCliArguments(arguments);
    const TCliOptions& options = parse.Options;
    if (options.Help) {
        PrintResult(CommandHelp(options.Command).trimmed());
        return kExitOk;
    }
    if (options.Version) {
        PrintResult(QStringLiteral("parsetta-cli ") + QLatin1String(kProgramVersion));
        return kExitOk;
    }
    if (!parse.Ok()) {
        PrintMessage(QStringLiteral("parsetta-cli: ") + parse.Error);
        PrintMessage(QStringLiteral("Try 'parsetta-cli --help'."));
        return kExitUsage;
    }
    // Fonts and pictures of the report need a GUI application; its platform is always the
    // offscreen one, so no display is needed and no window can appear.
    qInstallMessageHandler(QtMessages);
    std::unique_ptr<QCoreApplication> application;
    if (options.Command == u"report") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    try {
        return Run(options, QString::fromLocal8Bit(argv[0]));
    } catch (const TCliError& error) {
        PrintMessage(QString::fromStdString(error.what()));
        return error.ExitCode;
    } catch (const std::exception& error) {
        PrintMessage(QString::fromUtf8(error.what()));
        return kExitRefused;
    }
}
