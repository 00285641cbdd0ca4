// The VISA operations: resource expressions, find lists, handles and their
// closing, reads cut to the caller's count, timeouts.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/visa/driver.h"
#include "platform/visa/sim.h"
#include "platform/visa/visa.h"

namespace {

// A driver whose instruments answer what the test queued, message by message.
struct Script {
    // Every byte written through any link to this resource, appended in order.
    std::string written;
    // Popped from the front, one per readMessage; once it is empty a read answers VI_ERROR_TMO.
    std::deque<std::string> replies;
    // Raised and lowered by each ScriptedLink's constructor and destructor, so a test sees when
    // the library has destroyed a link.
    int openLinks = 0;
};

// Holds its Script by reference; the Script lives in the fixture's map, and TearDown closes the
// manager before that map goes away.
class ScriptedLink final : public visa::Link {
public:
    explicit ScriptedLink(Script& s) : s_(s) { ++s_.openLinks; }
    ~ScriptedLink() override { --s_.openLinks; }
    // Takes every byte at once and reports the full size as written.
    ViStatus write(const unsigned char* data, std::size_t size, std::size_t* written) override {
        s_.written.append(reinterpret_cast<const char*>(data), size);
        *written = size;
        return VI_SUCCESS;
    }
    // The timeout argument is ignored and a whole reply is handed over, so cutting it to the
    // caller's buffer is left to the library, which the read tests check.
    ViStatus readMessage(std::string& message, ViUInt32) override {
        if (s_.replies.empty()) return VI_ERROR_TMO;
        message = s_.replies.front();
        s_.replies.pop_front();
        return VI_SUCCESS;
    }

private:
    Script& s_;
};

// Serves a fixed list of names and opens a link for any of them, matched with visa::sameResource.
class ScriptedDriver final : public visa::Driver {
public:
    ScriptedDriver(std::vector<std::string> names, std::map<std::string, Script>& scripts)
        : names_(std::move(names)), scripts_(scripts) {}
    std::vector<std::string> resources() override { return names_; }
    std::unique_ptr<visa::Link> open(const std::string& resource) override {
        for (const auto& n : names_)
            if (visa::sameResource(n, resource)) return std::make_unique<ScriptedLink>(scripts_[n]);
        // An unlisted name gives no link, which viOpen is expected to report as
        // VI_ERROR_RSRC_NFOUND.
        return nullptr;
    }

private:
    std::vector<std::string> names_;
    std::map<std::string, Script>& scripts_;
};

// The expected results below refer to these by index; 4 is a RAW resource and 6 an INTFC, so
// "?*INSTR" leaves them out.
const std::vector<std::string> kResources = {
    "USB0::0x1F3C::0x2A10::TB240001::INSTR",   // 0
    "usb0::0x1f3c::0x2a10::tb240002::instr",   // 1
    "GPIB0::11::INSTR",                        // 2
    "TCPIP0::192.168.0.5::inst0::INSTR",       // 3
    "USB0::0x1F3C::0x2A10::TB240003::RAW",     // 4
    "ASRL1::INSTR",                            // 5
    "GPIB0::INTFC",                            // 6
};
const std::string kUsb = kResources[0];

class VisaApi : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::unique_ptr<visa::Driver>> d;
        // Two drivers split the names, and find lists follow driver order: "?*INSTR" gives 0, 1, 2
        // from the first driver, then 3 and 5 from the second.
        d.push_back(std::make_unique<ScriptedDriver>(std::vector<std::string>(kResources.begin(), kResources.begin() + 3), scripts_));
        d.push_back(std::make_unique<ScriptedDriver>(std::vector<std::string>(kResources.begin() + 3, kResources.end()), scripts_));
        visa::installDrivers(std::move(d));
        ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    }
    // The manager is closed while scripts_ still exists, since closing it destroys the links; the
    // empty driver list leaves nothing installed for the next test.
    void TearDown() override {
        viClose(rm_);
        visa::installDrivers({});
    }

    // A zero rm means the fixture's manager; another manager's handle opens through that one
    // instead.
    ViSession open(const std::string& name, ViSession rm = 0) {
        ViSession vi = 0;
        EXPECT_EQ(viOpen(rm ? rm : rm_, name.c_str(), 0, 0, &vi), VI_SUCCESS);
        return vi;
    }
    static ViStatus write(ViSession vi, const std::string& text) {
        ViUInt32 n = 0;
        return viWrite(vi, reinterpret_cast<const unsigned char*>(text.data()), static_cast<ViUInt32>(text.size()), &n);
    }

    std::map<std::string, Script> scripts_;
    ViSession rm_ = 0;
};

