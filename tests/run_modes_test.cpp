// "Start": the run's modes, its stop tests, and how it ends, on simulated
// instruments under the virtual clock.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QToolButton>

#include "app/form1.h"
#include "common/flexgrid.h"
#include "common/numtext.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

class RunModes : public RunTest {
protected:
    // One 10-channel instrument with every channel active.
    void OneDeviceOfTen() {
        InstallInstruments({10});
        AllChannels(instruments[0], "VOLT");
        ConnectAll();
    }
    int Count(visa::sim::Instrument* in, const QString& command) {
        return static_cast<int>(Commands(in, command).count(command));
    }
    std::int64_t Seconds(const QString& timeText) {
        return ParseDateTimeText(timeText).toMSecsSinceEpoch() / 1000;
    }
};

TEST_F(RunModes, ScanCountModeTakesOnePassOfNReadings) {
    struct Case {
        int n;
        int rows;
        int lastRowFilled;  // channels holding a reading in the last row
    };
    for (const Case c : {Case{25, 3, 5}, Case{5, 1, 5}, Case{10, 1, 10}}) {
        SCOPED_TRACE(c.n);
        OneDeviceOfTen();
        instruments[0]->setScanTimer(2);  // sweeps in seconds of their own
        SetCount(true, QString::number(c.n));
        SetInterval(false);
        messages.clear();
        Start();

        visa::sim::Instrument* in = instruments[0];
        EXPECT_EQ(Commands(in, "rout:scan:count"), QStringList{QStringLiteral("rout:scan:count %1").arg(c.n)});
        EXPECT_EQ(Count(in, "rout:SCAN"), 1);
        EXPECT_EQ(Count(in, "fetch?"), 1);
        EXPECT_EQ(F().run().RowCount[0], c.rows);
        const QList<QStringList> log = ScanLog(0);
        ASSERT_EQ(log.size(), c.rows);
        const QStringList& last = log.back();
        EXPECT_EQ(last[0], QString::number(c.rows));
        for (int ch = 0; ch < 10; ++ch) {
            if (ch < c.lastRowFilled)
                EXPECT_TRUE(StrictNumber(last[ch + 2]).has_value()) << ch;
            else
                EXPECT_EQ(last[ch + 2], " ") << ch;
        }
        // Rows in time order, each with its own sweep's stamp.
        for (int r = 1; r < log.size(); ++r) EXPECT_LT(Seconds(log[r - 1][1]), Seconds(log[r][1]));
        EXPECT_EQ(F().run().EndCount[0], 0);
        EXPECT_EQ(messages, QStringList{"End of Job."});
        EXPECT_FALSE(F().run().RunInProgress);
        EXPECT_TRUE(F().Command3->isEnabled());
        EXPECT_TRUE(F().exit_item->isEnabled());
        EXPECT_TRUE(F().Command5->isEnabled());
        EXPECT_TRUE(F().Connected_to_Instrument->isEnabled());
    }
}

