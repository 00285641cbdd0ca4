/*
 * Gives SQLite files a record-database interface. DBEngine opens or creates a file. Database runs
 * whole-table reads, a numbering check and transactions on it. Recordset walks one table,
 * optionally filtered on one field, row by row in rowid order, with AddNew and Edit changes
 * buffered until Update. A Database and its Recordsets share one Connection, which caches prepared
 * statements and table layouts and turns SQLite exceptions into Error or Busy naming the path and
 * action. A new database lives under a hidden temporary name and takes its real name only on
 * Close; if it is dropped unclosed, it is deleted.
 */
#include "platform/recorddb/recorddb.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <unordered_map>
#include <utility>

namespace recorddb {

namespace {

// Search bounds: fetch() ascending from kMinRowid finds the first row, and descending from
// kMaxRowid finds the last.
constexpr std::int64_t kMinRowid = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxRowid = std::numeric_limits<std::int64_t>::max();

const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Accepts only ASCII letters, digits and underscores, so a checked name can carry no quote or SQL
// syntax; "scan_1" passes, while "scan-1" and the empty string do not.
bool isIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// ASCII-only, case-insensitive comparison, as SQLite compares table and column names, so "Rowid"
// and "ROWID" are one name.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Names that SQLite resolves to the rowid itself; a field of that name would
// break the rowid cursor.
bool isRowidName(std::string_view s) {
    return sameName(s, "rowid") || sameName(s, "oid") || sameName(s, "_rowid_");
}

std::string checkedName(std::string_view s, const char* what) {
    if (!isIdentifier(s))
        throw Error(std::string("invalid ") + what + " name \"" + std::string(s) + "\"");
    return std::string(s);
}

// Quoted so that words like "Time" or "order" are never read as SQL.
std::string sqlName(std::string_view name) {
    // Names read back from the file never pass through isIdentifier, so embedded double quotes are
    // still doubled: a"b becomes "a""b".
    std::string out = "\"";
    for (char c : name) out += (c == '"') ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Another connection holds the file; the busy timeout ran out.
bool isBusy(const SQLite::Exception& e) { return (e.getExtendedErrorCode() & 0xff) == SQLITE_BUSY; }

// Replaces SQLite's generic text for the one case a user can act on, a file moved or deleted under
// an open connection.
std::string describe(const SQLite::Exception& e) {
    if (e.getExtendedErrorCode() == SQLITE_READONLY_DBMOVED)
        return "the file was removed or moved while it was open";
    return e.what();
}

std::string errnoText(int e) { return std::strerror(e); }

// Resolves a relative path against the current directory once, so the kept path and the messages
// that name it stay right if the directory changes; an empty path or a resolution error becomes
// Error.
std::string absolutePath(const std::string& path, const char* action) {
    if (path.empty()) throw Error(std::string(action) + ": no path given");
    std::error_code ec;
    auto abs = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) throw Error(path + ": " + action + ": " + ec.message());
    return abs.string();
}

// Flushes the directory entry, so that a rename into the directory survives a crash.
void syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the file itself is already synced
    ::close(fd);
}

// Journals go before the database file, so an interruption between the steps never leaves a
// journal without its database.
void removeWithJournals(const std::string& file) {
    for (const char* suffix : kJournalSuffixes) ::unlink((file + suffix).c_str());
    ::unlink(file.c_str());
}

// Resets its statement however the scope is left, so no read lock outlives
// the call that stepped it.
class StepScope {
public:
    explicit StepScope(SQLite::Statement& s) : s_(s) {}
    // tryReset does not throw, so the destructor is fine to run while an exception unwinds.
    ~StepScope() { s_.tryReset(); }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    SQLite::Statement& s_;
};

// The numbering check as one aggregate over the rows in rowid order: each
// value is weighed at its position (the rows counted so far) by inPlace()'s
// rule, in C++, which spares SQLite a text conversion of the position and an
// aggregate step per row; and counting positions here serves any rowid
// layout in the same single pass.
struct NumberingTally {
    // Rows seen so far, which is also the position of the row just counted.
    std::int64_t count;
    std::int64_t withoutValue;  // Null or empty: out of place wherever it lies
    std::int64_t misplaced;     // holding a value, not in place
    // First and last rowid seen; with rows in ascending order these are the smallest and largest
    // rowids.
    std::int64_t minRowid;
    std::int64_t maxRowid;
    std::int64_t unordered;     // a rowid not above the one before it
    // positionText(count), counted up in place rather than written anew.
    std::int64_t digitCount;
    // The decimal text of count, most significant digit first, with no terminating NUL; compared
    // by length through digitCount.
    char digits[24];
};

// Increments count and its digits together by carrying from the right, so "199" becomes "200".
// When every digit is 9, the digits shift right and a leading 1 is added, so "99" becomes "100";
// from zero digits the first row gives "1".
void countUp(NumberingTally& t) {
    ++t.count;
    auto i = t.digitCount;
    while (i > 0 && t.digits[i - 1] == '9') t.digits[--i] = '0';
    if (i > 0) {
        ++t.digits[i - 1];
        return;
    }
    std::memmove(t.digits + 1, t.digits, std::size_t(t.digitCount++));
    t.digits[0] = '1';
}

// Exact byte comparison with the position's digits, so "02" or "2.0" at position 2 is misplaced.
bool isPositionText(const NumberingTally& t, const char* text, int bytes) {
    if (bytes != t.digitCount) return false;
    for (int i = 0; i < bytes; ++i)
        if (text[i] != t.digits[i]) return false;
    return true;
}

constexpr const char* kNumberingFunction = "tbx_numbering";

// Arguments are the field's value and the rowid. Example, with values "1", 2.0, "", "x" in rowid
// order: positions 1 and 2 are in place, the empty text counts as without a value, and "x" at
// position 4 counts as misplaced.
void numberingStep(sqlite3_context* cx, int, sqlite3_value** v) {
    // Zeroed when a group starts.
    auto* t = static_cast<NumberingTally*>(sqlite3_aggregate_context(cx, sizeof(NumberingTally)));
    if (!t) return sqlite3_result_error_nomem(cx);
    const std::int64_t rowid = sqlite3_value_int64(v[1]);
    // The first row sets the lowest rowid; any later rowid not above the previous one marks the
    // scan unordered, and checkSequence then refuses the result.
    if (t->count == 0)
        t->minRowid = rowid;
    else if (rowid <= t->maxRowid)
        t->unordered = 1;
    t->maxRowid = rowid;
    // Counted before the value is weighed, so the first row is weighed at position 1.
    countUp(*t);
    const std::int64_t n = t->count;
    switch (sqlite3_value_type(v[0])) {
    case SQLITE_NULL:
        ++t->withoutValue;
        return;
    case SQLITE_INTEGER:
        if (sqlite3_value_int64(v[0]) != n) ++t->misplaced;
        return;
    case SQLITE_FLOAT:
        if (sqlite3_value_double(v[0]) != static_cast<double>(n)) ++t->misplaced;
        return;
    default: {  // text, or a blob taken as its bytes
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
        const int bytes = sqlite3_value_bytes(v[0]);
        // The length is tested before the pointer, so an empty value counts as without a value
        // whatever pointer the text call gave.
        if (bytes == 0) {
            ++t->withoutValue;
            return;
        }
        // A null pointer when bytes are present means the text conversion could not allocate.
        if (!text) return sqlite3_result_error_nomem(cx);
        if (!isPositionText(*t, text, bytes)) ++t->misplaced;
    }
    }
}

// Returns the tally as a blob that SQLite copies. With no rows the step never ran and no context
// exists, so a zeroed tally goes out and checkSequence reports a count of 0.
void numberingFinal(sqlite3_context* cx) {
    NumberingTally none{};
    const auto* t = static_cast<NumberingTally*>(sqlite3_aggregate_context(cx, 0));
    sqlite3_result_blob(cx, t ? t : &none, sizeof none, SQLITE_TRANSIENT);
}

// Only values stored as integer or real give a number; the text "5" gives nullopt, which makes
// inPlace compare the text instead.
std::optional<double> columnNumber(SQLite::Statement& s, int i) {
    const SQLite::Column c = s.getColumn(i);
    if (c.isInteger() || c.isFloat()) return c.getDouble();
    return std::nullopt;
}

// Copies by byte count, so text with embedded NUL bytes is kept whole; a null pointer for a value
// that is not SQL NULL becomes an empty string.
std::optional<std::string> columnValue(SQLite::Statement& s, int i) {
    const SQLite::Column c = s.getColumn(i);
    // A call for the text and one for its length, and the type only when
    // there is no text: a page asks 22 000 times.
    const char* text = c.getText(nullptr);
    if (!text && c.isNull()) return std::nullopt;
    return text ? std::string(text, std::size_t(c.getBytes())) : std::string();
}

}  // namespace

