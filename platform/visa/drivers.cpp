#include "platform/visa/drivers.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/visa/driver.h"

namespace visa {

void installRealDrivers() {
    std::vector<std::unique_ptr<Driver>> drivers;
    drivers.push_back(usbtmc::makeDriver());
    drivers.push_back(gpib::makeDriver());
    installDrivers(std::move(drivers));
}

namespace {

using sim::split;

bool wholeNumber(const std::string& text, int& n) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && n >= 0;
}

// Sets the fault a word names; false when there is no such fault or its number is missing.
bool applyFault(const std::string& word, sim::Faults& f) {
    const std::size_t eq = word.find('=');
    std::string name = sim::trim(word.substr(0, eq));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool hasNumber = eq != std::string::npos;
    int n = 0;
    if (hasNumber && !wholeNumber(sim::trim(word.substr(eq + 1)), n)) return false;
    const struct {
        const char* name;
        bool* flag;
        int* number;
    } faults[] = {
        {"silent", &f.silent, nullptr},
        {"silent-after", nullptr, &f.silentAfterCommands},
        {"drop-after", nullptr, &f.dropAfterCommands},
        {"empty-idn", &f.emptyIdn, nullptr},
        {"malformed", &f.malformed, nullptr},
        {"cut", nullptr, &f.truncateAt},
        {"variable-width", &f.variableWidth, nullptr},
        {"stop-short", &f.neverReachCount, nullptr},
        {"overload", nullptr, &f.overloadChannel},
    };
    for (const auto& fault : faults) {
        if (name != fault.name || hasNumber != (fault.number != nullptr)) continue;
        if (fault.flag) *fault.flag = true;
        else *fault.number = n;
        return true;
    }
    return false;
}

}  // namespace

std::vector<sim::Setting> simulatedInstruments(const char* value, std::vector<std::string>* problems) {
    std::vector<sim::Setting> settings;
    for (const std::string& entry : split(value ? value : "20,10", ',')) {
        const auto words = split(entry, ':');
        const std::string size = sim::trim(words[0]);
        if (size != "0" && size != "10" && size != "20") continue;
        sim::Setting s{std::stoi(size), {}};
        for (std::size_t i = 1; i < words.size(); ++i)
            if (!applyFault(words[i], s.faults) && problems)
                problems->push_back("unknown fault \"" + sim::trim(words[i]) + "\" of instrument " +
                                    std::to_string(settings.size() + 1) + " left out");
        settings.push_back(s);
    }
    return settings;
}

std::vector<int> simulatedCardSizes(const char* value) {
    std::vector<int> sizes;
    for (const sim::Setting& s : simulatedInstruments(value)) sizes.push_back(s.cardSize);
    return sizes;
}

// The one place that reads the simulator's variables.
void installSimulatedDriversFromEnvironment() {
    std::vector<std::string> problems;
    const auto settings = simulatedInstruments(std::getenv("TAMBRIX_SIM"), &problems);
    for (const std::string& p : problems) std::fprintf(stderr, "TAMBRIX_SIM: %s\n", p.c_str());
    const char* transcript = std::getenv("TAMBRIX_SIM_TRANSCRIPT");
    sim::setTranscript(transcript ? transcript : "");
    sim::installWith(settings);
}

}  // namespace visa
