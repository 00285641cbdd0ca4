#include "instrument_link/transport.h"

#include <QByteArray>
#include <array>

#include "common/msgbox.h"
#include "common/tables.h"
#include "platform/clock/clock.h"

namespace {

constexpr int kReplySize = 1024;

std::function<void()>& LostDeviceHandler() {
    static std::function<void()> handler;
    return handler;
}

// Open sequences and the devices that failed inside them.
int g_sequenceDepth = 0;
std::array<bool, kSlots> g_failedInSequence{};

void BlankReply() { ReplyBuf = QString(kReplySize, QLatin1Char(' ')); }

// A device that already failed in the open sequence gets nothing more.
bool SkippedInSequence(const std::int16_t& device) {
    if (!CommandSequence::DeviceFailed(device)) return false;
    VisaStatus = VI_ERROR_CONN_LOST;
    RetCount = 0;
    return true;
}

// Stop, tell the operator, and let the caller go on with the failed status.
void LostDevice(const std::int16_t& device, ViStatus status) {
    if (g_sequenceDepth > 0 && ValidSlot(device)) g_failedInSequence[device] = true;
    if (LostDeviceHandler()) LostDeviceHandler()();
    MsgBox(QStringLiteral("Device is disconnected !"));
    VisaStatus = status;
}

ViStatus ReadIntoReplyBuf(const std::int16_t& device) {
    BlankReply();
    if (SkippedInSequence(device)) return VisaStatus;
    unsigned char buf[kReplySize];
    ViUInt32 got = 0;
    VisaStatus = viRead(SessionOfDevice(device), buf, kReplySize, &got);
    RetCount = got;
    if (got > static_cast<ViUInt32>(kReplySize)) got = kReplySize;
    // One byte per character.
    ReplyBuf.replace(0, static_cast<int>(got), QString::fromLatin1(reinterpret_cast<const char*>(buf), static_cast<int>(got)));
    if (Failed(VisaStatus)) LostDevice(device, VisaStatus);
    return VisaStatus;
}

}  // namespace

void SetLostDeviceHandler(std::function<void()> handler) { LostDeviceHandler() = std::move(handler); }

ViSession SessionOfDevice(const std::int16_t& device) {
    const int li = ListPositionOf(device);
    if (li < 0) return 0;
    const std::int16_t ri = SessionIndex[li];
    if (ri < 0 || ri >= kResources) return 0;
    return InstrSession[ri];
}

ViStatus SendCommand(QString& command, const std::int16_t& device) {
    command += QLatin1Char('\n');
    const bool query = command.contains(QLatin1Char('?'));
    if (query) BlankReply();
    if (SkippedInSequence(device)) return VisaStatus;
    const QByteArray bytes = command.toLatin1();
    ViUInt32 written = 0;
    VisaStatus = viWrite(SessionOfDevice(device), reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<ViUInt32>(bytes.size()), &written);
    RetCount = written;
    // Inside a sequence a refused write means the device is gone: told once,
    // instead of a time-out for every command still to come.
    if (Failed(VisaStatus) && g_sequenceDepth > 0) {
        LostDevice(device, VisaStatus);
        return VisaStatus;
    }
    if (!query) return VisaStatus;
    // Holds the thread; the event loop is not served here.
    platform::sleepMs(50);
    return ReadIntoReplyBuf(device);
}

ViStatus ReadReply(const std::int16_t& device) { return ReadIntoReplyBuf(device); }

ViStatus ReportFailedReply(const std::int16_t& device) {
    LostDevice(device, VI_ERROR_IO);
    return VisaStatus;
}

CommandSequence::CommandSequence() {
    if (g_sequenceDepth++ == 0) g_failedInSequence.fill(false);
}

CommandSequence::~CommandSequence() {
    if (--g_sequenceDepth == 0) g_failedInSequence.fill(false);
}

bool CommandSequence::DeviceFailed(const std::int16_t& device) {
    return g_sequenceDepth > 0 && ValidSlot(device) && g_failedInSequence[device];
}
