// The simulated scanner multimeters, reached through the VISA operations as the
// program reaches them: answers, received bytes, scan pacing, trigger link,
// fetch replies, faults and the TAMBRIX_SIM setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/visa/drivers.h"
#include "platform/visa/sim.h"
#include "platform/visa/visa.h"

namespace {

using visa::sim::Instrument;

using visa::sim::split;

// Parses a whole reply field as a double. std::from_chars rejects a leading '+', so one plus sign
// is skipped first; for example "+9.90000000E+37" is parsed from "9.9…". The expectation fails the
// test if parsing fails or any character is left over, in which case v stays 0.
double number(const std::string& text) {
    double v = 0;
    // Adding the bool (0 or 1) to the pointer steps over the plus sign only when there is one; an
    // empty text is never indexed.
    const char* b = text.data() + (!text.empty() && text[0] == '+');
    const auto [end, ec] = std::from_chars(b, text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
    return v;
}

// Every test runs on a VirtualClock installed as the platform clock, so scan pacing and read
// timeouts move only through clock_.set and clock_.advance, never with wall time.
class Sim : public ::testing::Test {
protected:
    // The clock is installed before install() runs, so the instruments created there see the
    // virtual clock from the start.
    void SetUp() override { platform::setClock(&clock_); }
    // Closes the resource manager before the clock is removed; rm_ is still 0 when a test never
    // called install().
    void TearDown() override {
        viClose(rm_);
        platform::setClock(nullptr);
    }

    // Installs the instruments and opens a session to each, timeout 5000 ms.
    void install(const std::vector<int>& sizes) {
        // Calling install() again in one test replaces the instruments, so the earlier resource
        // manager is closed and the old session list dropped before new sessions are opened.
        in_ = visa::sim::install(sizes);
        viClose(rm_);
        ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
        vi_.clear();
        for (Instrument* in : in_) {
            ViSession vi = 0;
            ASSERT_EQ(viOpen(rm_, in->resource().c_str(), 0, 0, &vi), VI_SUCCESS);
            // The 5000 ms timeout is what a silent instrument costs on the virtual clock;
            // SilentInstrumentTimesOutAfterTheSessionTimeout checks for exactly this amount.
            viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000);
            vi_.push_back(vi);
        }
    }

    // Appends the line feed that ends a command and returns the viWrite status, so tests can see
    // failures such as VI_ERROR_CONN_LOST.
    ViStatus send(std::size_t dev, const std::string& command) {
        const std::string text = command + "\n";
        ViUInt32 n = 0;
        return viWrite(vi_[dev], reinterpret_cast<const unsigned char*>(text.data()), static_cast<ViUInt32>(text.size()), &n);
    }

    // The whole reply, read in parts of 1024 as the program does; chunks and
    // the last status are kept for the tests of chunking.
    std::string read(std::size_t dev) {
        // Keeps reading while viRead returns VI_SUCCESS_MAX_CNT (buffer filled, more to come); any
        // other status ends the loop and stays in last_. Every part is kept, including the empty
        // one of a timeout; a 3200-byte reply gives parts of 1024, 1024, 1024 and 128.
        chunks_.clear();
        std::string all;
        for (;;) {
            unsigned char buf[1024];
            ViUInt32 n = 0;
            last_ = viRead(vi_[dev], buf, sizeof buf, &n);
            chunks_.emplace_back(reinterpret_cast<char*>(buf), n);
            all += chunks_.back();
            if (last_ != VI_SUCCESS_MAX_CNT) return all;
        }
    }

    // A query is one send followed by a full read, so last_ and chunks_ describe its reply
    // afterwards.
    std::string query(std::size_t dev, const std::string& command) {
        send(dev, command);
        return read(dev);
    }

    // Takes the text before the first line feed of the rout:scan:state? reply as a number; the
    // tests use it as the count of readings taken since the latest start.
    int state(std::size_t dev) { return static_cast<int>(number(split(query(dev, "rout:scan:state?"), '\n')[0])); }

    platform::VirtualClock clock_;
    std::vector<Instrument*> in_;
    std::vector<ViSession> vi_;
    ViSession rm_ = 0;
    // Status of the last viRead made by read().
    ViStatus last_ = VI_SUCCESS;
    // The parts of the last reply, one per viRead call.
    std::vector<std::string> chunks_;
};

// Card sizes 20 and 10 give USB instruments and the card size 0 a GPIB one; serials still follow
// install order, so the third is TB240003.
TEST_F(Sim, InstrumentsAreListedWithUniqueNames) {
    install({20, 10, 0});
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    // The first match is written to desc and count gives all matches; each viFindNext moves desc
    // to the next one in install order.
    ASSERT_EQ(viFindRsrc(rm_, "(USB|GPIB)?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(desc), "USB0::0x1F3C::0x2A10::TB240001::INSTR");
    viFindNext(list, desc);
    EXPECT_EQ(std::string(desc), "USB0::0x1F3C::0x2A10::TB240002::INSTR");
    viFindNext(list, desc);
    EXPECT_EQ(std::string(desc), "GPIB0::11::INSTR");
    EXPECT_EQ(in_[2]->serial(), "TB240003");
    EXPECT_EQ(in_[0]->cardChannels(), 20);
    EXPECT_EQ(in_[1]->cardChannels(), 10);
    EXPECT_EQ(in_[2]->cardChannels(), 0);
    // The expectations pair card sizes 20, 10 and 0 with the replies 2, 1 and 0.
    EXPECT_EQ(query(0, "rout:state?"), "2\n");
    EXPECT_EQ(query(1, "rout:state?"), "1\n");
    EXPECT_EQ(query(2, "rout:state?"), "0\n");
}

// Headers are matched in any case and in long or short form; the channel may be written as a bare
// number, "@n" or ",@n", with spaces around the comma. The replies also fix the default setup:
// channel 8 is NONE and channel 20 is VOLT.
TEST_F(Sim, AnswersQueriesInLongAndShortForms) {
    install({20});
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"rout:state?", "2\n"},
        {"ROUTe:STATe?", "2\n"},
        {"cal:sec:serial?", "TB240001\n"},
        {"CALibration:SECure:SERial?", "TB240001\n"},
        {"*IDN?", "SIMBENCH,SB-2010,TB240001,01.04\n"},
        {"*idn?", "SIMBENCH,SB-2010,TB240001,01.04\n"},
        {"rout:scan:func? 1", "\"VOLT\"\n"},
        {"ROUTe:SCAN:FUNCtion? @3", "\"RES\"\n"},
        {"rout:scan:function? ,@4", "\"TEMP\"\n"},
        {"rout:scan:func?  , @5", "\"TCO\"\n"},
        {"rout:scan:func? 6", "\"VOLT:AC\"\n"},
        {"rout:scan:func? 7", "\"FREQ\"\n"},
        {"rout:scan:func? 8", "\"NONE\"\n"},
        {"rout:scan:func? 20", "\"VOLT\"\n"},
        {"TEMPerature:TRANsducer? @4", "RTD\n"},
        {"sense:temp:tran? 4", "RTD\n"},
        {"TEMPerature:RTD:TYPE? @4", "PT100\n"},
        {"SENS:TEMP:RTD:TYPE? ,@4", "PT100\n"},
        {"TCOuple:TYPE? @5", "K\n"},
        {"ROUTe:SCAN:TIMER?", "0.5\n"},
        {"rout:scan:tim?", "0.5\n"},
        {"rout:scan:state?", "0\n"},
        {"fetch?", "\n"},
    };
    // SCOPED_TRACE names the command of any failing expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(query(0, c.command), c.reply);
        EXPECT_EQ(last_, VI_SUCCESS);
    }
}

