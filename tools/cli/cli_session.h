#pragma once

#include "app/app_settings.h"
#include "app/oem_info.h"
#include "cli_options.h"
#include "db/database_set.h"
#include "i18n/text_list.h"
#include "params/parameter_set_source.h"

#include <QString>
#include <memory>
#include <stdexcept>

class TDeviceConnection;
class TUserDbLock;

// A refusal that ends the command: its message goes to standard error, the exit status is 1
// (2 for usage).
struct TCliError : std::runtime_error {
    TCliError(const QString& message, int exitCode = kExitRefused)
        : std::runtime_error(message.toStdString()), ExitCode(exitCode) {}
    int ExitCode;
};

// What every command works with, set up as the window sets itself up: the brand, the stored
// settings (only read), the language, the template database and the user database with its
// first segment, and the template texts.
class TCliSession {
public:
    TCliSession(const TCliOptions& options, const QString& programPath);
    ~TCliSession();

    // Opens both databases; a missing user database is created only when mayCreate.
    void OpenDatabases(bool mayCreate);
    // Opens the template database and loads its texts (done by OpenDatabases too).
    void OpenTemplate();

    const TCliOptions& Options() const { return Options_; }
    TOemInfo& Oem() { return Oem_; }
    const TAppSettings& Settings() const { return Settings_; }
    const QString& Language() const { return Language_; }
    TDatabaseSet& Db() { return Db_; }
    int SegmentId() const { return SegmentId_; }

    // The device node the options choose (--node, or the one device at --address).
    int ChosenDevice();
    TSetSourceContext SetContext() const;
    std::string LookupText(int id) const;

    // The connection of the stored settings with the options' overrides, applied.
    TDeviceConnection& Connection(std::optional<int> station);

private:
    TModbusSetting ConnectionSetting(std::optional<int> station) const;
    void LoadTexts();

    TCliOptions Options_;
    TOemInfo Oem_;
    TAppSettings Settings_;
    QString Language_;
    QString ProgramPath_;
    TDbHooks Hooks_;
    TDatabaseSet Db_{&Hooks_};
    TTextList Texts_;
    int SegmentId_ = 1;
    std::unique_ptr<TDeviceConnection> Connection_;
    std::unique_ptr<TUserDbLock> Lock_;
};
