#pragma once
// Commands to a connected device and its replies. Results are left in
// ReplyBuf, VisaStatus and RetCount (common/tables.h).
#include <QString>
#include <cstdint>

#include "platform/visa/visa.h"

// Appends the line feed to `command` (the caller's variable keeps it), writes
// it to the device's session, and for a query ("?" anywhere) waits 50 ms and
// reads the reply into ReplyBuf. A failed read performs Stop and tells the operator.
void SendCommand(QString& command, std::int16_t& device);
// Reads the next part of a reply that did not fit into the previous read.
void ReadReply(std::int16_t& device);

// The session of a device slot, through the slot -> list position -> resource chain;
// 0 (no session) for an index outside the tables.
ViSession SessionOfDevice(std::int16_t device);