namespace detail {

// Read-only once built and held through shared_ptr by the connection's cache and by each Recordset
// on the table, so a recordset keeps its layout when the cache is cleared.
struct TableInfo {
    std::string name;                  // as the file spells it
    std::vector<std::string> columns;  // in table order

    // Position of the field in columns by case-insensitive name, or -1 when the table has no such
    // field.
    int index(std::string_view field) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (sameName(columns[i], field)) return int(i);
        return -1;
    }
};

// One SQLite connection with its statement and table caches, shared by the Database and every
// Recordset opened from it; all their SQLite access goes through here.
struct Connection {
    std::string path;       // the file SQLite has open
    std::string finalPath;  // set while being created: the name the file gets on Close
    std::unique_ptr<SQLite::Database> db;
    // Keyed by SQL text. Each statement sits in its own heap allocation, so the raw pointers
    // Recordset::Impl keeps stay valid as the map grows, until close() clears it.
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements;
    std::unordered_map<std::string, std::shared_ptr<const TableInfo>> tables;

    // While a new database still lives under its temporary name, messages name the path it will
    // get.
    const std::string& shownPath() const { return finalPath.empty() ? path : finalPath; }

    [[noreturn]] void fail(std::string_view action, std::string_view why) const {
        throw Error(shownPath() + ": " + std::string(action) + ": " + std::string(why));
    }

    [[noreturn]] void failBusy(std::string_view action, std::string_view why) const {
        throw Busy(shownPath() + ": " + std::string(action) + ": " + std::string(why));
    }

    // An exhausted busy timeout becomes Busy, so callers can tell a file in use from a broken one;
    // every other SQLite error becomes Error.
    [[noreturn]] void fail(std::string_view action, const SQLite::Exception& e) const {
        if (isBusy(e)) failBusy(action, describe(e));
        fail(action, describe(e));
    }

    void requireOpen(std::string_view action) const {
        if (!db) fail(action, "the database is closed");
    }

    // Runs f on an open connection and turns any SQLite exception into Error or Busy prefixed with
    // the path and action; an Error thrown inside f passes through unchanged.
    template <class F>
    auto guarded(std::string_view action, F&& f) -> decltype(f()) {
        requireOpen(action);
        try {
            return f();
        } catch (const SQLite::Exception& e) {
            fail(action, e);
        }
    }

    // Each distinct SQL text is prepared once and then reused; callers wrap every use in
    // StepScope, so the next user finds the statement reset.
    SQLite::Statement& statement(const std::string& sql) {
        auto it = statements.find(sql);
        if (it == statements.end())
            it = statements.emplace(sql, std::make_unique<SQLite::Statement>(*db, sql)).first;
        return *it->second;
    }

    // Runs a statement that returns no rows.
    void run(const std::string& sql) {
        SQLite::Statement& s = statement(sql);
        StepScope scope(s);
        s.exec();
    }

    // SQLite is in autocommit mode exactly when no transaction is open.
    bool inTransaction() const { return sqlite3_get_autocommit(db->getHandle()) == 0; }

    // Asks SQLite whether the file it opened is still at its path; if the file control itself
    // fails, the file counts as not moved.
    bool hasMoved() const {
        int moved = 0;
        return sqlite3_file_control(db->getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
               moved;
    }

    // Reading an unlinked file would go on "working" on the orphaned inode.
    void checkPresent(std::string_view action) const {
        if (hasMoved()) fail(action, "the file was removed or moved while it was open");
    }

    // The file stays writable through the descriptor SQLite already holds, so a
    // file made read-only, or removed, while open has to be noticed here.
    std::optional<std::string> writeProblem() const {
        if (hasMoved()) return "the file was removed or moved while it was open";
        struct stat st {};
        // stat goes by path, so a file removed or replaced at the path shows here even while
        // SQLite's descriptor still works.
        if (::stat(path.c_str(), &st) != 0) return errnoText(errno);
        // Read-only if no write bit is set for anyone, this process lacks write access, or SQLite
        // opened the file read-only.
        if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0 ||
            sqlite3_db_readonly(db->getHandle(), "main") == 1)
            return "the file is read-only";
        return std::nullopt;
    }