TEST_F(RunModes, CountAndIntervalMakeNPassesEachFollowedByItsInterval) {
    OneDeviceOfTen();
    SetCount(true, "3");
    SetInterval(true, QTime(0, 0, 10));
    Start();

    visa::sim::Instrument* in = instruments[0];
    // The count of the instrument carries one sweep, not N.
    EXPECT_EQ(Commands(in, "rout:scan:count"), QStringList{"rout:scan:count 10"});
    EXPECT_EQ(Count(in, "rout:SCAN"), 3);
    EXPECT_EQ(Count(in, "fetch?"), 3);
    EXPECT_EQ(F().run().RowCount[0], 3);
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 3);
    // A pass takes well under a second, then its interval: passes about 10 s apart.
    for (int r = 1; r < 3; ++r) {
        const std::int64_t apart = Seconds(log[r][1]) - Seconds(log[r - 1][1]);
        EXPECT_GE(apart, 10);
        EXPECT_LE(apart, 11);
    }
    // The third pass's interval is waited too before the count ends the run.
    EXPECT_GE(script.elapsedMs(), 30000);
    EXPECT_LT(script.elapsedMs(), 34000);
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, CountOfZeroWithTheIntervalRunsUntilStop) {
    // No number of passes equals 0: the count never ends the run.
    OneDeviceOfTen();
    SetCount(true, "0");
    SetInterval(true, QTime(0, 0, 2));
    script.At(20000, [this] { F().Command4_Click(); });
    Start();
    EXPECT_GE(script.elapsedMs(), 20000);
    EXPECT_LT(script.elapsedMs(), 21000);
    EXPECT_GE(F().run().RowCount[0], 8);
    EXPECT_EQ(Count(instruments[0], "rout:SCAN"), F().run().RowCount[0]);
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, IntervalRunEndsAfterTheStopTime) {
    OneDeviceOfTen();
    SetInterval(true, QTime(0, 0, 1));
    SetCount(false);
    SetStopTime(true, 5000);
    Start();
    // The pass in progress and its interval complete before the test.
    EXPECT_GE(script.elapsedMs(), 6000);
    EXPECT_LT(script.elapsedMs(), 8000);
    EXPECT_GE(F().run().RowCount[0], 3);
    EXPECT_EQ(Count(instruments[0], "rout:SCAN"), F().run().RowCount[0]);
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, StopTimeAlreadyPastEndsAfterTheFirstPassAndItsInterval) {
    OneDeviceOfTen();
    SetInterval(true, QTime(0, 0, 2));
    SetStopTime(true, -60000);
    Start();
    EXPECT_EQ(F().run().RowCount[0], 1);
    EXPECT_GE(script.elapsedMs(), 2000);
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, StartTimeAlreadyPastCostsNoWait) {
    OneDeviceOfTen();
    SetCount(true, "10");
    SetStartTime(true, -5000);
    Start();
    EXPECT_EQ(F().run().RowCount[0], 1);
    EXPECT_LT(script.elapsedMs(), 2000);
}

TEST_F(RunModes, RunWaitsForTheStartTime) {
    OneDeviceOfTen();
    SetCount(true, "10");
    SetStartTime(true, 60000);
    Start();
    EXPECT_EQ(F().run().RowCount[0], 1);
    // Met within about a second after it passes; the pass itself is short.
    EXPECT_GE(script.elapsedMs(), 60000);
    EXPECT_LT(script.elapsedMs(), 63000);
    // The sweep was stamped after the start time.
    EXPECT_GE(Seconds(ScanLog(0)[0][1]) * 1000, script.startMs() + 60000);
}

TEST_F(RunModes, StopDuringTheStartWaitStillSendsTheCountAndOnePass) {
    OneDeviceOfTen();
    SetStartTime(true, 3600 * 1000);
    script.At(5000, [this] { F().Command4_Click(); });
    Start();
    visa::sim::Instrument* in = instruments[0];
    EXPECT_EQ(Commands(in, "rout:scan:count"), QStringList{"rout:scan:count 10"});
    EXPECT_EQ(Count(in, "rout:SCAN"), 1);
    EXPECT_EQ(F().run().RowCount[0], 1);
    EXPECT_LT(script.elapsedMs(), 8000);  // the wait ended within a second of Stop
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, StopEndsAWaitForAnInstrumentThatNeverReachesItsCount) {
    // Both loops: the single-device poll and the scan-count poll. Each keeps
    // what the meter took: back to back nine readings of its sweep of ten, in
    // the scan-count run 24, two sweeps of ten and a last, partial one.
    for (bool countMode : {false, true}) {
        SCOPED_TRACE(countMode);
        OneDeviceOfTen();
        instruments[0]->faults().neverReachCount = true;
        SetCount(countMode, "25");
        SetInterval(false);
        messages.clear();
        const std::int64_t stopAt = script.elapsedMs() + 10000;
        script.At(stopAt, [this] { F().Command4_Click(); });
        Start();
        EXPECT_LT(script.elapsedMs(), stopAt + 1000);
        EXPECT_EQ(F().run().RowCount[0], countMode ? 3 : 1);
        EXPECT_EQ(Count(instruments[0], "fetch?"), 1);
        // The last row holds the readings taken and nothing made up.
        const QList<QStringList> log = ScanLog(0);
        ASSERT_FALSE(log.isEmpty());
        const QStringList& last = log.last();
        EXPECT_TRUE(StrictNumber(last[2 + (countMode ? 3 : 8)]).has_value());
        EXPECT_EQ(last[2 + (countMode ? 4 : 9)], " ");
        EXPECT_EQ(messages, QStringList{"End of Job."});
        EXPECT_TRUE(F().Command3->isEnabled());
    }
}

