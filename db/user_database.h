#pragma once

#include "db/database_set.h"

#include <QString>

// Makes a new, empty user database at path (folder chain included): the three tables, the first
// segment row, the template's common parameter rows and the empty history tables. Returns the id
// of that segment.
int CreateUserDatabase(TDatabaseSet& db, const QString& path);

// Adds to the open user database every column of the three column arrays that it lacks, and the
// history tables when it lacks them.
void UpgradeUserDatabase(TDatabaseSet& db);

// Adds the indexes of the user tables that the open user database lacks, each in a transaction
// of its own. An older file gains them at its first start; a file where they cannot be made (a
// read-only copy, say) still opens, only slower: the failure goes to the program log. Returns the
// number of indexes that could not be made.
int AddUserIndexes(TDatabaseSet& db);

// Copies the template's common parameter rows (pid 0) into a user database that has none of
// them (one that an older version left without them). Returns the number of rows copied.
int RestoreCommonRows(TDatabaseSet& db);

enum TUserDbOpening {
    udCreated,
    udUpgraded,
    udRepaired // upgraded, and the common rows it lacked were copied from the template
};

// Opens the user database at path for the start of the program: a file with all three tables is
// upgraded (given its indexes, and the common rows when it lacks them), anything else (no folder,
// no file, a missing table) is created anew.
TUserDbOpening OpenUserDatabase(TDatabaseSet& db, const QString& path);

// Copies every template parameter row of template node s to user node d in one multi-row insert.
void CopyParameters(TDatabaseSet& db, int s, int d);

// The id of the first segment of the user database, or fallback when it has none.
int FirstSegmentId(TDatabaseSet& db, int fallback);
