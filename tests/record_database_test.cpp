// The record file of a device: creation, opening with the renumbering pass,
// the rows the run appends, and files that are not records.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "app/form1.h"
#include "common/tables.h"
#include "platform/recorddb/recorddb.h"
#include "scan_run/record_database.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"

namespace {

using Nums = std::vector<std::optional<std::string>>;

// Every test here records for slot 0, set up as a 10-channel device; the helpers drive Form1's
// record functions for that slot.
class RecordDatabaseTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        F();
        SetUpDevice(0, 0, 10);
    }

    // Record files sit in DbFolder as the name plus ".mdb", and the tests read them with
    // SqliteShell.
    QString PathOf(const QString& name) const { return DbFolder() + "/" + name + ".mdb"; }

    // The run's preparation for slot 0 recording into `name`.
    void Prepare(const QString& name) {
        DeviceDatabase[0] = name;
        std::int16_t slot = 0;
        // CreateRecordDatabase sets DbPath and makes the file only where none exists;
        // OpenRecordDatabase then sets RecordDb and NumBase, renumbering old rows first.
        F().CreateRecordDatabase(slot);
        F().run().RowCount[0] = 0;
        F().OpenRecordDatabase(slot);
    }

    void StoreRow(const QString& value) {
        // Each call stores one row with all 10 channels set to the same text at a fixed scan time;
        // its NUM follows NumBase, so with NumBase 3 the row gets NUM 4.
        for (int c = 0; c < 10; ++c) F().run().ChannelValue[0][c] = value;
        F().run().ScanTime = QDateTime(QDate(2026, 12, 14), QTime(15, 4, 5));
        std::int16_t slot = 0;
        F().StoreScanRow(slot);
    }

    void Close() {
        std::int16_t slot = 0;
        F().CloseRecordDatabase(slot);
    }
};