TEST_F(RunModes, NoDeviceConnectedSendsNothingAndEndsByTheStopTime) {
    InstallInstruments({20, 10});
    SetInterval(true, QTime(0, 0, 1));
    SetStopTime(true, 3000);
    Start();
    for (auto* in : instruments) EXPECT_TRUE(in->received().empty());
    EXPECT_GE(script.elapsedMs(), 3000);
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, NoDeviceConnectedScanCountModeGoesOnUntilStop) {
    // The mode's last pass is marked per device: without one the passes go on.
    SetCount(true, "5");
    int yields = 0;
    std::function<void()> tick = [&] {
        if (++yields == 3)
            F().Command4_Click();
        else
            QMetaObject::invokeMethod(qApp, tick, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, tick, Qt::QueuedConnection);
    Start();
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunModes, OnlySlotZeroGetsTheCountAndTheStartInItsScanMode) {
    InstallInstruments({20, 10});
    ConnectAll();
    ScanModeCommand[DeviceIndex[0]] = QStringLiteral("SCAN:STEP");
    SetCount(true, "2");
    SetInterval(true, QTime(0, 0, 1));
    Start();

    visa::sim::Instrument* first = instruments[0];
    visa::sim::Instrument* second = instruments[1];
    EXPECT_EQ(Commands(first, "rout:scan:count"), QStringList{"rout:scan:count 19"});
    EXPECT_EQ(Commands(first, "rout:SCAN"), (QStringList{"rout:SCAN:STEP", "rout:SCAN:STEP"}));
    EXPECT_TRUE(Commands(second, "rout:scan:count").isEmpty());
    EXPECT_TRUE(Commands(second, "rout:SCAN").isEmpty());
    // Both are polled, fetched and stored.
    EXPECT_FALSE(Commands(second, "rout:scan:state?").isEmpty());
    EXPECT_EQ(Count(second, "fetch?"), 2);
    EXPECT_EQ(F().run().RowCount[0], 2);
    EXPECT_EQ(F().run().RowCount[1], 2);
    EXPECT_EQ(ScanLog(1).size(), 2);
}

TEST_F(RunModes, DeviceDroppingOffEndsTheRunWithViewOnlyControls) {
    OneDeviceOfTen();
    SetCount(true, "10");
    SetInterval(true, QTime(0, 0, 1));
    script.At(3500, [this] { instruments[0]->faults().dropAfterCommands = 0; });
    Start();

    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), "Device is disconnected !");
    EXPECT_EQ(messages.last(), "End of Job.");
    EXPECT_GE(F().run().RowCount[0], 1);
    EXPECT_LT(F().run().RowCount[0], 10);
    Form1& f = F();
    // Of the run controls only "See Value ." and the database choice.
    EXPECT_FALSE(f.set_draw->isEnabled());
    EXPECT_FALSE(f.set_read->isEnabled());
    EXPECT_FALSE(f.set_sc->isEnabled());
    EXPECT_FALSE(f.Command3->isEnabled());
    EXPECT_FALSE(f.Command4->isEnabled());
    EXPECT_TRUE(f.Command6->isEnabled());
    EXPECT_FALSE(f.Command8->isEnabled());
    EXPECT_TRUE(f.Command10->isEnabled());
    EXPECT_TRUE(f.exit_item->isEnabled());
    EXPECT_FALSE(f.run().RunInProgress);
}

