// The USBTMC driver against a made-up sysfs tree and /dev folder. The stand-in
// for an instrument node is a pseudo-terminal in raw mode: the driver opens its
// slave side through the /dev link, the test plays the instrument on the master.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/visa/driver.h"
#include "platform/visa/drivers.h"
#include "platform/visa/visa.h"

namespace fs = std::filesystem;

namespace {

// Builds a throwaway sysfs and /dev tree in a temporary folder, points the USBTMC driver at it,
// and replaces the installed drivers with the real ones; usbtmc0 is a link to the
// pseudo-terminal's slave side, while usbtmc3 is a plain file.
class Usbtmc : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in the array itself, so root_ takes the created name.
        char tmpl[] = "/tmp/tbx_usbtmc_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        fs::create_directories(root_ / "dev");
        addUsbDevice(0, "1f3c", "2a10", "MY123\n");
        addUsbDevice(3, "0aBc", "0001", nullptr);  // no serial number
        std::ofstream(root_ / "dev" / "usbtmc1");     // no sysfs entry: not listed
        std::ofstream(root_ / "dev" / "usbtmcX");
        std::ofstream(root_ / "dev" / "ttyS0");

        // grantpt and unlockpt must succeed before the slave side can be opened through the link.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(::grantpt(master_), 0);
        ASSERT_EQ(::unlockpt(master_), 0);
        termios raw{};
        ASSERT_EQ(::tcgetattr(master_, &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(master_, TCSANOW, &raw), 0);
        fs::create_symlink(::ptsname(master_), root_ / "dev" / "usbtmc0");
        std::ofstream(root_ / "dev" / "usbtmc3");

        // Pointing the GPIB library path at a missing file keeps GPIB from listing any resource,
        // so only the USB nodes are counted.
        visa::usbtmc::setRootsForTesting((root_ / "sys").string(), (root_ / "dev").string());
        visa::gpib::setLibraryPathForTesting((root_ / "no-libgpib.so").string());
        visa::installRealDrivers();
        ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    }

    // Resets both test paths and installs an empty driver list so the next test starts from
    // nothing.
    void TearDown() override {
        viClose(rm_);
        if (master_ >= 0) ::close(master_);
        visa::usbtmc::setRootsForTesting("", "");
        visa::gpib::setLibraryPathForTesting("");
        visa::installDrivers({});
        fs::remove_all(root_);
    }

    // sysfs: class/usbmisc/usbtmcN/device is the interface, its parent the USB device.
    void addUsbDevice(int n, const char* vendor, const char* product, const char* serial) {
        // The USB device folder holds idVendor, idProduct and the optional serial, and the class
        // entry's device link points at its interface folder below it.
        const fs::path usb = root_ / "sys/devices/pci0000:00/usb1" / ("1-" + std::to_string(n));
        const fs::path interface = usb / ("1-" + std::to_string(n) + ":1.0");
        fs::create_directories(interface);
        std::ofstream(usb / "idVendor") << vendor << "\n";
        std::ofstream(usb / "idProduct") << product << "\n";
        if (serial) std::ofstream(usb / "serial") << serial;
        const fs::path cls = root_ / "sys/class/usbmisc" / ("usbtmc" + std::to_string(n));
        fs::create_directories(cls);
        fs::create_symlink(interface, cls / "device");
    }