// A channel beyond the card (11 on a 10-channel card), channel 0, a missing channel and an unknown
// header give no reply, so the read waits out the timeout and returns nothing.
TEST_F(Sim, QueriesItCannotAnswerTimeOut) {
    install({10});
    for (const char* q : {"rout:scan:func? 11", "rout:scan:func? 0", "rout:scan:func?", "bogus:thing?"}) {
        SCOPED_TRACE(q);
        EXPECT_EQ(query(0, q), "");
        EXPECT_EQ(last_, VI_ERROR_TMO);
    }
}

// Setting commands (without '?') queue no reply, so each read right after one times out empty.
// Each case reads back its channel through a getter; long names are stored in short form (PERIOD
// as PER, fresistance as FRES), while an unknown function, channel 21, an empty RTD type or the
// thermocouple type Q leave the previous value.
TEST_F(Sim, CommandsChangeTheSetupAndLeaveNothingQueued) {
    install({20});
    Instrument& in = *in_[0];
    const struct {
        const char* command;
        int ch;
        // Pointer to a const getter of Instrument that takes a channel number and returns its
        // setting as text.
        std::string (Instrument::*get)(int) const;
        const char* expected;
    } cases[] = {
        {"rout:scan:func 2,\"VOLT:AC\"", 2, &Instrument::function, "VOLT:AC"},
        {"rout:scan:func 12,\"PERIOD\"", 12, &Instrument::function, "PER"},
        {"ROUTe:SCAN:FUNCtion 3,\"fresistance\"", 3, &Instrument::function, "FRES"},
        {"rout:scan:func 9,\"TCO\"", 9, &Instrument::function, "TCO"},
        {"rout:scan:func 1,\"BOGUS\"", 1, &Instrument::function, "VOLT"},  // ignored
        {"rout:scan:func 21,\"RES\"", 20, &Instrument::function, "VOLT"},  // no such channel
        {"SENSe:TEMP:RTD:TYPE PT385 ,@4", 4, &Instrument::rtdType, "PT385"},
        {"SENSe:TEMP:RTD:TYPE  ,@4", 4, &Instrument::rtdType, "PT385"},  // empty type ignored
        {"SENSe:TEMP:TRAN FRTD ,@4", 4, &Instrument::transducer, "FRTD"},
        {"SENSe:TEMP:TRAN RTD ,@4", 4, &Instrument::transducer, "RTD"},
        {"SENSe:TCOuple:TYPE J ,@5", 5, &Instrument::tcType, "J"},
        {"SENSe:TCOuple:TYPE Q ,@5", 5, &Instrument::tcType, "J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(send(0, c.command), VI_SUCCESS);
        // Calls the case's getter on this instrument through the member pointer.
        EXPECT_EQ((in.*c.get)(c.ch), c.expected);
        EXPECT_EQ(read(0), "");
        EXPECT_EQ(last_, VI_ERROR_TMO);
    }
    EXPECT_EQ(query(0, "rout:scan:func? 12"), "\"PER\"\n");  // always the short name

    send(0, "ROUTe:SCAN:TIMER 1.25");
    EXPECT_DOUBLE_EQ(in.scanTimer(), 1.25);
    EXPECT_EQ(query(0, "ROUTe:SCAN:TIMER?"), "1.25\n");
    // A negative timer is not taken; the earlier 1.25 stays.
    send(0, "ROUTe:SCAN:TIMER -1");
    EXPECT_DOUBLE_EQ(in.scanTimer(), 1.25);
    send(0, "rout:scan:count 25");
    EXPECT_EQ(in.scanCount(), 25);
}

// One command may arrive over several writes: 13 plus 14 bytes give the 27 bytes of received(),
// that is 17 for the query and 10 for rout:SCAN, and commands() splits them at the line feeds.
TEST_F(Sim, RecordsEveryByteAndAnswersOnlyTheLatestQuery) {
    install({10});
    Instrument& in = *in_[0];
    const unsigned char part[] = "rout:scan:sta";
    ViUInt32 n = 0;
    ASSERT_EQ(viWrite(vi_[0], part, 13, &n), VI_SUCCESS);
    EXPECT_EQ(n, 13u);
    const unsigned char rest[] = "te?\nrout:SCAN\n";
    ASSERT_EQ(viWrite(vi_[0], rest, 14, &n), VI_SUCCESS);
    EXPECT_EQ(in.received(), "rout:scan:state?\nrout:SCAN\n");
    EXPECT_EQ(in.received().size(), 17u + 10u);
    EXPECT_EQ(in.commands(), (std::vector<std::string>{"rout:scan:state?", "rout:SCAN"}));
    EXPECT_EQ(read(0), "");  // the start discarded the unread count
    EXPECT_EQ(last_, VI_ERROR_TMO);

    // Empties the record so that commands() below lists only what follows.
    in.clearReceived();
    send(0, "*IDN?");
    // The *IDN? reply is never read; the later query takes its place, so only the rout:state?
    // answer comes back.
    EXPECT_EQ(query(0, "rout:state?"), "1\n");
    EXPECT_EQ(in.commands(), (std::vector<std::string>{"*IDN?", "rout:state?"}));
    // send() adds its own line feed, so "x?\n\n" ends in an empty command.
    send(0, "x?\n");  // a command variable sent twice ends in two line feeds
    EXPECT_EQ(in.commands().back(), "");
}

// A meter on a long run: its log keeps the latest commands, whole and in
// order, and never grows past its limit.
TEST_F(Sim, TheLogOfALongRunKeepsTheLatestCommandsWithinItsLimit) {
    // Sends 20000 count commands, each changing scanCount, so the last value shows every one was
    // carried out even after its bytes left the log.
    install({10});
    Instrument& in = *in_[0];
    const int sent = 20000;  // several times the limit
    std::size_t largest = 0;
    for (int k = 1; k <= sent; ++k) {
        send(0, "rout:scan:count " + std::to_string(k));
        // The size is checked after every send, so the limit must hold at each moment and not only
        // at the end.
        largest = std::max(largest, in.received().size());
    }
    EXPECT_LE(largest, Instrument::kReceivedLimit);
    EXPECT_EQ(in.scanCount(), sent);  // every command still acted
    const std::vector<std::string> kept = in.commands();
    ASSERT_FALSE(kept.empty());
    // After trimming, the log still holds at least half the limit, less 32 bytes of slack.
    EXPECT_GE(in.received().size(), Instrument::kReceivedLimit / 2 - 32);
    // The kept commands must be exactly the last kept.size() sent; with 500 kept, first is 20000 −
    // 500 + 1 = 19501.
    const int first = sent - static_cast<int>(kept.size()) + 1;
    for (std::size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], "rout:scan:count " + std::to_string(first + static_cast<int>(i))) << i;
}

