/*
 * Lays down and reads back record files outside the program. Files are written through the sqlite3
 * C library and read back by running the sqlite3 shell as a separate process. WriteRecord builds
 * the fixed DATA table of NUM, Time and Ch1 to Ch20, and the public writers only decide what each
 * row binds. RecordHeld plays another connection that holds a record file, and BriefBusyWait
 * shortens the record engine's busy wait for its lifetime. SetUpDevice fills the shared device
 * tables and the main window's device list directly.
 */
#include "support/record_helpers.h"

#include <QFile>
#include <QProcess>
#include <sqlite3.h>
#include <functional>
#include <stdexcept>

#include "app/form1.h"
#include "app/forms.h"
#include "common/tables.h"
#include "common/vbcombo.h"
#include "platform/recorddb/recorddb.h"

namespace {

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    // The SQLite error text is copied before sqlite3_free releases it, then thrown; a null message
    // becomes "?".
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(why);
    }
}

}  // namespace

namespace {

// Creates the table and inserts rows through `bind`, which binds row i's 22 fields.
void WriteRecord(const QString& path, std::size_t count,
                 const std::function<void(sqlite3_stmt*, std::size_t)>& bind) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path.toStdString());
    // There are 22 columns in total: channel c gets placeholder ?(c+2), so Ch1 is ?3 and Ch20 is
    // ?22.
    std::string create = "CREATE TABLE \"DATA\" (\"NUM\" TEXT, \"Time\" TEXT";
    std::string insert = "INSERT INTO DATA VALUES (?1, ?2";
    for (int c = 1; c <= 20; ++c) {
        create += ", \"Ch" + std::to_string(c) + "\" TEXT";
        insert += ", ?" + std::to_string(c + 2);
    }
    create += ")";
    insert += ")";
    // DELETE journal mode leaves a single file behind, with no WAL side files.
    Exec(db, "PRAGMA journal_mode=DELETE");
    Exec(db, create.c_str());
    // All rows go in one transaction, so the file gets them in a single commit.
    Exec(db, "BEGIN");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &s, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        // Bindings are cleared before each row, so any field the row does not bind is stored as
        // Null rather than the previous row's value.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        bind(s, i);
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_finalize(s);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

}  // namespace

void WriteRecordRows(const QString& path, const std::vector<std::vector<std::optional<std::string>>>& rows) {
    WriteRecord(path, rows.size(), [&](sqlite3_stmt* s, std::size_t i) {
        // Fields past the 22nd are ignored; a short row leaves its remaining columns Null.
        for (std::size_t f = 0; f < rows[i].size() && f < 22; ++f)
            if (rows[i][f]) sqlite3_bind_text(s, int(f) + 1, rows[i][f]->c_str(), -1, SQLITE_TRANSIENT);
    });
}

void WriteRecordFile(const QString& path, const std::vector<std::optional<std::string>>& nums) {
    WriteRecord(path, nums.size(), [&](sqlite3_stmt* s, std::size_t i) {
        if (nums[i]) sqlite3_bind_text(s, 1, nums[i]->c_str(), -1, SQLITE_TRANSIENT);
        // SQLITE_STATIC is allowed here because a string literal outlives the statement.
        sqlite3_bind_text(s, 2, "2026/01/02 03:04:05", -1, SQLITE_STATIC);
        // Row i puts the same text in all 20 channels; for example, row 3 gets "+3.00000000E+00".
        const std::string v = "+" + std::to_string(i) + ".00000000E+00";
        for (int c = 0; c < 20; ++c) sqlite3_bind_text(s, c + 3, v.c_str(), -1, SQLITE_TRANSIENT);
    });
}

std::vector<std::optional<std::string>> NumberedRows(int n) {
    std::vector<std::optional<std::string>> rows;
    rows.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) rows.emplace_back(std::to_string(i));
    return rows;
}

void WriteMultiplesRecord(const QString& path, int n) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (int k = 1; k <= n; ++k) {
        std::vector<std::optional<std::string>> r{std::to_string(k), std::string("2026/01/02 03:04:05")};
        // Row k, channel c holds k*c; for example, row 3, Ch7 holds "21".
        for (int c = 1; c <= 20; ++c) r.emplace_back(std::to_string(k * c));
        rows.push_back(std::move(r));
    }
    WriteRecordRows(path, rows);
}

QStringList SqliteShell(const QString& path, const QString& sql) {
    QProcess p;
    // The arguments go straight to the process with no shell in between, so the SQL needs no
    // quoting.
    p.start(QStringLiteral("/usr/bin/sqlite3"),
            {QStringLiteral("-batch"), QStringLiteral("-nullvalue"), QStringLiteral("<null>"), path, sql});
    // The call throws if the shell runs past 10 s or exits nonzero; the error carries the shell's
    // standard error.
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + p.readAllStandardError().toStdString());
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    // Empty output gives an empty list rather than a list holding one empty string.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

QStringList StoredRows(const QString& path) {
    QString sql = QStringLiteral("select NUM, Time");
    for (int c = 1; c <= 20; ++c) sql += QStringLiteral(", Ch%1").arg(c);
    // Ordering by rowid gives the order in which the rows were appended.
    return SqliteShell(path, sql + QStringLiteral(" from DATA order by rowid"));
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    // An unreadable file gives empty bytes, the same result as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void SetUpDevice(int slot, int li, int channels, const QString& function) {
    Form1& f = forms::main();
    while (f.Combo1->ListCount() <= slot) f.Combo1->AddItem(QStringLiteral("SN%1").arg(f.Combo1->ListCount()));
    // The device count only grows, so setting up a lower slot never hides a higher one.
    DeviceCount = static_cast<std::int16_t>(std::max<int>(DeviceCount, slot + 1));
    DeviceIndex[slot] = static_cast<std::int16_t>(li);
    ChannelCount[li] = static_cast<std::int16_t>(channels);
    for (int c = 0; c < kChannels; ++c) {
        // The function table is indexed by list position and the value table by slot; channels
        // past the card's size get an empty function.
        ChannelFunction[li][c] = c < channels ? function : QString();
        f.run().ChannelValue[slot][c] = QStringLiteral(" ");
    }
}

RecordHeld::RecordHeld(const QString& path, Hold how) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    switch (how) {
    case Hold::Writing:
        // The transaction stays open with an uncommitted row, so this connection keeps its write
        // lock until destruction.
        Exec(db_, "BEGIN; INSERT INTO DATA (NUM) VALUES ('held')");
        break;
    case Hold::Exclusive:
        Exec(db_, "BEGIN EXCLUSIVE");
        break;
    case Hold::Wal:
        // The journal mode is switched on the file itself, then the table is read once; no
        // transaction is left open.
        Exec(db_, "PRAGMA journal_mode=WAL; SELECT count(*) FROM DATA");
        break;
    }
}

RecordHeld::~RecordHeld() {
    // ROLLBACK drops the held row and releases the lock; in the Wal case there is no transaction,
    // and the result is ignored.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

// The engine's current busy timeout is saved here and restored by the destructor.
BriefBusyWait::BriefBusyWait() : saved_(recorddb::engine().busyTimeout()) {
    recorddb::engine().setBusyTimeout(std::chrono::milliseconds(20));
}

BriefBusyWait::~BriefBusyWait() { recorddb::engine().setBusyTimeout(saved_); }
