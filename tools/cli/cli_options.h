#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of parsetta-cli: "parsetta-cli [OPTIONS] COMMAND [ARGS]", options before or
// after the command.

enum TCliExit { kExitOk = 0, kExitRefused = 1, kExitUsage = 2 };

struct TCliOptions {
    QString Command;
    QStringList Args;
    bool Help = false;
    bool Version = false;
    // Databases, brand, language.
    QString Db;
    std::optional<int> Oem;
    QString Language;
    // The device: a node of the user database, or a station address.
    std::optional<int> Node;
    std::optional<int> Address;
    // The connection; without any of these the stored settings apply.
    QString Tcp;
    QString RtuTcp; // RTU frames over TCP to a serial device server
    QString Rtu;
    QString Service;
    std::optional<int> Baud;
    QString Parity;
    std::optional<int> Stop;
    std::optional<int> Timeout;
    // Command options.
    bool Yes = false;
    bool Json = false;
    bool WithIdentity = false;
    bool DryRun = false;
    bool Device = false;
    bool All = false;
    bool ExitCode = false;
    QString Format;
};

struct TCliParse {
    TCliOptions Options;
    QString Error; // empty when the command line is sound
    bool Ok() const { return Error.isEmpty(); }
};

// arguments: the program's arguments without the program itself.
TCliParse ParseCliArguments(const QStringList& arguments);

// The program's help, and the help of one command (the program's help for an unknown one).
QString ProgramHelp();
QString CommandHelp(const QString& command);
