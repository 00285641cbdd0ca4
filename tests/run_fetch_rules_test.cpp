// How the readings of a "fetch?" reply are split, dealt to the channels and
// grouped into scan rows, chunk by chunk.
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

#include "scan_run/scan_fetch.h"

using scanfetch::DeviceLayout;
using scanfetch::ReadingDealer;

namespace {

DeviceLayout Layout(int channels, std::vector<int> noneIndexes, double count = 1) {
    DeviceLayout l;
    l.channels = channels;
    for (int i : noneIndexes) l.none[i] = true;
    l.active = channels - static_cast<int>(noneIndexes.size());
    l.count = count;
    return l;
}

// A reading in the instruments' 15-character form, unique per number.
QString Reading(int i) { return QStringLiteral("+%1E+01").arg(1.0 + i / 100000.0, 0, 'f', 8); }

// What was dealt: the value texts of every completed row and the readings
// counted at each.
struct Dealt {
    std::vector<QStringList> rows;
    std::vector<int> readingsAt;
};

// Feeds `reply` in chunks of `chunk` bytes the way the transport leaves them:
// every chunk but the last exactly full, the last padded with blanks to 1024.
Dealt Deal(const DeviceLayout& layout, const QString& reply, int chunk = 1024, QString* values = nullptr) {
    QString own[kChannels];
    QString* v = values ? values : own;
    if (!values)
        for (auto& s : own) s = QStringLiteral("old");
    ReadingDealer dealer(layout, v);
    Dealt out;
    auto onRow = [&](int m) {
        QStringList row;
        for (int c = 0; c < layout.channels; ++c) row << v[c];
        out.rows.push_back(row);
        out.readingsAt.push_back(m);
    };
    for (int pos = 0; pos < reply.size(); pos += chunk) {
        const bool more = pos + chunk < reply.size();
        QString text = reply.mid(pos, chunk);
        if (!more) text = text.leftJustified(1024, QLatin1Char(' '));
        dealer.Chunk(text, more, onRow);
    }
    return out;
}

QString Reply(int readings) {
    QStringList parts;
    for (int i = 0; i < readings; ++i) parts << Reading(i);
    return parts.join(QLatin1Char(',')) + QLatin1Char('\n');
}

}  // namespace

TEST(FetchRules, ThreeReadingsMakeOneRowWithoutTheLineFeed) {
    const Dealt d = Deal(Layout(3, {}), QStringLiteral("+1.0E+00,+2.0E+00,+3.0E+00\n"));
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0], (QStringList{"+1.0E+00", "+2.0E+00", "+3.0E+00"}));
    EXPECT_EQ(d.readingsAt, std::vector<int>{3});
}

TEST(FetchRules, NoneChannelsGetABlankAndTakeNoReading) {
    // Channels 2 and 5 (indexes 1 and 4) set to NONE; two sweeps of eight.
    const Dealt d = Deal(Layout(10, {1, 4}), Reply(16));
    ASSERT_EQ(d.rows.size(), 2u);
    for (int row = 0; row < 2; ++row) {
        int next = row * 8;
        for (int c = 0; c < 10; ++c) {
            if (c == 1 || c == 4)
                EXPECT_EQ(d.rows[row][c], " ") << "row " << row << " channel " << c;
            else
                EXPECT_EQ(d.rows[row][c], Reading(next++)) << "row " << row << " channel " << c;
        }
    }
}

TEST(FetchRules, ScanCountNotAWholeNumberOfSweepsEndsInAPartialRow) {
    // N = 7 with three active channels: rows at 3, 6 and 7 readings.
    const Dealt d = Deal(Layout(3, {}, 7), Reply(7));
    ASSERT_EQ(d.rows.size(), 3u);
    EXPECT_EQ(d.readingsAt, (std::vector<int>{3, 6, 7}));
    EXPECT_EQ(d.rows[1], (QStringList{Reading(3), Reading(4), Reading(5)}));
    EXPECT_EQ(d.rows[2], (QStringList{Reading(6), " ", " "}));
    // The three rows take the first three stamps.
    EXPECT_EQ(scanfetch::StampIndex(3, 3, 3), 0);
    EXPECT_EQ(scanfetch::StampIndex(6, 3, 3), 1);
    EXPECT_EQ(scanfetch::StampIndex(7, 3, 3), 2);
}

TEST(FetchRules, RowBrokenByTheChunkGoesOnAfterTheLastFilledChannel) {
    // 20 channels, index 2 NONE: 19 readings a row. The first chunk holds 64
    // readings, three rows and seven readings of the fourth (channels 0, 1, 3
    // to 7): the row goes on at channel 8 in the second chunk.
    const DeviceLayout layout = Layout(20, {2}, 1);
    const int total = 19 * 6;
    const QString reply = Reply(total);
    ASSERT_GT(reply.size(), 1024);
    ASSERT_EQ(reply.mid(1023, 1), ",");  // the boundary falls after a comma
    const Dealt d = Deal(layout, reply);
    ASSERT_EQ(d.rows.size(), 6u);
    int next = 0;
    for (const QStringList& row : d.rows)
        for (int c = 0; c < 20; ++c) EXPECT_EQ(row[c], c == 2 ? QStringLiteral(" ") : Reading(next++)) << c;
}

