// The GPIB driver over a stand-in for linux-gpib's library (tests/fake_gpib),
// loaded by path at run time like the real one.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/visa/driver.h"
#include "platform/visa/drivers.h"
#include "platform/visa/visa.h"

namespace {

// Entry points of the fake library, resolved by name with dlsym; the test uses them to build the
// bus and inspect what the driver did.
struct FakeBus {
    void (*reset)(int boardPresent);
    void (*attach)(int pad, int present);
    void (*queueReply)(int pad, const char* reply);
    const char* (*written)(int pad);
    int (*timeoutCode)(int pad);
    int (*closes)(int pad);
};

class Gpib : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so a broken library fails here with dlerror's
        // message.
        void* lib = ::dlopen(TBX_FAKE_GPIB_PATH, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        bus_.reset = reinterpret_cast<decltype(bus_.reset)>(::dlsym(lib, "fake_gpib_reset"));
        bus_.attach = reinterpret_cast<decltype(bus_.attach)>(::dlsym(lib, "fake_gpib_attach"));
        bus_.queueReply = reinterpret_cast<decltype(bus_.queueReply)>(::dlsym(lib, "fake_gpib_queue_reply"));
        bus_.written = reinterpret_cast<decltype(bus_.written)>(::dlsym(lib, "fake_gpib_written"));
        bus_.timeoutCode = reinterpret_cast<decltype(bus_.timeoutCode)>(::dlsym(lib, "fake_gpib_timeout_code"));
        bus_.closes = reinterpret_cast<decltype(bus_.closes)>(::dlsym(lib, "fake_gpib_closes"));
        // All six are checked before any is called.
        ASSERT_TRUE(bus_.reset && bus_.attach && bus_.queueReply && bus_.written && bus_.timeoutCode && bus_.closes);
        // A present board with listeners at addresses 5 and 12.
        bus_.reset(1);
        bus_.attach(5, 1);
        bus_.attach(12, 1);

        // Roots that don't exist keep the USB driver from finding anything, so the "(USB|GPIB)"
        // search lists GPIB resources only.
        visa::usbtmc::setRootsForTesting("/nonexistent-sys", "/nonexistent-dev");
        visa::gpib::setLibraryPathForTesting(TBX_FAKE_GPIB_PATH);
        visa::installRealDrivers();
        ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    }

    void TearDown() override {
        viClose(rm_);
        // Empty values undo the test settings before the drivers are removed.
        visa::usbtmc::setRootsForTesting("", "");
        visa::gpib::setLibraryPathForTesting("");
        visa::installDrivers({});
    }

    // Runs the search and collects every match; a failing search gives an empty list, its status
    // returned through status when asked.
    std::vector<std::string> found(ViStatus* status = nullptr) {
        ViFindList list = 0;
        ViUInt32 count = 0;
        char desc[VI_FIND_BUFLEN];
        const ViStatus st = viFindRsrc(rm_, "(USB|GPIB)?*INSTR", &list, &count, desc);
        if (status) *status = st;
        std::vector<std::string> names;
        // Error statuses are negative, so VI_ERROR_RSRC_NFOUND also ends here with no names.
        if (st < 0) return names;
        names.push_back(desc);
        while (viFindNext(list, desc) == VI_SUCCESS) names.push_back(desc);
        viClose(list);
        return names;
    }

    FakeBus bus_{};
    ViSession rm_ = 0;
};

TEST_F(Gpib, ListsTheListenersOfBoardZero) {
    EXPECT_EQ(found(), (std::vector<std::string>{"GPIB0::5::INSTR", "GPIB0::12::INSTR"}));
}

