// Recording runs on simulated meters that misbehave: whatever the fault, every
// stored row holds readings the meter sent, on the channels that took them,
// the record holds as many rows as the run counted, and the operator is told
// what went wrong once per device.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "instrument_link/transport.h"
#include "scan_run/form4.h"
#include "scan_run/scan_fetch.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

const QString kLost = QStringLiteral("Device is disconnected !");
const QString kEnd = QStringLiteral("End of Job.");

class RunFaults : public RunTest {
public:
    // For the fault table.
    std::vector<visa::sim::Instrument*>& Meters() { return instruments; }
    ScriptClock& Script() { return script; }

protected:
    // Two meters of 20 and 10 channels, recording into Record1 and Record2,
    // one scan-count pass of 100 readings each.
    void TwoRecordingMeters() {
        InstallInstruments({20, 10});
        ConnectAll();
        for (int d = 0; d < 2; ++d) SerialNo[d] = QString::fromStdString(instruments[d]->serial());
        DeviceDatabase[0] = QStringLiteral("Record1");
        DeviceDatabase[1] = QStringLiteral("Record2");
        SetCount(true, QStringLiteral("100"));
        SetInterval(false);
    }

    QString RecordPath(int slot) { return DbFolder() + QStringLiteral("/Record%1.mdb").arg(slot + 1); }

    QList<QStringList> RecordRows(int slot) {
        QList<QStringList> rows;
        for (const QString& line : StoredRows(RecordPath(slot)))
            rows << line.split(QLatin1Char('|'));
        return rows;
    }

    // Every reading the meter took since its last start, asked once the
    // faults that hide them are gone.
    QStringList MeterReadings(int slot) {
        visa::sim::Faults& f = instruments[static_cast<std::size_t>(slot)]->faults();
        f.silent = false;
        f.dropAfterCommands = -1;
        f.truncateAt = -1;
        const std::int16_t d = static_cast<std::int16_t>(slot);
        QString command = QStringLiteral("fetch?");
        SendCommand(command, d);
        QString reply;
        for (;;) {
            reply += ReplyBuf.left(static_cast<int>(RetCount));
            if (VisaStatus != VI_SUCCESS_MAX_CNT) break;
            ReadReply(d);
        }
        return reply.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(','));
    }

    // The record holds the rows the run counted, the file is sound, and each
    // stored text is the meter's reading of that sweep and channel (the last
    // row may end in blanks: a partial sweep).
    void ExpectSoundRecord(int slot) {
        SCOPED_TRACE(slot);
        const QList<QStringList> rows = RecordRows(slot);
        EXPECT_EQ(rows.size(), F().run().RowCount[static_cast<std::size_t>(slot)]);
        EXPECT_EQ(SqliteShell(RecordPath(slot), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        const QStringList sent = MeterReadings(slot);
        const int channels = ChannelCount[static_cast<std::size_t>(slot)];
        std::vector<int> active;
        for (int c = 0; c < channels; ++c)
            if (!ChannelFunction[slot][c].contains(QStringLiteral("NONE"))) active.push_back(c);
        for (int r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 22);
            EXPECT_EQ(rows[r][0], QString::number(r + 1));
            for (int c = 0; c < 20; ++c) {
                const QString& v = rows[r][c + 2];
                const auto at = std::find(active.begin(), active.end(), c);
                if (at == active.end()) {
                    EXPECT_EQ(v, " ") << "row " << r << ", channel " << c + 1;
                    continue;
                }
                const int i = r * static_cast<int>(active.size()) + static_cast<int>(at - active.begin());
                const bool lastRow = r + 1 == rows.size();
                if (lastRow && v == QStringLiteral(" ")) continue;
                ASSERT_LT(i, sent.size()) << "row " << r << ", channel " << c + 1;
                EXPECT_EQ(v, sent[i].isEmpty() ? QStringLiteral(" ") : sent[i]) << "row " << r << ", channel " << c + 1;
            }
        }
    }
};

