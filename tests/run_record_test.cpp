// What a run leaves in the record databases, read back with the sqlite3 shell,
// and a whole session as the operator drives it: Connect, record choice, run
// settings, Start, twice.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/vbcombo.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

// Record files are named by number under the fixture's database folder and read back through the
// sqlite3 shell, so the checks see what is on disk rather than the program's own state.
class RunRecord : public RunTest {
protected:
    // For example, n = 2 gives DbFolder()/Record2.mdb, which matches a DeviceDatabase choice of
    // "Record2" plus the .mdb suffix that the messages name.
    QString RecordPath(int n) { return DbFolder() + QStringLiteral("/Record%1.mdb").arg(n); }
    QStringList Rows(int n) { return StoredRows(RecordPath(n)); }
    // Rowid order is insertion order, so rows appended after a renumbering read back as one run of
    // numbers.
    QStringList Nums(int n) { return SqliteShell(RecordPath(n), "select NUM from DATA order by rowid"); }
    // OneTo(3) gives {"1","2","3"}; n below 1 gives an empty list.
    static QStringList OneTo(int n) {
        QStringList out;
        for (int i = 1; i <= n; ++i) out << QString::number(i);
        return out;
    }
    // Start was refused: one message, nothing sent to any instrument, the
    // window idle as before.
    void ExpectRefusedStart(const QString& message, const QString& names) {
        // The message must begin with the given text and a newline, and must name the record. An
        // empty transcript on every instrument means not even the count command went out.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(message + "\n")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(names)) << messages[0].toStdString();
        for (auto* in : instruments) EXPECT_EQ(in->received(), "");
        EXPECT_FALSE(F().run().RunInProgress);
        EXPECT_TRUE(F().Command3->isEnabled());
        EXPECT_TRUE(F().exit_item->isEnabled());
    }
    // Each case of a loop clears the transcripts and messages, so the checks after Start see only
    // that Start.
    void ClearTranscripts() {
        for (auto* in : instruments) in->clearReceived();
        messages.clear();
    }
    // Editing through key events, unlike setListIndex, makes the combo's typing and Return
    // handling run, as it does for an operator.
    static void Type(VbCombo* c, const QString& text) {
        c->lineEdit()->selectAll();
        QTest::keyClick(c->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(c->lineEdit(), text);
    }
};

TEST_F(RunRecord, EveryRowOfATwoDeviceRunIsRecordedAsTheScanLogShowsIt) {
    InstallInstruments({20, 10});
    ConnectAll();
    DeviceDatabase[0] = QStringLiteral("Record1");
    DeviceDatabase[1] = QStringLiteral("Record2");
    SetCount(true, "3");
    SetInterval(true, QTime(0, 0, 1));
    Start();
    ASSERT_EQ(messages, QStringList{"End of Job."});

    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        // Slot 0 is a 20-channel card and slot 1 a 10-channel one. Both records still have twenty
        // channel columns.
        const int channels = slot == 0 ? 20 : 10;
        const QList<QStringList> log = ScanLog(slot);
        const QStringList rows = Rows(slot + 1);
        ASSERT_EQ(rows.size(), 3);
        ASSERT_EQ(log.size(), 3);
        for (int r = 0; r < 3; ++r) {
            const QStringList fields = rows[r].split(QLatin1Char('|'));
            // NUM, Time and twenty channels, split on the sqlite3 shell's '|' separator. Channels
            // past a 10-channel device's count are stored as a single blank.
            ASSERT_EQ(fields.size(), 22);
            EXPECT_EQ(fields[0], QString::number(r + 1));
            EXPECT_EQ(fields[1], log[r][1]);  // the sweep's stamp, as the scan log shows it
            for (int c = 0; c < 20; ++c)
                EXPECT_EQ(fields[c + 2], c < channels ? log[r][c + 2] : QStringLiteral(" ")) << c;
        }
        // Channel 8 of the simulated cards is NONE.
        EXPECT_EQ(rows[0].split(QLatin1Char('|'))[9], " ");
    }
    // Once the job ends, neither record stays open.
    EXPECT_FALSE(F().run().RecordDb[0]);
    EXPECT_FALSE(F().run().RecordDb[1]);
}

