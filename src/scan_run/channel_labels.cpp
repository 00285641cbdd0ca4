/*
 * Reads each channel's measuring function from the instrument of one device slot into
 * ChannelFunction, then draws that slot's grid of channel labels and colours from it.
 * ShowChannelLabels shows whatever ChannelFunction holds, so ReadChannelFunctions has to run first
 * for the labels to reflect the instrument. ShowChannelLabels also counts the channels not marked
 * NONE into ActiveCount.
 */
#include "app/form1.h"
#include "common/flexgrid.h"
#include "common/function_codes.h"
#include "common/numtext.h"
#include "common/vbcolor.h"
#include "instrument_link/transport.h"

namespace {

bool IsCurrentChannel(const QString& code) {
    return code.contains(QLatin1String("ACI")) || code.contains(QLatin1String("DCI"));
}

}  // namespace

void Form1::ReadChannelFunctions(std::int16_t& slot) {
    // Slots and list positions outside the tables are ignored.
    if (slot < 0 || slot >= kSlots) return;
    const int li = DeviceIndex[slot];
    if (li < 0 || li >= kListPositions) return;
    const int n = ChannelCount[li];
    const int half = n / 2;
    for (int c = 0; c < n; ++c) {
        const int k = c + 1;
        // The instrument measures a current as a voltage; only we know it is a current.
        if (IsCurrentChannel(ChannelFunction[li][c])) continue;
        QString command = QStringLiteral("rout:scan:func? %1").arg(k);
        SendCommand(command, slot);
        // Newlines are removed and blanks trimmed before the reply is mapped. MapFunctionName
        // leaves its result in FuncName.
        ReplyBuf.remove(QLatin1Char('\n'));
        const QString reply = TrimBlanks(ReplyBuf);
        MapFunctionName(reply);
        ChannelFunction[li][c] = FuncName;
        if (reply.contains(QLatin1String("TEMP"))) {
            // The function query cannot tell a four-wire RTD from a two-wire one.
            QString transducer = QStringLiteral("TEMPerature:TRANsducer? @%1").arg(k);
            SendCommand(transducer, slot);
            if (TrimBlanks(ReplyBuf).contains(QLatin1String("FRTD"))) ChannelFunction[li][c] = QStringLiteral("4W,TEMP");
        }
        // Channel k in the upper half is the partner of channel k - half. With 20 channels,
        // channel 13 becomes NONE when channel 3 is four-wire. The partner has already been read
        // earlier in this loop.
        if (k > half && ChannelFunction[li][c - half].contains(QLatin1String("4W")))
            ChannelFunction[li][c] = QStringLiteral("NONE");
    }
}

void Form1::ShowChannelLabels(std::int16_t& slot) {
    if (slot < 0 || slot >= static_cast<int>(MSFlexGrid1.size())) return;
    const int d = slot;
    const int li = DeviceIndex[d];
    const int n = (li >= 0 && li < kListPositions) ? ChannelCount[li] : 0;
    ActiveCount[d] = 0;
    FlexGrid* grid = MSFlexGrid1[d];
    grid->Clear();
    // Ten channels need one label row and one colour row; any other count gets two such pairs.
    grid->setRows(n == 10 ? 2 : 4);
    // When the instrument status is a failure, the grid stays cleared and ActiveCount stays zero.
    if (VisaStatus != VI_SUCCESS && VisaStatus != VI_SUCCESS_MAX_CNT && n != 0) {
        Command4_Click();
        return;
    }
    for (int c = 0; c < n; ++c) {
        // Channel 15 (c = 14) has its label in row 2, column 4, and its colour in row 3 below it.
        const int row = 2 * (c / 10);
        const int col = c % 10;
        const QString& code = ChannelFunction[li][c];
        grid->setCellBackColor(row, col, VbButtonFace);
        grid->setTextMatrix(row, col, QStringLiteral("CH ") + QString::number(c + 1) + QLatin1Char('(') + TrimBlanks(code) + QLatin1Char(')'));
        grid->setCellBackColor(row + 1, col, ChannelColor[d][c]);
        if (!code.contains(QLatin1String("NONE"))) ActiveCount[d] += 1;
    }
}
