#pragma once
// Record files as the record windows read them.
//
// Once the numbering check has found a record clean, the row whose NUM text is
// "n" can only be the n-th row in append order, so a page or a plot range is
// one rowid-range query instead of one whole-table search per row; a record
// that is not clean gets an index of its NUM texts at its first lookup. What
// the check found is kept per file until the file changes (its header's
// change counter, size, time and identity tell), so an unchanged record is
// not checked again, and a changed one is checked once more.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace recorddb {
class Database;
class Error;
}  // namespace recorddb

namespace review {

// "NUM", "Time", "CH1" to "CH20": the fields a record window shows.
const std::vector<std::string>& ShownFields();
// The stored texts of ShownFields() of one row; nullopt for Null.
using RecordRow = std::vector<std::optional<std::string>>;

// The entries of the db folder (files and folders, hidden ones aside) whose
// names end in ".mdb" exactly, by name; none when the folder is missing.
QStringList ListRecordFiles();

// The path of a record file chosen by its name in the db folder, or nothing
// when the name is not one plain name of an existing file or folder there
// (empty, a folder separator, "..", or nothing of that name).
std::optional<QString> RecordPathOf(const QString& fileName);

// Opens a record for shared read-write use; a file that is not a record
// (not SQLite, no table DATA with the fields NUM, Time and CH1 to CH20) is
// refused with recorddb::Error and left untouched.
std::unique_ptr<recorddb::Database> OpenRecord(const QString& path);

// The renumbering pass, skipped while the file is unchanged since it was last
// found clean. Returns the row count after it.
long long NumberRecord(recorddb::Database& db, const QString& path);

// The rows the renumbering pass keeps (those holding a NUM), found without
// writing; the file is checked unless it is unchanged since its last check.
long long RowsAfterNumbering(recorddb::Database& db, const QString& path);

// How many times a record file has been checked (one whole-table read each).
long long RecordChecks();

// Entry i: the first row (append order) whose NUM is in place at first + i
// (recorddb::inPlace), or nothing when no row is.
// Checks the file first when it changed since it was last checked.
std::vector<std::optional<RecordRow>> RowsByNum(recorddb::Database& db, const QString& path, long long first,
                                                long long last);

// Closes without throwing: nothing of a record window is left to save.
void CloseQuietly(std::unique_ptr<recorddb::Database>& db);

// Whether a run in progress is writing the record file at a path. Installed
// by the main window; none installed: never.
using RecordWriterCheck = std::function<bool(const QString& filePath)>;
void SetRecordWriterCheck(RecordWriterCheck check);
bool RecordIsBeingWritten(const QString& filePath);

}  // namespace review