TEST_F(RunRecord, ExitDuringARunClosesTheRecordsAndTheInstrumentHandles) {
    InstallInstruments({10});
    ConnectAll();
    DeviceDatabase[0] = QStringLiteral("Record1");
    SetInterval(true, QTime(0, 0, 1));
    bool recordOpen = false;
    // At 4.5 s of the virtual clock, with one pass a second, at least two passes are stored
    // (checked below). The run is then stopped and the program exited while the record is still
    // open.
    script.At(4500, [&] {
        Form1& f = F();
        recordOpen = static_cast<bool>(f.run().RecordDb[0]);
        f.Command4_Click();  // Exit is usable again once Stop was pressed
        f.exit_item_Click();
    });
    // Exit ends the program through the fixture's ProgramEnded, which escapes from Start.
    EXPECT_THROW(Start(), ProgramEnded);
    EXPECT_TRUE(recordOpen);
    EXPECT_FALSE(F().run().RecordDb[0]);
    // Every row stored is in the file, and no journal is left beside it.
    EXPECT_EQ(Rows(1).size(), static_cast<int>(F().run().RowCount[0]));
    EXPECT_GE(F().run().RowCount[0], 2);
    // A leftover -journal file would mean a write to the record was left unfinished when the
    // program ended.
    EXPECT_FALSE(QFileInfo::exists(RecordPath(1) + "-journal"));
    // The session of the instrument is gone.
    const unsigned char probe[] = "*IDN?\n";
    ViUInt32 written = 0;
    EXPECT_NE(viWrite(InstrSession[0], probe, 6, &written), VI_SUCCESS);
}

TEST_F(RunRecord, TwoInstrumentsConnectedRecordedAndRunTwice) {
    InstallInstruments({20, 10});
    // Connects the two instruments through positions 0 and 1, as the operator's connect does.
    ConnectPositions({0, 1});
    ASSERT_EQ(DeviceCount, 2);
    Form1& f = F();
    ASSERT_TRUE(f.Command3->isEnabled());

    // The record of each device, chosen in the record database choice window.
    f.Command10->click();
    DB_SET& choice = forms::get<DB_SET>();
    ASSERT_TRUE(choice.isVisible());
    // Picking from the list stores the choice in DeviceDatabase at once, with no further
    // confirmation.
    choice.Combo1[0]->setListIndex(0);  // Record1
    choice.Combo1[1]->setListIndex(1);  // Record2
    EXPECT_EQ(DeviceDatabase[0], "Record1");
    EXPECT_EQ(DeviceDatabase[1], "Record2");

    // One scan a second, twenty of them.
    WhenModal([](QWidget* w) {
        auto* settings = qobject_cast<Form4*>(w);
        ASSERT_NE(settings, nullptr);
        settings->per_scan_interval->click();
        settings->PerSan->setTime(QTime(0, 0, 1));
        settings->stop_after_n_scan->click();
        settings->N_SCAN->setText("20");
        settings->Command1->click();
    });
    f.set_read->trigger();
    ASSERT_FALSE(forms::get<Form4>().isVisible());

    // The second run appends to the same records. NUM goes on from 21 to 40, so after run 2 each
    // record reads 1 to 40 in rowid order.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        messages.clear();
        f.Command3->click();
        EXPECT_EQ(messages, QStringList{"End of Job."});
        for (int record = 1; record <= 2; ++record) {
            const QStringList nums = SqliteShell(RecordPath(record), "select NUM from DATA order by rowid");
            ASSERT_EQ(nums.size(), 20 * run);
            for (int i = 0; i < nums.size(); ++i) EXPECT_EQ(nums[i], QString::number(i + 1));
        }
    }
    // The second run's rows follow the first run's in time.
    const QStringList times = SqliteShell(RecordPath(1), "select Time from DATA order by rowid");
    // Compared as text: the stamps are written year first and at fixed width, so text order is
    // time order.
    EXPECT_LT(times[19], times[20]);
}

