#include "instrument_link/connect_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "common/fit_caption.h"
#include "common/flexgrid.h"
#include "common/numtext.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"

namespace {

constexpr int kReplySize = 1024;
constexpr int kListed = 4;  // rows the list shows
// The tables hold one more qualifying instrument than is listed; later ones
// reuse that last place and are dropped with it.
constexpr int kLastSearchPosition = kListed;

// One command of the search and its reply: no wait, no reaction to a failed
// status. The read overwrites the start of ReplyBuf only; the caller uses the
// first RetCount characters.
void SearchQuery(ViSession session, const char* command) {
    const QByteArray bytes = QByteArray(command) + '\n';
    VisaStatus = viWrite(session, reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<ViUInt32>(bytes.size()), &RetCount);
    unsigned char buf[kReplySize];
    ViUInt32 got = 0;
    VisaStatus = viRead(session, buf, kReplySize, &got);
    got = std::min<ViUInt32>(got, kReplySize);
    RetCount = got;
    if (ReplyBuf.size() < kReplySize) ReplyBuf = ReplyBuf.leftJustified(kReplySize, QLatin1Char(' '));
    ReplyBuf.replace(0, static_cast<int>(got),
                     QString::fromLatin1(reinterpret_cast<const char*>(buf), static_cast<int>(got)));
}

QString Received() { return ReplyBuf.left(static_cast<int>(RetCount)); }

// The second field of an identification reply. With a single comma the rest
// of the reply (without line feeds) is taken; without one the model is empty.
QString ModelOf(const QString& idn) {
    const int first = idn.indexOf(QLatin1Char(','));
    if (first < 0) return QString();
    const int second = idn.indexOf(QLatin1Char(','), first + 1);
    if (second < 0) return idn.mid(first + 1).remove(QLatin1Char('\n'));
    return idn.mid(first + 1, second - first - 1);
}

}  // namespace


