// Recording runs on simulated meters that misbehave: whatever the fault, every
// stored row holds readings the meter sent, on the channels that took them,
// the record holds as many rows as the run counted, and the operator is told
// what went wrong once per device.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "instrument_link/transport.h"
#include "scan_run/form4.h"
#include "scan_run/scan_fetch.h"
#include "support/fetch_replies.h"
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
    void PressStop() { F().Command4_Click(); }

protected:
    // Two meters of 20 and 10 channels (or the cards given), recording into
    // Record1 and Record2, one scan-count pass of 100 readings each.
    void TwoRecordingMeters(const std::vector<int>& cards = {20, 10}) {
        InstallInstruments(cards);
        ConnectAll();
        for (int d = 0; d < 2; ++d) SerialNo[d] = QString::fromStdString(instruments[d]->serial());
        DeviceDatabase[0] = QStringLiteral("Record1");
        DeviceDatabase[1] = QStringLiteral("Record2");
        SetCount(true, QStringLiteral("100"));
        SetInterval(false);
    }

    QString RecordPath(int slot) { return DbFolder() + QStringLiteral("/Record%1.mdb").arg(slot + 1); }

    // Presses Stop at the run's first yield at which `when` holds.
    void StopWhen(std::function<bool()> when) {
        stopPoll_ = [this, when] {
            if (when()) return F().Command4_Click();
            QMetaObject::invokeMethod(&F(), stopPoll_, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&F(), stopPoll_, Qt::QueuedConnection);
    }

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
        f.silentAfterCommands = -1;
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
    // stored text of the rows since the meter's last start (all, or the last
    // `sinceStart` rows of a run of several passes) is the meter's reading of
    // that sweep and channel (the last row may end in blanks: a partial sweep).
    void ExpectSoundRecord(int slot, int sinceStart = -1) {
        SCOPED_TRACE(slot);
        const QList<QStringList> rows = RecordRows(slot);
        EXPECT_EQ(rows.size(), F().run().RowCount[static_cast<std::size_t>(slot)]);
        EXPECT_EQ(SqliteShell(RecordPath(slot), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        const QStringList sent = MeterReadings(slot);
        const int channels = ChannelCount[static_cast<std::size_t>(slot)];
        std::vector<int> active;
        for (int c = 0; c < channels; ++c)
            if (!ChannelFunction[slot][c].contains(QStringLiteral("NONE"))) active.push_back(c);
        const int first = sinceStart < 0 ? 0 : static_cast<int>(rows.size()) - sinceStart;
        for (int r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 22);
            EXPECT_EQ(rows[r][0], QString::number(r + 1));
            if (r < first) continue;
            for (int c = 0; c < 20; ++c) {
                const QString& v = rows[r][c + 2];
                const auto at = std::find(active.begin(), active.end(), c);
                if (at == active.end()) {
                    EXPECT_EQ(v, " ") << "row " << r << ", channel " << c + 1;
                    continue;
                }
                const int i = (r - first) * static_cast<int>(active.size()) + static_cast<int>(at - active.begin());
                const bool lastRow = r + 1 == rows.size();
                if (lastRow && v == QStringLiteral(" ")) continue;
                ASSERT_LT(i, sent.size()) << "row " << r << ", channel " << c + 1;
                EXPECT_EQ(v, sent[i].isEmpty() ? QStringLiteral(" ") : sent[i]) << "row " << r << ", channel " << c + 1;
            }
        }
    }

    // Keeps, at every yield of the run, what each meter has taken since each
    // of its starts (by the number of that start).
    void WatchSweeps() {
        taken_.assign(instruments.size(), {});
        if (watch_) return;  // already watching, whatever the instruments
        watch_ = [this] {
            for (std::size_t m = 0; m < instruments.size(); ++m) {
                const QString readings = QString::fromStdString(instruments[m]->readingsTaken());
                taken_[m][instruments[m]->starts()] =
                    readings.isEmpty() ? QStringList() : readings.split(QLatin1Char(','));
            }
            QMetaObject::invokeMethod(&F(), watch_, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(&F(), watch_, Qt::QueuedConnection);
    }

    // Every stored row of the meter is a sweep it took after one of its
    // starts, none twice: walked in order, a row is the next sweep of the
    // start the row before came from, or the first sweep of a later start.
    // (A last row may end in blanks: a sweep cut short.) Returns the starts
    // the rows came from.
    std::set<int> ExpectRowsAreSweeps(int slot) {
        SCOPED_TRACE(slot);
        std::set<int> from;
        const QList<QStringList> rows = RecordRows(slot);
        EXPECT_EQ(rows.size(), F().run().RowCount[static_cast<std::size_t>(slot)]);
        std::vector<int> active;
        for (int c = 0; c < ChannelCount[static_cast<std::size_t>(slot)]; ++c)
            if (!ChannelFunction[slot][c].contains(QStringLiteral("NONE"))) active.push_back(c);
        // The last row may end early, in blanks: fetched before the sweep ended.
        const auto isSweep = [&](const QStringList& row, const QStringList& readings, int first, bool last) {
            if (first >= readings.size()) return false;
            bool cut = false;
            for (std::size_t i = 0; i < active.size(); ++i) {
                const int at = first + static_cast<int>(i);
                const QString want = at >= readings.size() || readings[at].isEmpty() ? QStringLiteral(" ") : readings[at];
                const QString& got = row[active[i] + 2];
                cut = cut || (last && i > 0 && got == QStringLiteral(" "));
                if (got != (cut ? QStringLiteral(" ") : want)) return false;
            }
            return true;
        };
        const std::map<int, QStringList>& taken = taken_[static_cast<std::size_t>(slot)];
        auto start = taken.begin();
        int next = 0;  // the reading of that start the next row begins with
        for (int r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r][0], QString::number(r + 1));
            while (start != taken.end() && !isSweep(rows[r], start->second, next, r + 1 == rows.size())) {
                ++start;
                next = 0;
            }
            if (start == taken.end()) {
                ADD_FAILURE() << "row " << r + 1 << " of " << rows.size() << " is no sweep the meter took after the row before";
                return from;
            }
            from.insert(start->first);
            next += static_cast<int>(active.size());
        }
        return from;
    }

private:
    std::function<void()> stopPoll_;
    std::function<void()> watch_;
    std::vector<std::map<int, QStringList>> taken_;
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
        FaultCase{"malformed", [](RunFaults& t) { t.Meters()[1]->faults().malformed = true; }, -1, 0, {}},
        // Stop while the second meter scans and its replies are cut: it goes
        // on scanning between the poll (63) and the fetch (72 by then), so
        // what the cut reply lost is known only as a floor.
        FaultCase{"cutWhenStoppedMidScan",
                  [](RunFaults& t) {
                      t.Meters()[1]->faults().truncateAt = 318;
                      t.Meters()[1]->setScanTimer(0.1);
                      t.Script().At(2000, [&t] { t.PressStop(); });
                  },
                  1, 2,
                  {QStringLiteral("At least 45 of the readings TB240002 took in this run were not recorded."), kEnd}}),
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

// A meter whose channels are all current channels is asked no channel at Start:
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

// With the interval, "Stop after N scan" counts the passes: a meter whose
// every reply is cut stores no row and must not keep the run going.
TEST_F(RunFaults, CountWithIntervalEndsAfterNPassesWhateverTheRowsStored) {
    TwoRecordingMeters();
    instruments[0]->faults().truncateAt = 100;
    SetCount(true, QStringLiteral("3"));
    SetInterval(true, QTime(0, 0, 1));
    script.At(60000, [this] { F().Command4_Click(); });  // only when the count does not end the run
    Start();
    EXPECT_LT(script.elapsedMs(), 10000);
    EXPECT_EQ(Commands(instruments[0], QStringLiteral("rout:SCAN")).size(), 3);
    EXPECT_EQ(F().run().RowCount[0], 0);
    EXPECT_EQ(F().run().RowCount[1], 3);
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("57 of the 57 readings TB240001 took in this run were not recorded."), kEnd}));
    ExpectSoundRecord(0, 0);
    ExpectSoundRecord(1, 1);
}

