#include "scanner_setup/set_dev.h"

#include <QLabel>

#include "app/form1.h"
#include "app/forms.h"
#include "common/function_codes.h"
#include "common/numtext.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "instrument_link/transport.h"

namespace {

// The reply without line feeds and surrounding blanks; ReplyBuf keeps the cleaned text.
QString CleanReply() {
    ReplyBuf.remove(QLatin1Char('\n'));
    ReplyBuf = TrimBlanks(ReplyBuf);
    return ReplyBuf;
}

QString Ask(const QString& text, const std::int16_t& slot) {
    QString command = text;
    SendCommand(command, slot);
    return CleanReply();
}

}  // namespace

Set_Dev::Set_Dev() {
    setWindowTitle(QStringLiteral("Set Device"));
    Label1 = new QLabel(QStringLiteral("Device:"), this);
    Place(Label1, 120, 120, 855, 255);
    Combo1_dev = new VbCombo(this);
    Combo1_dev->setObjectName(QStringLiteral("Combo1_dev"));
    Place(Combo1_dev, 1080, 120, 6015, 315);
    connect(Combo1_dev, &VbCombo::Change, this, &Set_Dev::Combo1_dev_Change);
    connect(Combo1_dev, &VbCombo::Click, this, &Set_Dev::Combo1_dev_Click);
}

void Set_Dev::Form_Load() {
    Busy = true;
    Combo1_dev->Clear();
    const VbCombo* devices = forms::main().Combo1;
    for (int i = 0; i < devices->ListCount(); ++i) Combo1_dev->AddItem(devices->List(i));
    Busy = false;
    for (int d = 0; d < DeviceCount && d < kSlots; ++d) {
        const int li = DeviceIndex[d];
        if (li < 0 || li >= kListPositions) continue;
        ScanMode[li] = ScanModeCommand[li].contains(QLatin1String("STEP")) ? QStringLiteral("STEP") : QStringLiteral("SCAN");
    }
    if (Combo1_dev->ListCount() > 0) {
        Busy = true;
        Combo1_dev->setListIndex(0);
        Combo1_dev_Change();
        for (std::int16_t s = 0; s < DeviceCount && s < kSlots; ++s) ReadDeviceSetup(s);
        Busy = false;
    }
}

void Set_Dev::Form_Unload() { Activated = false; }

void Set_Dev::Combo1_dev_Change() {
    Activated = false;
    // Every device is read back: edits not yet sent are replaced by what the instruments report.
    for (std::int16_t s = 0; s < DeviceCount && s < kSlots; ++s) ReadDeviceSetup(s);
    CurrentDevice = static_cast<std::int16_t>(Combo1_dev->ListIndex());
    if (CurrentDevice == -1) return;
    const int li = DeviceIndex[CurrentDevice];
    const int n = (li >= 0 && li < kListPositions) ? ChannelCount[li] : 0;
    GridColumns = n == 10 ? 2 : 4;
    Activated = true;
}

void Set_Dev::Combo1_dev_Click() { Combo1_dev_Change(); }

void Set_Dev::ReadDeviceSetup(const std::int16_t& slot) {
    if (slot < 0 || slot >= kSlots) return;
    const int li = DeviceIndex[slot];
    if (li < 0 || li >= kListPositions) return;
    const int n = ChannelCount[li];
    const int half = n / 2;

    ScanTimer[slot] = Ask(QStringLiteral("ROUTe:SCAN:TIMER?"), slot);
    TimerText[slot] = ScanTimer[slot];

    for (int c = 0; c < n; ++c) {
        const int k = c + 1;
        const QString reply = Ask(QStringLiteral("rout:scan:func? ") + QString::number(k), slot);
        QString& code = ChannelFunction[li][c];
        bool current = false;
        if (code.contains(QLatin1String("ACI")) || code.contains(QLatin1String("DCI"))) {
            // The instrument measures a current across its shunt as a voltage: a
            // voltage report keeps the channel a current channel (DC or AC as
            // reported). Any other function means the channel is no longer one.
            MapFunctionName(reply);
            if (FuncName == QLatin1String("DCV") || FuncName == QLatin1String("ACV")) {
                if (FuncName.left(2) != code.left(2)) code = FuncName.left(2) + QLatin1Char('I');
                current = true;
            }
        }
        if (!current) {
            MapFunctionName(reply);
            code = FuncName;
            if (reply.contains(QLatin1String("TEMP"))) {
                SensorType[c] = Ask(QStringLiteral("TEMPerature:RTD:TYPE? @") + QString::number(k), slot);
                // The function query cannot tell a four-wire RTD from a two-wire one.
                if (Ask(QStringLiteral("TEMPerature:TRANsducer? @") + QString::number(k), slot)
                        .contains(QLatin1String("FRTD")))
                    code = QStringLiteral("4W,TEMP");
            } else if (reply.contains(QLatin1String("TCO"))) {
                SensorType[c] = Ask(QStringLiteral("TCOuple:TYPE? @") + QString::number(k), slot);
            }
            if (k > half && (FuncName.contains(QLatin1String("4W")) ||
                             ChannelFunction[li][c - half].contains(QLatin1String("4W"))))
                code = QStringLiteral("NONE");
        }
        ChannelFunctionEdit[li][c] = code;
    }
}
