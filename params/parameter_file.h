#pragma once

#include "params/parameter_set.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

// The parameter file of one device, in two forms:
// - JSON, the exchange form: keys in a fixed order and one parameter per line, so that a plain
//   text diff of two files shows the rows that differ;
// - CSV, for spreadsheets: "key,value" lines for the device data, an empty line, then a table
//   with one parameter per line under a line of column names.
// Reading either form checks everything before it gives a set: a file that is not a parameter
// file, of another version, cut short, too large or with a malformed row gives no set at all.

enum TFileFormat { ffJson, ffCsv };

// The largest file that is read; a device has some hundred rows, so this leaves ample room.
inline constexpr qint64 kMaxParameterFileBytes = 4 * 1024 * 1024;

std::string WriteParameterFile(const TParameterSet& set, TFileFormat format);

enum TFileProblem {
    fpNone,
    fpUnreadable,       // the file cannot be opened (Detail: the system's text)
    fpTooLarge,         // Detail: the file's size in bytes
    fpNotParameterFile, // not JSON or CSV of a parameter file (Detail: where and why)
    fpVersion,          // Detail: the version the file names
    fpBadRow,           // Detail: the row number and the field
    fpDuplicateRow      // Detail: the row's key
};

struct TFileReadResult {
    TFileProblem Problem = fpNone;
    std::string Detail;
    TParameterSet Set;
    bool Ok() const { return Problem == fpNone; }
};

// Reads a file's content; the form is told by its first character ("{" for JSON).
TFileReadResult ReadParameterFile(std::string_view content);
// Reads the file at path, refusing a file larger than kMaxParameterFileBytes before reading it.
TFileReadResult ReadParameterFileAt(const QString& path);

// The form a file name's extension stands for: ".csv" is CSV, anything else JSON.
TFileFormat FileFormatOfName(const QString& path);
