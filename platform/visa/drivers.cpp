#include "platform/visa/drivers.h"

#include <cstdlib>
#include <string>

#include "platform/visa/driver.h"
#include "platform/visa/sim.h"

namespace visa {

void installRealDrivers() {
    std::vector<std::unique_ptr<Driver>> drivers;
    drivers.push_back(usbtmc::makeDriver());
    drivers.push_back(gpib::makeDriver());
    installDrivers(std::move(drivers));
}

std::vector<int> simulatedCardSizes(const char* value) {
    const std::string text = value ? value : "20,10";
    std::vector<int> sizes;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        std::string entry = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const std::size_t first = entry.find_first_not_of(" \t");
        entry = first == std::string::npos ? "" : entry.substr(first, entry.find_last_not_of(" \t") - first + 1);
        if (entry == "0" || entry == "10" || entry == "20") sizes.push_back(std::stoi(entry));
        if (comma == std::string::npos) return sizes;
        begin = comma + 1;
    }
}

// The one place that reads TAMBRIX_SIM.
void installSimulatedDriversFromEnvironment() { sim::install(simulatedCardSizes(std::getenv("TAMBRIX_SIM"))); }

}  // namespace visa