// A meter whose count stops one short of 100 in a scan-count run, on a given
// scan timer, and a Stop at a given moment of the clock.
struct StallCase {
    const char* name;
    double timer;          // seconds, as the meters and the readback hold it
    std::int64_t stopAtMs;
    QString notice;        // empty: none yet at Stop
};

class StallRun : public RunFaults, public ::testing::WithParamInterface<StallCase> {};

TEST_P(StallRun, TheMeterIsNamedOnceWhileTheRunGoesOnWaiting) {
    const StallCase& c = GetParam();
    TwoRecordingMeters();
    for (int d = 0; d < 2; ++d) {
        instruments[d]->setScanTimer(c.timer);
        ScanTimer[d] = QString::number(c.timer);
    }
    instruments[0]->faults().neverReachCount = true;
    qsizetype pollsAtNotice = -1;
    answer = [&](const QString&, MsgButtons b) {
        if (b == MsgButtons::Notice) pollsAtNotice = Commands(instruments[0], QStringLiteral("rout:scan:state?")).size();
        return MsgResult::Ok;
    };
    script.At(c.stopAtMs, [this] { F().Command4_Click(); });
    Start();
    EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
    EXPECT_EQ(messages, notices + QStringList{kEnd});
    if (!c.notice.isEmpty())
        EXPECT_GT(Commands(instruments[0], QStringLiteral("rout:scan:state?")).size(), pollsAtNotice + 5);
    // Only Stop ended the wait, and it kept the 99 readings: five sweeps of 19 and four.
    EXPECT_GE(script.elapsedMs(), c.stopAtMs);
    EXPECT_LT(script.elapsedMs(), c.stopAtMs + 1000);
    EXPECT_EQ(F().run().RowCount[0], 6);
    ExpectSoundRecord(0);
    ExpectSoundRecord(1);
}

