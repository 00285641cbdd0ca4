// Commands to a connected device and its replies, against simulated instruments.
#include <QToolButton>
#include <string>

#include "app/form1.h"
#include "common/tables.h"
#include "instrument_link/transport.h"
#include "support/link_helpers.h"

namespace {

// All 1024 characters blank: what ReplyBuf holds after a read that failed or was skipped, as the
// failure tests compare it.
const QString kBlanks1024(1024, QLatin1Char(' '));

// One row of the command table: the text given to SendCommand, the exact bytes the simulated
// instrument must receive, whether a reply is read, and the start of that reply.
struct SendCase {
    const char* command;
    const char* bytesOut;   // what the instrument receives
    // True where a read is expected; the rows show this follows a "?" anywhere in the command, so
    // "rout:scan:func? 3" is a query too.
    bool query;
    const char* reply;      // start of ReplyBuf after a query
};

class TransportTest : public LinkTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(TransportTest, WritesTheCommandWithItsLineFeedAndReadsOnlyForAQuery) {
    const SendCase& tc = GetParam();
    OpenSessions();
    // A known marker, so the write-only branch can show that SendCommand left the buffer alone.
    ReplyBuf = QStringLiteral("before");
    QString command = QString::fromLatin1(tc.command);
    std::int16_t slot = 0;
    // Simulated time: a query must cost exactly 50 ms, a plain write nothing.
    const std::int64_t start = clock.nowMs();

    SendCommand(command, slot);