    void checkWritable(std::string_view action) const {
        if (auto problem = writeProblem()) fail(action, *problem);
    }

    // Looks each table up once per lowercased name. Later calls in any case return the cached
    // layout, with the name spelled as the file has it. A table that fails a check is not cached,
    // so the next call checks again.
    std::shared_ptr<const TableInfo> table(std::string_view name, std::string_view action) {
        const std::string key = lower(name);
        if (auto it = tables.find(key); it != tables.end()) return it->second;

        auto info = std::make_shared<TableInfo>();
        {
            SQLite::Statement& s =
                statement("SELECT name FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
            StepScope scope(s);
            s.bind(1, std::string(name));
            if (!s.executeStep()) fail(action, "no table " + std::string(name));
            info->name = s.getColumn(0).getString();
        }
        {
            SQLite::Statement& s = statement("SELECT name FROM pragma_table_info(?1)");
            StepScope scope(s);
            s.bind(1, info->name);
            while (s.executeStep()) info->columns.push_back(s.getColumn(0).getString());
        }
        for (const auto& c : info->columns)
            if (isRowidName(c)) fail(action, "table " + info->name + " has a field named " + c);
        // Refuses WITHOUT ROWID tables, which have no append order to walk.
        SQLite::Statement probe(*db, "SELECT rowid FROM " + sqlName(info->name) + " LIMIT 0");
        tables.emplace(key, info);
        return info;
    }

    // The SQL names of a table of the file and of one of its fields, for a
    // read of the file as it is now.
    struct FieldOfTable {
        std::string table;
        std::string field;
    };
    // Validates both names, checks that the file is still at its path, and resolves both names
    // case-insensitively to their quoted forms as the file spells them.
    FieldOfTable fieldOf(std::string_view table, std::string_view field, std::string_view action) {
        checkedName(table, "table");
        checkedName(field, "field");
        checkPresent(action);
        auto info = this->table(table, action);
        const int i = info->index(field);
        if (i < 0) fail(action, "no field " + std::string(field) + " in table " + info->name);
        return {sqlName(info->name), sqlName(info->columns[std::size_t(i)])};
    }

    // The function is registered per connection, and close() resets this flag along with the
    // connection.
    bool numberingRegistered = false;
    void registerNumbering() {
        if (numberingRegistered) return;
        // Direct only: no view or trigger of a file can call it.
        const int rc = sqlite3_create_function_v2(db->getHandle(), kNumberingFunction, 2,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                                  nullptr, numberingStep, numberingFinal, nullptr);
        if (rc != SQLITE_OK) fail("checkSequence", sqlite3_errstr(rc));
        numberingRegistered = true;
    }

    // journal_mode returns the mode now in force, so any answer other than delete means the switch
    // did not take, and the open fails.
    void setUp() {
        {
            SQLite::Statement s(*db, "PRAGMA journal_mode=DELETE");
            StepScope scope(s);
            if (!s.executeStep() || lower(s.getColumn(0).getString()) != "delete")
                fail("open", "cannot switch the file to journal mode DELETE");
        }
        // FULL makes SQLite sync at every commit, so a committed record survives a power loss.
        db->exec("PRAGMA synchronous=FULL");
    }

    // A memory map spares copying every page of a whole-table read into
    // SQLite's cache, but the first touch of each mapped stretch faults and
    // the close unmaps it all: a single read (the record windows open, read
    // once and close) loses about what it gains, so the file is mapped only
    // for a connection that reads the whole table again. Switched outside a
    // transaction only, so that no read sees pages of both kinds.
    int wholeTableReads = 0;
    bool mapped = false;
    // A connection's first whole-table read only counts. A later one outside a transaction maps
    // the file, and the map stays until close().
    void beforeWholeTableRead() {
        if (wholeTableReads++ == 0 || mapped || inTransaction()) return;
        db->exec("PRAGMA mmap_size=2147418112");  // as far as SQLite maps by default
        mapped = true;
    }

    // Returns at once when already closed. Clears every per-connection cache, so the fields match
    // a fresh connection. path and finalPath are left for Close() and the destructor.
    void close() noexcept {
        if (!db) return;
        statements.clear();  // every statement must be finalized before the close
        tables.clear();
        numberingRegistered = false;
        wholeTableReads = 0;
        mapped = false;
        db.reset();          // an open transaction is rolled back by the close
    }
};

}  // namespace detail

using detail::Connection;
using detail::TableInfo;

// ---------------------------------------------------------------- TableDef

TableDef::TableDef(std::string name) : name_(checkedName(name, "table")) {}

// Rejects invalid names, the names SQLite reserves for the rowid, and a name already appended in
// any letter case, so the CREATE TABLE built later never meets a duplicate column.
void TableDef::appendField(std::string name) {
    checkedName(name, "field");
    if (isRowidName(name)) throw Error("field name \"" + name + "\" is reserved");
    for (const auto& f : fields_)
        if (sameName(f, name)) throw Error("field \"" + name + "\" appended twice");
    fields_.push_back(std::move(name));
}

// ---------------------------------------------------------------- Recordset

struct Recordset::Impl {
    // Nowhere: a fetch found no row at all. BeforeFirst and AfterLast: a move stepped off one end.
    // OnRow: row holds the current record.
    enum class Pos { Nowhere, BeforeFirst, OnRow, AfterLast };
    enum class Pending { None, Add, Edit };

    std::shared_ptr<Connection> conn;
    std::shared_ptr<const TableInfo> table;
    int filterColumn = -1;  // -1: the whole table
    std::string filterValue;

    Pos pos = Pos::Nowhere;
    // Kept after Delete, so MoveNext and MovePrevious still continue from the deleted row's place.
    std::int64_t rowid = 0;
    bool deleted = false;
    std::vector<std::optional<std::string>> row;
    std::vector<std::optional<double>> rowNumbers;  // row's values stored as numbers

    Pending pending = Pending::None;
    std::vector<std::optional<std::string>> buffer;
    std::string setMask;  // '1' for each field set since AddNew/Edit

    // Pointers into the connection's statement cache, made on first use. Each depends only on the
    // table and the filter, so one of each serves the recordset for its lifetime.
    SQLite::Statement* forward = nullptr;
    SQLite::Statement* backward = nullptr;
    SQLite::Statement* counter = nullptr;
    SQLite::Statement* remover = nullptr;
    std::unordered_map<std::string, SQLite::Statement*> adders;  // by setMask
    std::unordered_map<std::string, SQLite::Statement*> editors;