// activeCount is the number of channels read in one sweep. In both pairs shown, the partner is the
// channel five above on this 10-channel card.
TEST_F(Sim, ActiveChannelsSkipNoneAndFourWirePartners) {
    install({10});
    Instrument& in = *in_[0];
    EXPECT_EQ(in.activeCount(), 9);  // channel 8 is NONE
    in.setFunction(2, "FRES");       // channel 7 becomes its sense pair
    EXPECT_EQ(in.activeCount(), 8);
    in.setTransducer(4, "FRTD");  // TEMP on channel 4: channel 9 too
    EXPECT_EQ(in.activeCount(), 7);
    // Now channel 8 is read again and channel 4 pairs with nothing, while channel 2 is still FRES
    // and keeps 7: 10 − 1 = 9.
    in.setFunction(8, "VOLT");
    in.setFunction(4, "VOLT");  // FRTD alone is no four-wire channel
    EXPECT_EQ(in.activeCount(), 9);
    // With every channel NONE a sweep reads nothing.
    for (int ch = 1; ch <= 10; ++ch) in.setFunction(ch, "NONE");
    EXPECT_EQ(in.activeCount(), 0);
}

// With 9 active channels at 4 ms each a sweep takes 36 ms, and sweeps start every 500 ms; count 27
// is three sweeps. Traced: 4 ms gives 1, 36 ms gives 9, nothing until the next sweep at 500, 540
// ms gives 18, 1036 ms gives 27, and the count caps it from then on.
TEST_F(Sim, ReadingsFollowTheScanTimer) {
    install({10});  // 9 active channels, 4 ms per reading, sweeps every 500 ms
    send(0, "rout:scan:count 27");
    send(0, "rout:SCAN");
    // All times in the timeline are taken from the moment the scan started.
    const std::int64_t t0 = clock_.nowMs();
    const struct {
        int ms, readings;
    } timeline[] = {{0, 0}, {3, 0}, {4, 1}, {20, 5}, {36, 9}, {499, 9}, {503, 9},
                    {504, 10}, {540, 18}, {1000, 18}, {1036, 27}, {5000, 27}, {3600000, 27}};
    for (const auto& p : timeline) {
        SCOPED_TRACE(p.ms);
        clock_.set(t0 + p.ms);
        EXPECT_EQ(state(0), p.readings);
    }
    // A STEP start restarts the count just as rout:SCAN does.
    send(0, "rout:SCAN:STEP");  // a new start counts from 0 again
    EXPECT_EQ(state(0), 0);
    clock_.advance(36);
    EXPECT_EQ(state(0), 9);
}

