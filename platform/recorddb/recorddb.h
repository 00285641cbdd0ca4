#pragma once
// The record database engine: one SQLite file per record, reached through
// database / recordset objects shaped like the classic data-access calls the
// program is written against.
//
// Rows keep their append order (rowid order; the file is never vacuumed).
// A recordset is a cursor over rowids that fetches one row per move, so no
// call costs more for a bigger table (RecordCount and a where-query without
// index excepted). Every statement is reset before a call returns: no lock is
// held while the caller is back in its event loop.
//
// Every failure of the engine or the file is thrown as recorddb::Error.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recorddb {

class Error : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// The file is held by another connection (another program's transaction, or
// its WAL-mode opening) for longer than the busy timeout: a file in use, not
// a broken one. Nothing was changed by the call that threw it.
class Busy : public Error {
public:
    using Error::Error;
};

namespace detail {
struct Connection;
struct TableInfo;
}  // namespace detail

// A table to be created: a name and text fields in order.
// Names are plain identifiers (letters, digits, underscore); anything else
// is refused with Error.
class TableDef {
public:
    explicit TableDef(std::string name);
    void appendField(std::string name);

    const std::string& name() const { return name_; }
    const std::vector<std::string>& fields() const { return fields_; }

private:
    std::string name_;
    std::vector<std::string> fields_;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Rows of the recordset now (a count query); 0 only when it has none.
    long long RecordCount();

    // After the open, and after MoveFirst/MoveLast, the cursor stands on the
    // first/last row, or on no row (BOF and EOF both true) when there is none.
    // MoveNext past the last row gives EOF, MovePrevious before the first BOF;
    // MoveNext at EOF and MovePrevious at BOF throw. Any move drops an
    // AddNew/Edit that was not Update()d.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool isEOF() const;
    bool isBOF() const;

    // The current row's value as read when the cursor moved onto it (or the
    // edit buffer's while AddNew/Edit is pending); nullopt for Null. Field names are matched without regard to
    // case. Throws when there is no current row or no such field.
    std::optional<std::string> field(std::string_view name) const;
    // The current row's value when the file stores it as a number (a field of
    // numeric affinity) rather than as text; nullopt otherwise, and for a value
    // set by a pending AddNew/Edit.
    std::optional<double> number(std::string_view name) const;

    // AddNew: a new row, Null in every field not set, appended at the end of
    // the table by Update(); the cursor keeps its position.
    // Edit: changes the current row; Update() writes the fields that were set.
    // Outside a transaction each Update/Delete is its own transaction and is
    // on disk when it returns.
    void AddNew();
    void Edit();
    void setField(std::string_view name, std::string value);
    void Update();
    void CancelUpdate();
    // Removes the current row; the cursor stays on the deleted position
    // (no field can be read there) until it is moved.
    void Delete();

private:
    friend class Database;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

class Database {
public:
    ~Database();  // closes without Close(); a database being created is then discarded
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Creates the table, every field of type TEXT, in the given order.
    void appendTableDef(const TableDef& def);

    // "select * from <table>", rows in append order.
    std::unique_ptr<Recordset> openRecordset(std::string_view table);
    // "select * from <table> where <field>='<value>'"; the value is bound.
    std::unique_ptr<Recordset> openRecordsetWhere(std::string_view table, std::string_view field,
                                                  std::string value);
    // The whole column in row order, in one query.
    std::vector<std::optional<std::string>> readColumn(std::string_view table,
                                                       std::string_view field);
    // Rows whose field is not in place (inPlace() below) at the row's 1-based
    // position in row order. 0 means the column counts 1..n. One scan, no
    // writes.
    long long countOutOfSequence(std::string_view table, std::string_view field);
    // The table's field names, in table order, as the file spells them.
    std::vector<std::string> fieldNames(std::string_view table);
    // Why a row could not be written to the file now (read-only, removed),
    // or nullopt when it can.
    std::optional<std::string> writeProblem();

    // The same check, with what a reader by position needs besides: the row
    // count, the rows whose field holds a value (neither Null nor empty: the
    // rows a renumbering keeps) and the lowest and highest rowid (both 0
    // without rows).
    struct SequenceCheck {
        long long outOfSequence = 0;
        long long count = 0;
        long long withValue = 0;
        long long minRowid = 0;
        long long maxRowid = 0;
    };
    SequenceCheck checkSequence(std::string_view table, std::string_view field);
    // Every rowid in order, in one query.
    std::vector<long long> readRowids(std::string_view table);
    // For every n at which some row's field is in place, n and the rowid of
    // the first such row in row order; ordered by n. One query, no writes.
    std::vector<std::pair<long long, long long>> rowidsByPositionText(std::string_view table,
                                                                      std::string_view field);
    // The named fields of the rows whose rowid lies in from..to, in rowid
    // order, in one query.
    std::vector<std::vector<std::optional<std::string>>> readRowidRange(std::string_view table,
                                                                        const std::vector<std::string>& fields,
                                                                        long long from, long long to);

    // A read snapshot: from BeginRead to EndRead no other connection can
    // change the file. Nothing may be written meanwhile.
    void BeginRead();
    void EndRead();
    // The file's change counter (header bytes 24 to 27), raised by every
    // transaction that wrote to it. Read under BeginRead to be meaningful.
    std::uint32_t fileChangeCounter();

    // One transaction at a time; CommitTrans that fails rolls back and throws.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Closes the file (an open transaction is rolled back). A database made by
    // CreateDatabase appears under its name only here. Recordsets of a closed
    // database throw on use. A second Close does nothing.
    void Close();

private:
    friend class DBEngine;
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

class DBEngine {
public:
    // How long a call waits for a file that another connection holds before
    // it throws Busy.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }

    // A new empty database; Error if anything exists at path. The file is built
    // under a hidden temporary name in the same folder and moved to path by
    // Close(), never over an existing file.
    std::unique_ptr<Database> CreateDatabase(const std::string& path);
    // Opens an existing database for shared read-write use. Never creates a
    // file. A missing file, a file that is not a database, or one without the
    // table requiredTable holding the field requiredField is refused with Error
    // and left untouched.
    std::unique_ptr<Database> OpenDatabase(const std::string& path,
                                           std::string_view requiredTable = "DATA",
                                           std::string_view requiredField = "NUM");

private:
    // Long enough to ride out another connection's commit, short enough that
    // a lock held across the event loop by this very program does not freeze it.
    std::chrono::milliseconds busyTimeout_{2000};
};

// The text a field holds in place at the 1-based position n: its decimal
// digits, without sign, blank or leading zero, as SQLite's CAST(n AS TEXT)
// writes them.
std::string positionText(long long n);
// Whether a value is in place at n, as the numbering checks above decide:
// stored as text, exactly positionText(n) ("007", "7.0" and "7 " at 7 are
// not); stored as a number (a field of numeric affinity, which keeps the text
// "7" as 7 or 7.0), equal to n.
bool inPlace(const std::optional<std::string>& text, std::optional<double> number, long long n);
// The position n whose positionText() is `text`, or nullopt for any other text.
std::optional<long long> positionOfText(std::string_view text);

// The one engine object, made on first use.
DBEngine& engine();

// Deletes the database file and any journal beside it. True when the file
// existed and was removed.
bool removeDatabaseFiles(const std::string& path);

}  // namespace recorddb
