// USB instruments through the Linux USBTMC driver. Each /dev/usbtmcN is one
// instrument; its name comes from the USB device above it in sysfs. The kernel
// ends a read early at the instrument's end-of-message, so a read that returns
// less than asked is the end of the reply.
#include <fcntl.h>
#include <linux/usb/tmc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/visa/driver.h"

namespace visa::usbtmc {
namespace {

std::string g_sysRoot = "/sys";
std::string g_devRoot = "/dev";

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

struct Node {
    int number;
    std::string path, resource;
};

std::vector<Node> nodes() {
    std::vector<Node> list;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(g_devRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 6 || name.compare(0, 6, "usbtmc") != 0 ||
            !std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // device is the interface; its parent is the USB device with the ids.
        const std::string usb = g_sysRoot + "/class/usbmisc/" + name + "/device/../";
        unsigned vendor = 0, product = 0;
        if (std::sscanf(firstLine(usb + "idVendor").c_str(), "%x", &vendor) != 1 ||
            std::sscanf(firstLine(usb + "idProduct").c_str(), "%x", &product) != 1)
            continue;
        std::string serial = firstLine(usb + "serial");
        if (serial.empty()) serial = name;  // an instrument without serial number still needs a unique name
        char ids[40];
        std::snprintf(ids, sizeof ids, "USB0::0x%04X::0x%04X::", vendor, product);
        list.push_back({std::stoi(name.substr(6)), entry.path().string(), ids + serial + "::INSTR"});
    }
    std::sort(list.begin(), list.end(), [](const Node& a, const Node& b) { return a.number < b.number; });
    return list;
}

ViStatus errorStatus(int err) {
    switch (err) {
    case ETIMEDOUT: return VI_ERROR_TMO;
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
    case EPIPE: return VI_ERROR_CONN_LOST;
    default: return VI_ERROR_IO;
    }
}

class UsbtmcLink final : public Link {
public:
    explicit UsbtmcLink(int fd) : fd_(fd) {}
    ~UsbtmcLink() override { ::close(fd_); }

    ViStatus write(const unsigned char* data, std::size_t size, std::size_t* written) override {
        *written = 0;
        while (*written < size) {
            const ssize_t n = ::write(fd_, data + *written, size - *written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errorStatus(errno);
            *written += static_cast<std::size_t>(n);
        }
        return VI_SUCCESS;
    }

    ViStatus readMessage(std::string& message, ViUInt32 timeoutMs) override {
        setTimeout(timeoutMs);
        char buf[65536];
        for (;;) {
            // Without the driver's own timeout (not a USBTMC node, or an old
            // kernel) wait for data here.
            if (!kernelTimeout_) {
                pollfd p{fd_, POLLIN, 0};
                const int wait = timeoutMs == VI_TMO_INFINITE ? -1 : static_cast<int>(std::min<ViUInt32>(timeoutMs, 0x7FFFFFFF));
                const int ready = ::poll(&p, 1, wait);
                if (ready < 0 && errno == EINTR) continue;
                if (ready < 0) return errorStatus(errno);
                if (ready == 0) return VI_ERROR_TMO;
            }
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errorStatus(errno);
            if (n == 0 && !kernelTimeout_) return VI_ERROR_CONN_LOST;  // the other end hung up
            message.append(buf, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buf) return VI_SUCCESS;
        }
    }

private:
    void setTimeout(ViUInt32 ms) {
        if (!kernelTimeout_ || (timeoutKnown_ && ms == timeoutSet_)) return;
        __u32 value = std::max<ViUInt32>(ms, 100);  // the driver's smallest timeout
        if (::ioctl(fd_, USBTMC_IOCTL_SET_TIMEOUT, &value) != 0) {
            kernelTimeout_ = false;
            return;
        }
        timeoutSet_ = ms;
        timeoutKnown_ = true;
    }

    int fd_;
    bool kernelTimeout_ = true;
    ViUInt32 timeoutSet_ = 0;
    bool timeoutKnown_ = false;
};

class UsbtmcDriver final : public Driver {
public:
    std::vector<std::string> resources() override {
        std::vector<std::string> names;
        for (const Node& n : nodes()) names.push_back(n.resource);
        return names;
    }

    std::unique_ptr<Link> open(const std::string& resource) override {
        for (const Node& n : nodes()) {
            if (!sameResource(resource, n.resource)) continue;
            const int fd = ::open(n.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            return fd < 0 ? nullptr : std::make_unique<UsbtmcLink>(fd);
        }
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<Driver> makeDriver() { return std::make_unique<UsbtmcDriver>(); }

void setRootsForTesting(const std::string& sysRoot, const std::string& devRoot) {
    g_sysRoot = sysRoot.empty() ? "/sys" : sysRoot;
    g_devRoot = devRoot.empty() ? "/dev" : devRoot;
}

}  // namespace visa::usbtmc
