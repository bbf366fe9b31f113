#pragma once

#include "db/user_db_lock.h"
#include "devcomm/device_texts.h"
#include "params/parameter_file.h"
#include "params/report/service_report.h"

// The texts of the device passes and of the service report in the current language (the
// resource strings of units "main" and "report"), for the window and the command line alike.
TDeviceTexts TranslatedDeviceTexts();
TReportTexts TranslatedReportTexts();

// The refusal of a start whose user database another program holds, naming that program.
QString UserDbInUseText(const QString& databasePath, const TUserDbLock::THolder& holder);

// Why the parameter file at path was refused, in the current language (unit "cli").
QString ParameterFileProblemText(const QString& path, const TFileReadResult& read);