// With timer 0 the next sweep starts as soon as the last ends, so only the 4 ms per reading paces
// the scan: 400 / 4 = 100 readings (11 whole sweeps of 9 end at 396 ms, one more reading at 400).
TEST_F(Sim, ATimerOfZeroRunsSweepsBackToBack) {
    install({10});
    send(0, "ROUTe:SCAN:TIMER 0");
    send(0, "rout:scan:count 1000");
    send(0, "rout:SCAN");
    clock_.advance(400);
    EXPECT_EQ(state(0), 100);
}

// A start sent to one instrument starts the other too, though the count reaches only the starter.
// When the starter's count is one of its own sweeps (19 on the 20-channel card, 9 on the
// 10-channel card), the other makes one of its own sweeps; otherwise both take the count. So 9
// sent to instrument 0 gives 9 each, while 9 sent to instrument 1 gives instrument 0 its 19.
TEST_F(Sim, AStartedScanStartsEveryInstrument) {
    install({20, 10});  // 19 and 9 active channels
    const struct {
        std::size_t starter;
        int count;
        int expected0, expected1;
    } cases[] = {
        {0, 19, 19, 9},  // one sweep of the starter: one sweep each
        {0, 25, 25, 25},
        {0, 9, 9, 9},
        {1, 9, 19, 9},
        {1, 30, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.starter << " " << c.count);
        send(c.starter, "rout:scan:count " + std::to_string(c.count));
        send(c.starter, "rout:SCAN");
        // Right after the start, before the clock moves, neither has a reading.
        EXPECT_EQ(state(0), 0);
        EXPECT_EQ(state(1), 0);
        // A minute is far more than any of these counts needs, so each instrument has stopped at
        // its final number.
        clock_.advance(60000);
        EXPECT_EQ(state(0), c.expected0);
        EXPECT_EQ(state(1), c.expected1);
    }
}

