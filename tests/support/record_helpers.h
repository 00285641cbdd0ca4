#pragma once
// Record files made and read outside the program: the sqlite3 C library to
// lay down a record as an earlier run would have left it, the sqlite3 shell
// to read it back as a user would.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A record file with table DATA (NUM, Time, Ch1 to Ch20, all text), one row
// per entry of nums (nullopt: NUM is Null). Time and channels are filled.
void WriteRecordFile(const QString& path, const std::vector<std::optional<std::string>>& nums);
// A record file whose rows hold exactly these texts: NUM, Time, Ch1 to Ch20
// (missing trailing fields are Null, nullopt is Null).
void WriteRecordRows(const QString& path, const std::vector<std::vector<std::optional<std::string>>>& rows);
// NUM texts "1" to "n".
std::vector<std::optional<std::string>> NumberedRows(int n);
// A record of n rows whose row k holds k times the channel number in every
// channel, so that each cell tells its row and channel.
void WriteMultiplesRecord(const QString& path, int n);

// Runs /usr/bin/sqlite3 on the file with one SQL text; one entry per output
// line ("|" between columns, NULL shown as "<null>").
QStringList SqliteShell(const QString& path, const QString& sql);
// Every stored row of a record file, in append order, as SqliteShell shows
// NUM, Time and Ch1 to Ch20.
QStringList StoredRows(const QString& path);

QByteArray FileBytes(const QString& path);

// Another program holding a record file through its own SQLite connection,
// for as long as the object lives: a write transaction that has written a
// row, an exclusive transaction, or an opening in WAL mode.
enum class Hold { Writing, Exclusive, Wal };
class RecordHeld {
public:
    RecordHeld(const QString& path, Hold how);
    ~RecordHeld();
    RecordHeld(const RecordHeld&) = delete;
    RecordHeld& operator=(const RecordHeld&) = delete;

private:
    struct sqlite3* db_ = nullptr;
};

// While it lives, the record engine waits only briefly for a held file.
class BriefBusyWait {
public:
    BriefBusyWait();
    ~BriefBusyWait();
    BriefBusyWait(const BriefBusyWait&) = delete;
    BriefBusyWait& operator=(const BriefBusyWait&) = delete;

private:
    std::chrono::milliseconds saved_;
};

// Device slot `slot` at list position `li` with a card of `channels`
// channels, every channel of the given function, no value yet (" ").
// Also lists the device name in the main window's device list.
void SetUpDevice(int slot, int li, int channels, const QString& function = QStringLiteral("DCV"));

// Readable texts in test failures.
#include <ostream>
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