TEST_F(RecordDatabaseTest, NewRecordGetsTheEmptyTableAndNumbersFromOne) {
    DeviceDatabase[0] = "Record1";
    std::int16_t slot = 0;
    // Creating the record makes only the file, with an empty DATA table; nothing is open until
    // OpenRecordDatabase.
    F().CreateRecordDatabase(slot);
    EXPECT_EQ(F().run().DbPath[0], PathOf("Record1"));
    ASSERT_TRUE(QFileInfo(PathOf("Record1")).isFile());
    // Nothing but the finished file in the folder.
    EXPECT_EQ(QDir(DbFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Record1.mdb"});

    const QString path = PathOf("Record1");
    EXPECT_EQ(SqliteShell(path, "SELECT name FROM sqlite_master"), QStringList{"DATA"});
    QStringList fields;
    for (const QString& f : RecordFieldNames()) fields << f + "|TEXT";
    // Every field of DATA is TEXT, in the order RecordFieldNames gives.
    EXPECT_EQ(SqliteShell(path, "SELECT name, type FROM pragma_table_info('DATA')"), fields);
    EXPECT_EQ(SqliteShell(path, "SELECT count(*) FROM DATA"), QStringList{"0"});

    F().OpenRecordDatabase(slot);
    ASSERT_TRUE(F().run().RecordDb[0]);
    // An empty table gives NumBase 0, so the first stored rows are numbered 1 and 2.
    EXPECT_EQ(F().run().NumBase[0], 0);
    StoreRow("+1.00000000E+00");
    StoreRow("+2.00000000E+00");
    Close();

    // A 10-channel device: Ch11 to Ch20 hold one blank.
    QString row = "1|2026/12/14 15:04:05";
    for (int c = 1; c <= 10; ++c) row += "|+1.00000000E+00";
    for (int c = 11; c <= 20; ++c) row += "| ";
    const QStringList rows = SqliteShell(path, "SELECT * FROM DATA ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], row);
    EXPECT_TRUE(rows[1].startsWith("2|2026/12/14 15:04:05|+2.00000000E+00|"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// Opening renumbers the old rows 1 to n in rowid order, keeping that order even when the old
// numbers ran backwards; rows whose NUM is null or empty are deleted, while "x" or "007" are kept
// and renumbered; NumBase becomes the count of rows kept.
TEST_F(RecordDatabaseTest, ExistingRecordsAreRenumberedAndTheRunNumbersOnAfterThem) {
    struct Case {
        const char* what;
        Nums before;
        QStringList after;       // NUM in row order once the run stored one row
        QStringList firstCh1;    // Ch1 of the rows kept: their order is kept
        double numBase;
    };
    const Nums rows250 = NumberedRows(250);
    QStringList after250;
    // The 250 old rows plus the one row the run stores.
    for (int i = 1; i <= 251; ++i) after250 << QString::number(i);
    const Case cases[] = {
        {"empty table", {}, {"1"}, {}, 0},
        {"250 rows numbered 1 to 250", rows250, after250, {}, 250},
        {"gaps", {"5", "6", "9"}, {"1", "2", "3", "4"}, {"+0.00000000E+00", "+1.00000000E+00", "+2.00000000E+00"}, 3},
        {"rows without NUM", {std::nullopt, "1", std::nullopt, "2", ""}, {"1", "2", "3"},
         {"+1.00000000E+00", "+3.00000000E+00"}, 2},
        {"leading zeros", {"1", "2", "3", "4", "5", "6", "007"}, {"1", "2", "3", "4", "5", "6", "7", "8"}, {}, 7},
        {"not a number", {"1", "x", "3"}, {"1", "2", "3", "4"}, {}, 3},
        {"all out of order", {"3", "2", "1"}, {"1", "2", "3", "4"}, {}, 3},
    };
    // k names the files Record1 to Record7, so the fourth case, rows without NUM, writes
    // Record4.mdb, as the message expects.
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString("Record%1").arg(++k);
        WriteRecordFile(PathOf(name), c.before);
        Prepare(name);
        ASSERT_TRUE(F().run().RecordDb[0]);
        EXPECT_EQ(F().run().NumBase[0], c.numBase);
        StoreRow("+9.00000000E+00");
        Close();
        EXPECT_EQ(SqliteShell(PathOf(name), "SELECT NUM FROM DATA ORDER BY rowid"), c.after);
        // The cases show Ch1 holding each old row's position from 0, so these lists tell which old
        // rows survived: for {null, "1", null, "2", ""} only positions 1 and 3.
        if (!c.firstCh1.isEmpty()) {
            QStringList kept = SqliteShell(PathOf(name), "SELECT Ch1 FROM DATA ORDER BY rowid");
            // The last row is the one just stored; only the kept rows are compared.
            kept.removeLast();
            EXPECT_EQ(kept, c.firstCh1);
        }
    }
    // Only the rows without NUM are worth a word, and only where there were some.
    EXPECT_EQ(messages, QStringList{"3 rows without NUM were removed from Record4.mdb."});
}

TEST_F(RecordDatabaseTest, OpeningACleanRecordLeavesItsFileByteForByte) {
    const QString path = PathOf("Record1");
    WriteRecordFile(path, NumberedRows(250));
    const QByteArray before = FileBytes(path);
    // The modification time is checked too, so even rewriting the same bytes would show.
    const QDateTime modified = QFileInfo(path).lastModified();
    Prepare("Record1");
    ASSERT_TRUE(F().run().RecordDb[0]);
    Close();
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

// Where NUM has numeric affinity, SQLite stores "1" as a number, so the renumbering must treat
// such a row as already in place instead of rewriting it.
TEST_F(RecordDatabaseTest, ARecordWithANumericNumFieldIsRewrittenAtMostOnce) {
    // Another tool's table: NUM of numeric affinity keeps "1" as 1 or 1.0.
    struct Case {
        const char* what;
        const char* declared;
        Nums nums;
        double numBase;
        int written;  // rows the first opening writes to
    };
    const Case cases[] = {
        {"REAL, numbered", "NUM REAL", NumberedRows(250), 250, 0},
        {"INTEGER, numbered", "NUM INTEGER", NumberedRows(250), 250, 0},
        {"REAL, a gap", "NUM REAL", {"1", "2", "9"}, 3, 1},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString("Record%1").arg(++k);
        const QString path = PathOf(name);
        WriteRecordFile(path, c.nums);
        QString fields = QString(c.declared) + ", Time TEXT";
        for (int ch = 1; ch <= 20; ++ch) fields += QString(", Ch%1 TEXT").arg(ch);
        // Rebuilds DATA with the declared NUM type, copying rows in rowid order, and adds a
        // trigger that inserts one WRITTEN row for every updated DATA row.
        SqliteShell(path, "alter table DATA rename to OLD; create table DATA (" + fields +
                              "); insert into DATA select * from OLD order by rowid; drop table OLD; "
                              "create table WRITTEN (r); "
                              "create trigger T after update on DATA begin insert into WRITTEN values (1); end");
        // A second opening must find nothing left to change; in the gap case only the row holding
        // 9 is out of place, so the count stays 1.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            Prepare(name);
            ASSERT_TRUE(F().run().RecordDb[0]);
            EXPECT_EQ(F().run().NumBase[0], c.numBase);
            Close();
            // Written to at most once, and only where a number is out of place.
            EXPECT_EQ(SqliteShell(path, "select count(*) from WRITTEN"), QStringList{QString::number(c.written)});
        }
        // Afterwards every NUM equals its row's position in rowid order.
        EXPECT_EQ(SqliteShell(path, "select count(*) from (select NUM, row_number() over (order by rowid) as n "
                                    "from DATA) where NUM <> n"),
                  QStringList{"0"});
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// 40001 rows, the first without NUM: deleting it moves each other row down one place, so all 40000
// are renumbered, past 32767, the largest signed 16-bit count.
TEST_F(RecordDatabaseTest, RecordBeyondASixteenBitCountIsNumberedThroughout) {
    Nums rows = NumberedRows(40000);
    rows.insert(rows.begin(), std::nullopt);  // shifts every row by one
    const QString path = PathOf("Record1");
    WriteRecordFile(path, rows);
    Prepare("Record1");
    ASSERT_TRUE(F().run().RecordDb[0]);
    EXPECT_EQ(F().run().NumBase[0], 40000);
    Close();
    // The query returns the row count, the number of NUM values that differ from their position as
    // text, and the largest NUM as a number.
    EXPECT_EQ(SqliteShell(path, "SELECT count(*), sum(NUM <> CAST(n AS TEXT)), max(NUM + 0) FROM "
                                "(SELECT NUM, row_number() OVER (ORDER BY rowid) AS n FROM DATA)"),
              QStringList{"40000|0|40000"});
}

TEST_F(RecordDatabaseTest, FileThatIsNoRecordIsRefusedWithAMessageAndNeverWritten) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"a text file",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("NUM,Time\n1,2026/01/01 00:00:00\n");
         }},
        {"a database without table DATA",
         [](const QString& p) {
             WriteRecordFile(p, {"1"});
             SqliteShell(p, "ALTER TABLE DATA RENAME TO other");
         }},
        {"a table DATA without NUM",
         [](const QString& p) {
             WriteRecordFile(p, {"2"});
             SqliteShell(p, "ALTER TABLE DATA RENAME COLUMN NUM TO Number");
         }},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and StopFlag are reset per case, so each case sees only its own effects.
        messages.clear();
        F().run().StopFlag = False_;
        const QString name = QString("Record%1").arg(++k);
        c.make(PathOf(name));
        const QByteArray before = FileBytes(PathOf(name));
        Prepare(name);
        EXPECT_FALSE(F().run().RecordDb[0]);
        EXPECT_FALSE(F().run().RecordRs[0]);
        EXPECT_EQ(F().run().StopFlag, True_);
        ASSERT_EQ(messages.size(), 1);
        // The engine's reason follows, with the file's full path.
        EXPECT_TRUE(messages[0].startsWith(name + ".mdb cannot be used as a record database; it was left "
                                                  "unchanged.\n" + PathOf(name) + ": "))
            << messages[0].toStdString();
        // The run goes on for its other devices; nothing lands in this file.
        StoreRow("+1.00000000E+00");
        EXPECT_EQ(FileBytes(PathOf(name)), before);
        // k files, one per case so far: opening left no other file beside them.
        EXPECT_EQ(QDir(DbFolder()).entryList(QDir::Files | QDir::Hidden).size(), k);
    }
}

// A record that needs renumbering but cannot be written is refused like a file that is no record,
// instead of being opened with its old numbers.
TEST_F(RecordDatabaseTest, ReadOnlyRecordThatNeedsRenumberingIsLeftAsItWas) {
    const QString path = PathOf("Record1");
    WriteRecordFile(path, {"5", "6", "9"});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = FileBytes(path);
    Prepare("Record1");
    EXPECT_FALSE(F().run().RecordDb[0]);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(F().run().StopFlag, True_);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(SqliteShell(path, "SELECT group_concat(NUM) FROM DATA"), QStringList{"5,6,9"});
}

TEST_F(RecordDatabaseTest, DeviceThatRecordsNothingGetsNoPathNoFileNoRow) {
    F().run().DbPath[0] = "kept";
    // The name "0" means no record: DbPath keeps its old value, nothing opens, and StoreRow writes
    // nothing.
    Prepare("0");
    EXPECT_EQ(F().run().DbPath[0], "kept");
    EXPECT_FALSE(F().run().RecordDb[0]);
    StoreRow("+1.00000000E+00");
    // Not even an empty file or folder was made.
    EXPECT_TRUE(QDir(DbFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(RecordDatabaseTest, ExistingFileIsTakenAsItIsAndAFolderOfThatNameIsNot) {
    WriteRecordFile(PathOf("Record1"), {"1", "2"});
    const QByteArray before = FileBytes(PathOf("Record1"));
    DeviceDatabase[0] = "Record1";
    std::int16_t slot = 0;
    F().CreateRecordDatabase(slot);
    EXPECT_EQ(FileBytes(PathOf("Record1")), before);

    // A folder under the record's name is no record and is not replaced.
    ASSERT_TRUE(QDir(DbFolder()).mkdir("Record2.mdb"));
    DeviceDatabase[0] = "Record2";
    F().CreateRecordDatabase(slot);
    EXPECT_TRUE(QFileInfo(PathOf("Record2")).isDir());
}

TEST_F(RecordDatabaseTest, NoFileIsMadeWithoutTheRecordFolderOrOutsideIt) {
    // Without the record folder nothing is created, and the folder is not made again.
    ASSERT_TRUE(QDir(DbFolder()).removeRecursively());
    DeviceDatabase[0] = "Record1";
    std::int16_t slot = 0;
    F().CreateRecordDatabase(slot);
    EXPECT_FALSE(QFileInfo::exists(DbFolder()));
    EXPECT_FALSE(QFileInfo::exists(F().run().DbPath[0]));

    // A name that would reach out of the folder never names a file.
    QDir(dir.path()).mkpath("db");
    // A real Record1.mdb is placed in the test directory, so a name that escaped the record folder
    // could find a file there.
    WriteRecordFile(dir.path() + "/Record1.mdb", {"1"});
    DeviceDatabase[0] = "../Record1";
    F().CreateRecordDatabase(slot);
    // A refused name clears DbPath, unlike "0", which leaves it as it was.
    EXPECT_TRUE(F().run().DbPath[0].isEmpty());
    EXPECT_FALSE(QFileInfo::exists(F().run().DbPath[0]));
}

TEST_F(RecordDatabaseTest, ClosingEndsTheRecordingAndASecondCloseDoesNothing) {
    Prepare("Record1");
    ASSERT_TRUE(F().run().RecordDb[0]);
    StoreRow("+1.00000000E+00");
    Close();
    EXPECT_FALSE(F().run().RecordDb[0]);
    EXPECT_FALSE(F().run().RecordRs[0]);
    // The second Close finds nothing open and has no effect.
    Close();
    // The next start opens it again and numbers on.
    Prepare("Record1");
    // The one row stored before gives NumBase 1.
    EXPECT_EQ(F().run().NumBase[0], 1);
    Close();
}

// A record name must contain "Record" in that case and be a bare file name, with no "..", slash,
// backslash, leading dot or control character; spaces are allowed, and "Record" plus 194
// characters (200 in all) passes while 201 does not.
TEST(RecordNameTest, OnlyAPlainFileNameWithRecordIsARecordName) {
    const struct {
        QString name;
        bool ok;
    } cases[] = {
        {"Record1", true},
        {"Record10", true},
        {"TestRecord", true},
        {"my Record 2", true},
        {"record1", false},
        {"NONE", false},
        {"", false},
        {"Please choice a datebase", false},
        {"../Record1", false},
        {"Record1/..", false},
        {"sub/Record1", false},
        {"C:\\db\\Record1", false},
        {"Record..1", false},
        {".Record1", false},
        {"Record\n1", false},
        {"Record\t1", false},
        {QString("Record") + QChar(0x7f), false},
        {"Record" + QString(194, 'x'), true},
        {"Record" + QString(195, 'x'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRecordName(c.name), c.ok) << c.name.toStdString();
}

}  // namespace