TEST_F(RunModes, MissingRecordDatabaseGivesTheWindowBack) {
    InstallInstruments({20, 10});
    ConnectAll();
    SetCount(true, "10");
    // Slot 0's record can be made; slot 1's name cannot be a file of the record folder.
    DeviceDatabase[0] = QStringLiteral("Record1");
    DeviceDatabase[1] = QStringLiteral("Rec/Record2");
    Start();

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The database is error!!Please choice a database again.\n"));
    EXPECT_TRUE(messages[0].contains("Rec/Record2"));
    Form1& f = F();
    EXPECT_FALSE(f.run().RecordDb[0]);  // what this start opened is closed again
    EXPECT_FALSE(f.run().RecordDb[1]);
    EXPECT_TRUE(f.Command3->isEnabled());  // Stop was performed
    EXPECT_TRUE(f.exit_item->isEnabled());
    EXPECT_TRUE(f.Command5->isEnabled());
    EXPECT_FALSE(f.run().RunInProgress);
    EXPECT_TRUE(f.Connected_to_Instrument->isEnabled());
    // Refused before anything was sent or made.
    for (auto* in : instruments) EXPECT_TRUE(Commands(in, "rout:").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(DbFolder() + "/Record1.mdb"));
}

TEST_F(RunModes, MissingRecordFolderIsReportedOnce) {
    OneDeviceOfTen();
    DeviceDatabase[0] = QStringLiteral("Record3");
    ASSERT_TRUE(QDir(DbFolder()).removeRecursively());
    Start();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The database is error!!Please choice a database again.\n"));
    EXPECT_TRUE(messages[0].contains("Record3.mdb"));
    EXPECT_TRUE(F().Command3->isEnabled());
    EXPECT_TRUE(instruments[0]->received().find("rout:scan:count") == std::string::npos);
}

TEST_F(RunModes, StartAndConnectAreRefusedWhileARunIsInProgress) {
    OneDeviceOfTen();
    SetCount(true, "3");
    SetInterval(true, QTime(0, 0, 1));
    bool connectEnabled = true, running = false;
    script.At(1500, [&] {
        Form1& f = F();
        connectEnabled = f.Connected_to_Instrument->isEnabled();
        running = f.run().RunInProgress;
        f.Command4_Click();  // Stop gives "Start" back while the pass goes on
        f.Command3_Click();  // refused: returns at once
    });
    Start();
    EXPECT_FALSE(connectEnabled);
    EXPECT_TRUE(running);
    EXPECT_EQ(Commands(instruments[0], "rout:scan:count").size(), 1);
    EXPECT_EQ(messages, QStringList{"End of Job."});
    EXPECT_TRUE(F().Connected_to_Instrument->isEnabled());
}

TEST_F(RunModes, ControlsDuringARun) {
    OneDeviceOfTen();
    SetCount(true, "2");
    SetInterval(true, QTime(0, 0, 1));
    std::vector<bool> seen;
    script.At(500, [&] {
        Form1& f = F();
        seen = {f.exit_item->isEnabled(), f.Command5->isEnabled(), f.Command3->isEnabled(),
                f.Command4->isEnabled(),  f.Command6->isEnabled(), f.Command8->isEnabled(),
                f.Command10->isEnabled(), f.set_read->isEnabled(), f.Command7->isEnabled()};
    });
    Start();
    // Exit, Printer, Start off; Stop, See Value, channel table on; database choice
    // and Set read off; Open Record never disabled.
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true, true, true, false, false, true}));
}

}  // namespace
