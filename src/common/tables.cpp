/*
 * Puts every shared table and handle back to zero or empty text; it only assigns values, so the
 * handles are zeroed without being closed.
 */
#include "common/tables.h"

void ResetSharedTables() {
    DefaultRM = 0;
    FindList = 0;
    FoundCount = 0;
    // InstrDesc is a fixed char buffer, so it is filled with zeros instead of cleared.
    std::fill(std::begin(InstrDesc), std::end(InstrDesc), '\0');
    InstrSession.fill(0);
    SessionIndex.fill(0);
    DeviceIndex.fill(0);
    ReplyBuf.clear();
    VisaStatus = 0;
    RetCount = 0;
    DeviceCount = 0;
    for (auto& s : SerialNo) s.clear();
    for (auto& s : ModelName) s.clear();
    ChannelCount.fill(0);
    for (auto& row : ChannelFunction)
        for (auto& s : row) s.clear();
    for (auto& s : ScanModeCommand) s.clear();
    for (auto& s : DeviceDatabase) s.clear();
    // The per-slot tables are two-dimensional arrays, so kSlots by kChannels loops reach each
    // cell.
    for (int d = 0; d < kSlots; ++d) {
        for (int c = 0; c < kChannels; ++c) {
            ChannelColor[d][c] = 0;
            ChannelDivision[d][c].clear();
            ChannelOffset[d][c].clear();
            ShuntResistance[d][c] = 0;
            CurrentOffset[d][c] = 0;
        }
    }
    for (auto& s : ScanTimer) s.clear();
    ShuntDevice = 0;
    ShuntChannel = 0;
}