QString StandsStill(int seconds) {
    return QStringLiteral("TB240001 has taken no reading for %1 s (99 of the 100 readings the run waits for). "
                          "The run goes on waiting; Stop ends it and keeps the readings taken.")
        .arg(seconds);
}

// The count stands still from about 4 s on with a timer of 0.5 s, from about
// 202 s on with one of 40 s, whose sweeps are themselves 40 s apart.
INSTANTIATE_TEST_SUITE_P(Meters, StallRun,
                         ::testing::Values(StallCase{"shortTimerStopBefore30s", 0.5, 33000, {}},
                                           StallCase{"shortTimerAfter30s", 0.5, 36000, StandsStill(30)},
                                           StallCase{"slowTimerStopBeforeThreeSweeps", 40, 300000, {}},
                                           StallCase{"slowTimerAfterThreeSweeps", 40, 330000, StandsStill(120)}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

// Two recording meters on given scan timers, each of which may stop one
// reading short of its count. The setup window last read both timers as
// 0.5 s: a timer changed at the meter since then is what counts. A notice
// names every stalled meter the wait polls, when its count has stood still
// for its limit, and only stalled meters; none once Stop is pressed.
struct WhoIsNamedCase {
    const char* name;
    std::array<double, 2> timers;     // seconds
    std::array<bool, 2> stopShort;
    QString count;                    // "Stop after N scan"; empty: back to back
    bool secondHasOneChannel;         // all of the second meter's channels NONE but one
    std::int64_t stopAtMs;            // -1: the run ends by itself
    // Each notice and about when it comes: the readbacks at Start take a
    // second or two before the scan begins.
    std::map<QString, std::int64_t> named;
    std::array<int, 2> rows;
};

class WhoIsNamed : public RunFaults, public ::testing::WithParamInterface<WhoIsNamedCase> {};

TEST_P(WhoIsNamed, EveryStalledMeterOnceAndNoOther) {
    const WhoIsNamedCase& c = GetParam();
    TwoRecordingMeters();
    SetCount(!c.count.isEmpty(), c.count);
    if (c.secondHasOneChannel) {
        AllChannels(instruments[1], "NONE");
        instruments[1]->setFunction(1, "VOLT");
    }
    for (int d = 0; d < 2; ++d) {
        instruments[d]->setScanTimer(c.timers[d]);
        instruments[d]->faults().neverReachCount = c.stopShort[d];
        ScanTimer[d] = QStringLiteral("0.5");
    }
    std::map<QString, std::int64_t> named;
    answer = [&](const QString& text, MsgButtons b) {
        if (b == MsgButtons::Notice) named.emplace(text, script.elapsedMs());
        return MsgResult::Ok;
    };
    if (c.stopAtMs >= 0) script.At(c.stopAtMs, [this] { F().Command4_Click(); });
    Start();
    EXPECT_EQ(notices.size(), named.size());  // none twice
    EXPECT_EQ(messages, notices + QStringList{kEnd});
    const auto texts = [](const std::map<QString, std::int64_t>& m) {
        QStringList out;
        for (const auto& entry : m) out << entry.first;
        return out;
    };
    ASSERT_EQ(texts(named), texts(c.named));
    for (const auto& [text, at] : c.named) {
        EXPECT_GE(named[text], at) << text.toStdString();
        EXPECT_LT(named[text], at + 3000) << text.toStdString();
    }
    if (c.stopAtMs >= 0) {
        EXPECT_GE(script.elapsedMs(), c.stopAtMs);
        EXPECT_LT(script.elapsedMs(), c.stopAtMs + 1000);
    }
    EXPECT_EQ(F().run().RowCount[0], c.rows[0]);
    EXPECT_EQ(F().run().RowCount[1], c.rows[1]);
    ExpectSoundRecord(0);
    ExpectSoundRecord(1);
}

QString Still(const char* serial, int taken, int waited) {
    return QStringLiteral("%1 has taken no reading for 30 s (%2 of the %3 readings the run waits for). "
                          "The run goes on waiting; Stop ends it and keeps the readings taken.")
        .arg(QLatin1String(serial))
        .arg(taken)
        .arg(waited);
}

INSTANTIATE_TEST_SUITE_P(
    Meters, WhoIsNamed,
    ::testing::Values(
        // Sweeps 40 s apart: 100 readings take 200 s and 440 s, and no meter stands still.
        WhoIsNamedCase{"slowTimersHealthy", {40, 40}, {false, false}, QStringLiteral("100"), false, -1, {}, {6, 12}},
        // Both stop within the first 20 ms; the second is polled in the wait for the first.
        WhoIsNamedCase{"bothStopShort",
                       {0.5, 0.5},
                       {true, true},
                       QStringLiteral("5"),
                       false,
                       40000,
                       {{Still("TB240001", 4, 5), 30000}, {Still("TB240002", 4, 5), 30000}},
                       {1, 1}},
        // The second stops at 99 after eleven sweeps of nine (5.5 s), while
        // the slow first is waited for; the first is never named.
        WhoIsNamedCase{"slowFirstSecondStopsShort",
                       {40, 0.5},
                       {false, true},
                       QStringLiteral("100"),
                       false,
                       250000,
                       {{Still("TB240002", 99, 100), 35500}},
                       {6, 11}},
        // Back to back only the meter waited for is polled: the second, which
        // never takes its one reading, is first polled after Stop.
        WhoIsNamedCase{"secondFirstPolledAfterStop",
                       {0.5, 0.5},
                       {true, true},
                       {},
                       true,
                       40000,
                       {{Still("TB240001", 18, 19), 30000}},
                       {1, 0}}),
    [](const ::testing::TestParamInfo<WhoIsNamedCase>& info) { return std::string(info.param.name); });

// Stop pressed during the start wait still leaves the run one whole pass. A
// meter that stands still in it is not named (Stop is pressed), and its wait
// ends once the count has stood still for its limit, keeping what it took.
TEST_F(RunFaults, AfterAStopInTheStartWaitAStillCountEndsThePassUnnamed) {
    TwoRecordingMeters();
    SetCount(false);
    SetStartTime(true, 3600 * 1000);
    instruments[0]->faults().neverReachCount = true;
    script.At(5000, [this] { F().Command4_Click(); });
    script.At(100000, [this] { F().Command4_Click(); });  // were the pass to hold
    Start();
    EXPECT_EQ(messages, QStringList{kEnd});
    EXPECT_GE(script.elapsedMs(), 35000);
    EXPECT_LT(script.elapsedMs(), 37000);
    EXPECT_EQ(Commands(instruments[0], QStringLiteral("rout:SCAN")).size(), 1);
    EXPECT_EQ(F().run().RowCount[0], 1);  // its 18 readings
    EXPECT_EQ(F().run().RowCount[1], 1);
    ExpectSoundRecord(0);
    ExpectSoundRecord(1);
}

// The same in the waits of a run without the scan count, back to back and
// with an interval: the first meter stops one short of its sweep of 19.
class StallInASweep : public RunFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(StallInASweep, TheMeterIsNamedOnceWhileTheRunGoesOnWaiting) {
    TwoRecordingMeters();
    SetCount(false);
    SetInterval(GetParam(), QTime(0, 0, 1));
    for (int d = 0; d < 2; ++d) {
        instruments[d]->setScanTimer(0.5);
        ScanTimer[d] = QStringLiteral("0.5");
    }
    instruments[0]->faults().neverReachCount = true;
    qsizetype pollsAtNotice = -1;
    answer = [&](const QString&, MsgButtons b) {
        if (b == MsgButtons::Notice) pollsAtNotice = Commands(instruments[0], QStringLiteral("rout:scan:state?")).size();
        return MsgResult::Ok;
    };
    script.At(36000, [this] { F().Command4_Click(); });
    Start();
    EXPECT_EQ(notices, QStringList{QStringLiteral("TB240001 has taken no reading for 30 s (18 of the 19 readings the run "
                                                  "waits for). The run goes on waiting; Stop ends it and keeps the "
                                                  "readings taken.")});
    EXPECT_EQ(messages, notices + QStringList{kEnd});
    EXPECT_GT(Commands(instruments[0], QStringLiteral("rout:scan:state?")).size(), pollsAtNotice + 5);
    // Only Stop ended the wait, and it kept the 18 readings in a row of their own.
    EXPECT_LT(script.elapsedMs(), 37000);
    EXPECT_EQ(F().run().RowCount[0], 1);
    ExpectSoundRecord(0);
    ExpectSoundRecord(1);
}

INSTANTIATE_TEST_SUITE_P(Modes, StallInASweep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "interval" : "backToBack");
                         });

