#include "instrument_link/transport.h"

#include <QByteArray>

#include "app/form1.h"
#include "app/forms.h"
#include "common/msgbox.h"
#include "common/tables.h"
#include "platform/clock/clock.h"

namespace {

constexpr int kReplySize = 1024;

void ReadIntoReplyBuf(std::int16_t device) {
    ReplyBuf = QString(kReplySize, QLatin1Char(' '));
    unsigned char buf[kReplySize];
    ViUInt32 got = 0;
    VisaStatus = viRead(SessionOfDevice(device), buf, kReplySize, &got);
    RetCount = got;
    if (got > static_cast<ViUInt32>(kReplySize)) got = kReplySize;
    // One byte per character.
    ReplyBuf.replace(0, static_cast<int>(got), QString::fromLatin1(reinterpret_cast<const char*>(buf), static_cast<int>(got)));
    if (VisaStatus != VI_SUCCESS && VisaStatus != VI_SUCCESS_MAX_CNT) {
        // Lost device: Stop, tell the operator, and let the caller go on.
        forms::main().Command4_Click();
        MsgBox(QStringLiteral("Device is disconnected !"));
    }
}

}  // namespace

ViSession SessionOfDevice(std::int16_t device) {
    if (device < 0 || device >= kSlots) return 0;
    const std::int16_t li = DeviceIndex[device];
    if (li < 0 || li >= kListPositions) return 0;
    const std::int16_t ri = SessionIndex[li];
    if (ri < 0 || ri >= kResources) return 0;
    return InstrSession[ri];
}

void SendCommand(QString& command, std::int16_t& device) {
    command += QLatin1Char('\n');
    const QByteArray bytes = command.toLatin1();
    ViUInt32 written = 0;
    VisaStatus = viWrite(SessionOfDevice(device), reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<ViUInt32>(bytes.size()), &written);
    RetCount = written;
    if (!command.contains(QLatin1Char('?'))) return;
    ReplyBuf = QString(kReplySize, QLatin1Char(' '));
    // Holds the thread; the event loop is not served here.
    platform::sleepMs(50);
    ReadIntoReplyBuf(device);
}

void ReadReply(std::int16_t& device) { ReadIntoReplyBuf(device); }