// Each reading has the fixed form of the regex, 15 characters, followed by a comma or by the
// closing line feed, so 38 readings take 38 × 16 bytes. The clock advance of 1000 ms covers both
// sweeps, the second starting at 500 ms.
TEST_F(Sim, FetchAnswersRealLookingReadingsInChannelOrder) {
    install({20});
    // Readings of channel 12 come back as the overload value +9.90000000E+37.
    in_[0]->faults().overloadChannel = 12;
    send(0, "rout:scan:count 38");
    send(0, "rout:SCAN");
    clock_.advance(1000);
    const std::string reply = query(0, "fetch?");
    ASSERT_EQ(reply.back(), '\n');
    EXPECT_EQ(reply.size(), 38u * 16u);
    const auto readings = split(reply.substr(0, reply.size() - 1), ',');
    ASSERT_EQ(readings.size(), 38u);
    const std::regex form(R"([+-]\d\.\d{8}E[+-]\d\d)");
    for (const auto& r : readings) EXPECT_TRUE(std::regex_match(r, form)) << r;
    // 19 readings a sweep: channels 1..7, then 9..20 (8 is NONE)
    EXPECT_NEAR(number(readings[2]), 300.0, 1.0);  // RES channel 3
    EXPECT_NEAR(number(readings[3]), 23.0, 1.0);   // TEMP channel 4
    EXPECT_NEAR(number(readings[4]), 23.0, 1.0);   // TCO channel 5
    EXPECT_NEAR(number(readings[6]), 1000.0, 1.0); // FREQ channel 7
    EXPECT_EQ(readings[10], "+9.90000000E+37");    // channel 12
    EXPECT_LT(std::abs(number(readings[0])), 2.6); // VOLT channel 1
    EXPECT_NE(readings[0], readings[19]);          // the next sweep reads again
    EXPECT_EQ(readings[29], "+9.90000000E+37");
}

// 200 readings of 16 bytes are 3200 bytes: three full parts of 1024 and 3200 − 3072 = 128 left. As
// 1024 / 16 = 64, each full part ends just after a comma, and splitting the first gives 64
// readings plus an empty piece after the trailing comma.
TEST_F(Sim, ALongFetchComesIn1024ByteParts) {
    install({20});
    send(0, "rout:scan:count 200");
    send(0, "rout:SCAN");
    clock_.advance(60000);
    const std::string reply = query(0, "fetch?");
    EXPECT_EQ(reply.size(), 200u * 16u);
    ASSERT_EQ(chunks_.size(), 4u);
    EXPECT_EQ(chunks_[0].size(), 1024u);
    EXPECT_EQ(chunks_[3].size(), 3200u - 3u * 1024u);
    EXPECT_EQ(last_, VI_SUCCESS);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chunks_[static_cast<std::size_t>(i)].back(), ',');  // 64 readings each
    EXPECT_EQ(split(chunks_[0], ',').size(), 65u);
    // A second fetch repeats the stored readings.
    EXPECT_EQ(query(0, "fetch?"), reply);  // the same readings until the next start
}

// Same fixture under another name, grouping the fault tests.
class SimFaults : public Sim {};

// A silent instrument answers nothing, so the read takes the whole 5000 ms session timeout on the
// virtual clock, yet writes are still acted on.
TEST_F(SimFaults, SilentInstrumentTimesOutAfterTheSessionTimeout) {
    install({10});
    in_[0]->faults().silent = true;
    const std::int64_t before = clock_.nowMs();
    EXPECT_EQ(query(0, "*IDN?"), "");
    EXPECT_EQ(last_, VI_ERROR_TMO);
    EXPECT_EQ(clock_.nowMs() - before, 5000);
    send(0, "ROUTe:SCAN:TIMER 2");  // it still listens
    EXPECT_DOUBLE_EQ(in_[0]->scanTimer(), 2.0);
}

