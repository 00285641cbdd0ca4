#include "scanner_setup/set_dev.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QAbstractItemView>

#include "common/box_label.h"
#include "common/connected_devices.h"
#include "common/fit_caption.h"
#include "common/flexgrid.h"
#include "common/function_codes.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/twips.h"
#include "common/vbcolor.h"
#include "common/vbcombo.h"
#include "common/window_registry.h"
#include "instrument_link/transport.h"
#include "scanner_setup/dci_aci_set.h"

namespace {

constexpr double kGridLeft = 240, kGridTop = 600, kGridWidth = 6855, kGridHeight = 3255;
constexpr double kComboHeight = 315;
constexpr double kThermocoupleWidth = 525;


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

// A slimmer drop-down arrow leaves the narrow channel combos room for their text.
class SlimArrowStyle : public QProxyStyle {
public:
    SlimArrowStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc, const QWidget* w) const override {
        QRect r = QProxyStyle::subControlRect(cc, opt, sc, w);
        if (cc != CC_ComboBox) return r;
        constexpr int kArrow = 12;
        const QRect all = opt->rect;
        if (sc == SC_ComboBoxArrow) return QRect(all.right() - kArrow, r.top(), kArrow, r.height());
        if (sc == SC_ComboBoxEditField) r.setRight(all.right() - kArrow - 1);
        return r;
    }
};

// The narrow combos of a 20-channel card: shrink the font rather than cut the
// text, and let the drop-down list be as wide as its entries.
void FitComboText(VbCombo* combo) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = true;
    opt.rect = QRect(QPoint(0, 0), combo->size());
    const int room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width() - 4;
    QFont f = combo->parentWidget()->font();
    while (QFontMetrics(f).horizontalAdvance(combo->Text()) > room && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    if (combo->font() != f) combo->setFont(f);
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
}

// Counts failed writes of one device, so SET can tell what may not have arrived.
struct DeviceWriter {
    const std::int16_t& slot;
    bool failed = false;
    void Send(const QString& text) {
        QString command = text;
        if (Failed(SendCommand(command, slot))) failed = true;
    }
};

}  // namespace