    EXPECT_EQ(instruments[0]->received(), tc.bytesOut);
    // The command is taken by reference and comes back with the line feed appended to the caller's
    // own string.
    EXPECT_EQ(command, QString::fromLatin1(tc.command) + QLatin1Char('\n'));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(VisaStatus, VI_SUCCESS);
    if (tc.query) {
        const QString reply = QString::fromLatin1(tc.reply);
        EXPECT_EQ(clock.nowMs() - start, 50);
        EXPECT_EQ(RetCount, static_cast<ViUInt32>(reply.size()));
        // The reply is padded with blanks to 1024 characters: "0\n" gives RetCount 2 and 1022
        // trailing spaces.
        EXPECT_EQ(ReplyBuf, reply + QString(1024 - reply.size(), QLatin1Char(' ')));
    } else {
        EXPECT_EQ(clock.nowMs() - start, 0);
        // Without a read, RetCount keeps the count written: "rout:SCAN\n" gives 10.
        EXPECT_EQ(RetCount, std::string(tc.bytesOut).size());
        EXPECT_EQ(ReplyBuf, QStringLiteral("before"));
    }
    EXPECT_TRUE(messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TransportTest,
    ::testing::Values(
        SendCase{"rout:scan:state?", "rout:scan:state?\n", true, "0\n"},
        SendCase{"rout:SCAN", "rout:SCAN\n", false, ""},
        // The "?" need not be the last character.
        SendCase{"rout:scan:func? 3", "rout:scan:func? 3\n", true, "\"RES\"\n"},
        SendCase{"ROUTe:SCAN:TIMER 2", "ROUTe:SCAN:TIMER 2\n", false, ""}));

TEST_F(LinkTest, TheCallersVariableKeepsItsLineFeedSoReusingItSendsTwo) {
    OpenSessions();
    QString command = QStringLiteral("rout:scan:count 5");
    std::int16_t slot = 1;
    SendCommand(command, slot);
    SendCommand(command, slot);
    // The first call left "rout:scan:count 5\n" in the variable, so the second sends that plus
    // another line feed: 18 bytes, then 19.
    EXPECT_EQ(instruments[1]->received(), "rout:scan:count 5\nrout:scan:count 5\n\n");
    EXPECT_EQ(command, QStringLiteral("rout:scan:count 5\n\n"));
    // 19 is the 17 characters plus the two line feeds of the second write.
    EXPECT_EQ(RetCount, 19u);
    EXPECT_TRUE(instruments[0]->received().empty());
}

TEST_F(LinkTest, TheSessionChainLeadsFromSlotToListPositionToResource) {
    OpenSessions();
    // Slot 0 holds list position 1, which is resource 1.
    DeviceIndex[0] = 1;
    QString command = QStringLiteral("rout:state?");
    std::int16_t slot = 0;
    SendCommand(command, slot);
    EXPECT_TRUE(instruments[0]->received().empty());
    EXPECT_EQ(instruments[1]->received(), "rout:state?\n");
    EXPECT_EQ(ReplyBuf.left(2), QStringLiteral("1\n"));
}

TEST_F(LinkTest, AReplyLongerThan1024BytesIsReadInPartsWithoutAMessage) {
    OpenSessions();
    std::int16_t slot = 0;
    // 95 readings of 15 characters, 94 commas and the line feed: 1520 bytes.
    QString count = QStringLiteral("rout:scan:count 95");
    SendCommand(count, slot);
    QString start = QStringLiteral("rout:SCAN");
    SendCommand(start, slot);
    // Ten simulated seconds pass between starting the scan and fetching its readings.
    clock.advance(10000);

    QString fetch = QStringLiteral("fetch?");
    SendCommand(fetch, slot);
    // The first read fills the 1024-character buffer, and VI_SUCCESS_MAX_CNT says more of the
    // reply is waiting.
    ASSERT_EQ(VisaStatus, VI_SUCCESS_MAX_CNT);
    ASSERT_EQ(RetCount, 1024u);
    QString whole = ReplyBuf;
    int parts = 1;
    const std::int64_t before = clock.nowMs();
    // Each further ReadReply returns the next part; only the first RetCount characters are data,
    // and the rest of ReplyBuf is blank padding.
    while (VisaStatus == VI_SUCCESS_MAX_CNT) {
        ReadReply(slot);
        whole += ReplyBuf.left(static_cast<int>(RetCount));
        ++parts;
    }
    EXPECT_EQ(clock.nowMs(), before);  // no wait before the further parts
    EXPECT_EQ(VisaStatus, VI_SUCCESS);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(RetCount, 1520u - 1024u);
    EXPECT_EQ(ReplyBuf.size(), 1024);
    // The last part holds 496 = 1520 - 1024 bytes, so its other 528 characters are blanks.
    EXPECT_EQ(ReplyBuf.mid(static_cast<int>(RetCount)), QString(1024 - static_cast<int>(RetCount), QLatin1Char(' ')));
    ASSERT_TRUE(whole.endsWith(QLatin1Char('\n')));
    // The line feed ends the reply and is dropped before splitting at the commas.
    const QStringList readings = whole.chopped(1).split(QLatin1Char(','));
    EXPECT_EQ(readings.size(), 95);
    for (const QString& r : readings) EXPECT_EQ(r.size(), 15) << r.toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(F().run().StopFlag, False_);
}

TEST_F(LinkTest, ASilentDeviceStopsTheRunTellsTheOperatorAndTheCallerGoesOnWithBlanks) {
    OpenSessions();
    // Controls are disabled first, so the answer hook can tell whether the failure enabled
    // Command3 again before showing its message.
    F().DisableControls();
    instruments[0]->faults().silent = true;
    bool stoppedBeforeMessage = false;
    // Called when the message is shown; it records whether the run was already stopped and
    // Command3 enabled at that moment.
    answer = [&](const QString&, MsgButtons) {
        stoppedBeforeMessage = F().run().StopFlag == True_ && F().Command3->isEnabled();
        return MsgResult::Ok;
    };
    QString command = QStringLiteral("rout:scan:state?");
    std::int16_t slot = 0;
    const std::int64_t start = clock.nowMs();

    SendCommand(command, slot);

    // 50 ms for the query plus the 5000 ms time-out of the unanswered read.
    EXPECT_EQ(clock.nowMs() - start, 50 + 5000);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Device is disconnected !")});
    EXPECT_EQ(messageTitles, QStringList{ProgramTitle});
    EXPECT_TRUE(stoppedBeforeMessage);
    EXPECT_EQ(ReplyBuf, kBlanks1024);
    EXPECT_EQ(VisaStatus, VI_ERROR_TMO);
    EXPECT_EQ(RetCount, 0u);

    // Each further failing query tells the operator again.
    QString next = QStringLiteral("rout:scan:func? 1");
    SendCommand(next, slot);
    EXPECT_EQ(messages.size(), 2);
    // A command without "?" reads nothing, so nothing is noticed.
    QString plain = QStringLiteral("rout:SCAN");
    SendCommand(plain, slot);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(LinkTest, ADroppedDeviceIsReportedOncePerFailedRead) {
    OpenSessions();
    // 0 makes the device drop from its first command on, so the write itself already fails.
    instruments[1]->faults().dropAfterCommands = 0;
    std::int16_t slot = 1;
    QString command = QStringLiteral("*IDN?");
    SendCommand(command, slot);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Device is disconnected !")});
    EXPECT_EQ(ReplyBuf, kBlanks1024);
    // A bare read on the dropped slot fails again, and outside a sequence each failed read brings
    // its own message.
    ReadReply(slot);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(F().run().StopFlag, True_);
}

}  // namespace

namespace {

// One message per device and command sequence: after a device's first failed
// read, the rest of the sequence sends it nothing; a healthy device is untouched.
TEST_F(LinkTest, ADeviceThatFailedInASequenceGetsNoFurtherTrafficInIt) {
    OpenSessions();
    instruments[0]->faults().silent = true;
    const std::int16_t dead = 0;
    const std::int16_t alive = 1;
    const std::int64_t start = clock.nowMs();
    {
        // While a CommandSequence object lives, a slot whose read failed is remembered, and later
        // sends and reads to it fail at once without traffic or a new message.
        CommandSequence sequence;
        for (int k = 1; k <= 5; ++k) {
            QString q = QStringLiteral("rout:scan:func? %1").arg(k);
            const ViStatus s = SendCommand(q, dead);
            EXPECT_TRUE(Failed(s));
            EXPECT_EQ(s, VisaStatus);
            // Skipped queries still blank ReplyBuf, so a caller reading it gets no stale reply.
            EXPECT_EQ(ReplyBuf, kBlanks1024);
        }
        QString plain = QStringLiteral("rout:SCAN");
        EXPECT_TRUE(Failed(SendCommand(plain, dead)));
        EXPECT_TRUE(Failed(ReadReply(dead)));
        EXPECT_TRUE(CommandSequence::DeviceFailed(dead));
        EXPECT_FALSE(CommandSequence::DeviceFailed(alive));

        QString q = QStringLiteral("rout:state?");
        EXPECT_EQ(SendCommand(q, alive), VI_SUCCESS);
        EXPECT_EQ(ReplyBuf.left(2), QStringLiteral("1\n"));
    }
    // Only the first query waited for its time-out, and only it was received.
    EXPECT_EQ(clock.nowMs() - start, 50 + 5000 + 50);
    EXPECT_EQ(instruments[0]->received(), "rout:scan:func? 1\n");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Device is disconnected !")});
    EXPECT_EQ(F().run().StopFlag, True_);

    // A new sequence tries the device again.
    EXPECT_FALSE(CommandSequence::DeviceFailed(dead));
    CommandSequence next;
    QString q = QStringLiteral("rout:state?");
    SendCommand(q, dead);
    // The new sequence sends to the dead slot again, and its time-out brings the second message.
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(LinkTest, NestedSequencesForgetFailuresOnlyWhenTheOutermostEnds) {
    OpenSessions();
    instruments[0]->faults().silent = true;
    const std::int16_t dead = 0;
    CommandSequence outer;
    {
        CommandSequence inner;
        QString q = QStringLiteral("rout:state?");
        SendCommand(q, dead);
    }
    // Ending the inner sequence kept the record, because the outer one is still open.
    EXPECT_TRUE(CommandSequence::DeviceFailed(dead));
    QString q = QStringLiteral("rout:state?");
    SendCommand(q, dead);
    EXPECT_EQ(messages.size(), 1);
}

}  // namespace

namespace {

// A device that refuses writes (cable pulled) is told once per sequence and
// costs no further write; outside a sequence only a failed read is acted on.
TEST_F(LinkTest, ARefusedWriteInASequenceIsToldOnceAndEndsTrafficToTheDevice) {
    OpenSessions();
    instruments[0]->faults().dropAfterCommands = 0;
    const std::int16_t dropped = 0;
    {
        QString plain = QStringLiteral("rout:SCAN");
        EXPECT_TRUE(Failed(SendCommand(plain, dropped)));
        EXPECT_TRUE(messages.isEmpty());
    }
    {
        CommandSequence sequence;
        for (int k = 1; k <= 4; ++k) {
            QString command = QStringLiteral("rout:scan:func %1,\"VOLT\"").arg(k);
            // Each of the four writes fails; the first marks the device, and the other three are
            // skipped.
            EXPECT_TRUE(Failed(SendCommand(command, dropped)));
        }
        EXPECT_TRUE(CommandSequence::DeviceFailed(dropped));
        EXPECT_EQ(messages.size(), 1);
        QString query = QStringLiteral("ROUTe:SCAN:TIMER?");
        // A query after that is skipped too and fails without a read or a second message.
        EXPECT_TRUE(Failed(SendCommand(query, dropped)));
        EXPECT_TRUE(CommandSequence::DeviceFailed(dropped));
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("Device is disconnected !")});
    // The refused write inside the sequence stopped the run.
    EXPECT_EQ(F().run().StopFlag, True_);
}

}  // namespace