// With dropAfterCommands 2 the first two commands are answered; from the third on, writes and
// reads fail with VI_ERROR_CONN_LOST at once, without waiting, and the failed command never
// reaches received().
TEST_F(SimFaults, DroppedInstrumentFailsEveryLaterWriteAndRead) {
    install({10});
    in_[0]->faults().dropAfterCommands = 2;
    EXPECT_EQ(query(0, "*IDN?").substr(0, 8), "SIMBENCH");
    EXPECT_EQ(query(0, "rout:state?"), "1\n");  // the second command is still answered
    EXPECT_EQ(last_, VI_SUCCESS);
    const std::int64_t before = clock_.nowMs();
    EXPECT_EQ(send(0, "rout:state?"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(read(0), "");
    EXPECT_EQ(last_, VI_ERROR_CONN_LOST);
    EXPECT_EQ(clock_.nowMs(), before);  // fails at once
    EXPECT_EQ(in_[0]->received(), "*IDN?\nrout:state?\n");
}

// Each fault is set alone; assigning {} clears every fault before the next one. emptyIdn gives an
// empty but successful reply, truncateAt 3 cuts every reply to its first 3 bytes, line feed
// included, and malformed spoils replies as shown: no commas in the identity, an "x" before the
// state, no quotes around the function, and readings 3 and 5 replaced by "ERR" and nothing.
TEST_F(SimFaults, ReplyFaults) {
    install({20});
    Instrument& in = *in_[0];
    in.faults().emptyIdn = true;
    EXPECT_EQ(query(0, "*IDN?"), "");
    EXPECT_EQ(last_, VI_SUCCESS);  // an empty reply, not a timeout
    in.faults() = {};
    in.faults().truncateAt = 3;
    EXPECT_EQ(query(0, "*IDN?"), "SIM");
    EXPECT_EQ(query(0, "cal:sec:serial?"), "TB2");
    in.faults() = {};
    in.faults().malformed = true;
    EXPECT_EQ(query(0, "*IDN?").find(','), std::string::npos);
    EXPECT_EQ(query(0, "rout:state?"), "x2\n");
    EXPECT_EQ(query(0, "rout:scan:func? 1"), "VOLT\n");
    send(0, "rout:scan:count 19");
    send(0, "rout:SCAN");
    clock_.advance(1000);
    const auto readings = split(query(0, "fetch?"), ',');
    ASSERT_EQ(readings.size(), 19u);
    EXPECT_EQ(readings[3], "ERR");
    EXPECT_EQ(readings[5], "");
}

// With variableWidth, readings are shorter or longer than the 15 characters of the normal form, so
// the 1024-byte part ends can fall inside a reading; number() still requires each reading to parse
// whole.
TEST_F(SimFaults, VariableWidthPutsChunkEndsInsideReadings) {
    install({20});
    in_[0]->faults().variableWidth = true;
    send(0, "rout:scan:count 400");
    send(0, "rout:SCAN");
    clock_.advance(60000);
    const std::string reply = query(0, "fetch?");
    ASSERT_GT(chunks_.size(), 2u);
    bool inside = false;
    // Only parts before the last are checked; one that does not end at a comma is enough.
    for (std::size_t i = 0; i + 1 < chunks_.size(); ++i) inside = inside || chunks_[i].back() != ',';
    EXPECT_TRUE(inside);
    const auto readings = split(reply.substr(0, reply.size() - 1), ',');
    ASSERT_EQ(readings.size(), 400u);
    std::size_t shortest = 99, longest = 0;
    for (const auto& r : readings) {
        number(r);
        shortest = std::min(shortest, r.size());
        longest = std::max(longest, r.size());
    }
    EXPECT_LT(shortest, 15u);
    EXPECT_GT(longest, 15u);
}

// neverReachCount holds instrument 1 one reading short: after an hour it has 24 of the 25, while
// instrument 0 has all 25.
TEST_F(SimFaults, NeverReachingTheCountStopsShort) {
    install({20, 10});
    in_[1]->faults().neverReachCount = true;
    send(0, "rout:scan:count 25");
    send(0, "rout:SCAN");
    clock_.advance(3600000);
    EXPECT_EQ(state(0), 25);
    EXPECT_EQ(state(1), 24);
}

// A command that cannot be carried out changes nothing and queues a SCPI error for SYSTem:ERRor?;
// reading it once empties the queue, so the second query gives "No error". Unknown headers,
// queries included, queue -113 here even though such a query also gets no reply.
TEST_F(Sim, ACommandItCannotCarryOutChangesNothingAndQueuesAnError) {
    install({10});
    Instrument& in = *in_[0];
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"rout:scan:func 1,\"BOGUS\"", "-224,\"Illegal parameter value\""},
        {"rout:scan:func 1,VOLT;*RST", "-224,\"Illegal parameter value\""},
        {"rout:scan:func 11,\"RES\"", "-222,\"Data out of range\""},
        {"SENSe:TEMP:RTD:TYPE PT1000 ,@4", "-224,\"Illegal parameter value\""},
        {"SENSe:TCOuple:TYPE  ,@5", "-224,\"Illegal parameter value\""},
        {"ROUTe:SCAN:TIMER 9999.9991", "-222,\"Data out of range\""},
        {"ROUTe:SCAN:TIMER abc", "-222,\"Data out of range\""},
        {"rout:scan:frobnicate 1", "-113,\"Undefined header\""},
        {"bogus:thing?", "-113,\"Undefined header\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        send(0, c.command);
        EXPECT_EQ(query(0, "SYSTem:ERRor?"), std::string(c.error) + "\n");
        EXPECT_EQ(query(0, "syst:err?"), "+0,\"No error\"\n");
    }
    // After all rejected commands the defaults are still in place.
    EXPECT_EQ(in.function(1), "VOLT");
    EXPECT_EQ(in.rtdType(4), "PT100");
    EXPECT_EQ(in.tcType(5), "K");
    EXPECT_DOUBLE_EQ(in.scanTimer(), 0.5);
    send(0, "rout:scan:func 1,\"RES\"");  // a good command queues nothing
    EXPECT_EQ(query(0, "syst:err?"), "+0,\"No error\"\n");
    EXPECT_EQ(in.function(1), "RES");
}

// After two answered commands the instrument stops replying but still carries out commands.
TEST_F(SimFaults, SilentAfterSomeCommandsStillListens) {
    install({10});
    in_[0]->faults().silentAfterCommands = 2;
    EXPECT_EQ(query(0, "rout:state?"), "1\n");
    EXPECT_EQ(query(0, "rout:state?"), "1\n");  // the second command is still answered
    EXPECT_EQ(query(0, "rout:state?"), "");
    EXPECT_EQ(last_, VI_ERROR_TMO);
    EXPECT_EQ(send(0, "ROUTe:SCAN:TIMER 2"), VI_SUCCESS);
    EXPECT_DOUBLE_EQ(in_[0]->scanTimer(), 2.0);
}

// While a transcript path is set, every whole command from any instrument is appended as its
// serial, a space and the command text. A command split over two writes is written once, when its
// line feed arrives, and setting an empty path stops the writing.
TEST_F(Sim, TranscriptHoldsEveryCommandAfterTheSerialNumber) {
    const std::string path = testing::TempDir() + "sim_transcript.txt";
    // Removes a file left by an earlier run, since the transcript is appended to.
    std::remove(path.c_str());
    visa::sim::setTranscript(path);
    install({20, 10});
    send(0, "rout:scan:func 1,\"TEMP\"");
    query(1, "ROUTe:SCAN:TIMER?");
    const unsigned char twoInOne[] = "SENSe:TEMP:TRAN FRTD ,@1\nrout:sc";
    ViUInt32 n = 0;
    // sizeof − 1 leaves out the terminating NUL of the literal.
    viWrite(vi_[0], twoInOne, sizeof twoInOne - 1, &n);
    send(0, "an:func? 1");
    visa::sim::setTranscript("");
    send(0, "*IDN?");  // no longer written
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[256];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
    std::fclose(f);
    EXPECT_EQ(text,
              "TB240001 rout:scan:func 1,\"TEMP\"\n"
              "TB240002 ROUTe:SCAN:TIMER?\n"
              "TB240001 SENSe:TEMP:TRAN FRTD ,@1\n"
              "TB240001 rout:scan:func? 1\n");
    std::remove(path.c_str());
}

// simulatedInstruments reads a comma-separated list of instruments, each a card size followed by
// faults separated by colons; spaces and letter case are ignored, and counts that are not given
// stay -1.
TEST(SimSetting, FaultsPerInstrument) {
    using visa::sim::Faults;
    const auto faults = [](const char* value, std::vector<std::string>* problems = nullptr) {
        std::vector<Faults> list;
        for (const auto& s : visa::simulatedInstruments(value, problems)) list.push_back(s.faults);
        return list;
    };
    auto two = faults("20:cut=318,10:silent-after=40");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].truncateAt, 318);
    EXPECT_EQ(two[0].silentAfterCommands, -1);
    EXPECT_EQ(two[1].silentAfterCommands, 40);
    EXPECT_EQ(two[1].truncateAt, -1);

    const auto all = faults(" 10 : SILENT :drop-after= 7:empty-idn:malformed:variable-width:stop-short:overload=12 ");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].silent);
    EXPECT_EQ(all[0].dropAfterCommands, 7);
    EXPECT_TRUE(all[0].emptyIdn);
    EXPECT_TRUE(all[0].malformed);
    EXPECT_TRUE(all[0].variableWidth);
    EXPECT_TRUE(all[0].neverReachCount);
    EXPECT_EQ(all[0].overloadChannel, 12);

    // Words it cannot read are left out and named; the instrument stays.
    std::vector<std::string> problems;
    // Four words fail here: "cut" with no value, "silent" with a value, a negative drop-after and
    // the unknown "loud". Each is left out and named in problems, while both instruments stay; the
    // messages count instruments from 1.
    const auto bad = faults("20:cut:silent=3:drop-after=-1:loud,0:malformed", &problems);
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_EQ(bad[0].truncateAt, -1);
    EXPECT_FALSE(bad[0].silent);
    EXPECT_EQ(bad[0].dropAfterCommands, -1);
    EXPECT_TRUE(bad[1].malformed);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[3], "unknown fault \"loud\" of instrument 1 left out");
}