    // poll with a zero timeout only gathers bytes already waiting, so the call never blocks.
    std::string fromDriver() {
        std::string got;
        pollfd p{master_, POLLIN, 0};
        char buf[4096];
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    void toDriver(const std::string& text) {
        ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    fs::path root_;
    int master_ = -1;
    ViSession rm_ = 0;
};

// Hex IDs are listed in upper case; usbtmc3, which has no serial file, uses its node name instead,
// and usbtmc1, usbtmcX and ttyS0 are not listed.
TEST_F(Usbtmc, ListsNodesWithNamesFromSysfs) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    ASSERT_EQ(viFindRsrc(rm_, "(USB|GPIB)?*INSTR", &list, &count, desc), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(desc), "USB0::0x1F3C::0x2A10::MY123::INSTR");
    EXPECT_EQ(viFindNext(list, desc), VI_SUCCESS);
    EXPECT_EQ(std::string(desc), "USB0::0x0ABC::0x0001::usbtmc3::INSTR");
    EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
}

// With the device folder missing the search fails and count is reset to 0 from the 7 put in.
TEST_F(Usbtmc, NoDeviceFolderListsNothing) {
    visa::usbtmc::setRootsForTesting((root_ / "sys").string(), (root_ / "nothing").string());
    ViFindList list = 0;
    ViUInt32 count = 7;
    EXPECT_EQ(viFindRsrc(rm_, "?*", &list, &count, nullptr), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(count, 0u);
}

TEST_F(Usbtmc, WritesCommandsAndReadsWholeReplies) {
    ViSession vi = 0;
    // The resource name is written in lower case here and still matched.
    ASSERT_EQ(viOpen(rm_, "usb0::0x1f3c::0x2a10::MY123::instr", 0, 0, &vi), VI_SUCCESS);
    const unsigned char idn[] = "*IDN?\n";
    ViUInt32 n = 0;
    ASSERT_EQ(viWrite(vi, idn, 6, &n), VI_SUCCESS);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(fromDriver(), "*IDN?\n");

    toDriver("MAKER,MODEL,MY123,1.0\n");
    unsigned char buf[1024];
    ASSERT_EQ(viRead(vi, buf, sizeof buf, &n), VI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "MAKER,MODEL,MY123,1.0\n");

    // 1500 characters plus the line feed are 1501 bytes: the first read fills 1024 and reports
    // more, and the second takes the remaining 477.
    const std::string reply = std::string(1500, '7') + "\n";
    toDriver(reply);
    ASSERT_EQ(viRead(vi, buf, sizeof buf, &n), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(n, 1024u);
    ASSERT_EQ(viRead(vi, buf, sizeof buf, &n), VI_SUCCESS);
    EXPECT_EQ(n, 477u);
}

// A pseudo-terminal knows no USBTMC timeout request: the driver waits with poll.
TEST_F(Usbtmc, ReadTimesOutWhenNothingComes) {
    ViSession vi = 0;
    ASSERT_EQ(viOpen(rm_, "USB0::0x1F3C::0x2A10::MY123::INSTR", 0, 0, &vi), VI_SUCCESS);
    // A 5 ms timeout keeps the wall-clock wait of the poll short.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5), VI_SUCCESS);
    unsigned char buf[64];
    ViUInt32 n = 9;
    EXPECT_EQ(viRead(vi, buf, sizeof buf, &n), VI_ERROR_TMO);
    EXPECT_EQ(n, 0u);
}

// Closing the master hangs up the slave side, so both the write and the read fail with a negative
// status, and the read count is set to 0.
TEST_F(Usbtmc, AVanishedDeviceFailsReadsAndWrites) {
    ViSession vi = 0;
    ASSERT_EQ(viOpen(rm_, "USB0::0x1F3C::0x2A10::MY123::INSTR", 0, 0, &vi), VI_SUCCESS);
    ::close(master_);
    master_ = -1;
    const unsigned char cmd[] = "rout:state?\n";
    ViUInt32 n = 0;
    EXPECT_LT(viWrite(vi, cmd, 12, &n), 0);
    unsigned char buf[64];
    EXPECT_LT(viRead(vi, buf, sizeof buf, &n), 0);
    EXPECT_EQ(n, 0u);
}

// An unknown serial is not found and the session is set to 0. The denied node is only tested when
// access() fails, since a root user can still open it.
TEST_F(Usbtmc, UnknownOrUnopenableResourcesAreNotFound) {
    ViSession vi = 5;
    EXPECT_EQ(viOpen(rm_, "USB0::0x1F3C::0x2A10::OTHER::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(vi, 0u);
    fs::permissions(root_ / "dev" / "usbtmc3", fs::perms::none);
    if (::access((root_ / "dev" / "usbtmc3").c_str(), R_OK) != 0)  // root opens anything
        EXPECT_EQ(viOpen(rm_, "USB0::0x0ABC::0x0001::usbtmc3::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
}

}  // namespace