    // Empty for a whole-table recordset, otherwise an equality test on the filter field bound at
    // parameter param; fetch binds the value at 2 and RecordCount at 1.
    std::string filterSql(int param) const {
        if (filterColumn < 0) return {};
        return " AND " + sqlName(table->columns[std::size_t(filterColumn)]) + "=?" + std::to_string(param);
    }

    int fieldIndex(std::string_view name) const {
        const int i = table->index(name);
        if (i < 0) conn->fail("field", "no field " + std::string(name) + " in table " + table->name);
        return i;
    }

    // Finds the nearest row at or after (ascending) / at or before the bound
    // and makes it current. False when there is none.
    bool fetch(bool ascending, std::int64_t bound) {
        // A reference to the member slot, so each direction's statement is built only once.
        SQLite::Statement*& slot = ascending ? forward : backward;
        if (!slot) {
            slot = &conn->statement("SELECT rowid, * FROM " + sqlName(table->name) + " WHERE rowid" +
                                    (ascending ? ">=" : "<=") + "?1" + filterSql(2) + " ORDER BY rowid" +
                                    (ascending ? "" : " DESC") + " LIMIT 1");
        }
        SQLite::Statement& s = *slot;
        StepScope scope(s);
        s.bind(1, static_cast<int64_t>(bound));
        if (filterColumn >= 0) s.bind(2, filterValue);
        if (!s.executeStep()) return false;
        // SELECT rowid, * gives one column per field plus the rowid; any other count means the
        // table was altered after its layout was read.
        if (s.getColumnCount() != int(table->columns.size()) + 1)
            conn->fail("move", "the layout of table " + table->name + " changed while open");
        rowid = s.getColumn(0).getInt64();
        row.resize(table->columns.size());
        rowNumbers.resize(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = columnValue(s, int(i) + 1);
            rowNumbers[i] = columnNumber(s, int(i) + 1);
        }
        deleted = false;
        return true;
    }

    // On a miss the old row's values are dropped, but rowid is left as it was.
    void land(bool found, Pos otherwise) {
        if (found) {
            pos = Pos::OnRow;
        } else {
            pos = otherwise;
            row.clear();
            rowNumbers.clear();
            deleted = false;
        }
    }

    void dropPending() {
        pending = Pending::None;
        buffer.clear();
        setMask.clear();
    }

    void requireRow(std::string_view action) const {
        if (pos != Pos::OnRow) conn->fail(action, "no current record");
        if (deleted) conn->fail(action, "the current record has been deleted");
    }

    void startPending(Pending p) {
        pending = p;
        // Every field starts unset. Update writes only the fields setField touched, so AddNew
        // leaves the rest to the table's defaults and Edit leaves them unchanged.
        buffer.assign(table->columns.size(), std::nullopt);
        setMask.assign(table->columns.size(), '0');
    }

    // One INSERT per set of fields written, cached by setMask. With columns a, b, c and mask "101"
    // it reads INSERT INTO "t" ("a", "c") VALUES (?1, ?2); with nothing set it inserts default
    // values.
    SQLite::Statement& adder() {
        SQLite::Statement*& slot = adders[setMask];
        if (!slot) {
            std::string names, params;
            int n = 0;
            for (std::size_t i = 0; i < setMask.size(); ++i) {
                if (setMask[i] != '1') continue;
                if (n++) {
                    names += ", ";
                    params += ", ";
                }
                names += sqlName(table->columns[i]);
                params += "?" + std::to_string(n);
            }
            slot = &conn->statement(n == 0 ? "INSERT INTO " + sqlName(table->name) + " DEFAULT VALUES"
                                           : "INSERT INTO " + sqlName(table->name) + " (" + names +
                                                 ") VALUES (" + params + ")");
        }
        return *slot;
    }

    // One UPDATE per set of fields written, cached by setMask. Mask "101" gives UPDATE "t" SET
    // "a"=?1, "c"=?2 WHERE rowid=?3. Update returns before this when nothing is set, so at least
    // one field is always present.
    SQLite::Statement& editor() {
        SQLite::Statement*& slot = editors[setMask];
        if (!slot) {
            std::string sets;
            int n = 0;
            for (std::size_t i = 0; i < setMask.size(); ++i) {
                if (setMask[i] != '1') continue;
                if (n++) sets += ", ";
                sets += sqlName(table->columns[i]) + "=?" + std::to_string(n);
            }
            slot = &conn->statement("UPDATE " + sqlName(table->name) + " SET " + sets + " WHERE rowid=?" +
                                    std::to_string(n + 1));
        }
        return *slot;
    }