TEST(FetchRules, ChunkEndingInACommaAfterACompleteRowAddsNoRow) {
    // Eight active channels: the first chunk's 64 readings are exactly eight rows.
    const DeviceLayout layout = Layout(10, {3, 7});
    const Dealt d = Deal(layout, Reply(80));
    ASSERT_EQ(d.rows.size(), 10u);
    EXPECT_EQ(d.readingsAt[7], 64);
    EXPECT_EQ(d.readingsAt[8], 72);
    // The row after the break starts at channel index 0.
    EXPECT_EQ(d.rows[8][0], Reading(64));
    EXPECT_EQ(d.rows[8][9], Reading(71));
}

TEST(FetchRules, ReadingCutByAChunkBoundaryStaysOneReading) {
    // Readings of uneven width, the reply cut at every possible place.
    const QString reply = QStringLiteral("+1.5E+00,-22.25,+3.125000E+02,4,+5.0E-03,+6.5E+00\n");
    const QStringList expected = reply.trimmed().split(QLatin1Char(','));
    for (int cut = 1; cut < reply.size(); ++cut) {
        QString values[kChannels];
        ReadingDealer dealer(Layout(3, {}, 0), values);
        std::vector<QStringList> rows;
        auto onRow = [&](int) { rows.push_back({values[0], values[1], values[2]}); };
        dealer.Chunk(reply.left(cut), true, onRow);
        dealer.Chunk(reply.mid(cut).leftJustified(1024, QLatin1Char(' ')), false, onRow);
        ASSERT_EQ(rows.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(rows[0], expected.mid(0, 3)) << "cut at " << cut;
        EXPECT_EQ(rows[1], expected.mid(3, 3)) << "cut at " << cut;
    }
}

TEST(FetchRules, ManyChunksOfWidthVaryingReadings) {
    // Readings of 10 to 17 characters over several chunks.
    QStringList parts;
    for (int i = 0; i < 400; ++i) parts << QStringLiteral("+%1").arg(i).leftJustified(10 + i % 8, QLatin1Char('0'));
    const QString reply = parts.join(QLatin1Char(',')) + QLatin1Char('\n');
    const Dealt d = Deal(Layout(10, {}), reply);
    ASSERT_EQ(d.rows.size(), 40u);
    for (int i = 0; i < 400; ++i) EXPECT_EQ(d.rows[i / 10][i % 10], parts[i]) << i;
}

TEST(FetchRules, EmptyPartKeepsTheChannelsTextAndTakesNoReading) {
    QString values[kChannels];
    for (auto& s : values) s = QStringLiteral("before");
    const Dealt d = Deal(Layout(3, {}), QStringLiteral("+1,,+3\n"), 1024, values);
    EXPECT_TRUE(d.rows.empty());  // two readings of three: no row
    EXPECT_EQ(values[0], "+1");
    EXPECT_EQ(values[1], "before");
    EXPECT_EQ(values[2], "+3");
}

TEST(FetchRules, ShortReplyBlanksTheChannelsItDoesNotReach) {
    QString values[kChannels];
    for (auto& s : values) s = QStringLiteral("before");
    const Dealt d = Deal(Layout(4, {}), QStringLiteral("+1,+2\n"), 1024, values);
    EXPECT_TRUE(d.rows.empty());
    EXPECT_EQ(values[2], " ");
    EXPECT_EQ(values[3], " ");
}

TEST(FetchRules, DeviceWithoutActiveChannelEndsWithoutARow) {
    const Dealt d = Deal(Layout(3, {0, 1, 2}), QStringLiteral("+1,+2,+3\n"));
    EXPECT_TRUE(d.rows.empty());
}

TEST(FetchRules, WalkThatCannotPlaceAPartStartsOverAtTheFirstChannel) {
    // Channels 2 and 3 are NONE. An empty part puts the count out of step, so
    // the first chunk ends with channel 1 filled and its row open; nothing
    // after channel 1 takes a reading, and the next chunk starts over at
    // channel 0 instead of walking for ever.
    const DeviceLayout layout = Layout(4, {2, 3}, 0);
    QString values[kChannels];
    ReadingDealer dealer(layout, values);
    int rows = 0;
    dealer.Chunk(QStringLiteral("+1,,+2,+3,"), true, [&](int) { ++rows; });
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(dealer.rowOpen());
    dealer.Chunk(QStringLiteral("+4\n").leftJustified(1024, QLatin1Char(' ')), false, [&](int) { ++rows; });
    EXPECT_EQ(dealer.readings(), 4);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(values[0], "+4");
}

TEST(FetchRules, StampIndexTakesTheSweepsStampOrTheNearestOne) {
    struct Case {
        int readings, active, stamps, index;
    };
    const Case cases[] = {
        {3, 3, 3, 0}, {6, 3, 3, 1}, {7, 3, 3, 2}, {10, 10, 1, 0},  // one stamp per sweep
        {25, 10, 3, 2},                                            // partial last sweep
        {30, 10, 2, 1}, {50, 10, 1, 0},                            // sweeps passed between two polls
        {10, 10, 0, -1},                                           // no stamp at all
        {10, 0, 4, -1},                                            // no active channel
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanfetch::StampIndex(c.readings, c.active, c.stamps), c.index)
            << c.readings << "/" << c.active << " with " << c.stamps << " stamps";
}