// A meter stands one reading short of its sweep of 19, back to back. Its
// notice stays open while that is so, and closes once it is no longer true:
// the meter takes readings again (the run goes on), or the run ends by Stop
// or by the meter's loss. None is left beside "End of Job.".
struct NoticeEndCase {
    const char* name;
    std::function<void(RunFaults&)> at40s;
    bool runGoesOn;  // past 40 s; Stop at 60 s ends it
};

void PrintTo(const NoticeEndCase& c, std::ostream* os) { *os << c.name; }

class StallNoticeCloses : public RunFaults, public ::testing::WithParamInterface<NoticeEndCase> {};

TEST_P(StallNoticeCloses, OnceTheMeterMovesOrTheRunEnds) {
    const NoticeEndCase& c = GetParam();
    TwoRecordingMeters();
    SetCount(false);
    for (int d = 0; d < 2; ++d) {
        instruments[d]->setScanTimer(0.5);
        ScanTimer[d] = QStringLiteral("0.5");
    }
    instruments[0]->faults().neverReachCount = true;
    QStringList openAt35s, openAt45s;
    std::optional<QStringList> openAtEnd;
    bool runningAt45s = false;
    answer = [&](const QString& text, MsgButtons) {
        if (text == kEnd) openAtEnd = openNotices;
        return MsgResult::Ok;
    };
    script.At(35000, [&] { openAt35s = openNotices; });
    script.At(40000, [&] { c.at40s(*this); });
    script.At(45000, [&] {
        openAt45s = openNotices;
        runningAt45s = F().run().RunInProgress;
    });
    script.At(60000, [this] { F().Command4_Click(); });
    Start();
    const QString notice = QStringLiteral("TB240001 has taken no reading for 30 s (18 of the 19 readings the run waits "
                                          "for). The run goes on waiting; Stop ends it and keeps the readings taken.");
    EXPECT_EQ(notices, QStringList{notice});
    EXPECT_EQ(openAt35s, QStringList{notice});
    EXPECT_EQ(runningAt45s, c.runGoesOn);
    if (c.runGoesOn) EXPECT_EQ(openAt45s, QStringList());
    ASSERT_TRUE(openAtEnd);
    EXPECT_EQ(*openAtEnd, QStringList());
    EXPECT_EQ(openNotices, QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StallNoticeCloses,
    ::testing::Values(NoticeEndCase{"stop", [](RunFaults& t) { t.PressStop(); }, false},
                      NoticeEndCase{"meterLost", [](RunFaults& t) { t.Meters()[0]->faults().dropAfterCommands = 0; }, false},
                      NoticeEndCase{"meterTakesReadingsAgain",
                                    [](RunFaults& t) { t.Meters()[0]->faults().neverReachCount = false; }, true}),
    [](const ::testing::TestParamInfo<NoticeEndCase>& info) { return std::string(info.param.name); });

// The second meter goes silent after its Nth command, while the first is
// waited for; the first meter's replies are cut after 1023 bytes. Silent at
// its third poll (14), its poll's time-out leaves the first meter's last
// count (a few dozen) far behind what it has taken by the fetch; silent later
// (40), the run has polled the first meter again by then. Either way the loss
// is told from the count polled at Stop, as a least one: the meter goes on
// scanning until the fetch, whose cut reply cannot tell how far.
class CutReplyAndSilentMeter : public RunFaults, public ::testing::WithParamInterface<int> {};

TEST_P(CutReplyAndSilentMeter, ReadingsLostInTheCutReplyAreTold) {
    TwoRecordingMeters();
    SetCount(true, QStringLiteral("2000"));
    instruments[0]->faults().truncateAt = 1023;
    instruments[1]->faults().silentAfterCommands = GetParam();
    Start();
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages.first(), kLost);
    EXPECT_EQ(messages.last(), kEnd);
    const QRegularExpression told(QStringLiteral("^(\\d+) of the (\\d+) readings (TB24000\\d) took in this run were not recorded\\.$"));
    const QRegularExpression atLeast(QStringLiteral("^At least (\\d+) of the readings TB240001 took in this run were not recorded\\.$"));
    const QRegularExpressionMatch first = atLeast.match(messages[1]);
    const QRegularExpressionMatch second = told.match(messages[2]);
    ASSERT_TRUE(first.hasMatch()) << messages[1].toStdString();
    ASSERT_TRUE(second.hasMatch()) << messages[2].toStdString();
    // More than the 64 readings of the cut reply, none of it made up; all
    // but the three whole rows of 19 lost.
    const int taken = first.captured(1).toInt() + 3 * 19;
    EXPECT_GT(taken, 64);
    EXPECT_LE(taken, MeterReadings(0).size());
    EXPECT_EQ(F().run().RowCount[0], 3);
    // The silent meter's readings as far as it was seen to take them.
    EXPECT_EQ(second.captured(3), "TB240002");
    EXPECT_EQ(second.captured(1), second.captured(2));
    EXPECT_GT(second.captured(1).toInt(), 0);
    EXPECT_EQ(F().run().RowCount[1], 0);
    ExpectSoundRecord(0);
    ExpectSoundRecord(1);
}

