#pragma once
// Which instruments the VISA operations reach. Until one of these runs, the
// resource manager lists no resource.
#include <string>
#include <vector>

#include "platform/visa/sim.h"

namespace visa {

// USB instruments through the Linux USBTMC driver, then GPIB instruments
// through linux-gpib when its library is installed.
void installRealDrivers();

// Simulated instruments only, one per entry of TAMBRIX_SIM (see
// simulatedInstruments); when TAMBRIX_SIM_TRANSCRIPT names a file, every
// command they receive is appended to it. Faults it cannot read are named on
// standard error and left out.
void installSimulatedDriversFromEnvironment();

// The instruments of a TAMBRIX_SIM value (nullptr: the variable is not set,
// which gives 20,10). Comma-separated entries, one per instrument: the card
// size 20, 10 or 0 (a meter without scanner card), then any number of faults,
// each led by a colon:
//   silent           no reply to any query
//   silent-after=N   no reply once N commands were received
//   drop-after=N     every write and read fails once N commands were received
//   empty-idn        "*IDN?" answers an empty message
//   malformed        non-numbers and missing fields in replies and readings
//   cut=N            every reply cut after N bytes (its line feed too)
//   variable-width   readings of 10 to 17 characters
//   stop-short       the scan stops one reading short of its count
//   overload=K       channel K reads overload
// Blanks are allowed around sizes and words; words in any letter case. An
// entry with another size is skipped; a fault that is not one of these (or
// lacks its number) is left out and described in *problems.
std::vector<sim::Setting> simulatedInstruments(const char* value, std::vector<std::string>* problems = nullptr);

// The card sizes of the entries of a TAMBRIX_SIM value.
std::vector<int> simulatedCardSizes(const char* value);

}  // namespace visa