    // Binds the set fields in column order from parameter 1, with nullopt bound as NULL, and
    // returns how many it bound, so the rowid goes at the next parameter.
    int bindBuffer(SQLite::Statement& s) const {
        int n = 0;
        for (std::size_t i = 0; i < setMask.size(); ++i) {
            if (setMask[i] != '1') continue;
            ++n;
            if (buffer[i])
                s.bind(n, *buffer[i]);
            else
                s.bind(n);
        }
        return n;
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
Recordset::~Recordset() = default;

// Counts with count(*) on every call. "WHERE 1" gives filterSql's leading AND something to attach
// to, and the filter value goes to parameter 1.
long long Recordset::RecordCount() {
    return d_->conn->guarded("RecordCount", [&] {
        if (!d_->counter) {
            d_->counter = &d_->conn->statement("SELECT count(*) FROM " + sqlName(d_->table->name) +
                                               (d_->filterColumn < 0 ? std::string() : " WHERE 1" + d_->filterSql(1)));
        }
        SQLite::Statement& s = *d_->counter;
        StepScope scope(s);
        if (d_->filterColumn >= 0) s.bind(1, d_->filterValue);
        s.executeStep();
        return static_cast<long long>(s.getColumn(0).getInt64());
    });
}

// Discards any pending AddNew or Edit; an empty table or filter result lands on Nowhere, where
// isBOF and isEOF are both true.
void Recordset::MoveFirst() {
    d_->conn->guarded("MoveFirst", [&] {
        d_->dropPending();
        d_->land(d_->fetch(true, kMinRowid), Impl::Pos::Nowhere);
    });
}

void Recordset::MoveLast() {
    d_->conn->guarded("MoveLast", [&] {
        d_->dropPending();
        d_->land(d_->fetch(false, kMaxRowid), Impl::Pos::Nowhere);
    });
}

void Recordset::MoveNext() {
    d_->conn->guarded("MoveNext", [&] {
        d_->dropPending();
        switch (d_->pos) {
        case Impl::Pos::Nowhere:
        case Impl::Pos::AfterLast:
            d_->conn->fail("MoveNext", "no current record (already at the end)");
        // Stepping forward from BeforeFirst reaches the first row again.
        case Impl::Pos::BeforeFirst:
            d_->land(d_->fetch(true, kMinRowid), Impl::Pos::Nowhere);
            break;
        case Impl::Pos::OnRow:
            // The comparison comes first so that rowid + 1 cannot overflow: a row at the largest
            // rowid has no next row and lands on AfterLast. From rowid 7 this fetches the first
            // row with rowid 8 or above.
            d_->land(d_->rowid != kMaxRowid && d_->fetch(true, d_->rowid + 1), Impl::Pos::AfterLast);
            break;
        }
    });
}

void Recordset::MovePrevious() {
    d_->conn->guarded("MovePrevious", [&] {
        d_->dropPending();
        switch (d_->pos) {
        case Impl::Pos::Nowhere:
        case Impl::Pos::BeforeFirst:
            d_->conn->fail("MovePrevious", "no current record (already at the beginning)");
        // Stepping back from AfterLast reaches the last row again.
        case Impl::Pos::AfterLast:
            d_->land(d_->fetch(false, kMaxRowid), Impl::Pos::Nowhere);
            break;
        case Impl::Pos::OnRow:
            // Mirrors MoveNext: the comparison stops rowid - 1 from overflowing below the smallest
            // rowid.
            d_->land(d_->rowid != kMinRowid && d_->fetch(false, d_->rowid - 1), Impl::Pos::BeforeFirst);
            break;
        }
    });
}

bool Recordset::isEOF() const { return d_->pos == Impl::Pos::Nowhere || d_->pos == Impl::Pos::AfterLast; }

bool Recordset::isBOF() const { return d_->pos == Impl::Pos::Nowhere || d_->pos == Impl::Pos::BeforeFirst; }

// While AddNew or Edit is pending, a set field reads back its buffered value. An unset field reads
// as null under AddNew and as the stored value under Edit.
std::optional<std::string> Recordset::field(std::string_view name) const {
    d_->conn->requireOpen("field");
    const auto i = std::size_t(d_->fieldIndex(name));
    if (d_->pending != Impl::Pending::None && d_->setMask[i] == '1') return d_->buffer[i];
    if (d_->pending == Impl::Pending::Add) return std::nullopt;
    d_->requireRow("field");
    return d_->row[i];
}

// Numbers reflect only what was read from the file, so none is given while a change is pending.
std::optional<double> Recordset::number(std::string_view name) const {
    d_->conn->requireOpen("number");
    const auto i = std::size_t(d_->fieldIndex(name));
    if (d_->pending != Impl::Pending::None) return std::nullopt;
    d_->requireRow("number");
    return d_->rowNumbers[i];
}

void Recordset::AddNew() {
    d_->conn->requireOpen("AddNew");
    d_->startPending(Impl::Pending::Add);
}

void Recordset::Edit() {
    d_->conn->requireOpen("Edit");
    d_->requireRow("Edit");
    d_->startPending(Impl::Pending::Edit);
}

void Recordset::setField(std::string_view name, std::string value) {
    d_->conn->requireOpen("setField");
    const auto i = std::size_t(d_->fieldIndex(name));
    if (d_->pending == Impl::Pending::None) d_->conn->fail("setField", "no AddNew or Edit in progress");
    d_->buffer[i] = std::move(value);
    d_->setMask[i] = '1';
}

// Checks run before any write: a pending change is required, and Edit needs a live current row. An
// Edit that set nothing ends without touching the file.
void Recordset::Update() {
    Connection& c = *d_->conn;
    c.requireOpen("Update");
    if (d_->pending == Impl::Pending::None) c.fail("Update", "no AddNew or Edit in progress");
    const bool adding = d_->pending == Impl::Pending::Add;
    if (!adding) {
        d_->requireRow("Update");
        if (d_->setMask.find('1') == std::string::npos) {  // nothing changed, nothing to write
            d_->dropPending();
            return;
        }
    }
    c.guarded("Update", [&] {
        // Inside a transaction, BeginTrans already checked the file and holds the write lock, so
        // only a write outside one checks here.
        if (!c.inTransaction()) c.checkWritable("Update");
        SQLite::Statement& s = adding ? d_->adder() : d_->editor();
        StepScope scope(s);
        const int n = d_->bindBuffer(s);
        if (!adding) s.bind(n + 1, static_cast<int64_t>(d_->rowid));
        s.exec();
        // Zero changes means the row was removed after it was read.
        if (!adding && c.db->getChanges() != 1) c.fail("Update", "the current record no longer exists");
    });
    // After AddNew the position does not move to the new row; after Edit the current row shows the
    // new texts.
    if (!adding) {
        for (std::size_t i = 0; i < d_->setMask.size(); ++i)
            if (d_->setMask[i] == '1') {
                d_->row[i] = std::move(d_->buffer[i]);
                d_->rowNumbers[i] = std::nullopt;  // as the file keeps it is read at the next move
            }
    }
    // The buffer is kept after a failed Update so the caller may retry.
    d_->dropPending();
}

void Recordset::CancelUpdate() {
    d_->conn->requireOpen("CancelUpdate");
    if (d_->pending == Impl::Pending::None) d_->conn->fail("CancelUpdate", "no AddNew or Edit in progress");
    d_->dropPending();
}

// Afterwards the recordset stays at the deleted row's place: field, number and Edit fail until a
// move, and MoveNext continues after its rowid.
void Recordset::Delete() {
    Connection& c = *d_->conn;
    c.requireOpen("Delete");
    d_->requireRow("Delete");
    d_->dropPending();
    c.guarded("Delete", [&] {
        if (!c.inTransaction()) c.checkWritable("Delete");
        if (!d_->remover)
            d_->remover = &c.statement("DELETE FROM " + sqlName(d_->table->name) + " WHERE rowid=?1");
        SQLite::Statement& s = *d_->remover;
        StepScope scope(s);
        s.bind(1, static_cast<int64_t>(d_->rowid));
        s.exec();
        if (c.db->getChanges() != 1) c.fail("Delete", "the current record no longer exists");
    });
    d_->deleted = true;
    d_->row.clear();
    d_->rowNumbers.clear();
}

// ---------------------------------------------------------------- Database

struct Database::Impl {
    std::shared_ptr<Connection> conn;

    // Validates names before touching the file, resolves the table and the optional filter field,
    // and lands on the first matching row, so a recordset with no match starts both BOF and EOF.
    std::unique_ptr<Recordset> open(std::string_view action, std::string_view table, const std::string* field,
                                    std::string value) {
        checkedName(table, "table");
        if (field) checkedName(*field, "field");
        return conn->guarded(action, [&] {
            conn->checkPresent(action);
            auto rs = std::make_unique<Recordset::Impl>();
            rs->conn = conn;
            rs->table = conn->table(table, action);
            if (field) {
                rs->filterColumn = rs->fieldIndex(*field);
                rs->filterValue = std::move(value);
            }
            rs->land(rs->fetch(true, kMinRowid), Recordset::Impl::Pos::Nowhere);
            return std::unique_ptr<Recordset>(new Recordset(std::move(rs)));
        });
    }
};

Database::Database(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

// A database from CreateDatabase that was never closed still has finalPath set; its temporary file
// and journals are removed instead of being renamed into place.
Database::~Database() {
    Connection& c = *d_->conn;
    const bool unfinished = c.db && !c.finalPath.empty();
    c.close();
    if (unfinished) removeWithJournals(c.path);  // never Close()d: not a record
}

// Every field is declared TEXT. The cached layout under that name is dropped, so a later lookup
// reads the new table from the file.
void Database::appendTableDef(const TableDef& def) {
    Connection& c = *d_->conn;
    if (def.fields().empty()) c.fail("appendTableDef", "table " + def.name() + " has no fields");
    c.guarded("appendTableDef", [&] {
        if (!c.inTransaction()) c.checkWritable("appendTableDef");
        std::string sql = "CREATE TABLE " + sqlName(def.name()) + " (";
        for (std::size_t i = 0; i < def.fields().size(); ++i)
            sql += (i ? ", " : "") + sqlName(def.fields()[i]) + " TEXT";
        sql += ")";
        c.db->exec(sql);
        c.tables.erase(lower(def.name()));
    });
}

std::unique_ptr<Recordset> Database::openRecordset(std::string_view table) {
    return d_->open("openRecordset", table, nullptr, {});
}

std::unique_ptr<Recordset> Database::openRecordsetWhere(std::string_view table, std::string_view field,
                                                        std::string value) {
    // Copied so that open() can take a pointer, where nullptr means no filter.
    const std::string f(field);
    return d_->open("openRecordsetWhere", table, &f, std::move(value));
}

// Returns one value per row in rowid order, with SQL NULL kept as nullopt.
std::vector<std::optional<std::string>> Database::readColumn(std::string_view table, std::string_view field) {
    Connection& c = *d_->conn;
    return c.guarded("readColumn", [&] {
        const auto tf = c.fieldOf(table, field, "readColumn");
        c.beforeWholeTableRead();
        SQLite::Statement& s = c.statement("SELECT " + tf.field + " FROM " + tf.table + " ORDER BY rowid");
        StepScope scope(s);
        std::vector<std::optional<std::string>> out;
        while (s.executeStep()) out.push_back(columnValue(s, 0));
        return out;
    });
}

long long Database::countOutOfSequence(std::string_view table, std::string_view field) {
    return checkSequence(table, field).outOfSequence;
}

std::vector<std::string> Database::fieldNames(std::string_view table) {
    checkedName(table, "table");
    Connection& c = *d_->conn;
    return c.guarded("fieldNames", [&] {
        c.checkPresent("fieldNames");
        return c.table(table, "fieldNames")->columns;
    });
}

std::optional<std::string> Database::writeProblem() {
    Connection& c = *d_->conn;
    c.requireOpen("writeProblem");
    return c.writeProblem();
}

// outOfSequence counts rows without a value plus rows whose value differs from their position.
// Values "1", "3", "" give count 3, withValue 2 and outOfSequence 2.
Database::SequenceCheck Database::checkSequence(std::string_view table, std::string_view field) {
    Connection& c = *d_->conn;
    return c.guarded("checkSequence", [&] {
        const auto tf = c.fieldOf(table, field, "checkSequence");
        c.beforeWholeTableRead();
        c.registerNumbering();
        // NOT INDEXED: the table's own scan, in rowid order, whatever index
        // another program put on the field.
        SQLite::Statement& s = c.statement(std::string("SELECT ") + kNumberingFunction + "(" + tf.field +
                                           ", rowid) FROM " + tf.table + " NOT INDEXED");
        StepScope scope(s);
        NumberingTally t{};
        // The aggregate gives exactly one row; a blob of any other size is not a tally from
        // numberingFinal.
        if (!s.executeStep() || s.getColumn(0).getBytes() != int(sizeof t))
            c.fail("checkSequence", "the check gave no result");
        std::memcpy(&t, s.getColumn(0).getBlob(), sizeof t);
        if (t.unordered) c.fail("checkSequence", "the rows did not come in rowid order");
        SequenceCheck out;
        out.count = t.count;
        out.withValue = t.count - t.withoutValue;
        out.outOfSequence = t.withoutValue + t.misplaced;
        out.minRowid = t.minRowid;
        out.maxRowid = t.maxRowid;
        return out;
    });
}

// Maps each position a row's value names to that row's rowid, sorted by position, keeping the
// first row in rowid order for each position. Rowids 5, 7, 9 holding "2", "1", "2" give (1, 7) and
// (2, 5).
std::vector<std::pair<long long, long long>> Database::rowidsByPositionText(std::string_view table,
                                                                            std::string_view field) {
    Connection& c = *d_->conn;
    return c.guarded("rowidsByPositionText", [&] {
        const auto tf = c.fieldOf(table, field, "rowidsByPositionText");
        c.beforeWholeTableRead();
        SQLite::Statement& s = c.statement("SELECT rowid, " + tf.field + " FROM " + tf.table + " ORDER BY rowid");
        StepScope scope(s);
        std::vector<std::pair<long long, long long>> out;
        while (s.executeStep()) {
            const SQLite::Column v = s.getColumn(1);
            if (v.isNull()) continue;
            std::optional<long long> n;
            if (v.isInteger()) {
                n = v.getInt64();
            } else if (v.isFloat()) {
                const double d = v.getDouble();
                // Whole numbers within the range where a double holds every one.
                if (d >= 1 && d <= 9007199254740992.0 && d == std::floor(d)) n = static_cast<long long>(d);
            } else {
                // Text counts only as plain digits without a leading zero, so "007" and "7a" give
                // nothing.
                n = positionOfText(std::string_view(v.getText(), std::size_t(v.getBytes())));
            }
            // Integer values of zero or below name no position and are skipped.
            if (n && *n >= 1) out.emplace_back(*n, s.getColumn(0).getInt64());
        }
        // Stable: of the rows holding one text, the first in row order stays first.
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // After the stable sort, unique keeps the first pair of each run with the same position.
        out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                  out.end());
        return out;
    });
}

// Every rowid of the table in ascending order.
std::vector<long long> Database::readRowids(std::string_view table) {
    checkedName(table, "table");
    Connection& c = *d_->conn;
    return c.guarded("readRowids", [&] {
        c.checkPresent("readRowids");
        c.beforeWholeTableRead();
        auto info = c.table(table, "readRowids");
        SQLite::Statement& s = c.statement("SELECT rowid FROM " + sqlName(info->name) + " ORDER BY rowid");
        StepScope scope(s);
        std::vector<long long> out;
        while (s.executeStep()) out.push_back(s.getColumn(0).getInt64());
        return out;
    });
}

// Both bounds are inclusive, and from above to gives no rows. Each row holds the requested fields
// in the order given, matched case-insensitively.
std::vector<std::vector<std::optional<std::string>>> Database::readRowidRange(
    std::string_view table, const std::vector<std::string>& fields, long long from, long long to) {
    checkedName(table, "table");
    if (fields.empty()) throw Error("readRowidRange: no fields given");
    for (const auto& f : fields) checkedName(f, "field");
    Connection& c = *d_->conn;
    return c.guarded("readRowidRange", [&] {
        c.checkPresent("readRowidRange");
        auto info = c.table(table, "readRowidRange");
        std::string names;
        for (const auto& f : fields) {
            const int i = info->index(f);
            if (i < 0) c.fail("readRowidRange", "no field " + f + " in table " + info->name);
            names += (names.empty() ? "" : ", ") + sqlName(info->columns[std::size_t(i)]);
        }
        SQLite::Statement& s = c.statement("SELECT " + names + " FROM " + sqlName(info->name) +
                                           " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
        StepScope scope(s);
        s.bind(1, static_cast<int64_t>(from));
        s.bind(2, static_cast<int64_t>(to));
        std::vector<std::vector<std::optional<std::string>>> out;
        const int n = int(fields.size());
        while (s.executeStep()) {
            auto& row = out.emplace_back(std::size_t(n));
            for (int i = 0; i < n; ++i) row[std::size_t(i)] = columnValue(s, i);
        }
        return out;
    });
}

// BEGIN DEFERRED takes no lock by itself, so a reading statement follows to take the lock now.
void Database::BeginRead() {
    Connection& c = *d_->conn;
    c.guarded("BeginRead", [&] {
        if (c.inTransaction()) c.fail("BeginRead", "a transaction is already open");
        c.run("BEGIN DEFERRED");
        // The first read takes the shared lock, held until EndRead.
        try {
            SQLite::Statement& s = c.statement("SELECT count(*) FROM sqlite_master");
            StepScope scope(s);
            s.executeStep();
        } catch (...) {
            // Rolls back the BEGIN, so no empty transaction stays open when the first read fails,
            // for instance with Busy.
            c.run("ROLLBACK");
            throw;
        }
    });
}

// Commits whatever transaction is open, read or write; with none open it does nothing.
void Database::EndRead() {
    Connection& c = *d_->conn;
    c.guarded("EndRead", [&] {
        if (c.inTransaction()) c.run("COMMIT");
    });
}

// Reads four bytes at offset 24 of the file header and assembles them most significant byte first:
// bytes 00 00 01 02 give 258.
std::uint32_t Database::fileChangeCounter() {
    Connection& c = *d_->conn;
    return c.guarded("fileChangeCounter", [&] {
        // Through SQLite's own descriptor: opening and closing another one on
        // the file would drop the locks SQLite holds on it.
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(c.db->getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods)
            c.fail("fileChangeCounter", "the file cannot be read");
        unsigned char b[4] = {};
        if (file->pMethods->xRead(file, b, 4, 24) != SQLITE_OK) c.fail("fileChangeCounter", "the header cannot be read");
        return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    });
}

// BEGIN IMMEDIATE takes the write lock at once, so a file held by another connection fails here
// with Busy rather than at the first write.
void Database::BeginTrans() {
    Connection& c = *d_->conn;
    c.guarded("BeginTrans", [&] {
        if (c.inTransaction()) c.fail("BeginTrans", "a transaction is already open");
        c.checkWritable("BeginTrans");
        c.run("BEGIN IMMEDIATE");
    });
}

void Database::CommitTrans() {
    Connection& c = *d_->conn;
    c.guarded("CommitTrans", [&] {
        if (!c.inTransaction())
            c.fail("CommitTrans", "no transaction is open (an error may have rolled it back)");
        // Checked before committing, since SQLite's open descriptor could still write to a file
        // that was moved or made read-only.
        std::optional<std::string> problem = c.writeProblem();
        bool busy = false;
        if (!problem) {
            try {
                c.run("COMMIT");
                return;
            } catch (const SQLite::Exception& e) {
                problem = describe(e);
                busy = isBusy(e);
            }
        }
        // Never leave the transaction hanging after a failed commit.
        if (c.inTransaction()) {
            try {
                c.run("ROLLBACK");
            } catch (const SQLite::Exception&) {
                // The close rolls it back at the latest.
            }
        }
        // A busy failure stays Busy after the rollback, so callers can retry the whole
        // transaction.
        if (busy) c.failBusy("CommitTrans", "the transaction was rolled back: " + *problem);
        c.fail("CommitTrans", "the transaction was rolled back: " + *problem);
    });
}

void Database::Rollback() {
    Connection& c = *d_->conn;
    c.guarded("Rollback", [&] {
        if (!c.inTransaction()) c.fail("Rollback", "no transaction is open");
        c.run("ROLLBACK");
    });
}

// Returns quietly when already closed. For a new database it closes the connection, then renames
// the temporary file to its target without replacing anything; on failure the temporary file is
// deleted and Error is thrown.
void Database::Close() {
    Connection& c = *d_->conn;
    if (!c.db) return;
    c.close();
    if (c.finalPath.empty()) return;

    // A new database takes its name only now, and never over anything.
    const std::string tmp = c.path;
    const std::string target = c.finalPath;
    // Updated before the rename, so the connection now names the target; a second Close returns
    // early because the connection is closed.
    c.path = target;
    c.finalPath.clear();

    struct stat st {};
    // Stale journals are removed only when no file of the target name exists; journals beside an
    // existing file are left to that file.
    if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT) {
        // A journal without its database would be played into the new file.
        for (const char* suffix : kJournalSuffixes) ::unlink((target + suffix).c_str());
    }
    int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // link fails with EEXIST when the target exists, so the fallback never replaces a file either.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        rc = ::link(tmp.c_str(), target.c_str());  // no atomic no-replace rename on this file system
        if (rc == 0) ::unlink(tmp.c_str());
    }
    if (rc != 0) {
        const int e = errno;
        removeWithJournals(tmp);
        throw Error(target + ": Close: " +
                    (e == EEXIST ? std::string("a file of that name appeared while the database was made")
                                 : errnoText(e)));
    }
    // The rename is made durable once it has succeeded.
    syncDirectory(std::filesystem::path(target).parent_path().string());
}

// ---------------------------------------------------------------- DBEngine

std::unique_ptr<Database> DBEngine::CreateDatabase(const std::string& path) {
    // Refuses an existing name, even a dangling symbolic link, since lstat does not follow links;
    // errors other than a missing name are reported with errno's text.
    const std::string target = absolutePath(path, "CreateDatabase");
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) throw Error(target + ": CreateDatabase: a file of that name exists");
    if (errno != ENOENT) throw Error(target + ": CreateDatabase: " + errnoText(errno));

