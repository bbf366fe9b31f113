#pragma once

#include "db/database_set.h"

#include <QString>
#include <QStringList>

enum TBackupError {
    beNone,
    beSourceMissing,    // the file to copy from does not exist
    beNotADatabase,     // the chosen file does not open as an SQLite database
    beMissingTables,    // it opens, but lacks tables of the user database
    beCopyFailed,       // reading, writing or replacing a file failed
    beTargetIsDatabase, // the backup was to overwrite the user database file itself
    beReopenFailed,     // the user database could not be opened again after the restore
    beInUse             // another process holds the user database; the restore waited in vain
};

struct TBackupResult {
    TBackupError Error = beNone;
    // What went wrong in the words of the file system or SQLite; for beMissingTables the
    // missing table names joined by ", ".
    QString Detail;
    bool Ok() const { return Error == beNone; }
};

// Checks that path opens as a user database: an SQLite file that passes a quick integrity check
// and holds mb_segment, mb_node and mb_parameter. The file is only read.
TBackupResult CheckUserDatabaseFile(const QString& path);

// Copies the user database to target through SQLite's online backup, so the copy is a
// consistent database whatever the journal mode (a database in WAL mode keeps rows in its -wal
// file that a copy of the main file would miss). The copy is written beside target in the
// rollback-journal mode, one self-contained file, and renamed over target once complete.
// Closes the two user queries first and commits an open user transaction. Writes the
// program-log line of the backup.
TBackupResult BackupUserDatabase(TDatabaseSet& db, const QString& target);

// Replaces the content of the user database by source: source is checked first, then copied
// into the open database through SQLite's online backup, as one transaction under the
// database's own lock; missing columns and common rows are added afterwards. The file is never
// renamed, so a process that has it open reads the restored content instead of keeping a
// deleted file; a process that holds a lock on it past the busy time-out makes the restore
// fail with beInUse, and a failed restore leaves the database as it was. Works with source
// being the open file itself.
TBackupResult RestoreUserDatabase(TDatabaseSet& db, const QString& source);