INSTANTIATE_TEST_SUITE_P(SilentAfter, CutReplyAndSilentMeter, ::testing::Values(14, 40),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// A cut reply that shows more readings than the count it was fetched for:
// the count was behind, so the loss is told as a least one.
TEST_F(RunFaults, ACutReplyBeyondItsCountIsToldAsALeastLoss) {
    std::map<std::string, std::string> replies{{"rout:scan:state?", "10\n"},
                                               // 63 whole readings and most of the 64th
                                               {"fetch?", Reply(64).left(1020).toStdString()}};
    for (int k = 1; k <= 10; ++k) replies["rout:scan:func? " + std::to_string(k)] = "\"VOLT\"";
    ConnectScripted(replies, 10);
    SerialNo[0] = QStringLiteral("SCRIPT1");
    SetCount(true, QStringLiteral("10"));
    SetInterval(false);
    Start();
    EXPECT_EQ(F().run().RowCount[0], 6);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("At least 4 of the readings SCRIPT1 took in this run were not recorded."),
                                     kEnd}));
}

// Stop in the third pass while the first meter is waited for, once its sweep
// is complete but before a poll has seen it: that sweep is stored as well as
// the second meter's, back to back and with an interval.
class StopInAWait : public RunFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(StopInAWait, StoresTheSweepTheMeterTook) {
    TwoRecordingMeters();
    SetCount(false);
    SetInterval(GetParam(), QTime(0, 0, 1));
    visa::sim::Instrument* first = instruments[0];
    StopWhen([this, first] {
        return Commands(first, QStringLiteral("rout:SCAN")).size() == 3 && first->readingCount() == first->activeCount();
    });
    Start();
    EXPECT_EQ(Commands(first, QStringLiteral("rout:SCAN")).size(), 3);
    EXPECT_EQ(F().run().RowCount[0], 3);
    EXPECT_EQ(F().run().RowCount[1], 3);
    EXPECT_EQ(messages, QStringList{kEnd});
    ExpectSoundRecord(0, 1);
    ExpectSoundRecord(1, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, StopInAWait, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "interval" : "backToBack");
                         });