TEST_F(Gpib, NoLibraryOrNoBoardListsNothingAndIsNoError) {
    // With no board, the search only reports that nothing was found.
    bus_.reset(0);
    ViStatus st = 0;
    EXPECT_TRUE(found(&st).empty());
    EXPECT_EQ(st, VI_ERROR_RSRC_NFOUND);

    // A library that cannot be loaded also lists nothing, and opening by name reports not found
    // and zeroes the session.
    visa::gpib::setLibraryPathForTesting("/nonexistent/libgpib.so.0");
    EXPECT_TRUE(found(&st).empty());
    EXPECT_EQ(st, VI_ERROR_RSRC_NFOUND);
    ViSession vi = 3;
    EXPECT_EQ(viOpen(rm_, "GPIB0::5::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(vi, 0u);
}

TEST_F(Gpib, WritesAndReadsWholeMessages) {
    ViSession vi = 0;
    // A lower-case name opens the listener at address 5.
    ASSERT_EQ(viOpen(rm_, "gpib0::5::instr", 0, 0, &vi), VI_SUCCESS);
    const unsigned char idn[] = "*IDN?\n";
    ViUInt32 n = 0;
    ASSERT_EQ(viWrite(vi, idn, 6, &n), VI_SUCCESS);
    EXPECT_EQ(n, 6u);
    EXPECT_STREQ(bus_.written(5), "*IDN?\n");
    EXPECT_STREQ(bus_.written(12), "");

    // The reply is longer than one library read and comes back in 1024-byte pieces, the last with
    // VI_SUCCESS.
    std::string reply(10000, 'r');  // more than one library read
    reply.back() = '\n';
    bus_.queueReply(5, reply.c_str());
    std::string got;
    ViStatus st = VI_SUCCESS_MAX_CNT;
    while (st == VI_SUCCESS_MAX_CNT) {
        unsigned char buf[1024];
        st = viRead(vi, buf, sizeof buf, &n);
        got.append(reinterpret_cast<char*>(buf), n);
    }
    EXPECT_EQ(st, VI_SUCCESS);
    EXPECT_EQ(got, reply);

    EXPECT_EQ(viClose(vi), VI_SUCCESS);
    // The fake counts one close of the device per viClose.
    EXPECT_EQ(bus_.closes(5), 1);
}

TEST_F(Gpib, SessionTimeoutBecomesTheLibraryTimeoutStep) {
    ViSession vi = 0;
    ASSERT_EQ(viOpen(rm_, "GPIB0::12::INSTR", 0, 0, &vi), VI_SUCCESS);
    // Read as the library's code for this device, checked after each read: 2000 ms, the default,
    // gives 12, as 3000 ms does.
    EXPECT_EQ(bus_.timeoutCode(12), 12);  // 2000 ms default: the 3 s step
    unsigned char buf[64];
    ViUInt32 n = 7;
    const struct {
        ViUInt32 ms;
        int code;
    } steps[] = {{5000, 13}, {1000, 11}, {1, 5}, {0, 1}, {VI_TMO_INFINITE, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ms);
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, s.ms), VI_SUCCESS);
        EXPECT_EQ(viRead(vi, buf, sizeof buf, &n), VI_ERROR_TMO);  // nothing queued
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(bus_.timeoutCode(12), s.code);
    }
}

TEST_F(Gpib, AVanishedDeviceFailsWritesAndReads) {
    ViSession vi = 0;
    ASSERT_EQ(viOpen(rm_, "GPIB0::5::INSTR", 0, 0, &vi), VI_SUCCESS);
    // The device leaves the bus after it was opened.
    bus_.attach(5, 0);
    const unsigned char cmd[] = "rout:state?\n";
    ViUInt32 n = 9;
    // The count starts at 9 so the test sees a failed write set it to 0.
    EXPECT_EQ(viWrite(vi, cmd, 12, &n), VI_ERROR_CONN_LOST);
    EXPECT_EQ(n, 0u);
    unsigned char buf[64];
    EXPECT_EQ(viRead(vi, buf, sizeof buf, &n), VI_ERROR_CONN_LOST);
    // The vanished device also drops out of the listing.
    EXPECT_EQ(found(), (std::vector<std::string>{"GPIB0::12::INSTR"}));
}

}  // namespace