// A fault of the simulated meters during a recording run, and what the run
// must make of it.
struct FaultCase {
    const char* name;
    std::function<void(RunFaults&)> fault;
    int rows0, rows1;        // -1: whatever the fault left
    QStringList messages;    // empty: at most one of each kind per device
};

class FaultRun : public RunFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultRun, EndsWithASoundRecordAndFewMessages) {
    const FaultCase& c = GetParam();
    TwoRecordingMeters();
    c.fault(*this);
    Start();
    if (!c.messages.isEmpty()) {
        EXPECT_EQ(messages, c.messages);
    } else {
        EXPECT_LE(messages.count(kLost), 1);
        EXPECT_EQ(messages.count(kEnd), 1);
        EXPECT_LE(messages.size(), 4);
    }
    if (c.rows0 >= 0) EXPECT_EQ(F().run().RowCount[0], c.rows0);
    if (c.rows1 >= 0) EXPECT_EQ(F().run().RowCount[1], c.rows1);
    ExpectSoundRecord(0);
    ExpectSoundRecord(1);
    // The run is over: nothing holds the instrument commands.
    EXPECT_TRUE(F().Connected_to_Instrument->isEnabled());
}

QString Unrecorded(int n) {
    return QStringLiteral("%1 of the 100 readings TB240001 took in this run were not recorded.").arg(n);
}

