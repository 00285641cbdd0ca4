// The fetch of a device's readings into scan rows: replies of several chunks,
// NONE channels, partial rows, stamps, and failures on the way.
#include <QApplication>
#include <QListWidget>
#include <QRegularExpression>

#include "app/form1.h"
#include "common/numtext.h"
#include "support/fetch_replies.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

class RunFetch : public RunTest {
protected:
    // Fetches slot 0 as the wait does once the count is reached.
    void Fetch() {
        std::int16_t slot = 0;
        F().FetchReadings(slot);
    }
    // The values of a scan log row, channel by channel.
    static QStringList Values(const QStringList& row, int channels) { return row.mid(2, channels); }
};

TEST_F(RunFetch, RowBrokenByTheChunkGoesOnAtTheChannelAfterTheLastFilled) {
    // 20 channels, channel 3 NONE: 19 readings a row; the first chunk of 64
    // readings ends after seven readings of the fourth row.
    std::vector<QString> functions(20, QStringLiteral("DCV"));
    functions[2] = QStringLiteral("NONE");
    ConnectScripted({{"fetch?", Reply(114).toStdString()}}, 20, functions);
    SetCount(true, "114");
    Fetch();

    EXPECT_EQ(F().run().RowCount[0], 6);
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 6);
    int next = 0;
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(log[r][0], QString::number(r + 1));
        const QStringList v = Values(log[r], 20);
        for (int c = 0; c < 20; ++c) EXPECT_EQ(v[c], c == 2 ? QStringLiteral(" ") : Reading(next++)) << r << "/" << c;
    }
}

TEST_F(RunFetch, ChunkEndingInACommaAfterACompleteRowAddsNoRow) {
    // Sixteen active channels: the first chunk is exactly four rows.
    std::vector<QString> functions(20, QStringLiteral("DCV"));
    for (int c : {1, 6, 11, 16}) functions[c] = QStringLiteral("NONE");
    ConnectScripted({{"fetch?", Reply(80).toStdString()}}, 20, functions);
    SetCount(true, "80");
    Fetch();
    EXPECT_EQ(F().run().RowCount[0], 5);
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(Values(log[4], 20)[0], Reading(64));  // the next chunk starts a new row at channel 1
    EXPECT_EQ(Values(log[4], 20)[19], Reading(79));
}

TEST_F(RunFetch, FailedReadEndsTheFetchWithoutMakingUpARow) {
    // Three active channels, readings of 14 characters: the first chunk holds
    // 68 readings (22 rows and two readings of a 23rd) and four characters of
    // the 69th. The session goes away while the first rows are stored, so
    // the read of the second chunk fails.
    std::vector<QString> functions(10, QStringLiteral("NONE"));
    for (int c = 0; c < 3; ++c) functions[c] = QStringLiteral("DCV");
    QStringList parts;
    for (int i = 0; i < 150; ++i) parts << QStringLiteral("+%1E+01").arg(1.0 + i / 100000.0, 0, 'f', 7);
    ASSERT_EQ(parts[0].size(), 14);
    ConnectScripted({{"fetch?", (parts.join(QLatin1Char(',')) + QLatin1Char('\n')).toStdString()}}, 10, functions);
    SetCount(true, "150");
    QMetaObject::invokeMethod(qApp, [] { viClose(InstrSession[0]); }, Qt::QueuedConnection);
    Fetch();

    EXPECT_EQ(messages, QStringList{"Device is disconnected !"});
    // The whole rows of the first chunk only: neither the cut reading nor the
    // blank buffer of the failed read becomes part of a row.
    EXPECT_EQ(F().run().RowCount[0], 22);
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 22);
    EXPECT_EQ(Values(log.back(), 3), parts.mid(63, 3));
    EXPECT_EQ(F().ListFetchTime[0]->count(), 0);
}

TEST_F(RunFetch, RowsTakeTheirSweepsStampsAndTheNearestWhenOneWasMissed) {
    ConnectScripted({{"fetch?", Reply(30).toStdString()}}, 10);
    SetCount(true, "30");
    // Two sweeps stamped; the third passed between two polls.
    F().ListFetchTime[0]->addItem(QStringLiteral("2026/12/14 00:00:05"));
    F().ListFetchTime[0]->addItem(QStringLiteral("2026/12/14 00:00:06"));
    Fetch();
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0][1], "2026/12/14 00:00:05");
    EXPECT_EQ(log[1][1], "2026/12/14 00:00:06");
    EXPECT_EQ(log[2][1], "2026/12/14 00:00:06");
    EXPECT_EQ(F().ListFetchTime[0]->count(), 0);
}