// The variables are unset right after installing so later tests do not see them; the checks come
// after all cleanup, so a failing ASSERT cannot skip it.
TEST(SimSetting, FaultsAndTranscriptFromTheEnvironment) {
    const std::string path = testing::TempDir() + "sim_env_transcript.txt";
    std::remove(path.c_str());
    setenv("TAMBRIX_SIM", "20:cut=3,10:silent", 1);
    setenv("TAMBRIX_SIM_TRANSCRIPT", path.c_str(), 1);
    visa::installSimulatedDriversFromEnvironment();
    unsetenv("TAMBRIX_SIM");
    unsetenv("TAMBRIX_SIM_TRANSCRIPT");
    const auto in = visa::sim::installed();
    ViSession rm = 0, vi = 0;
    viOpenDefaultRM(&rm);
    // When nothing was installed an empty resource name is passed instead of indexing an empty
    // list.
    viOpen(rm, in.empty() ? "" : in[0]->resource().c_str(), 0, 0, &vi);
    const unsigned char cmd[] = "*IDN?\n";
    ViUInt32 n = 0;
    viWrite(vi, cmd, 6, &n);
    visa::sim::setTranscript("");
    viClose(rm);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0]->faults().truncateAt, 3);
    EXPECT_TRUE(in[1]->faults().silent);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The zeroed buffer, read with one byte to spare, stays NUL-terminated for EXPECT_STREQ.
    char buf[64] = {};
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_STREQ(buf, "TB240001 *IDN?\n");
    std::remove(path.c_str());
}

