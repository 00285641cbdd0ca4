#pragma once
// Which instruments the VISA operations reach. Until one of these runs, the
// resource manager lists no resource.
#include <vector>

namespace visa {

// USB instruments through the Linux USBTMC driver, then GPIB instruments
// through linux-gpib when its library is installed.
void installRealDrivers();

// Simulated instruments only, one per entry of TAMBRIX_SIM (see simulatedCardSizes).
void installSimulatedDriversFromEnvironment();

// The card sizes of a TAMBRIX_SIM value (nullptr: the variable is not set, which
// gives 20,10): comma-separated entries 20, 10 or 0 (a meter without scanner
// card), blanks allowed around them; any other entry is skipped.
std::vector<int> simulatedCardSizes(const char* value);

}  // namespace visa
