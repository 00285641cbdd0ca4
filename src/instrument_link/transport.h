#pragma once
// Commands to a connected device and its replies. Results are left in
// ReplyBuf, VisaStatus and RetCount (common/tables.h) and returned as well.
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/visa/visa.h"

// True for every status but the two successes of a transfer.
inline bool Failed(ViStatus s) { return s != VI_SUCCESS && s != VI_SUCCESS_MAX_CNT; }

// What a failed read does before the operator is told (the main window
// installs its Stop here at load). Nothing is called while none is installed.
void SetLostDeviceHandler(std::function<void()> handler);

// Appends the line feed to `command` (the caller's variable keeps it), writes
// it to the device's session, and for a query ("?" anywhere) waits 50 ms and
// reads the reply into ReplyBuf. A failed read runs the lost-device handler
// and tells the operator. Returns the status left in VisaStatus.
ViStatus SendCommand(QString& command, const std::int16_t& device);
// Reads the next part of a reply that did not fit into the previous read.
ViStatus ReadReply(const std::int16_t& device);

// A reply that arrived but answers nothing (no count where a count was
// asked for): handled as a failed read, with Stop, the message and, inside a
// sequence, no further traffic to the device. Returns the failed status.
ViStatus ReportFailedReply(const std::int16_t& device);

// The session of a device slot, through the slot -> list position -> resource chain;
// 0 (no session) for an index outside the tables.
ViSession SessionOfDevice(const std::int16_t& device);

// One message per device and command sequence. While a sequence is open, a
// device whose read or write failed once (reported once, as a failed read
// is) gets no further traffic: its
// later commands and reads are skipped without a message and return
// VI_ERROR_CONN_LOST, with a blank ReplyBuf. Sequences may nest; the
// outermost one decides when the failures are forgotten.
class CommandSequence {
public:
    CommandSequence();
    ~CommandSequence();
    CommandSequence(const CommandSequence&) = delete;
    CommandSequence& operator=(const CommandSequence&) = delete;

    // Whether the device failed within the open sequence.
    static bool DeviceFailed(const std::int16_t& device);
};
