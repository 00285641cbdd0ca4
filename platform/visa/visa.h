/*
 * Declares the eight VISA calls implemented in visa.cpp and the constants they take and return.
 * Every error status has its top bit set, so it is negative as a ViStatus, while VI_SUCCESS and
 * the warning VI_SUCCESS_MAX_CNT are zero or positive; a caller can test for failure with status <
 * 0.
 */
#pragma once
// The instrument I/O library: the eight operations the program uses, with the
// status values and attribute of the published VISA standard.
#include <cstdint>

using ViStatus = std::int32_t;
using ViUInt32 = std::uint32_t;
using ViSession = std::uint32_t;
using ViObject = std::uint32_t;
using ViFindList = std::uint32_t;
using ViAttr = std::uint32_t;
using ViAttrState = std::uint64_t;
using ViAccessMode = std::uint32_t;

constexpr ViStatus VI_SUCCESS = 0;
// Returned by viRead when it filled the caller's buffer and the same message still has bytes
// waiting for the next read.
constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000u);
constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus VI_ERROR_INV_EXPR = static_cast<ViStatus>(0xBFFF0010u);
constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015u);
constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001Du);
constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003Eu);
constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6u);

constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
// Size of a caller's desc buffer, terminator included; longer resource names are cut to 255
// characters.
constexpr ViUInt32 VI_FIND_BUFLEN = 256;
constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
// Upper bound for timeout values: viSetAttribute clamps larger 64-bit values to this.
constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFFu;

ViStatus viOpenDefaultRM(ViSession* rm);
ViStatus viFindRsrc(ViSession rm, const char* expr, ViFindList* list, ViUInt32* count, char* desc);
ViStatus viFindNext(ViFindList list, char* desc);
ViStatus viOpen(ViSession rm, const char* desc, ViAccessMode mode, ViUInt32 timeout, ViSession* vi);
ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value);
ViStatus viWrite(ViSession vi, const unsigned char* buf, ViUInt32 count, ViUInt32* retCount);
ViStatus viRead(ViSession vi, unsigned char* buf, ViUInt32 count, ViUInt32* retCount);
ViStatus viClose(ViObject obj);
