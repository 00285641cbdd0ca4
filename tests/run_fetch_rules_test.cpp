// How the readings of a "fetch?" reply are split, dealt to the channels and
// grouped into scan rows, chunk by chunk.
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "scan_run/scan_fetch.h"
#include "support/fetch_replies.h"

using scanfetch::DeviceLayout;
using scanfetch::ReadingDealer;

namespace {

DeviceLayout Layout(int channels, std::vector<int> noneIndexes, bool partialLastRow = false) {
    DeviceLayout l;
    l.channels = channels;
    for (int i : noneIndexes) l.none[i] = true;
    l.active = channels - static_cast<int>(noneIndexes.size());
    l.partialLastRow = partialLastRow;
    return l;
}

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
    const Dealt d = Deal(Layout(3, {}, true), Reply(7));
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
    const DeviceLayout layout = Layout(20, {2});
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
        ReadingDealer dealer(Layout(3, {}), values);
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

TEST(FetchRules, EmptyPartKeepsItsPlaceAndIsStoredAsABlank) {
    QString values[kChannels];
    for (auto& s : values) s = QStringLiteral("before");
    const Dealt d = Deal(Layout(3, {}), QStringLiteral("+1,,+3,+4,+5,+6\n"), 1024, values);
    // The empty part is channel 2's reading: the later readings stay on their channels.
    ASSERT_EQ(d.rows.size(), 2u);
    EXPECT_EQ(d.rows[0], (QStringList{"+1", " ", "+3"}));
    EXPECT_EQ(d.rows[1], (QStringList{"+4", "+5", "+6"}));
    EXPECT_EQ(d.readingsAt, (std::vector<int>{3, 6}));
}

TEST(FetchRules, RowLeftOpenIsStoredOnlyAsTheLastPartialRowOfAScanCountRun) {
    const QString reply = QStringLiteral("+1,+2\n");
    {
        // Another mode: the open row is no scan; the values stay as they were.
        QString values[kChannels];
        for (auto& s : values) s = QStringLiteral("before");
        const Dealt d = Deal(Layout(4, {}), reply, 1024, values);
        EXPECT_TRUE(d.rows.empty());
        EXPECT_EQ(values[0], "before");
        EXPECT_EQ(values[3], "before");
    }
    {
        // The scan-count mode: the last, partial sweep; the channels it did not reach get " ".
        const Dealt d = Deal(Layout(4, {}, true), reply);
        ASSERT_EQ(d.rows.size(), 1u);
        EXPECT_EQ(d.rows[0], (QStringList{"+1", "+2", " ", " "}));
    }
}

TEST(FetchRules, ReplyWithoutItsLineFeedLosesItsLastReadingAndTheRowItWouldComplete) {
    // The last reading lost its final digit and the line feed.
    const QString cut = QStringLiteral("+1.0E+00,+2.0E+00,+3.0E+00,+4.0E+00,+5.0E+00,+6.0E+0");
    QString values[kChannels];
    ReadingDealer dealer(Layout(3, {}, true), values);
    std::vector<int> rows;
    dealer.Chunk(cut, false, [&](int m) { rows.push_back(m); });
    EXPECT_EQ(rows, std::vector<int>{3});
    EXPECT_FALSE(dealer.complete());
    EXPECT_EQ(dealer.readings(), 5);
    EXPECT_EQ(dealer.stored(), 3);
    EXPECT_EQ(values[2], "+3.0E+00");
}

TEST(FetchRules, ChannelsBeyondTheCardAreBlankInEveryRow) {
    // A table that held a 20-channel meter's readings, now a 10-channel device.
    QString values[kChannels];
    for (auto& s : values) s = QStringLiteral("+9.99999999E+00");
    Deal(Layout(10, {}), Reply(10), 1024, values);
    for (int c = 10; c < kChannels; ++c) EXPECT_EQ(values[c], " ") << c;
    EXPECT_EQ(values[9], Reading(9));
}

TEST(FetchRules, DeviceWithoutActiveChannelEndsWithoutARow) {
    const Dealt d = Deal(Layout(3, {0, 1, 2}), QStringLiteral("+1,+2,+3\n"));
    EXPECT_TRUE(d.rows.empty());
}

TEST(FetchRules, EmptyPartsKeepLaterReadingsOnTheirChannels) {
    // Channels 2 and 3 are NONE; readings alternate between channels 0 and 1.
    const DeviceLayout layout = Layout(4, {2, 3});
    QString values[kChannels];
    ReadingDealer dealer(layout, values);
    std::vector<QStringList> rows;
    auto onRow = [&](int) { rows.push_back({values[0], values[1], values[2], values[3]}); };
    dealer.Chunk(QStringLiteral("+1,,+2,+3,"), true, onRow);
    dealer.Chunk(QStringLiteral("+4\n").leftJustified(1024, QLatin1Char(' ')), false, onRow);
    EXPECT_EQ(dealer.readings(), 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{"+1", " ", " ", " "}));
    EXPECT_EQ(rows[1], (QStringList{"+2", "+3", " ", " "}));
    EXPECT_TRUE(dealer.rowOpen());  // "+4" waits for channel 1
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

namespace {

// Deals `reply` cut into the given chunk lengths (the rest in a last chunk).
Dealt DealCut(const DeviceLayout& layout, const QString& reply, const std::vector<int>& cuts) {
    QString values[kChannels];
    ReadingDealer dealer(layout, values);
    Dealt out;
    auto onRow = [&](int m) {
        QStringList row;
        for (int c = 0; c < kChannels; ++c) row << values[c];
        out.rows.push_back(row);
        out.readingsAt.push_back(m);
    };
    int pos = 0;
    for (int len : cuts) {
        dealer.Chunk(reply.mid(pos, len), true, onRow);
        pos += len;
    }
    dealer.Chunk(reply.mid(pos), false, onRow);
    return out;
}

// Readings in the meters' form: 15 characters, or 10 to 17 when `widths` varies.
QString MeterReply(int readings, bool varyWidth, int overloadEvery, bool lineFeed) {
    QStringList parts;
    for (int i = 0; i < readings; ++i) {
        if (overloadEvery && i % overloadEvery == overloadEvery - 1) {
            parts << QStringLiteral("+9.90000000E+37");
            continue;
        }
        const int digits = varyWidth ? 3 + (i * 5) % 8 : 8;
        parts << QStringLiteral("%1%2").arg(i % 3 ? '+' : '-').arg(1.0 + i / 1000.0, 0, 'E', digits);
    }
    return parts.join(QLatin1Char(',')) + (lineFeed ? QStringLiteral("\n") : QString());
}

}  // namespace

TEST(FetchRules, RowsNeverDependOnWhereTheReplyWasCut) {
    struct Case {
        const char* name;
        DeviceLayout layout;
        QString reply;
        int rows;    // rows dealt from the whole reply
        int stored;  // readings in them
    };
    const Case cases[] = {
        // 20 channels, channel 8 NONE (19 a sweep), five sweeps: over one read of 1024.
        {"fixed width", Layout(20, {7}), MeterReply(95, false, 0, true), 5, 95},
        {"overload", Layout(20, {7}), MeterReply(57, false, 19, true), 3, 57},
        {"varying widths", Layout(10, {}), MeterReply(100, true, 0, true), 10, 100},
        {"empty parts", Layout(5, {2}, true), QStringLiteral("+1,,+3,+4,,,+7,+8,+9,\n"), 3, 10},
        {"blank reading", Layout(3, {}), QStringLiteral("+1, ,+3\n"), 1, 3},
        {"no line feed", Layout(20, {7}, true), MeterReply(95, false, 0, false).chopped(1), 4, 76},
        {"cut after a comma", Layout(3, {}, true), QStringLiteral("+1,+2,+3,+4,"), 1, 3},
        {"nothing but the line feed", Layout(3, {}, true), QStringLiteral("\n"), 0, 0},
    };
    for (const Case& c : cases) {
        const Dealt whole = DealCut(c.layout, c.reply, {});
        ASSERT_EQ(static_cast<int>(whole.rows.size()), c.rows) << c.name;
        ASSERT_EQ(whole.readingsAt.empty() ? 0 : whole.readingsAt.back(), c.stored) << c.name;
        // Every stored text is one of the meter's readings or the blank of no value.
        const QStringList sent = c.reply.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(','));
        for (const QStringList& row : whole.rows)
            for (const QString& v : row) EXPECT_TRUE(v == " " || sent.contains(v)) << c.name << ": " << v.toStdString();

        for (int cut = 1; cut < c.reply.size(); ++cut) {
            const Dealt two = DealCut(c.layout, c.reply, {cut});
            ASSERT_EQ(two.rows, whole.rows) << c.name << ", cut at " << cut;
            ASSERT_EQ(two.readingsAt, whole.readingsAt) << c.name << ", cut at " << cut;
        }
        for (int len : {1, 7, 16, 64, 1024}) {
            std::vector<int> cuts(static_cast<std::size_t>(c.reply.size() / len), len);
            ASSERT_EQ(DealCut(c.layout, c.reply, cuts).rows, whole.rows) << c.name << ", chunks of " << len;
        }
    }
}

TEST(FetchRules, ScanStateCountNeedsAWholeReplyThatBeginsWithANumber) {
    struct Case {
        const char* reply;
        std::optional<double> count;
    };
    const Case cases[] = {
        {"120\n", 120}, {" 12 0\n", 120}, {"+1.2E+02\n", 120}, {"0\n", 0}, {"25 readings\n", 25},
        {"x120\n", std::nullopt},  // garbage
        {"\n", std::nullopt},      // no number at all
        {"", std::nullopt},        // cut to nothing
        {"12", std::nullopt},      // cut before its line feed: perhaps 120
        {"-\n", std::nullopt},
        {"1e999\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString reply = QString::fromLatin1(c.reply);
        // The transport leaves the reply followed by blanks.
        EXPECT_EQ(scanfetch::ScanStateCount(reply.leftJustified(1024, QLatin1Char(' '))), c.count) << c.reply;
    }
}
