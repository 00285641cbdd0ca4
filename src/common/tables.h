#pragma once
// State that several windows share: module-level tables of fixed size, indexed
// from 0. Instruments are numbered three ways: resource ordinal (find-list
// order, 0..20), list position (Connect list, 0..10) and device slot (0..4).
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/visa/visa.h"

inline constexpr int kResources = 21;      // resource ordinals 0..20
inline constexpr int kListPositions = 11;  // list positions 0..10
inline constexpr int kSlots = 5;           // device slots 0..4 (0..3 used)
inline constexpr int kChannels = 21;       // channel indexes 0..20 (0..19 used)

// Handles of the last search. Written by the Connect window's search; read by
// it and by the main window, which closes them at shut-down.
inline ViSession DefaultRM = 0;
inline ViFindList FindList = 0;
inline ViUInt32 FoundCount = 0;
inline char InstrDesc[VI_FIND_BUFLEN] = {};

// Session per resource ordinal; resource ordinal per list position; list
// position per device slot. The first two are written by the Connect window's
// search, DeviceIndex by its commit; the transport reads all three, the run,
// the live chart and the setting windows read DeviceIndex (ListPositionOf).
inline std::array<ViSession, kResources> InstrSession{};
inline std::array<std::int16_t, kListPositions> SessionIndex{};
inline std::array<std::int16_t, kSlots> DeviceIndex{};

// Results the instrument link leaves for its callers. Written by the
// transport (and by the Connect window's own search queries); read by whoever
// sent the command: the run, the Connect and Set Device windows.
inline QString ReplyBuf;  // last reply, line feed included, blank-padded to 1024
inline ViStatus VisaStatus = 0;
inline ViUInt32 RetCount = 0;

// Listed instruments after a search, connected devices after the commit.
// Written by the Connect window; read by every window and by the run.
inline std::int16_t DeviceCount = 0;

// Per list position: the instrument's own data. SerialNo, ModelName and
// ChannelCount are written by the Connect window's search; ChannelCount is
// read by the run, the live chart and the setting windows. ChannelFunction is
// written by the run's channel query and the Set Device window, cleared by the
// search when another instrument takes the position, and read by the run, its
// row store and the live chart. ScanModeCommand is written by the
// main window's load and read by the run and the Set Device window.
inline std::array<QString, kListPositions> SerialNo;
inline std::array<QString, kListPositions> ModelName;
inline std::array<std::int16_t, kListPositions> ChannelCount{};
inline QString ChannelFunction[kListPositions][kChannels];
inline std::array<QString, kListPositions> ScanModeCommand;

// Per device slot: settings. The main window's load writes the defaults of
// all but ScanTimer. DeviceDatabase is chosen in the record database window
// and read by the run; ChannelColor is read by the channel labels and the live
// chart, ChannelDivision and ChannelOffset by the live chart, ShuntResistance
// and CurrentOffset by the row store. ScanTimer is written and read by the Set
// Device window.
inline std::array<QString, kSlots> DeviceDatabase;
inline std::uint32_t ChannelColor[kSlots][kChannels] = {};
inline QString ChannelDivision[kSlots][kChannels];
inline QString ChannelOffset[kSlots][kChannels];
inline double ShuntResistance[kSlots][kChannels] = {};
inline double CurrentOffset[kSlots][kChannels] = {};
// The device slot and channel index the shunt dialog edits. Written by the Set
// Device window before it opens the dialog; read by the dialog, which writes
// that cell's ShuntResistance and CurrentOffset.
inline std::int16_t ShuntDevice = 0;
inline std::int16_t ShuntChannel = 0;
inline std::array<QString, kSlots> ScanTimer;

// A device slot inside the tables.
inline bool ValidSlot(const std::int16_t& slot) { return slot >= 0 && slot < kSlots; }

// The list position of the device in a slot; -1 for a slot or a position
// outside the tables.
inline int ListPositionOf(const std::int16_t& slot) {
    if (!ValidSlot(slot)) return -1;
    const int li = DeviceIndex[slot];
    return li >= 0 && li < kListPositions ? li : -1;
}

// Channels of the device in a slot, as far as the tables reach (0 to 20).
inline int ChannelsOf(const std::int16_t& slot) {
    const int li = ListPositionOf(slot);
    return li < 0 ? 0 : std::clamp<int>(ChannelCount[li], 0, 20);
}

// Back to the state before start-up (every text empty, every number 0).
void ResetSharedTables();
