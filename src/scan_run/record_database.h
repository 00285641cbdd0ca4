#pragma once
// The record database file: where it lies, what its table holds, and the
// renumbering pass that the run and the record windows run before using it.
#include <QString>
#include <QStringList>
#include <string>

namespace recorddb {
class Database;
class Recordset;
}  // namespace recorddb

// The one table of a record and its 22 text fields, in file order:
// "NUM", "Time", "Ch1" to "Ch20".
inline constexpr const char* kRecordTable = "DATA";
QStringList RecordFieldNames();

// A record name the program accepts: it contains "Record" and is one plain
// file name (no "/" or "\", no "..", not hidden, no control characters, short
// enough for the file system). Anything else is "not recorded".
bool IsRecordName(const QString& name);

// The record file of a record name: the program's folder, "/db/", the name,
// ".mdb".
QString RecordFilePath(const QString& name);

// The path in the form the database engine takes.
std::string RecordFileArg(const QString& path);

// Deletes the rows without a NUM and numbers the others "1" to "n" in row
// (append) order; a NUM that already reads as its position as a number
// ("007" at 7) keeps its text. A record that is already numbered so is not
// written at all. Otherwise the whole pass is one transaction: a failure
// leaves the file as it was. Throws recorddb::Error on failure. Afterwards
// the recordset's position is unspecified: move before reading.
void RenumberRecord(recorddb::Recordset& rs, recorddb::Database& db);