Connect::Connect() {
    setWindowTitle(QStringLiteral("Connect to instrument"));
    setFixedSize(Tw(8760), Tw(5385));

    Label1 = new QLabel(QStringLiteral("Find Connected Instruments"), this);
    Place(Label1, 120, 240, 2415, 255);
    Command1 = new QPushButton(QStringLiteral("Find"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Place(Command1, 120, 600, 2055, 495);
    Label2 = new QLabel(QStringLiteral("Select Instrument"), this);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Place(Label2, 120, 1440, 1695, 255);
    // Our font runs wider than the one the sizes were made for: never cut a caption.
    for (QLabel* l : {Label1, Label2}) FitCaption(l, Tw(8760 - 240));

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setAccessibleName(QStringLiteral("Select Instrument"));
    MSFlexGrid1->setRows(1);
    MSFlexGrid1->setCols(3);
    MSFlexGrid1->setFixedRows(1);
    MSFlexGrid1->setFixedCols(0);
    Place(MSFlexGrid1, 120, 1800, 8535, 2775);

    for (int p = 0; p < static_cast<int>(Check1.size()); ++p) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("Check1_%1").arg(p));
        Place(box, 0, 0, 255, 255);
        box->hide();
        Check1[p] = box;
    }
    NameCheckBoxes(0);

    Command2 = new QPushButton(QStringLiteral("EXIT"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Place(Command2, 6720, 4800, 1695, 375);

    connect(Command1, &QPushButton::clicked, this, &Connect::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Connect::Command2_Click);
}

void Connect::Form_Load() {
    QCoreApplication::processEvents();
    MSFlexGrid1->setColWidth(0, 700);
    MSFlexGrid1->setColWidth(1, 2000);
    MSFlexGrid1->setColWidth(2, MSFlexGrid1->WidthTwips() - MSFlexGrid1->ColWidth(0) - MSFlexGrid1->ColWidth(1));
    MSFlexGrid1->setColAlignmentLeft(1);
    MSFlexGrid1->setColAlignmentLeft(2);
    MSFlexGrid1->setTextMatrix(0, 0, QStringLiteral(" "));
    MSFlexGrid1->setTextMatrix(0, 1, QStringLiteral("Model"));
    MSFlexGrid1->setTextMatrix(0, 2, QStringLiteral("Information"));
    Command1_Click();
}

void Connect::Command1_Click() {
    // Closing the resource manager also ends every session of the last search.
    VisaStatus = viClose(FindList);
    VisaStatus = viClose(DefaultRM);
    MSFlexGrid1->setRows(1);
    SearchInstruments();
    PlaceCheckBoxes();
    for (int p = 0; p < DeviceCount; ++p) {
        MSFlexGrid1->setTextMatrix(p + 1, 2, SerialNo[p]);
        MSFlexGrid1->setTextMatrix(p + 1, 1, ModelName[p]);
        Check1[p]->setChecked(false);
    }
    NameCheckBoxes(DeviceCount);
    // The devices connected before come up ticked.
    const VbCombo& devices = deviceLists->Connected();
    for (int p = 0; p < DeviceCount; ++p) {
        for (int i = 0; i < devices.ListCount(); ++i)
            if (SerialNo[p] == devices.List(i)) Check1[p]->setChecked(true);
    }
    for (int p = DeviceCount; p <= kListed; ++p) Check1[p]->hide();
}

void Connect::SearchInstruments() {
    DeviceCount = 0;
    VisaStatus = viOpenDefaultRM(&DefaultRM);
    if (VisaStatus < 0) return;
    VisaStatus = viFindRsrc(DefaultRM, "(USB|GPIB)?*INSTR", &FindList, &FoundCount, InstrDesc);
    if (VisaStatus < 0) {
        viClose(DefaultRM);
        return;
    }
    // The session table has no room beyond its last resource ordinal.
    const ViUInt32 resources = std::min<ViUInt32>(FoundCount, kResources);
    for (ViUInt32 i = 0; i < resources; ++i) {
        VisaStatus = viOpen(DefaultRM, InstrDesc, 0, 0, &InstrSession[i]);
        VisaStatus = viSetAttribute(InstrSession[i], VI_ATTR_TMO_VALUE, 5000);
        SearchQuery(InstrSession[i], "rout:state?");
        const double card = LeadingNumber(Received());
        if (card == 1 || card == 2 || card == 3) {
            const int p = std::min<int>(DeviceCount, kLastSearchPosition);
            SessionIndex[p] = static_cast<std::int16_t>(i);
            ChannelCount[p] = card == 2 ? 20 : 10;
            SearchQuery(InstrSession[i], "cal:sec:serial?");
            const QString serial = Received().remove(QLatin1Char('\n'));
            // Function codes belong to the instrument they were read from or
            // set for: another instrument at this position starts without any.
            if (serial != SerialNo[p])
                for (QString& code : ChannelFunction[p]) code.clear();
            SerialNo[p] = serial;
            SearchQuery(InstrSession[i], "*IDN?");
            if (RetCount != 0) {
                ModelName[p] = ModelOf(Received());
                DeviceCount = static_cast<std::int16_t>(p + 1);
            }
        }
        VisaStatus = viFindNext(FindList, InstrDesc);
    }
    if (DeviceCount > kListed) DeviceCount = kListed;
    if (DeviceCount != 0) MSFlexGrid1->setRows(DeviceCount + 1);
}

void Connect::NameCheckBoxes(int listed) {
    // A screen reader calls each tick box by its instrument, and a box without
    // one by its row: it still walks them, hidden, while the window is hidden.
    for (int p = 0; p < static_cast<int>(Check1.size()); ++p) {
        const QString row = QString::number(p + 1);
        if (p >= listed) Check1[p]->setAccessibleName(QStringLiteral("Row %1: no instrument").arg(row));
        else if (SerialNo[p].isEmpty()) Check1[p]->setAccessibleName(QStringLiteral("Row %1: no serial number").arg(row));
        else Check1[p]->setAccessibleName(SerialNo[p]);
    }
}

void Connect::PlaceCheckBoxes() {
    const int rowHeight = static_cast<int>(TwipsOf(Check1[0]->height())) + 70;
    for (int r = 0; r <= DeviceCount; ++r) MSFlexGrid1->setRowHeight(r, rowHeight);
    const double gridLeft = TwipsOf(MSFlexGrid1->x());
    const double gridTop = TwipsOf(MSFlexGrid1->y());
    for (int p = 0; p < DeviceCount; ++p) {
        QCheckBox* box = Check1[p];
        box->show();
        const double top = gridTop + (p + 1) * MSFlexGrid1->RowHeight(0) + 40;
        const double left = gridLeft + TwipsOf(box->width());
        box->move(Tw(left), Tw(top));
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::Base, Qt::white);
        box->setPalette(pal);
        box->raise();
    }
}

void Connect::Command2_Click() {
    std::vector<int> ticked;
    for (int p = 0; p < DeviceCount; ++p)
        if (Check1[p]->isChecked()) ticked.push_back(p);
    CommitDevices(ticked);
    committed_ = true;
    hide();
}

void Connect::CommitDevices(const std::vector<int>& positions) {
    deviceLists->Clear();
    std::int16_t k = 0;
    for (int p : positions) {
        deviceLists->Add(SerialNo[p]);
        DeviceIndex[k] = static_cast<std::int16_t>(p);
        ++k;
    }
    DeviceCount = k;
    if (k == 0) deviceLists->ShowNoDevice();
}

void Connect::KeepPreviousConnection() {
    const VbCombo& devices = deviceLists->Connected();
    std::vector<int> positions;
    for (int i = 0; i < devices.ListCount(); ++i) {
        for (int p = 0; p < DeviceCount; ++p) {
            if (SerialNo[p] == devices.List(i) &&
                std::find(positions.begin(), positions.end(), p) == positions.end()) {
                positions.push_back(p);
                break;
            }
        }
    }
    CommitDevices(positions);
}

void Connect::closeEvent(QCloseEvent* e) {
    // Closed without EXIT: the search has ended the old sessions, so keep the previous devices that it found again.
    if (!committed_) KeepPreviousConnection();
    committed_ = true;
    VbForm::closeEvent(e);
}