// A choice can outlive the devices it was checked against (a reconnect with
// fewer devices keeps it), so two connected devices may hold one record.
TEST_F(RunRecord, TwoDevicesOnOneRecordAreRefusedAtStartWithNoFileTouched) {
    InstallInstruments({20, 10});
    ConnectAll();
    // The file holds three rows, one without NUM. Opening it would remove that row and renumber,
    // so unchanged bytes prove the refused start never opened it.
    WriteRecordFile(RecordPath(1), {"1", std::nullopt, "2"});  // opening it would renumber it
    const QByteArray before = FileBytes(RecordPath(1));
    DeviceDatabase[0] = QStringLiteral("Record1");
    DeviceDatabase[1] = QStringLiteral("Record1");
    // A run that was wrongly let through ends after its passes.
    SetCount(true, "2");
    SetInterval(true, QTime(0, 0, 1));
    // Connecting sent commands; clearing them leaves only what this Start sends.
    ClearTranscripts();
    Start();
    ExpectRefusedStart("Please select other Record.", "Record1");
    EXPECT_EQ(FileBytes(RecordPath(1)), before);
    EXPECT_FALSE(QFileInfo::exists(RecordPath(1) + "-journal"));

    // Another record for the second device, and the run goes ahead.
    DeviceDatabase[1] = QStringLiteral("Record2");
    messages.clear();
    Start();
    EXPECT_EQ(messages.back(), "End of Job.");
    // Record1 keeps its two numbered rows after renumbering and gains the two passes, giving 1 to
    // 4. Record2 is new and holds just the two passes.
    EXPECT_EQ(Nums(1), OneTo(4));
    EXPECT_EQ(Nums(2), OneTo(2));
}

TEST_F(RunRecord, ARecordThatCannotBeWrittenIsRefusedBeforeAnyCommand) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"read-only record",
         [](const QString& p) {
             WriteRecordFile(p, NumberedRows(2));
             // The file exists with rows but cannot be written.
             QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         }},
        {"table without the last channels",
         [](const QString& p) {
             // The table is complete except that its channel columns stop at Ch14, short of the
             // twenty that a stored row fills.
             QString sql = "create table DATA (NUM text, Time text";
             for (int c = 1; c <= 14; ++c) sql += QString(", Ch%1 text").arg(c);
             SqliteShell(p, sql + ")");
         }},
        {"not a record",
         [](const QString& p) {
             // A plain text file carrying the record's name but not a database.
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("scan notes\n");
         }},
    };
    InstallInstruments({10});
    ConnectAll();
    SetCount(true, "1");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own file, Record1 to Record3, so a refusal in one case cannot leave
        // state behind for the next.
        const QString path = RecordPath(++n);
        c.make(path);
        const QByteArray before = FileBytes(path);
        DeviceDatabase[0] = QStringLiteral("Record%1").arg(n);
        ClearTranscripts();
        Start();
        ExpectRefusedStart("The database is error!!Please choice a database again.", QString("Record%1.mdb").arg(n));
        // Besides nothing being sent, the refused file is byte for byte as it was made.
        EXPECT_EQ(FileBytes(path), before);
    }
}

TEST_F(RunRecord, ARecordAnotherProgramHoldsIsRefusedAtStartAsInUse) {
    BriefBusyWait brief;
    InstallInstruments({10});
    ConnectAll();
    SetCount(true, "1");
    int n = 0;
    for (const Hold how : {Hold::Writing, Hold::Exclusive, Hold::Wal}) {
        SCOPED_TRACE(n);
        const QString path = RecordPath(++n);
        WriteRecordFile(path, NumberedRows(2));
        DeviceDatabase[0] = QStringLiteral("Record%1").arg(n);
        // The hold lasts only for this pass of the loop. So the last file, Record3, is free again
        // for the Start after the loop.
        RecordHeld held(path, how);
        const QByteArray before = FileBytes(path);
        ClearTranscripts();
        Start();
        EXPECT_EQ(messages, QStringList{QString("Record%1.mdb is in use by another program; nothing was changed.").arg(n)});
        for (auto* in : instruments) EXPECT_EQ(in->received(), "");
        EXPECT_FALSE(F().run().RunInProgress);
        EXPECT_TRUE(F().Command3->isEnabled());
        EXPECT_EQ(FileBytes(path), before);
    }
    // Let go, the record is recorded into.
    ClearTranscripts();
    Start();
    EXPECT_EQ(messages.back(), "End of Job.");
    // Record3's two rows plus the one pass of the count of 1.
    EXPECT_EQ(Nums(n), OneTo(3));
}

