#pragma once
// The record database file: where it lies, what its table holds, and the
// renumbering pass that the run and the record windows run before using it.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace recorddb {
class Database;
class Error;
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

// Why no row could be written to the record file at path, or nullopt when
// rows can be: a missing or read-only record folder (for a file still to be
// made), a file that is no record, is read-only, or whose table lacks a field
// of a row; or a file that another program holds (inUse). Writes nothing;
// the file is left as it is.
struct RecordProblem {
    QString reason;
    bool inUse = false;
};
std::optional<RecordProblem> RecordWriteProblem(const QString& path);

// Deletes the rows without a NUM and numbers the others "1" to "n" in row
// (append) order; every NUM that is not in place (recorddb::inPlace: exactly
// the digits of its position, or a number of that value in a field of numeric
// affinity) is rewritten, so that a lookup by its position finds it. A record
// that is already numbered so is not written at all. Otherwise the whole pass is one transaction: a failure
// leaves the file as it was. Throws recorddb::Error on failure. Afterwards
// the recordset's position is unspecified: move before reading. Returns how
// many rows were deleted.
long long RenumberRecord(recorddb::Recordset& rs, recorddb::Database& db);

// Tells the operator how many rows renumbering removed from the record file
// at path; says nothing when it removed none. Every caller of RenumberRecord
// reports through this.
void TellRemovedRows(const QString& path, long long removed);

// The operator's words for a record file that another program holds.
QString RecordInUseText(const QString& path);
// What the operator is told when a record file could not be used: the file
// name and `refusal` ("cannot be shown as a record; it was left unchanged."),
// then the engine's reason; for a file in use by another program,
// RecordInUseText() instead.
QString RecordFailureText(const QString& path, const recorddb::Error& e, const QString& refusal);