// A null value gives the default {20, 10} and an empty one no instruments. Entries that are not
// numbers, empty, negative or carry extra characters are dropped, and so is 15; spaces around
// numbers are allowed.
TEST(SimSetting, CardSizesFromTheVariable) {
    const struct {
        const char* value;
        std::vector<int> sizes;
    } cases[] = {
        {nullptr, {20, 10}},
        {"10", {10}},
        {"20, 0 ,10", {20, 0, 10}},
        {"", {}},
        {"abc,10,15,-1,20x, 20,,", {10, 20}},
        {"0", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(visa::simulatedCardSizes(c.value), c.sizes);
    }
}

TEST(SimSetting, InstallsFromTheEnvironment) {
    // getenv's pointer may be invalidated by the later setenv, so its value is copied into keep
    // before the variable is changed.
    const char* saved = std::getenv("TAMBRIX_SIM");
    const std::string keep = saved ? saved : "";
    const auto sizes = [] {
        std::vector<int> s;
        for (auto* in : visa::sim::installed()) s.push_back(in->cardChannels());
        return s;
    };
    // "bad" is dropped and the other two instruments are installed; with the variable unset the
    // default pair is installed.
    setenv("TAMBRIX_SIM", "10,0,bad", 1);
    visa::installSimulatedDriversFromEnvironment();
    EXPECT_EQ(sizes(), (std::vector<int>{10, 0}));
    unsetenv("TAMBRIX_SIM");
    visa::installSimulatedDriversFromEnvironment();
    EXPECT_EQ(sizes(), (std::vector<int>{20, 10}));
    if (saved) setenv("TAMBRIX_SIM", keep.c_str(), 1);
}

}  // namespace