    const std::filesystem::path p(target);
    const std::string dir = p.parent_path().string();
    const std::string base = p.filename().string();
    if (base.empty()) throw Error(target + ": CreateDatabase: not a file name");

    // Hidden, and not ending in the record extension, so no listing shows it.
    std::random_device rd;
    std::string tmp;
    for (int attempt = 0;; ++attempt) {
        char suffix[17];
        // Sixteen hex digits from two random 32-bit draws. O_EXCL turns a clash into a retry with
        // new digits, for at most 102 tries.
        std::snprintf(suffix, sizeof suffix, "%08x%08x", rd(), rd());
        tmp = dir + "/." + base + "." + suffix + ".tmp";
        const int fd = ::open(tmp.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (errno != EEXIST || attempt > 100) throw Error(target + ": CreateDatabase: " + errnoText(errno));
    }

    auto conn = std::make_shared<Connection>();
    conn->path = tmp;
    conn->finalPath = target;
    try {
        // SQLite treats the zero-length file just created as an empty database.
        conn->db = std::make_unique<SQLite::Database>(tmp, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX,
                                                      int(busyTimeout_.count()));
        conn->setUp();
    } catch (const std::exception& e) {
        conn->close();
        removeWithJournals(tmp);
        // An Error raised by setUp already names the target; other exceptions get the target and
        // action added.
        if (dynamic_cast<const Error*>(&e)) throw;
        throw Error(target + ": CreateDatabase: " + e.what());
    }
    auto impl = std::make_unique<Database::Impl>();
    impl->conn = std::move(conn);
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

std::unique_ptr<Database> DBEngine::OpenDatabase(const std::string& path, std::string_view requiredTable,
                                                 std::string_view requiredField) {
    checkedName(requiredTable, "table");
    checkedName(requiredField, "field");
    const std::string file = absolutePath(path, "OpenDatabase");
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) throw Error(file + ": OpenDatabase: " + errnoText(errno));
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (!S_ISREG(st.st_mode)) throw Error(file + ": OpenDatabase: not a file");

    auto conn = std::make_shared<Connection>();
    conn->path = file;
    try {
        // Without OPEN_CREATE: a name that vanished meanwhile is not recreated.
        // Each connection is used by one thread only: no mutex around every call.
        conn->db = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX,
                                                      int(busyTimeout_.count()));
        // The layout is checked by reading only; nothing is written to a file
        // that turns out not to be a record.
        auto info = conn->table(requiredTable, "OpenDatabase: not a record database");
        if (info->index(requiredField) < 0)
            conn->fail("OpenDatabase: not a record database", "table " + info->name + " has no field " + std::string(requiredField));
        // The journal and sync settings are applied only once the file has proved to be a record
        // database.
        conn->setUp();
    } catch (const Error&) {
        conn->close();
        throw;
    } catch (const SQLite::Exception& e) {
        conn->close();
        // A file held by another program is a record in use, not a foreign file.
        if (isBusy(e)) throw Busy(file + ": OpenDatabase: " + describe(e));
        throw Error(file + ": OpenDatabase: not a record database: " + describe(e));
    }
    auto impl = std::make_unique<Database::Impl>();
    impl->conn = std::move(conn);
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

void DBEngine::setBusyTimeout(std::chrono::milliseconds timeout) { busyTimeout_ = timeout; }

// The text a field holds at position n, in plain decimal: 12 gives "12".
std::string positionText(long long n) { return std::to_string(n); }

// The rule numberingStep applies row by row: a stored number must equal n; otherwise the text must
// equal positionText(n) exactly. With neither, the row is out of place.
bool inPlace(const std::optional<std::string>& text, std::optional<double> number, long long n) {
    if (number) return *number == static_cast<double>(n);
    return text && *text == positionText(n);
}

// Inverse of positionText for positive numbers: "42" gives 42, while "", "042", "-4" and any text
// of 19 or more characters give nothing. Eighteen digits stay below the 64-bit limit, so the sum
// cannot overflow.
std::optional<long long> positionOfText(std::string_view text) {
    // Digits without a leading zero, short enough for a 64-bit number.
    if (text.empty() || text.size() > 18 || text[0] == '0') return std::nullopt;
    long long n = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        n = n * 10 + (ch - '0');
    }
    return n;
}

// A function-local static, built on first use and shared by every caller.
DBEngine& engine() {
    static DBEngine theEngine;
    return theEngine;
}

// Returns true only if the database file itself was unlinked; journal removals are not reported,
// and an empty path removes nothing.
bool removeDatabaseFiles(const std::string& path) {
    if (path.empty()) return false;
    // Journals first: a journal left behind without its database would later
    // be played into a new file of the same name.
    for (const char* suffix : kJournalSuffixes) ::unlink((path + suffix).c_str());
    return ::unlink(path.c_str()) == 0;
}

}  // namespace recorddb
