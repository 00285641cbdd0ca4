#pragma once
// State that several windows share: module-level tables of fixed size, indexed
// from 0. Instruments are numbered three ways: resource ordinal (find-list
// order, 0..20), list position (Connect list, 0..10) and device slot (0..4).
#include <QString>
#include <array>
#include <cstdint>

#include "platform/visa/visa.h"

inline constexpr int kResources = 21;      // resource ordinals 0..20
inline constexpr int kListPositions = 11;  // list positions 0..10
inline constexpr int kSlots = 5;           // device slots 0..4 (0..3 used)
inline constexpr int kChannels = 21;       // channel indexes 0..20 (0..19 used)

// Handles of the last search.
inline ViSession DefaultRM = 0;
inline ViFindList FindList = 0;
inline ViUInt32 FoundCount = 0;
inline char InstrDesc[VI_FIND_BUFLEN] = {};

// Session per resource ordinal; resource ordinal per list position; list position per device slot.
inline std::array<ViSession, kResources> InstrSession{};
inline std::array<std::int16_t, kListPositions> SessionIndex{};
inline std::array<std::int16_t, kSlots> DeviceIndex{};

// Results the instrument link leaves for its callers.
inline QString ReplyBuf;  // last reply, line feed included, blank-padded to 1024
inline ViStatus VisaStatus = 0;
inline ViUInt32 RetCount = 0;

// Listed instruments after a search, connected devices after the commit.
inline std::int16_t DeviceCount = 0;

// Per list position: the instrument's own data.
inline std::array<QString, kListPositions> SerialNo;
inline std::array<QString, kListPositions> ModelName;
inline std::array<std::int16_t, kListPositions> ChannelCount{};
inline QString ChannelFunction[kListPositions][kChannels];
inline std::array<QString, kListPositions> ScanModeCommand;

// Per device slot: settings and run state.
inline std::array<QString, kSlots> DeviceDatabase;
inline std::uint32_t ChannelColor[kSlots][kChannels] = {};
inline QString ChannelDivision[kSlots][kChannels];
inline QString ChannelOffset[kSlots][kChannels];
inline double ShuntResistance[kSlots][kChannels] = {};
inline double CurrentOffset[kSlots][kChannels] = {};
// The device slot and channel index the shunt dialog edits.
inline std::int16_t ShuntDevice = 0;
inline std::int16_t ShuntChannel = 0;
inline std::array<QString, kSlots> ScanTimer;

// Back to the state before start-up (every text empty, every number 0).
void ResetSharedTables();