struct ExpressionCase {
    const char* expr;
    // These are the 0-based positions in kResources, not a count.
    std::vector<int> expected;  // indices into kResources, in list order
};

TEST_F(VisaApi, ExpressionsSelectResourcesInDriverOrder) {
    const ExpressionCase cases[] = {
        {"(USB|GPIB)?*INSTR", {0, 1, 2}},
        {"?*INSTR", {0, 1, 2, 3, 5}},
        {"?*", {0, 1, 2, 3, 4, 5, 6}},
        {"*INSTR", {0, 1, 2, 3, 5}},  // a lone '*' stands for any run
        {"GPIB?*", {2, 6}},
        {"usb?*", {0, 1, 4}},
        {"USB0::0x1F3C::0x2A10::TB24000[1-2]::INSTR", {0, 1}},
        {"USB0::0x1F3C::0x2A10::TB24000[^1]::?*", {1, 4}},
        {"GPIB0::1+::INSTR", {2}},
        {"ASRL[0-9]*::INSTR", {5}},
        {"(GPIB|TCPIP)0::?*", {2, 3, 6}},
        {"USB?*::RAW", {4}},
        {"TCPIP0::192\\.168\\.0\\.5::?*", {3}},
        {"USB0::0x1F3C::0x2A10::TB240001::INSTR", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        ASSERT_EQ(viFindRsrc(rm_, c.expr, &list, &count, desc), VI_SUCCESS);
        // viFindRsrc writes the first match into desc; viFindNext then gives the rest until it
        // stops returning VI_SUCCESS.
        std::vector<std::string> got{desc};
        while (viFindNext(list, desc) == VI_SUCCESS) got.push_back(desc);
        std::vector<std::string> want;
        for (int i : c.expected) want.push_back(kResources[static_cast<std::size_t>(i)]);
        EXPECT_EQ(got, want);
        // The count covers all matches, the first one included.
        EXPECT_EQ(count, want.size());
        EXPECT_EQ(viClose(list), VI_SUCCESS);
    }
}

TEST_F(VisaApi, NoMatchAndBadExpressions) {
    ViFindList list = 99;
    ViUInt32 count = 99;
    char desc[VI_FIND_BUFLEN] = "old";
    // Both outputs start at 99 so the test sees that a search with no match sets them to 0.
    EXPECT_EQ(viFindRsrc(rm_, "VXI?*INSTR", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(list, 0u);
    // An empty expression, an unclosed group, an unclosed bracket, a stray closing parenthesis and
    // a trailing backslash.
    for (const char* bad : {"", "(USB|GPIB?*INSTR", "USB[0-9", "GPIB)", "USB\\"}) {
        SCOPED_TRACE(bad);
        count = 99;
        EXPECT_EQ(viFindRsrc(rm_, bad, &list, &count, desc), VI_ERROR_INV_EXPR);
        EXPECT_EQ(count, 0u);
    }
    // 12345 is no session handed out, so the search reports an invalid object.
    EXPECT_EQ(viFindRsrc(12345, "?*", &list, &count, desc), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaApi, FindNextWalksTheListThenReportsTheEnd) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(rm_, "(USB|GPIB)?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(desc), kResources[0]);
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_EQ(std::string(desc), kResources[1]);
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_EQ(std::string(desc), kResources[2]);
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
    // Only a find-list handle can be walked; the manager's handle is refused.
    EXPECT_EQ(viFindNext(rm_, desc), VI_ERROR_INV_OBJECT);  // not a find list
}

TEST_F(VisaApi, ReadsCutAMessageIntoTheCountAskedFor) {
    // Sizes around the 1024-byte buffer: empty, below, exact, one above and whole multiples.
    for (std::size_t size : {0u, 6u, 1023u, 1024u, 1025u, 2500u, 3072u}) {
        SCOPED_TRACE(size);
        std::string message(size, 'x');
        // The repeating alphabet makes a chunk placed at the wrong offset differ from the message.
        for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<char>('a' + i % 26);
        scripts_[kUsb].replies.push_back(message);
        const ViSession vi = open(kUsb);
        std::string got;
        std::vector<ViStatus> statuses;
        for (;;) {
            unsigned char buf[1024];
            // Preset to 12345 so each read must set the count itself.
            ViUInt32 n = 12345;
            const ViStatus st = viRead(vi, buf, sizeof buf, &n);
            got.append(reinterpret_cast<char*>(buf), n);
            statuses.push_back(st);
            // VI_SUCCESS_MAX_CNT means the buffer filled and more remains; any other status ends
            // the message.
            if (st != VI_SUCCESS_MAX_CNT) break;
            EXPECT_EQ(n, 1024u);
        }
        EXPECT_EQ(got, message);
        // The number of reads is size/1024 rounded up, at least one: 1025 takes 2, 1024 takes 1
        // and 3072 takes 3, so a read that exactly fills the buffer with the last bytes reports
        // VI_SUCCESS; 0 takes one empty read.
        const std::size_t reads = size == 0 ? 1 : (size + 1023) / 1024;
        ASSERT_EQ(statuses.size(), reads);
        EXPECT_EQ(statuses.back(), VI_SUCCESS);
        viClose(vi);
    }
}

TEST_F(VisaApi, SmallReadsAndANewCommandDropTheUnreadRest) {
    scripts_[kUsb].replies = {"0123456789\n", "second\n"};
    const ViSession vi = open(kUsb);
    unsigned char buf[4];
    ViUInt32 n = 0;
    EXPECT_EQ(viRead(vi, buf, 4, &n), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "0123");
    // The write drops the unread "456789\n", so the next read starts on the second reply.
    EXPECT_EQ(write(vi, "next?\n"), VI_SUCCESS);
    EXPECT_EQ(viRead(vi, buf, 4, &n), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "seco");
    // Only the command reached the instrument.
    EXPECT_EQ(scripts_[kUsb].written, "next?\n");
}

TEST_F(VisaApi, ClosingTheResourceManagerClosesWhatWasOpenedThroughIt) {
    ViSession other = 0;
    ASSERT_EQ(viOpenDefaultRM(&other), VI_SUCCESS);
    const ViSession mine = open(kUsb);
    const ViSession theirs = open(kResources[2], other);
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(rm_, "?*", &list, &count, desc), VI_SUCCESS);
    // The find list and the open session are both in place before the manager closes.
    ASSERT_EQ(scripts_[kUsb].openLinks, 1);

    // Closing a manager destroys its links and invalidates the sessions and find lists opened
    // through it.
    EXPECT_EQ(viClose(rm_), VI_SUCCESS);
    EXPECT_EQ(scripts_[kUsb].openLinks, 0);
    EXPECT_EQ(write(mine, "x\n"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(mine), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(list), VI_ERROR_INV_OBJECT);
    // A manager already closed is no object either; TearDown's own viClose of it then fails too,
    // and its result is not checked.
    EXPECT_EQ(viClose(rm_), VI_ERROR_INV_OBJECT);

    // The other manager's session still writes after rm_ is gone.
    EXPECT_EQ(write(theirs, "still here\n"), VI_SUCCESS);  // another manager's session is untouched
    EXPECT_EQ(viClose(other), VI_SUCCESS);
    EXPECT_EQ(scripts_[kResources[2]].openLinks, 0);
}

TEST_F(VisaApi, BadClosesReportAnErrorAndDoNothingElse) {
    const ViSession a = open(kUsb);
    const ViSession b = open(kResources[2]);
    EXPECT_EQ(viClose(a), VI_SUCCESS);
    EXPECT_EQ(viClose(a), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(0), VI_ERROR_INV_OBJECT);
    // A large value that was never handed out.
    EXPECT_EQ(viClose(0x7FFFFFF0u), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(write(b, "x\n"), VI_SUCCESS);
    EXPECT_EQ(scripts_[kResources[2]].openLinks, 1);
    ViFindList list = 0;
    ViUInt32 count = 0;
    // A null description buffer is accepted here.
    EXPECT_EQ(viFindRsrc(rm_, "?*", &list, &count, nullptr), VI_SUCCESS);  // the manager still works
}

TEST_F(VisaApi, HandlesAreSmallNonzeroAndNeverReused) {
    std::vector<ViSession> seen{rm_};
    for (int i = 0; i < 5; ++i) {
        const ViSession vi = open(kUsb);
        seen.push_back(vi);
        viClose(vi);
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], 0u);
        // Handles stay below 0x10000, and each open gets a value not seen before, even after the
        // previous session closed.
        EXPECT_LT(seen[i], 0x10000u);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]);
    }
}

TEST_F(VisaApi, OpenAndAttributes) {
    ViSession vi = 77;
    EXPECT_EQ(viOpen(rm_, "USB0::0x1F3C::0x2A10::NOPE::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(vi, 0u);
    EXPECT_EQ(viOpen(4242, kUsb.c_str(), 0, 0, &vi), VI_ERROR_INV_OBJECT);
    // Names match regardless of letter case.
    vi = open("usb0::0X1F3C::0x2a10::tb240001::Instr");  // names compare without letter case
    EXPECT_NE(vi, 0u);
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    // Only the timeout attribute is taken, and only on a session, not on the manager.
    EXPECT_EQ(viSetAttribute(vi, 0x3FFF0018 /* termination character */, 10), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viSetAttribute(rm_, VI_ATTR_TMO_VALUE, 5000), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viSetAttribute(4242, VI_ATTR_TMO_VALUE, 5000), VI_ERROR_INV_OBJECT);
}

// The wait of a read that gets nothing is the session's timeout, in the one clock.
TEST(VisaTimeout, AReadWithoutReplyTakesTheSessionTimeout) {
    // The virtual clock becomes the platform clock, so the read's wait shows as an exact advance
    // of nowMs.
    platform::VirtualClock clock;
    platform::setClock(&clock);
    auto instruments = visa::sim::install({10});
    // The first simulated instrument is set silent, so every read runs to its timeout.
    instruments[0]->faults().silent = true;
    ViSession rm = 0, vi = 0;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, instruments[0]->resource().c_str(), 0, 0, &vi), VI_SUCCESS);
    const unsigned char idn[] = "*IDN?\n";
    ViUInt32 n = 0;
    unsigned char buf[1024];
    // Zero is included: such a read advances the clock by 0 ms and still reports a timeout.
    for (ViUInt32 timeout : {5000u, 0u, 1234u}) {
        SCOPED_TRACE(timeout);
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, timeout), VI_SUCCESS);
        ASSERT_EQ(viWrite(vi, idn, 6, &n), VI_SUCCESS);
        const std::int64_t before = clock.nowMs();
        n = 99;
        EXPECT_EQ(viRead(vi, buf, sizeof buf, &n), VI_ERROR_TMO);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(clock.nowMs() - before, timeout);
    }
    viClose(rm);
    // Clears the installed clock before the local VirtualClock is destroyed.
    platform::setClock(nullptr);
}

TEST(VisaTimeout, DefaultTimeoutIs2000Ms) {
    platform::VirtualClock clock;
    platform::setClock(&clock);
    auto instruments = visa::sim::install({10});
    ViSession rm = 0, vi = 0;
    ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm, instruments[0]->resource().c_str(), 0, 0, &vi), VI_SUCCESS);
    unsigned char buf[16];
    ViUInt32 n = 0;
    const std::int64_t before = clock.nowMs();
    // Nothing was written, so no reply comes and the read waits the default 2000 ms.
    EXPECT_EQ(viRead(vi, buf, sizeof buf, &n), VI_ERROR_TMO);  // nothing was asked
    EXPECT_EQ(clock.nowMs() - before, 2000);
    viClose(rm);
    platform::setClock(nullptr);
}

}  // namespace