Set_Dev::Set_Dev() {
    setWindowTitle(QStringLiteral("Set Device"));
    setFixedSize(Tw(7335), Tw(5760));

    Label1 = new QLabel(QStringLiteral("Device:"), this);
    Place(Label1, 120, 120, 855, 255);
    Combo1_dev = new VbCombo(this);
    Combo1_dev->setObjectName(QStringLiteral("Combo1_dev"));
    Combo1_dev->setAccessibleName(QStringLiteral("Device"));
    Label1->setBuddy(Combo1_dev);
    Place(Combo1_dev, 1080, 120, 6015, 315);

    Grid_Fun = new FlexGrid(this);
    Grid_Fun->setObjectName(QStringLiteral("Grid_Fun"));
    Grid_Fun->setAccessibleName(QStringLiteral("Channels"));
    Grid_Fun->setRows(10);
    Grid_Fun->setCols(4);
    Grid_Fun->setFixedRows(0);
    Grid_Fun->setFixedCols(0);
    // A backdrop for the combos: it never scrolls, and Tab passes it by.
    Grid_Fun->setFocusPolicy(Qt::NoFocus);
    Grid_Fun->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid_Fun->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Place(Grid_Fun, kGridLeft, kGridTop, kGridWidth, kGridHeight);

    auto* slim = new SlimArrowStyle;
    slim->setParent(this);
    for (int i = 0; i < kComboChannels; ++i) {
        ch[i] = new VbCombo(this);
        ch[i]->setStyle(slim);
        ch[i]->setObjectName(QStringLiteral("ch_%1").arg(i));
        LabelBox(ch[i], QStringLiteral("Ch %1 function").arg(i + 1));
        temp[i] = new VbCombo(this);
        temp[i]->setStyle(slim);
        temp[i]->setObjectName(QStringLiteral("temp_%1").arg(i));
        LabelBox(temp[i], QStringLiteral("Ch %1 sensor").arg(i + 1));
        temp[i]->hide();
        chWidth_[i] = kGridWidth / 2;
        chLeft_[i] = kGridLeft + chWidth_[i];
        comboTop_[i] = kGridTop + (i % 10) * kComboHeight;
        PlaceCombo(ch[i], chLeft_[i], chWidth_[i], i);
        connect(ch[i], &VbCombo::Change, this, [this, i] { ch_Change(i); });
        connect(ch[i], &VbCombo::Click, this, [this, i] { ch_Click(i); });
        connect(ch[i], &VbCombo::EditEnded, this, [this, i] { TakeFunctionText(i); });
        // Its end may open the shunt dialog: a click on SET or EXIT still acts.
        ch[i]->setEditEndsAfterClick(true);
        connect(temp[i], &VbCombo::Change, this, [this, i] { temp_Change(i); });
        connect(temp[i], &VbCombo::Click, this, [this, i] { temp_Click(i); });
    }

    Label2 = new QLabel(QStringLiteral("Scan Mode"), this);
    Place(Label2, 360, 4080, 1095, 255);
    Combo_Scan_model = new VbCombo(this);
    Combo_Scan_model->setObjectName(QStringLiteral("Combo_Scan_model"));
    Combo_Scan_model->setAccessibleName(QStringLiteral("Scan Mode"));
    Label2->setBuddy(Combo_Scan_model);
    Combo_Scan_model->setText(QStringLiteral("SCAN"));
    Place(Combo_Scan_model, 1560, 3960, 2535, 315);
    Label3 = new QLabel(QStringLiteral("Scan Timer"), this);
    Place(Label3, 360, 4560, 1095, 255);
    Timer_Set = new QLineEdit(QStringLiteral("0.5"), this);
    Timer_Set->setObjectName(QStringLiteral("Timer_Set"));
    Timer_Set->setAccessibleName(QStringLiteral("Scan Timer (second)"));
    Place(Timer_Set, 1560, 4560, 2535, 375);
    Label4 = new QLabel(QStringLiteral("second"), this);
    Place(Label4, 4200, 4680, 735, 255);
    // Our font runs wider than the one the sizes were made for.
    for (QLabel* l : {Label1, Label2, Label3}) FitCaption(l, Tw(1560 - 360 - 60));
    FitCaption(Label4, Tw(7335 - 4200 - 120));

    Command1 = new QPushButton(QStringLiteral("SET"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Place(Command1, 240, 5160, 3375, 375);
    Command2 = new QPushButton(QStringLiteral("EXIT"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Place(Command2, 3840, 5160, 3255, 375);

    connect(Combo1_dev, &VbCombo::Change, this, &Set_Dev::Combo1_dev_Change);
    connect(Combo1_dev, &VbCombo::Click, this, &Set_Dev::Combo1_dev_Click);
    connect(Combo_Scan_model, &VbCombo::Change, this, &Set_Dev::Combo_Scan_model_Change);
    connect(Combo_Scan_model, &VbCombo::Click, this, &Set_Dev::Combo_Scan_model_Click);
    connect(Timer_Set, &QLineEdit::textChanged, this, &Set_Dev::Timer_Set_Change);
    connect(Command1, &QPushButton::clicked, this, &Set_Dev::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Set_Dev::Command2_Click);
}

void Set_Dev::PlaceCombo(VbCombo* combo, double left, double width, int index) {
    Place(combo, left, comboTop_[index], width, kComboHeight);
    FitComboText(combo);
}

bool Set_Dev::ShownDevice(int& li, int& n) const {
    li = ListPositionOf(CurrentDevice);
    n = ChannelsOf(CurrentDevice);
    return li >= 0;
}

bool Set_Dev::ShownChannelCombo(int index, int& li, int& n) const {
    return index >= 0 && index < kComboChannels && ShownDevice(li, n);
}

double Set_Dev::ColumnTwips() const { return kGridWidth / (GridColumns > 0 ? GridColumns : 4); }

void Set_Dev::Form_Load() {
    CommandSequence sequence;
    Busy = true;
    Combo_Scan_model->Clear();
    Combo_Scan_model->AddItem(QStringLiteral("SCAN"));
    Combo_Scan_model->AddItem(QStringLiteral("STEP"));
    Combo_Scan_model->setListIndex(0);
    Combo1_dev->Clear();
    const VbCombo* devices = &connectedDevices->Connected();
    for (int i = 0; i < devices->ListCount(); ++i) Combo1_dev->AddItem(devices->List(i));
    Busy = false;
    for (int d = 0; d < DeviceCount && d < kSlots; ++d) {
        const int li = ListPositionOf(d);
        if (li < 0) continue;
        ScanMode[li] = ScanModeCommand[li].contains(QLatin1String("STEP")) ? QStringLiteral("STEP") : QStringLiteral("SCAN");
    }
    if (Combo1_dev->ListCount() > 0) {
        Busy = true;
        Combo1_dev->setListIndex(0);
        Combo1_dev_Change();
        for (std::int16_t s = 0; s < DeviceCount && s < kSlots; ++s) ReadDeviceSetup(s);
        if (CurrentDevice != -1) ShowDeviceSetup();
        Busy = false;
    }
}

void Set_Dev::Form_Unload() {
    Activated = false;
    // The window discards what it holds: a text still being typed is not read, and asks nothing.
    for (VbCombo* c : ch) c->DropEdit();
}

void Set_Dev::showEvent(QShowEvent* e) {
    VbForm::showEvent(e);
    Activated = true;
}

void Set_Dev::Combo1_dev_Change() {
    Activated = false;
    {
        // Every device is read back: edits not yet sent are replaced by what the instruments report.
        CommandSequence sequence;
        for (std::int16_t s = 0; s < DeviceCount && s < kSlots; ++s) ReadDeviceSetup(s);
    }
    CurrentDevice = static_cast<std::int16_t>(Combo1_dev->ListIndex());
    int li = 0, n = 0;
    if (!ShownDevice(li, n)) return;
    GridColumns = n == 10 ? 2 : 4;
    for (int i = 0; i < kComboChannels; ++i) {
        chWidth_[i] = ColumnTwips();
        chLeft_[i] = kGridLeft + chWidth_[i] * (i < 10 ? 1 : 3);
        PlaceCombo(ch[i], chLeft_[i], chWidth_[i], i);
    }
    LayoutChannelGrid();
    ResetChannelCombos();
    ShowDeviceSetup();
    Activated = true;
}

void Set_Dev::Combo1_dev_Click() { Combo1_dev_Change(); }

void Set_Dev::LayoutChannelGrid() {
    int li = 0, n = 0;
    if (!ShownDevice(li, n)) return;
    Grid_Fun->Clear();
    for (int i = 10; i < kComboChannels; ++i) ch[i]->setVisible(n != 10);
    const int width = static_cast<int>(RoundHalfEven(chWidth_[0]));
    for (int c = 0; c < Grid_Fun->Cols(); ++c) Grid_Fun->setColWidth(c, 0);  // columns the card does not use
    for (int i = 0; i < n && i < kComboChannels; ++i) {
        const int col = i < 10 ? 0 : 2;
        const int row = i % 10;
        Grid_Fun->setColWidth(col, width);
        Grid_Fun->setColWidth(col + 1, width);
        Grid_Fun->setRowHeight(row, static_cast<int>(kComboHeight));
        Grid_Fun->setCellBackColor(row, col, VbButtonFace);
        Grid_Fun->setTextMatrix(row, col, QStringLiteral("CH ") + QString::number(i + 1));
    }
    Place(Grid_Fun, kGridLeft, kGridTop, kGridWidth, 10 * kComboHeight + 10);
}

void Set_Dev::ResetChannelCombos() {
    for (int i = 0; i < kComboChannels; ++i) {
        ch[i]->Clear();
        temp[i]->Clear();
        comboTop_[i] = kGridTop + (i % 10) * Grid_Fun->RowHeight(0);
        PlaceCombo(ch[i], chLeft_[i], chWidth_[i], i);
        PlaceCombo(temp[i], tempLeft_[i], tempWidth_[i], i);
        temp[i]->hide();
    }
}

void Set_Dev::ShowDeviceSetup() {
    int li = 0, n = 0;
    if (!ShownDevice(li, n)) return;
    for (int j = 0; j < n; ++j) ch[j]->Clear();
    for (int f = 0; f <= 11; ++f)
        for (int j = 0; j < n; ++j)
            if (OfferedCode(FunctionNames[f], UpperHalf(n, j))) ch[j]->AddItem(FunctionNames[f]);
    for (int j = 0; j < n; ++j) {
        ch[j]->setText(ChannelFunctionEdit[li][j]);
        if (!ShownDevice(li, n)) return;  // a handler below may have changed the selection
    }
    Timer_Set->setText(TimerText[CurrentDevice]);
    Combo_Scan_model->setText(ScanMode[li]);
}

void Set_Dev::Combo_Scan_model_Change() {
    int li = 0, n = 0;
    if (ShownDevice(li, n)) ScanMode[li] = Combo_Scan_model->Text();
}

void Set_Dev::Combo_Scan_model_Click() { Combo_Scan_model_Change(); }

void Set_Dev::Timer_Set_Change() {
    int li = 0, n = 0;
    if (ShownDevice(li, n)) TimerText[CurrentDevice] = Timer_Set->text();
}

void Set_Dev::temp_Change(int index) {
    int li = 0, n = 0;
    if (!ShownChannelCombo(index, li, n)) return;
    SensorType[li][index] = temp[index]->Text();
    FitComboText(temp[index]);
}

void Set_Dev::temp_Click(int index) { temp_Change(index); }

void Set_Dev::ch_Click(int index) { ch_Change(index); }

void Set_Dev::ch_Change(int index) {
    int li = 0, n = 0;
    if (!ShownChannelCombo(index, li, n)) return;
    // A keystroke decides nothing: the text is read once its edit ends.
    if (ch[index]->Typing()) {
        FitComboText(ch[index]);
        return;
    }
    TakeFunctionText(index);
}

void Set_Dev::TakeFunctionText(int index) {
    int li = 0, n = 0;
    if (!ShownChannelCombo(index, li, n)) return;
    const std::int16_t s = CurrentDevice;
    const int i = index;
    const double w = ColumnTwips();

    // The text is read here, once, as the code it names. A text that names
    // none changes nothing: the channel, its sensor, its partner and its hint
    // stay as they were.
    const std::optional<QString> code = TypedFunctionCode(ch[i]->Text(), UpperHalf(n, i));
    FunctionRefused[li][i] = !code;
    if (!code) {
        FitComboText(ch[i]);
        return;
    }
    // The combo shows the code; setting it runs this handling again.
    if (*code != ch[i]->Text()) {
        ch[i]->setText(*code);
        return;
    }
    const QString& t = *code;
    ChannelFunctionEdit[li][i] = t;

    // The sensor combo beside the channel, by function; the held type stays when it fits.
    const auto offerSensors = [&](const QString* types, int count) {
        temp[i]->show();
        ch[i]->lineEdit()->deselect();
        for (int k = 0; k < count; ++k) temp[i]->AddItem(types[k]);
        bool fits = false;
        for (int k = 0; k < count; ++k) fits = fits || SensorType[li][i] == types[k];
        if (!fits) {
            SensorType[li][i].clear();
            temp[i]->setText(types[0]);
        }
        temp[i]->setText(SensorType[li][i]);
    };
    if (IsRtdCode(t)) {
        temp[i]->Clear();
        chWidth_[i] = w / 2;
        tempWidth_[i] = w / 2;
        tempLeft_[i] = chLeft_[i] + chWidth_[i];
        PlaceCombo(ch[i], chLeft_[i], chWidth_[i], i);
        PlaceCombo(temp[i], tempLeft_[i], tempWidth_[i], i);
        offerSensors(RtdTypes, 8);
    } else if (IsThermocoupleCode(t)) {
        temp[i]->Clear();
        tempWidth_[i] = kThermocoupleWidth;
        chWidth_[i] = w - kThermocoupleWidth;
        tempLeft_[i] = chLeft_[i] + w - kThermocoupleWidth - 1;
        PlaceCombo(ch[i], chLeft_[i], chWidth_[i], i);
        PlaceCombo(temp[i], tempLeft_[i], tempWidth_[i], i);
        offerSensors(ThermocoupleTypes, 7);
    } else {
        temp[i]->hide();
        chWidth_[i] = w;
        PlaceCombo(ch[i], chLeft_[i], chWidth_[i], i);
    }

    // Four-wire partners, over the whole shown device, by the lower channels'
    // codes. Locking a partner runs this handling for it; a text already held
    // runs nothing, so it ends. A partner freed again keeps what it holds.
    for (int k = 0; k < n; ++k) {
        const bool sensePair = IsSensePair(ChannelFunctionEdit[li], n, k);
        ch[k]->setEnabled(!sensePair);
        if (sensePair) ch[k]->setText(QStringLiteral("NONE"));
    }

    FitComboText(ch[i]);
    FitComboText(temp[i]);

    if (Busy) return;
    if (IsCurrentCode(ChannelFunctionEdit[li][i])) {
        ShuntDevice = s;
        ShuntChannel = static_cast<std::int16_t>(i);
        if (Activated) {
            QPointer<Set_Dev> self(this);
            forms::showModal<DCI_ACI_SET>();
            if (!self) return;
        }
        ch[i]->setToolTip(QStringLiteral("R=") + GeneralNumberText(ShuntResistance[s][i]) + QStringLiteral(", I= ") +
                          GeneralNumberText(CurrentOffset[s][i]));
    } else {
        ch[i]->setToolTip(QString());
    }
}

void Set_Dev::ReadDeviceSetup(const std::int16_t& slot) {
    const int li = ListPositionOf(slot);
    if (li < 0) return;
    const int n = ChannelsOf(slot);

    ScanTimer[slot] = Ask(QStringLiteral("ROUTe:SCAN:TIMER?"), slot);
    TimerText[slot] = ScanTimer[slot];

    for (int c = 0; c < n; ++c) {
        const QString k = QString::number(c + 1);
        const QString reply = Ask(QStringLiteral("rout:scan:func? ") + k, slot);
        QString& code = ChannelFunction[li][c];
        MapFunctionName(reply);
        const QString reported = FuncName;
        // The instrument measures a current across its shunt as a voltage: a
        // voltage report keeps the channel a current channel (DC or AC as
        // reported). Any other report means it is no longer one, and it takes
        // the reported code like every other channel.
        const bool current = IsCurrentCode(code) && (reported == QLatin1String("DCV") || reported == QLatin1String("ACV"));
        if (current) {
            if (reported.left(2) != code.left(2)) code = reported.left(2) + QLatin1Char('I');
        } else {
            code = reported;
            if (code == QLatin1String("TEMP")) {
                SensorType[li][c] = Ask(QStringLiteral("TEMPerature:RTD:TYPE? @") + k, slot);
                // The function query cannot tell a four-wire RTD from a two-wire one.
                if (Ask(QStringLiteral("TEMPerature:TRANsducer? @") + k, slot).contains(QLatin1String("FRTD")))
                    code = QStringLiteral("4W,TEMP");
            } else if (IsThermocoupleCode(code)) {
                SensorType[li][c] = Ask(QStringLiteral("TCOuple:TYPE? @") + k, slot);
            }
            // An upper channel reporting four-wire resistance has no sense pair above it.
            if (UpperHalf(n, c) && reported == QLatin1String("4W")) code = QStringLiteral("NONE");
        }
        code = EffectiveCode(ChannelFunction[li], n, c);
        ChannelFunctionEdit[li][c] = code;
        FunctionRefused[li][c] = false;
    }
}

void Set_Dev::Command1_Click() {
    // A click on SET ends a typed edit: its text is read, and a current code's
    // shunt dialog answered, before the setting goes out.
    QPointer<Set_Dev> self(this);
    for (VbCombo* c : ch) {
        c->EndEdit();
        if (!self) return;
    }
    Busy = true;
    QStringList notApplied, notSent, notTaken;
    {
        CommandSequence sequence;
        for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) {
            const int li = ListPositionOf(d);
            if (li < 0) continue;
            const int n = ChannelsOf(d);
            DeviceWriter out{d};
            const QString device = SerialNo[li];
            const auto channelEntry = [&device](int c) { return device + QStringLiteral(" CH ") + QString::number(c + 1); };

            ScanModeCommand[li] = ScanMode[li] == QLatin1String("SCAN") ? QStringLiteral("SCAN") : QStringLiteral("SCAN:STEP");

            // A text the meter would not take as a number in range is not
            // sent: the operator is told, and the readback then shows the
            // instrument's own timer.
            const auto timer = PlainDecimal(TimerText[d]);
            const bool timerSent = timer && *timer >= 0 && *timer < 9999.999;
            if (timerSent) {
                ScanTimer[d] = TimerText[d];
                out.Send(QStringLiteral("ROUTe:SCAN:TIMER ") + TimerText[d]);
            } else {
                notSent << device + QStringLiteral(" Scan Timer");
            }

            // What each channel was sent, to hold against the readback.
            struct Sent {
                QString function;  // empty: nothing sent
                QString sensor;    // empty: no sensor type sent
            };
            std::array<Sent, kChannels> sent{};
            for (int c = 0; c < n; ++c) {
                const QString k = QString::number(c + 1);
                const bool upper = UpperHalf(n, c);
                // The sense pair of a four-wire channel gets no command. Its code
                // comes from the readback: NONE once the meter holds the four-wire
                // code, else what it still measures (a current channel stays one).
                if (IsSensePair(ChannelFunctionEdit[li], n, c)) continue;
                const QString& code = ChannelFunctionEdit[li][c];
                const bool rtd = IsRtdCode(code);
                const bool thermocouple = IsThermocoupleCode(code);
                const QString& sensor = SensorType[li][c];
                if (FunctionRefused[li][c] || !OfferedCode(code, upper) ||
                    ((rtd || thermocouple) && !SensorTypeSendable(sensor))) {
                    notSent << channelEntry(c);
                    continue;
                }
                ChannelFunction[li][c] = code;
                sent[c].function = code;
                MapFunctionName(code);
                out.Send(QStringLiteral("rout:scan:func ") + k + QLatin1Char(',') + FuncName);
                if (rtd) {
                    sent[c].sensor = sensor;
                    out.Send(QStringLiteral("SENSe:TEMP:RTD:TYPE ") + sensor + QStringLiteral(" ,@") + k);
                    if (!upper)
                        out.Send((IsFourWireCode(code) ? QStringLiteral("SENSe:TEMP:TRAN FRTD")
                                                       : QStringLiteral("SENSe:TEMP:TRAN RTD")) +
                                 QStringLiteral(" ,@") + k);
                } else if (thermocouple) {
                    sent[c].sensor = sensor;
                    out.Send(QStringLiteral("SENSe:TCOuple:TYPE ") + sensor + QStringLiteral(" ,@") + k);
                }
            }

            ReadDeviceSetup(d);
            if (out.failed || CommandSequence::DeviceFailed(d)) {
                notApplied << device;
                continue;
            }
            // Where the instrument reports another setting than it was sent, it refused it.
            const auto reported = StrictNumber(ScanTimer[d]);
            if (timerSent && !(reported && *reported == *timer)) notTaken << device + QStringLiteral(" Scan Timer");
            for (int c = 0; c < n; ++c) {
                if (sent[c].function.isEmpty()) continue;
                // A channel that took a temperature function was asked its sensor type again.
                // The readback keeps DCI, ACI and 4W,TEMP apart: a code comes back as itself.
                if (sent[c].function != ChannelFunction[li][c] ||
                    (!sent[c].sensor.isEmpty() && !SameName(sent[c].sensor, SensorType[li][c])))
                    notTaken << channelEntry(c);
            }
        }
    }
    // The shown device again; with none selected the window keeps what it shows.
    if (CurrentDevice != -1) ShowDeviceSetup();
    Busy = false;

    if (notApplied.isEmpty() && notSent.isEmpty() && notTaken.isEmpty()) {
        MsgBox(QStringLiteral("Setting complete!"));
        return;
    }
    QStringList text;
    if (!notSent.isEmpty())
        text << QStringLiteral("Not sent, as the text names no function, sensor type or scan timer the instrument can take: ") +
                    notSent.join(QStringLiteral(", "));
    if (!notTaken.isEmpty())
        text << QStringLiteral("Not taken, as the instrument reports another setting: ") +
                    notTaken.join(QStringLiteral(", "));
    if (!notApplied.isEmpty())
        text << QStringLiteral("The setup of these devices may not have been applied: ") +
                    notApplied.join(QStringLiteral(", "));
    MsgBox(text.join(QStringLiteral("\n\n")));
}

void Set_Dev::Command2_Click() { forms::unload<Set_Dev>(); }
