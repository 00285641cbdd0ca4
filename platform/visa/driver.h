#pragma once
// Inside the instrument I/O library: the bus drivers behind the VISA operations.
// Everything here runs on the caller's thread; there is no locking.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/visa/visa.h"

namespace visa {

// One open instrument. Destroying it closes it.
class Link {
public:
    virtual ~Link() = default;
    // Sends the bytes as one message; *written receives the bytes accepted.
    virtual ViStatus write(const unsigned char* data, std::size_t size, std::size_t* written) = 0;
    // Reads one whole message (up to the end-of-message indication), waiting
    // at most timeoutMs for it (VI_TMO_INFINITE: no limit).
    virtual ViStatus readMessage(std::string& message, ViUInt32 timeoutMs) = 0;
};

class Driver {
public:
    virtual ~Driver() = default;
    // The resource names this driver reaches now, in its own order.
    virtual std::vector<std::string> resources() = 0;
    // nullptr when the name is not this driver's or the instrument cannot be opened.
    virtual std::unique_ptr<Link> open(const std::string& resource) = 0;
};

// Replaces every driver; the resource manager lists their resources in this order.
// Sessions already open keep their links.
void installDrivers(std::vector<std::unique_ptr<Driver>> drivers);

// Resource names compare without regard to letter case.
bool sameResource(const std::string& a, const std::string& b);

namespace usbtmc {
// Linux USBTMC character devices (/dev/usbtmcN, described in sysfs).
std::unique_ptr<Driver> makeDriver();
// Empty texts restore "/sys" and "/dev".
void setRootsForTesting(const std::string& sysRoot, const std::string& devRoot);
}  // namespace usbtmc

namespace gpib {
// linux-gpib's library, loaded at run time; no library means no GPIB resources.
std::unique_ptr<Driver> makeDriver();
// An empty text restores "libgpib.so.0".
void setLibraryPathForTesting(const std::string& path);
}  // namespace gpib

}  // namespace visa