TEST_F(RunFetch, RowsWithoutAnyStampTakeTheTimeOfTheFetch) {
    ConnectScripted({{"fetch?", Reply(20).toStdString()}}, 10);
    SetCount(true, "20");
    script.sleepMs(7250);
    Fetch();
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 2);
    // 50 ms of the transport later, to the whole second.
    EXPECT_EQ(log[0][1], TimeText(script.startMs() + 7000));
    EXPECT_EQ(log[1][1], TimeText(script.startMs() + 7000));
}

TEST_F(RunFetch, NoneChannelsHoldABlankInEveryRowOfARun) {
    InstallInstruments({10});
    AllChannels(instruments[0], "VOLT");
    instruments[0]->setFunction(2, "NONE");
    instruments[0]->setFunction(5, "NONE");
    ConnectAll();
    SetCount(true, "24");  // three sweeps of eight
    Start();
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 3);
    for (const QStringList& row : log) {
        const QStringList v = Values(row, 10);
        for (int c = 0; c < 10; ++c) {
            if (c == 1 || c == 4)
                EXPECT_EQ(v[c], " ");
            else
                EXPECT_TRUE(StrictNumber(v[c]).has_value()) << c;
        }
    }
}

TEST_F(RunFetch, ScanCountOfSevenOnThreeChannelsEndsInAPartialRow) {
    InstallInstruments({10});
    AllChannels(instruments[0], "NONE");
    for (int ch : {1, 2, 3}) instruments[0]->setFunction(ch, "VOLT");
    instruments[0]->setScanTimer(2);
    ConnectAll();
    SetCount(true, "7");
    Start();

    ASSERT_EQ(F().run().ActiveCount[0], 3);
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(StrictNumber(Values(log[r], 10)[c]).has_value());
    const QStringList last = Values(log[2], 10);
    EXPECT_TRUE(StrictNumber(last[0]).has_value());
    EXPECT_EQ(last[1], " ");
    EXPECT_EQ(last[2], " ");
    for (int c = 3; c < 10; ++c) EXPECT_EQ(last[c], " ");
    // The three rows take the stamps of their three sweeps, two seconds apart.
    const auto sec = [&](int r) { return ParseDateTimeText(log[r][1]).toSecsSinceEpoch(); };
    EXPECT_EQ(sec(1) - sec(0), 2);
    EXPECT_EQ(sec(2) - sec(1), 2);
}

TEST_F(RunFetch, ReadingsOfVaryingWidthAcrossChunksStayWhole) {
    InstallInstruments({20});
    AllChannels(instruments[0], "VOLT");
    instruments[0]->faults().variableWidth = true;
    ConnectAll();
    SetCount(true, "300");  // far more than one chunk
    Start();

    EXPECT_GT(Commands(instruments[0], "fetch?").size(), 0);
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 15);
    static const QRegularExpression reading(QStringLiteral("^[+-]\\d\\.\\d+E[+-]\\d\\d$"));
    for (const QStringList& row : log)
        for (const QString& v : Values(row, 20))
            EXPECT_TRUE(reading.match(v).hasMatch()) << v.toStdString();
}

TEST_F(RunFetch, DeviceWithoutActiveChannelIsSkipped) {
    InstallInstruments({10, 10});
    AllChannels(instruments[0], "VOLT");
    AllChannels(instruments[1], "NONE");
    ConnectAll();
    SetCount(true, "2");
    SetInterval(true, QTime(0, 0, 1));
    Start();
    EXPECT_EQ(F().run().ActiveCount[1], 0);
    EXPECT_EQ(F().run().RowCount[0], 2);
    EXPECT_EQ(F().run().RowCount[1], 0);
    EXPECT_TRUE(Commands(instruments[1], "fetch?").isEmpty());
    EXPECT_EQ(messages, QStringList{"End of Job."});
}

TEST_F(RunFetch, MissedSweepEndsWithAScanTimerOfZero) {
    // Sweeps follow each other at once: the polls see no sweep end, and every
    // row takes the one stamp there is.
    InstallInstruments({10});
    AllChannels(instruments[0], "VOLT");
    instruments[0]->setScanTimer(0);
    ConnectAll();
    SetCount(true, "30");
    Start();
    const QList<QStringList> log = ScanLog(0);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(ParseDateTimeText(log[0][1]).isValid());
    EXPECT_EQ(log[1][1], log[0][1]);
    EXPECT_EQ(log[2][1], log[0][1]);
}

}  // namespace