INSTANTIATE_TEST_SUITE_P(
    Meters, FaultRun,
    ::testing::Values(
        FaultCase{"none", [](RunFaults&) {}, 6, 12, {kEnd}},
        // 100 readings of 16 bytes: a cut at 1024 leaves 64 whole ones and a comma.
        FaultCase{"cut1024", [](RunFaults& t) { t.Meters()[0]->faults().truncateAt = 1024; }, 3, 12,
                  {Unrecorded(43), kEnd}},
        FaultCase{"cut1023", [](RunFaults& t) { t.Meters()[0]->faults().truncateAt = 1023; }, 3, 12,
                  {Unrecorded(43), kEnd}},
        // One byte short: the last reading loses its line feed and is not stored.
        FaultCase{"cutOneByteShort", [](RunFaults& t) { t.Meters()[0]->faults().truncateAt = 1599; }, 5, 12,
                  {Unrecorded(5), kEnd}},
        FaultCase{"varyingWidthsCut",
                  [](RunFaults& t) {
                      t.Meters()[0]->faults().variableWidth = true;
                      t.Meters()[0]->faults().truncateAt = 1000;
                  },
                  -1, 12, {}},
        // The first meter goes silent after its readings were fetched: the
        // second one's finished readings are still fetched.
        FaultCase{"silentAfterItsFetch",
                  [](RunFaults& t) { t.Script().At(5000, [&t] { t.Meters()[0]->faults().silent = true; }); }, 6, 12,
                  {kLost, kEnd}},
        // The second meter goes silent while the first is waited for.
        FaultCase{"silentMidRun",
                  [](RunFaults& t) { t.Script().At(1000, [&t] { t.Meters()[1]->faults().silent = true; }); }, -1, 0,
                  {}},
        FaultCase{"dropsOffAfter30Commands", [](RunFaults& t) { t.Meters()[0]->faults().dropAfterCommands = 30; },
                  0, -1, {}},
        FaultCase{"malformed", [](RunFaults& t) { t.Meters()[1]->faults().malformed = true; }, -1, 0, {}}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(RunFaults, AMeterSilentFromTheStartEndsTheStartWithOneMessage) {
    InstallInstruments({20, 20});
    instruments[1]->faults().silent = true;
    ConnectAll();
    DeviceDatabase[1] = QStringLiteral("Record2");
    SetCount(false);
    Start();
    // One timeout: the rest of its readback is skipped.
    EXPECT_EQ(messages, QStringList{kLost});
    EXPECT_EQ(Commands(instruments[1]).size(), 1);
    EXPECT_TRUE(Commands(instruments[0], QStringLiteral("rout:scan:count")).isEmpty());
    EXPECT_TRUE(Commands(instruments[0], QStringLiteral("rout:SCAN")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(RecordPath(1)));
    // As after a run that met a lost device: a new Connect gives "Start" back.
    EXPECT_FALSE(F().Command3->isEnabled());
    EXPECT_TRUE(F().Command6->isEnabled());
    EXPECT_TRUE(F().Connected_to_Instrument->isEnabled());
}

// "fetch?" returns every reading since the start: Stop during a scan-count
// run keeps what each meter took, the second one's as well as the first's.
TEST_F(RunFaults, StopDuringAScanCountRunStoresWhatEveryMeterTook) {
    TwoRecordingMeters();
    SetCount(true, QStringLiteral("200"));
    for (auto* in : instruments) in->setScanTimer(1);
    script.At(15000, [this] { F().Command4_Click(); });
    Start();
    EXPECT_EQ(messages, QStringList{kEnd});
    EXPECT_LT(script.elapsedMs(), 16000);
    // About one sweep a second for 15 s; far short of 200 readings each.
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_GE(F().run().RowCount[static_cast<std::size_t>(slot)], 10) << slot;
        ExpectSoundRecord(slot);
    }
}

// A meter whose channels are all current channels is asked nothing at Start:
// an error left over from another device's readback at Connect is no error
// of its own, and must not leave it out of the run.
TEST_F(RunFaults, AnEarlierErrorDoesNotLeaveAMeterOfCurrentChannelsOutOfTheRun) {
    InstallInstruments({10, 10});
    // Found and chosen in the Connect window, silent from its readback on.
    instruments[1]->faults().silentAfterCommands = 17;
    ConnectPositions({0, 1});
    ASSERT_EQ(DeviceCount, 2);
    ASSERT_EQ(messages, QStringList{kLost});
    instruments[1]->faults().silentAfterCommands = -1;  // the cable is back
    for (int c = 0; c < 10; ++c) ChannelFunction[DeviceIndex[0]][c] = QStringLiteral("DCI");
    ASSERT_TRUE(F().Command3->isEnabled());
    SetCount(true, QStringLiteral("10"));
    SetInterval(false);
    messages.clear();
    Start();
    EXPECT_EQ(messages, QStringList{kEnd});
    EXPECT_EQ(F().run().ActiveCount[0], 10);
    EXPECT_EQ(F().run().RowCount[0], 1);
    EXPECT_GE(F().run().RowCount[1], 1);
    EXPECT_EQ(F().MSFlexGrid1[0]->TextMatrix(0, 0), QStringLiteral("CH 1(DCI)"));
}

TEST_F(RunFaults, AScanStateWithoutANumberIsAFailedPoll) {
    struct Case {
        const char* name;
        std::string reply;
    };
    for (const Case& c : {Case{"garbage", "x100"}, Case{"cut to nothing", ""}}) {
        SCOPED_TRACE(c.name);
        ConnectScripted({{"rout:scan:func? 1", "\"VOLT\""}, {"rout:scan:state?", c.reply}}, 10,
                        {QStringLiteral("DCV"), QStringLiteral("NONE"), QStringLiteral("NONE"), QStringLiteral("NONE"),
                         QStringLiteral("NONE"), QStringLiteral("NONE"), QStringLiteral("NONE"), QStringLiteral("NONE"),
                         QStringLiteral("NONE"), QStringLiteral("NONE")});
        // Channels 2 to 10 are read back too; unanswered, they would time out.
        messages.clear();
        for (int k = 2; k <= 10; ++k) ChannelFunction[0][k - 1] = QStringLiteral("DCI");
        SetCount(false);
        const std::int64_t began = script.elapsedMs();
        Start();
        // Told once, and the run ends instead of waiting for ever.
        EXPECT_EQ(messages, (QStringList{kLost, kEnd}));
        EXPECT_LT(script.elapsedMs() - began, 5000);
        EXPECT_EQ(F().run().RowCount[0], 0);
    }
}

}  // namespace

namespace {

TEST_F(RunFaults, StartRefusesACountThatIsNoWholeNumberOrOutOfRange) {
    InstallInstruments({10});
    ConnectAll();
    const QString range = QStringLiteral("Scan count range is 1 to 2000");
    const QString whole = QStringLiteral("Scan count must be a whole number");
    struct Case {
        const char* text;
        bool interval;
        QString refusal;  // empty: the run goes ahead
    };
    const Case cases[] = {
        {"2.5", false, range}, {"-5", false, range},  {"1e999", false, range}, {"0", false, range},
        {"2001", false, range}, {"", false, range},   {"2000", false, {}},     {"1", false, {}},
        // With the interval the count is the number of passes: up to 65536.
        {"2.5", true, whole},  {"5000", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetCount(true, QString::fromLatin1(c.text));  // set by the program: no key filter
        SetInterval(c.interval);
        if (!c.refusal.isEmpty()) {
            instruments[0]->clearReceived();
            messages.clear();
            Start();
            EXPECT_EQ(messages, QStringList{c.refusal});
            EXPECT_TRUE(instruments[0]->received().empty());
            EXPECT_TRUE(F().Command3->isEnabled());
        } else {
            EXPECT_TRUE(scanfetch::CountRefusal(QString::fromLatin1(c.text), !c.interval).isEmpty());
        }
    }
}

TEST_F(RunFaults, InstrumentCommandsStayOffUntilTheRunReturns) {
    InstallInstruments({10});
    AllChannels(instruments[0], "VOLT");
    ConnectAll();
    SetCount(false);
    SetInterval(true, QTime(0, 0, 2));
    bool startOn = true, scannerOn = true, connectOn = true;
    int fetchesAtStop = -1;
    script.At(3000, [&] {
        F().Command4_Click();  // Stop: the pass in progress and its interval still run
        startOn = F().Command3->isEnabled();
        scannerOn = F().set_sc->isEnabled();
        connectOn = F().Connected_to_Instrument->isEnabled();
        fetchesAtStop = static_cast<int>(Commands(instruments[0], QStringLiteral("fetch?")).size());
        // Pressed anyway: refused, no second run inside this one.
        F().Command3_Click();
        F().set_sc_Click();
        F().Connected_to_Instrument_Click();
    });
    Start();
    EXPECT_FALSE(startOn);
    EXPECT_FALSE(scannerOn);
    EXPECT_FALSE(connectOn);
    EXPECT_EQ(messages, QStringList{kEnd});
    EXPECT_EQ(Commands(instruments[0], QStringLiteral("rout:scan:count")).size(), 1);
    EXPECT_LE(Commands(instruments[0], QStringLiteral("fetch?")).size(), fetchesAtStop + 1);
    // The run returned: Stop's enable state holds again.
    EXPECT_TRUE(F().Command3->isEnabled());
    EXPECT_TRUE(F().set_sc->isEnabled());
    EXPECT_TRUE(F().Connected_to_Instrument->isEnabled());
}

TEST_F(RunFaults, ChannelsBeyondASmallerCardAreBlankAfterALargerOne) {
    for (int card : {20, 10}) {
        InstallInstruments({card});
        ConnectAll();
        SerialNo[0] = QString::fromStdString(instruments[0]->serial());
        DeviceDatabase[0] = QStringLiteral("Record1");
        SetCount(true, QString::number(instruments[0]->activeCount()));
        messages.clear();
        Start();
        ASSERT_EQ(messages, QStringList{kEnd});
    }
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 1);
    for (int c = 10; c < 20; ++c) EXPECT_EQ(log[0][c + 2], " ") << "scan log, channel " << c + 1;
    const QList<QStringList> rows = RecordRows(0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_NE(rows[0][13], " ");  // the 20-channel meter's channel 12
    for (int c = 10; c < 20; ++c) EXPECT_EQ(rows[1][c + 2], " ") << "record, channel " << c + 1;
}

}  // namespace