TEST_F(RunRecord, AChoiceChangedDuringARunKeepsItsRowsInTheRecordOpenedAtStart) {
    const struct {
        const char* what;
        std::function<void(VbCombo*)> change;
        int nextRunRecord;  // where the next run records; 0: nowhere
    } cases[] = {
        {"another record chosen", [](VbCombo* c) { c->setListIndex(8); }, 9},
        {"NONE chosen", [](VbCombo* c) { c->setListIndex(10); }, 0},
        {"the same name retyped key by key", [](VbCombo* c) { Type(c, "Record3"); }, 3},
    };
    InstallInstruments({10});
    ConnectAll();
    SetCount(true, "4");
    SetInterval(true, QTime(0, 0, 1));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Case k opens Record k, so the third case's retyped name equals the record already open.
        const int opened = ++n;
        DeviceDatabase[0] = QStringLiteral("Record%1").arg(opened);
        F().Command10->click();
        DB_SET& choice = forms::get<DB_SET>();
        ASSERT_TRUE(choice.isVisible());
        // The note about a run in progress is hidden while idle. The handler below records whether
        // it shows mid-run.
        EXPECT_FALSE(choice.RunNote->isVisible());
        bool noteShown = false;
        // 1.5 s into a run of four passes a second apart, so the choice changes while rows are
        // still being stored.
        script.At(script.elapsedMs() + 1500, [&] {
            DB_SET& w = forms::get<DB_SET>();
            noteShown = w.RunNote->isVisible();
            c.change(w.Combo1[0]);
        });
        messages.clear();
        Start();
        EXPECT_EQ(messages, QStringList{"End of Job."});
        EXPECT_TRUE(noteShown);
        EXPECT_FALSE(forms::get<DB_SET>().RunNote->isVisible());
        // All four passes went to the record opened at start, and the new choice's file was not
        // created mid-run.
        EXPECT_EQ(Nums(opened), OneTo(4));
        EXPECT_FALSE(QFileInfo::exists(RecordPath(9)));

        // The changed choice holds from the next run on.
        Start();
        // Only a choice of the same record appends a second run to it: 4 + 4 = 8. Otherwise it
        // keeps its 4.
        EXPECT_EQ(Nums(opened), OneTo(c.nextRunRecord == opened ? 8 : 4));
        if (c.nextRunRecord != 0 && c.nextRunRecord != opened) {
            EXPECT_EQ(Nums(c.nextRunRecord), OneTo(4));
            // Record9 is removed so that the next case's check that it does not exist still holds.
            QFile::remove(RecordPath(c.nextRunRecord));
        }
        // Unloading gives the next case a fresh window whose note starts hidden.
        forms::unload<DB_SET>();
    }
}

TEST_F(RunRecord, ARefusedNameIsToldOnceAndNothingIsRecorded) {
    InstallInstruments({10});
    ConnectAll();
    F().Command10->click();
    DB_SET& choice = forms::get<DB_SET>();
    VbCombo* combo = choice.Combo1[0];
    Type(combo, "../Record1");
    EXPECT_TRUE(messages.isEmpty());  // not while typing
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // Return pressed twice still gives one message: a refused name is told once.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1);
    const QString device = F().Combo1->List(0);
    EXPECT_TRUE(messages[0].contains("\"../Record1\" cannot be a record name")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(device + " will not be recorded.")) << messages[0].toStdString();
    EXPECT_EQ(choice.MSFlexGrid1->TextMatrix(1, 0), device + " (not recorded)");
    // The slot's choice holds "0" and the grid marks the device as not recorded.
    EXPECT_EQ(DeviceDatabase[0], "0");

    SetCount(true, "1");
    messages.clear();
    Start();
    EXPECT_EQ(messages, QStringList{"End of Job."});
    // Hidden entries are included: not even a journal or temporary file was made for the device.
    EXPECT_TRUE(QDir(DbFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    // Nor was a file written one folder up, where the refused name points.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Record1.mdb"));

    // A good name clears the mark.
    Type(combo, "Record1");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(choice.MSFlexGrid1->TextMatrix(1, 0), device);
    EXPECT_EQ(DeviceDatabase[0], "Record1");
    // The accepted name clears the mark in the grid without adding a message.
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunRecord, RowsRemovedByRenumberingAreCounted) {
    InstallInstruments({10});
    ConnectAll();
    // Four rows, two of them without NUM. Start removes those two and renumbers the other two, and
    // the one pass adds a third: 1 to 3.
    WriteRecordFile(RecordPath(1), {"1", std::nullopt, "2", std::nullopt});
    DeviceDatabase[0] = QStringLiteral("Record1");
    SetCount(true, "1");
    Start();
    EXPECT_EQ(messages, (QStringList{"2 rows without NUM were removed from Record1.mdb.", "End of Job."}));
    EXPECT_EQ(Nums(1), OneTo(3));
    // Nothing to remove, nothing said.
    messages.clear();
    // The record now has no rows without NUM, so no removal is reported.
    Start();
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

}  // namespace