// The first meter is lost at one command of a pass: its start, a poll, its
// fetch or the next pass's start. The other meter follows the first one's
// trigger, so a start that does not reach the first meter starts no sweep,
// and the second meter's count still stands at the end of its last one.
// Whatever the command, every stored row is a sweep its meter took in that
// pass, none is stored twice, and every sweep the second meter took is stored.
struct LossCase {
    const char* name;
    std::vector<int> cards;
    QString count;  // "Stop after N scan"; empty: not ticked
    bool interval;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class FirstMeterLost : public RunFaults, public ::testing::WithParamInterface<LossCase> {
protected:
    bool ScanCountMode() const { return !GetParam().count.isEmpty() && !GetParam().interval; }

    // A fresh pair of meters and records; the first one lost once it has
    // taken `dropAfter` commands (-1: never). Unless the loss ends it, the
    // run ends in its fourth pass.
    void Prepare(int dropAfter) {
        const LossCase& c = GetParam();
        for (int slot = 0; slot < 2; ++slot) QFile::remove(RecordPath(slot));
        messages.clear();
        TwoRecordingMeters(c.cards);
        SetCount(!c.count.isEmpty(), c.count);
        SetInterval(c.interval, QTime(0, 0, 1));
        instruments[0]->faults().dropAfterCommands = dropAfter;
        WatchSweeps();
        StopWhen([this] { return instruments[0]->starts() >= 4; });
    }
};

TEST_P(FirstMeterLost, AtAnyCommandOfAPassEveryRowIsASweepOfThatPass) {
    // The first meter's commands in a run without the loss: it is lost at
    // each one from the second pass's start to the third's, or in the
    // scan-count mode from the count on.
    Prepare(-1);
    Start();
    ASSERT_EQ(messages, QStringList{kEnd});
    const QStringList sent = Commands(instruments[0]);
    std::vector<int> at;
    for (int i = 0; i < sent.size(); ++i)
        if (sent[i].startsWith(ScanCountMode() ? QStringLiteral("rout:scan:count") : QStringLiteral("rout:SCAN")))
            at.push_back(i);
    ASSERT_GE(at.size(), ScanCountMode() ? 1u : 3u);
    const int from = ScanCountMode() ? at[0] : at[1];
    const int to = ScanCountMode() ? static_cast<int>(sent.size()) - 1 : at[2];
    const QRegularExpression unrecorded(QStringLiteral("^\\d+ of the \\d+ readings TB240001 took in this run were not recorded\\.$"));
    for (int i = from; i <= to; ++i) {
        SCOPED_TRACE("lost at " + sent[i].toStdString() + ", command " + std::to_string(i + 1));
        Prepare(i);  // the commands before it still go through
        Start();
        EXPECT_EQ(messages.count(kLost), 1);
        EXPECT_EQ(messages.last(), kEnd);
        for (const QString& m : messages)
            if (m != kLost && m != kEnd) EXPECT_TRUE(unrecorded.match(m).hasMatch()) << m.toStdString();
        ExpectRowsAreSweeps(0);
        std::set<int> started;
        for (int k = 1; k <= instruments[1]->starts(); ++k) started.insert(k);
        EXPECT_EQ(ExpectRowsAreSweeps(1), started);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FirstMeterLost,
    ::testing::Values(LossCase{"backToBack", {20, 10}, {}, false}, LossCase{"backToBackSmallFirst", {10, 20}, {}, false},
                      LossCase{"interval", {20, 10}, {}, true}, LossCase{"intervalSmallFirst", {10, 20}, {}, true},
                      LossCase{"scanCount", {20, 10}, QStringLiteral("100"), false},
                      LossCase{"scanCountSmallFirst", {10, 20}, QStringLiteral("100"), false}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// The scan count is the first meter's sweep of 9: each meter takes one sweep
// of its own, the second one of 19. Its count passes the 9 the run waits for,
// which ends the wait with all 19 readings in one row.
TEST_F(RunFaults, ACountPastTheEndEndsTheWaitWithAllTheMeterTook) {
    TwoRecordingMeters({10, 20});
    SetCount(true, QStringLiteral("9"));
    WatchSweeps();
    script.At(120000, [this] { F().Command4_Click(); });  // were the wait to hold
    Start();
    EXPECT_EQ(messages, QStringList{kEnd});
    EXPECT_LT(script.elapsedMs(), 10000);
    EXPECT_EQ(F().run().RowCount[0], 1);
    EXPECT_EQ(F().run().RowCount[1], 1);
    ExpectRowsAreSweeps(0);
    ExpectRowsAreSweeps(1);
    const QList<QStringList> second = RecordRows(1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(std::count(second[0].begin() + 2, second[0].end(), QStringLiteral(" ")), 1);  // channel 8, NONE
}

// The stop time ends a run that waits for a meter whose count stands still
// (one short of its sweep), once the count has stood still for as long as
// the stall notice waits: what was taken is stored, the notices close, and
// no Stop is needed. A healthy pass, even a long one, is never cut.
struct StopTimeCase {
    const char* name;
    bool firstStopsShort;
    double timer;            // both meters' scan timer, seconds
    QString count;           // "Stop after N scan"; empty: not ticked
    bool interval;           // of 2 s
    std::int64_t stopAtMs;   // from the clock's start; the readbacks take about 3 s
    std::int64_t endsFrom, endsBefore;
    bool notice;             // the first meter is named before the stop time
    std::array<int, 2> rows;
};

void PrintTo(const StopTimeCase& c, std::ostream* os) { *os << c.name; }

class StopTimeRun : public RunFaults, public ::testing::WithParamInterface<StopTimeCase> {};

TEST_P(StopTimeRun, EndsTheRunWithoutCuttingAHealthyPass) {
    const StopTimeCase& c = GetParam();
    TwoRecordingMeters({20, 20});
    SetCount(!c.count.isEmpty(), c.count);
    SetInterval(c.interval, QTime(0, 0, 2));
    SetStopTime(true, c.stopAtMs);
    for (auto* in : instruments) in->setScanTimer(c.timer);
    instruments[0]->faults().neverReachCount = c.firstStopsShort;
    std::optional<QStringList> openAtEnd;
    answer = [&](const QString& text, MsgButtons) {
        if (text == kEnd) openAtEnd = openNotices;
        return MsgResult::Ok;
    };
    WatchSweeps();
    script.At(600000, [this] { F().Command4_Click(); });  // were the run to go on
    Start();
    EXPECT_GE(script.elapsedMs(), c.endsFrom);
    EXPECT_LT(script.elapsedMs(), c.endsBefore);
    EXPECT_EQ(notices.size(), c.notice ? 1 : 0);
    EXPECT_EQ(messages.last(), kEnd);
    ASSERT_TRUE(openAtEnd);
    EXPECT_EQ(*openAtEnd, QStringList());
    EXPECT_EQ(F().run().RowCount[0], c.rows[0]);
    EXPECT_EQ(F().run().RowCount[1], c.rows[1]);
    ExpectRowsAreSweeps(0);
    ExpectRowsAreSweeps(1);
    // The healthy meter's last row is a whole sweep.
    const QList<QStringList> rows = RecordRows(1);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(std::count(rows.last().begin() + 2, rows.last().end(), QStringLiteral(" ")), 1);  // channel 8, NONE
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopTimeRun,
    ::testing::Values(
        // Stalled from the first pass (about 3 s) on: named at about 33 s; the
        // stop time passes at 61 s, and the wait ends there with the 18 readings.
        StopTimeCase{"stallStopTimeAhead", true, 0.5, {}, true, 60000, 61000, 62000, true, {1, 1}},
        // Past already: the wait ends once the count has stood still for 30 s, unnamed.
        StopTimeCase{"stallStopTimePast", true, 0.5, {}, true, -60000, 33000, 35000, false, {1, 1}},
        StopTimeCase{"stallBackToBack", true, 0.5, {}, false, 10000, 33000, 35000, false, {1, 1}},
        // Two sweeps 10 s apart in one pass of 38 readings: the stop time
        // passes between them, while each count stands still for 10 s.
        StopTimeCase{"healthyLongPass", false, 10, QStringLiteral("38"), false, 5000, 12000, 14000, false, {2, 2}}),
    [](const ::testing::TestParamInfo<StopTimeCase>& info) { return std::string(info.param.name); });

// The run's waits handle the window's events as they come: an operator's
// action in the middle of a 10 s interval is handled at its moment, not at
// the end of a 200 ms step of the wait.
TEST_F(RunFaults, AnEventInAWaitIsHandledAsItComes) {
    InstallInstruments({10});
    ConnectAll();
    SetCount(false);
    SetInterval(true, QTime(0, 0, 10));
    std::vector<std::int64_t> handledAt;
    for (std::int64_t at : {6001, 6037, 9111}) script.At(at, [&] { handledAt.push_back(script.elapsedMs()); });
    script.At(20000, [this] { F().Command4_Click(); });
    Start();
    EXPECT_EQ(handledAt, (std::vector<std::int64_t>{6001, 6037, 9111}));
}

}  // namespace

