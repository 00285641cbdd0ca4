// The Set Device window on simulated instruments: what it reads back, how
// channel editing behaves, what SET sends (read from the simulator's
// transcript) and what it reports, the shunt dialog, and a whole session from
// Connect to a recorded run.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/function_codes.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "scanner_setup/dci_aci_set.h"
#include "scanner_setup/set_dev.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

using Strings = std::vector<std::string>;

class SetDevTest : public RunTest {
protected:
    void TearDown() override {
        visa::sim::setTranscript("");
        RunTest::TearDown();
    }

    // Connects these list positions through the Connect window, then loads the
    // Set Device window as the menu command does (hidden here).
    Set_Dev& Open(const std::vector<int>& positions) {
        ConnectPositions(positions);
        messages.clear();
        return forms::get<Set_Dev>();
    }

    // From now on every command the instruments receive goes to a transcript.
    void StartTranscript() {
        transcript_ = dir.path() + QStringLiteral("/transcript.txt");
        QFile::remove(transcript_);
        visa::sim::setTranscript(transcript_.toStdString());
    }

    // The transcript lines of one instrument, without the serial number.
    QStringList Received(const QString& serial) {
        QFile f(transcript_);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QStringList lines;
        for (const QByteArray& line : all.split('\n'))
            if (line.startsWith((serial + QLatin1Char(' ')).toLatin1()))
                lines << QString::fromLatin1(line.mid(serial.size() + 1));
        return lines;
    }

    // The same, up to (not including) the first query.
    QStringList WrittenBefore(const QString& serial) {
        QStringList lines = Received(serial);
        const auto query = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u'?'); });
        lines.erase(query, lines.end());
        return lines;
    }

    // What SET tells when a single entry could not be set, or "Setting complete!".
    static QString SetOutcome(const char* notSent, const char* notTaken) {
        if (notSent) return QStringLiteral("Not sent, as the text names no function, sensor type or scan timer the instrument can take: ") + notSent;
        if (notTaken) return QStringLiteral("Not taken, as the instrument reports another setting: ") + notTaken;
        return QStringLiteral("Setting complete!");
    }

    // Answers the shunt dialog once it opens, with these texts and SET.
    static void AnswerShunt(const QString& ohm, const QString& offset) {
        WhenModal([ohm, offset](QWidget* w) {
            auto* d = qobject_cast<DCI_ACI_SET*>(w);
            ASSERT_NE(d, nullptr);
            d->ohm_set->setText(ohm);
            d->curr_set->setText(offset);
            d->Command1->click();
        });
    }

    QString transcript_;
};

TEST_F(SetDevTest, SetSendsEachChannelItsCommandsInOrder) {
    InstallInstruments({10});
    Set_Dev& w = Open({0});
    ASSERT_EQ(w.CurrentDevice, 0);
    w.Timer_Set->setText("0.5");
    w.ch[0]->setText("4W,TEMP");
    w.temp[0]->setText("PT100");
    w.ch[1]->setText("DCV");
    w.ch[2]->setText("TCOUPL");
    w.temp[2]->setText("K");
    AnswerShunt("100", "0.002");
    w.ch[3]->setText("DCI");
    EXPECT_EQ(w.ch[3]->toolTip(), "R=100, I= 0.002");
    w.ch[4]->setText("NONE");
    EXPECT_EQ(w.ch[5]->Text(), "NONE");  // locked as channel 1's sense pair
    EXPECT_FALSE(w.ch[5]->isEnabled());
    w.ch[6]->setText("PERIOD");
    for (int i = 7; i < 10; ++i) w.ch[i]->setText("ACV");

    StartTranscript();
    w.Command1->click();
    EXPECT_EQ(WrittenBefore("TB240001"),
              (QStringList{"ROUTe:SCAN:TIMER 0.5", "rout:scan:func 1,\"TEMP\"", "SENSe:TEMP:RTD:TYPE PT100 ,@1",
                           "SENSe:TEMP:TRAN FRTD ,@1", "rout:scan:func 2,\"VOLT\"", "rout:scan:func 3,\"TCO\"",
                           "SENSe:TCOuple:TYPE K ,@3", "rout:scan:func 4,\"VOLT\"", "rout:scan:func 5,\"NONE\"",
                           "rout:scan:func 7,\"PERIOD\"", "rout:scan:func 8,\"VOLT:AC\"",
                           "rout:scan:func 9,\"VOLT:AC\"", "rout:scan:func 10,\"VOLT:AC\""}));
    EXPECT_EQ(messages, QStringList{"Setting complete!"});
    // The readback after SET keeps the current channel and the shunt values.
    EXPECT_EQ(ChannelFunction[0][3], "DCI");
    EXPECT_EQ(ChannelFunction[0][0], "4W,TEMP");
    EXPECT_EQ(ChannelFunction[0][5], "NONE");
    EXPECT_EQ(ShuntResistance[0][3], 100);
    EXPECT_EQ(ShuntResistance[1][3], 1);  // another slot's channel keeps its own
    EXPECT_EQ(instruments[0]->function(7), "PER");
    EXPECT_EQ(instruments[0]->transducer(1), "FRTD");
}

// Four-wire channels read back: the upper-half partner becomes NONE whatever it reports.
struct FourWireCase {
    int card;
    int channel;             // set on the instrument
    const char* function;
    const char* transducer;
    int partner;             // channel whose code is checked too
    const char* channelCode;
    const char* partnerCode;
};

class FourWireReadback : public SetDevTest, public ::testing::WithParamInterface<FourWireCase> {};

TEST_P(FourWireReadback, PartnersOfFourWireChannelsBecomeNone) {
    const FourWireCase& c = GetParam();
    InstallInstruments({c.card});
    for (int k = 1; k <= c.card; ++k) instruments[0]->setFunction(k, "VOLT");
    instruments[0]->setFunction(c.channel, c.function);
    instruments[0]->setTransducer(c.channel, c.transducer);
    Set_Dev& w = Open({0});
    EXPECT_EQ(ChannelFunction[0][c.channel - 1], c.channelCode);
    EXPECT_EQ(ChannelFunction[0][c.partner - 1], c.partnerCode);
    EXPECT_EQ(w.ch[c.partner - 1]->Text(), c.partnerCode);
    EXPECT_EQ(w.ChannelFunctionEdit[0][c.partner - 1], c.partnerCode);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, FourWireReadback,
    ::testing::Values(FourWireCase{10, 2, "FRES", "RTD", 7, "4W", "NONE"},
                      FourWireCase{10, 1, "TEMP", "FRTD", 6, "4W,TEMP", "NONE"},
                      FourWireCase{10, 5, "TEMP", "RTD", 10, "TEMP", "DCV"},  // two-wire RTD: no pair
                      FourWireCase{10, 8, "FRES", "RTD", 3, "NONE", "DCV"},   // upper half reporting FRES
                      FourWireCase{20, 3, "TEMP", "FRTD", 13, "4W,TEMP", "NONE"},
                      FourWireCase{20, 10, "FRES", "RTD", 20, "4W", "NONE"},
                      FourWireCase{20, 6, "FRES", "RTD", 16, "4W", "NONE"},
                      FourWireCase{20, 11, "FRES", "RTD", 1, "NONE", "DCV"},
                      // An upper-half four-wire RTD has no pair above it and keeps its code.
                      FourWireCase{20, 14, "TEMP", "FRTD", 4, "4W,TEMP", "DCV"}),
    [](const auto& info) {
        return "card" + std::to_string(info.param.card) + "ch" + std::to_string(info.param.channel) + "_" +
               (std::string(info.param.transducer) == "FRTD" ? "FRTD" : info.param.function);
    });

// The window's own readback: a current channel stays one only while the
// instrument reports a voltage (DC or AC as reported) and then asks for no
// sensor; any other report is taken like every other channel's.
TEST_F(SetDevTest, TheReadbackKeepsACurrentChannelOnlyWhileItReportsAVoltage) {
    InstallInstruments({10});
    Set_Dev& w = Open({0});
    const struct {
        const char* stored;
        const char* reported;
        const char* code;
        const char* next;  // the command after the channel's function query
    } cases[] = {
        {"DCI", "VOLT", "DCI", "rout:scan:func? 3"},
        {"DCI", "VOLT:AC", "ACI", "rout:scan:func? 3"},
        {"ACI", "VOLT", "DCI", "rout:scan:func? 3"},
        {"ACI", "VOLT:AC", "ACI", "rout:scan:func? 3"},
        {"DCI", "RES", "2W", "rout:scan:func? 3"},
        {"ACI", "NONE", "NONE", "rout:scan:func? 3"},
        {"DCI", "TEMP", "TEMP", "TEMPerature:RTD:TYPE? @2"},
        {"ACI", "TCO", "TCOUPL", "TCOuple:TYPE? @2"},
        {"DCV", "VOLT", "DCV", "rout:scan:func? 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " reported as " + c.reported);
        ChannelFunction[0][1] = c.stored;
        instruments[0]->setFunction(2, c.reported);
        instruments[0]->clearReceived();
        w.ReadDeviceSetup(0);
        EXPECT_EQ(ChannelFunction[0][1], c.code);
        EXPECT_EQ(w.ChannelFunctionEdit[0][1], c.code);
        const Strings sent = instruments[0]->commands();
        const auto query = std::find(sent.begin(), sent.end(), "rout:scan:func? 2");
        ASSERT_TRUE(query != sent.end() && query + 1 != sent.end());
        EXPECT_EQ(query[1], c.next);
    }
}

// The four-wire rule comes first: the sense partner of a channel the meter
// reports as four-wire is NONE, even when it was stored as a current channel.
TEST_F(SetDevTest, ACurrentChannelAboveAFourWireOneReadsBackAsNone) {
    Set_Dev& w = Open({0, 1});
    for (const int d : {0, 1}) {
        const int partner = 2 + instruments[d]->cardChannels() / 2;
        for (const char* stored : {"DCI", "ACI"}) {
            SCOPED_TRACE(std::string(stored) + " on channel " + std::to_string(partner) + " of device " + std::to_string(d));
            instruments[d]->setFunction(2, "VOLT");
            w.ReadDeviceSetup(static_cast<std::int16_t>(d));
            ChannelFunction[d][partner - 1] = stored;
            instruments[d]->setFunction(2, "FRES");
            instruments[d]->setFunction(partner, "VOLT");
            w.ReadDeviceSetup(static_cast<std::int16_t>(d));
            EXPECT_EQ(ChannelFunction[d][1], "4W");
            EXPECT_EQ(ChannelFunction[d][partner - 1], "NONE");
            EXPECT_EQ(w.ChannelFunctionEdit[d][partner - 1], "NONE");
        }
    }
}

// Upper-half channels of a 20-channel card: the sense pair of a four-wire
// channel gets nothing, an RTD its function and type but no transducer.
TEST_F(SetDevTest, UpperHalfChannelsGetNoTransducerAndSensePairsNothing) {
    InstallInstruments({20});
    Set_Dev& w = Open({0});
    w.ch[3]->setText("4W");
    w.ch[11]->setText("TEMP");
    w.temp[11]->setText("PT385");
    AnswerShunt("1", "0");
    w.ch[12]->setText("ACI");
    StartTranscript();
    w.Command1->click();
    EXPECT_EQ(messages, QStringList{"Setting complete!"});
    const QStringList written = WrittenBefore("TB240001");
    for (const char* line : {"rout:scan:func 4,\"FRES\"", "rout:scan:func 12,\"TEMP\"",
                             "SENSe:TEMP:RTD:TYPE PT385 ,@12", "rout:scan:func 13,\"VOLT:AC\""})
        EXPECT_TRUE(written.contains(line)) << line;
    for (const QString& line : written) {
        EXPECT_FALSE(line.startsWith("rout:scan:func 14,") || line.endsWith(",@14")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("SENSe:TEMP:TRAN") && line.endsWith(",@12")) << line.toStdString();
    }
    EXPECT_EQ(instruments[0]->rtdType(12), "PT385");
    EXPECT_EQ(ChannelFunction[0][12], "ACI");
    EXPECT_EQ(ChannelFunction[0][13], "NONE");
}

TEST_F(SetDevTest, TheTimerGoesOutOnlyWithinItsRange) {
    InstallInstruments({10});
    const struct {
        const char* text;
        bool sent;
    } cases[] = {{"0", true},      {"9999.998", true}, {" 2.5 ", true}, {"9999.999", false},
                 {"-1", false},    {"abc", false},     {"", false},     {"1;*RST", false},
                 {"99999", false}, {"nan", false},     {"0x10", false}, {"1,5", false},
                 // Only a plain decimal number goes out: no D exponent, no &H or &O,
                 // no number that reads as 0 without being one.
                 {"1E-3", true},   {".5", true},       {"0e-400", true}, {"1d2", false},
                 {"1D-1", false},  {"&H10", false},    {"&O7", false},   {"1e-400", false},
                 {"1.2.3", false}, {"1e", false},      {"+5.00000000E-01", true}};
    Set_Dev& w = Open({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        instruments[0]->setScanTimer(0.75);
        w.Timer_Set->setText(c.text);
        EXPECT_EQ(w.TimerText[0], c.text);
        StartTranscript();
        messages.clear();
        w.Command1->click();
        const QStringList written = WrittenBefore("TB240001");
        ASSERT_FALSE(written.isEmpty());
        if (c.sent) {
            EXPECT_EQ(written.front(), QStringLiteral("ROUTe:SCAN:TIMER ") + c.text);
        } else {
            EXPECT_FALSE(written.front().startsWith("ROUTe:SCAN:TIMER"));
            // The readback shows the instrument's own timer again.
            EXPECT_EQ(ScanTimer[0], "0.75");
            EXPECT_EQ(w.Timer_Set->text(), "0.75");
        }
        EXPECT_EQ(messages, QStringList{SetOutcome(c.sent ? nullptr : "TB240001 Scan Timer", nullptr)});
    }
}

TEST_F(SetDevTest, OnlyTheExactTextScanScansWithoutSteps) {
    InstallInstruments({20, 10});
    ConnectPositions({0, 1});
    ScanModeCommand[1] = "SCAN:STEP";
    Set_Dev& w = forms::get<Set_Dev>();
    EXPECT_EQ(w.Combo_Scan_model->Text(), "SCAN");
    w.Combo1_dev->setListIndex(1);
    EXPECT_EQ(w.Combo_Scan_model->Text(), "STEP");  // as the shared table held it
    const struct {
        const char* shown;
        const char* command;
    } cases[] = {{"SCAN", "SCAN"}, {"scan", "SCAN:STEP"}, {"STEP", "SCAN:STEP"}, {"SCAN ", "SCAN:STEP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        w.Combo_Scan_model->setText(c.shown);
        w.Command1->click();
        EXPECT_EQ(ScanModeCommand[1], c.command);
        EXPECT_EQ(ScanModeCommand[0], "SCAN");  // the other device keeps its own
    }
}

TEST_F(SetDevTest, ASensorTypeStaysWhileItFitsTheFunctionElseTheFirstIsTaken) {
    InstallInstruments({10});
    Set_Dev& w = Open({0});
    const struct {
        const char* function;
        const char* typed;   // typed into the sensor combo afterwards, if any
        const char* shown;
        int listed;
        bool visible;
    } steps[] = {
        {"TEMP", "PT385", "PT385", 8, true},
        {"TCOUPL", nullptr, "E", 7, true},  // PT385 is no thermocouple
        {"TCOUPL ", nullptr, "E", 7, true},  // names no function: nothing changes
        {"TCOUPL", "T", "T", 7, true},
        {"temp", nullptr, "PT100", 8, true},  // T is no RTD type
        {"DCV", nullptr, "", 0, false},
        {"TEMPX", nullptr, "", 0, false},  // names no function: nothing changes
        {"TCOuple", nullptr, "E", 7, true},  // PT100 is no thermocouple
        {"4W,TEMP", nullptr, "PT100", 8, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.function);
        w.ch[1]->setText(s.function);
        if (s.typed) w.temp[1]->setText(s.typed);
        EXPECT_EQ(!w.temp[1]->isHidden(), s.visible);
        if (!s.visible) continue;
        EXPECT_EQ(w.temp[1]->Text(), s.shown);
        EXPECT_EQ(w.SensorType[0][1], s.shown);
        EXPECT_EQ(w.temp[1]->ListCount(), s.listed);
    }
}

TEST_F(SetDevTest, EachDeviceKeepsItsOwnSensorTypes) {
    instruments[0]->setFunction(2, "TEMP");
    instruments[0]->setRtdType(2, "PT385");
    instruments[1]->setFunction(2, "TEMP");
    instruments[1]->setRtdType(2, "NTCT");
    Set_Dev& w = Open({0, 1});
    EXPECT_EQ(w.temp[1]->Text(), "PT385");
    StartTranscript();
    w.Command1->click();
    EXPECT_EQ(messages, QStringList{"Setting complete!"});
    EXPECT_TRUE(WrittenBefore("TB240001").contains("SENSe:TEMP:RTD:TYPE PT385 ,@2"));
    EXPECT_TRUE(WrittenBefore("TB240002").contains("SENSe:TEMP:RTD:TYPE NTCT ,@2"));
    EXPECT_EQ(instruments[0]->rtdType(2), "PT385");
    EXPECT_EQ(instruments[1]->rtdType(2), "NTCT");

    // The shown device's sensor combo edits its own entry only.
    w.Combo1_dev->setListIndex(1);
    EXPECT_EQ(w.temp[1]->Text(), "NTCT");
    w.temp[1]->setText("F100");
    EXPECT_EQ(w.SensorType[1][1], "F100");
    EXPECT_EQ(w.SensorType[0][1], "PT385");
}

TEST_F(SetDevTest, AChannelWhoseTextWouldChangeTheCommandIsNotSentAndNamed) {
    InstallInstruments({10});
    const struct {
        const char* function;
        const char* sensor;  // typed into the sensor combo, if any
    } cases[] = {
        {"DCV;*RST", nullptr},
        {"\"VOLT\"", nullptr},
        {"DCV\nROUT:SCAN", nullptr},
        {"DCV\r", nullptr},
        {"TEMP", "PT100;*RST"},
        {"TCOUPL", "K\n*RST"},
    };
    Set_Dev& w = Open({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        w.ch[1]->setText(c.function);
        if (c.sensor) w.temp[1]->setText(c.sensor);
        w.ch[2]->setText("2W");
        StartTranscript();
        messages.clear();
        w.Command1->click();
        const QStringList written = WrittenBefore("TB240001");
        for (const QString& line : written) EXPECT_FALSE(line.endsWith(",@2") || line.startsWith("rout:scan:func 2,")) << line.toStdString();
        EXPECT_TRUE(written.contains("rout:scan:func 3,\"RES\""));  // the other channels still go out
        ASSERT_EQ(messages.size(), 1);
        EXPECT_NE(messages[0], "Setting complete!");
        EXPECT_TRUE(messages[0].contains("TB240001 CH 2")) << messages[0].toStdString();
        EXPECT_EQ(instruments[0]->function(2), "VOLT");
    }
}

// What the simulated meter reads on channel k for a channel of this code, as
// the run stores it: ohms near k x 100, AC volts near 0.23 + k / 100, volts
// within 2.5, 1 kHz, 23 degrees; a current is the voltage over its shunt.
void ExpectMeterReading(const QString& stored, const QString& code, int k, double shunt) {
    SCOPED_TRACE("CH" + std::to_string(k) + " " + code.toStdString() + ": " + stored.toStdString());
    if (code == "NONE") {
        EXPECT_EQ(stored, " ");
        return;
    }
    const double v = stored.toDouble();
    const double i = (code == "DCI" || code == "ACI") ? shunt : 1;
    if (code == "2W") EXPECT_NEAR(v, 100.0 * k, 0.1);
    else if (code == "4W") EXPECT_NEAR(v, 99.95, 0.01);
    else if (code == "ACV" || code == "ACI") EXPECT_NEAR(v * i, 0.23 + 0.01 * k, 0.001);
    else if (code == "DCV" || code == "DCI") EXPECT_LE(std::fabs(v * i), 2.51);
    else if (code == "FREQ") EXPECT_NEAR(v, 1000, 0.5);
    else if (code == "PERIOD") EXPECT_NEAR(v, 0.001, 1e-6);
    else EXPECT_NEAR(v, 23, 0.5);  // TEMP, 4W,TEMP, TCOUPL
}

// Keys a text into a focused widget, one key per character, as a keyboard
// sends it (QTest's own keyClicks knows Latin-1 characters only).
void KeyIn(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) QTest::keyClick(w, ch.toLatin1());
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A function typed into a channel's combo, on both card sizes, followed from
// the window through SET (the meter's transcript and the message) to the
// labels and one recorded row. The card: every channel two-wire, except the
// sense partner of channel 1, an AC current channel with a 10 ohm shunt;
// channel 2 has a 10 ohm shunt stored too. "upper" is a channel of the upper
// half, where no four-wire code is offered; "partner" is the channel half a
// card above a lower one. Each text is one edit, set whole by the program or
// keyed letter by letter and ended with Tab, as the operator types it.
class TypedFunction : public SetDevTest, public ::testing::WithParamInterface<int> {};

TEST_P(TypedFunction, IsReadAsTheCodeItNamesOrChangesNothing) {
    const int card = GetParam();
    const int half = card / 2;
    const int upper = half + 4;
    const int partner1 = 1 + half;
    const struct {
        int channel;  // 0: the upper-half channel
        std::vector<const char*> typed;  // one edit each, in order
        const char* code;  // what the combo shows; nullptr: the last text, refused, which sets nothing
        const char* sent;  // the channel's function command
        bool keyed = false;  // keyed letter by letter into the focused combo, each edit ended by Tab
        const char* pick = nullptr;     // set for the partner before the channel is typed
        const char* partner = nullptr;  // the partner's code afterwards, where it is not the one
                                        // it held, its pick or NONE below a four-wire code
        bool held = false;  // the partner gets no command although the last text names no four-wire code
    } cases[] = {
        {1, {"dcv"}, "DCV", "\"VOLT\""},
        {1, {"4w,temp"}, "4W,TEMP", "\"TEMP\""},
        {1, {"FRES"}, "4W", "\"FRES\""},
        {1, {"FRESistance"}, "4W", "\"FRES\""},
        {2, {"fresistance"}, "4W", "\"FRES\""},  // the partner was two-wire: no false "Not taken"
        {1, {"RES"}, "2W", "\"RES\""},
        {1, {"VOLT:AC"}, "ACV", "\"VOLT:AC\""},
        {1, {"voltage:ac"}, "ACV", "\"VOLT:AC\""},
        {1, {"VOLTage:DC"}, "DCV", "\"VOLT\""},
        {1, {"TCO"}, "TCOUPL", "\"TCO\""},
        {1, {"TCOuple"}, "TCOUPL", "\"TCO\""},
        {1, {"PER"}, "PERIOD", "\"PERIOD\""},
        {1, {"PERiod"}, "PERIOD", "\"PERIOD\""},
        {1, {"FREQuency"}, "FREQ", "\"FREQ\""},
        {1, {"TEMPerature"}, "TEMP", "\"TEMP\""},
        {1, {"none"}, "NONE", "\"NONE\""},
        {0, {"RES"}, "2W", "\"RES\""},
        {0, {"tco"}, "TCOUPL", "\"TCO\""},
        {1, {"FRESistance"}, "4W", "\"FRES\"", true},
        {1, {"4W?"}, nullptr, nullptr},
        {1, {"VOLTS"}, nullptr, nullptr},
        {1, {"TEMPX"}, nullptr, nullptr},
        {1, {"VOLT AC"}, nullptr, nullptr},
        {1, {"DCV;*RST"}, nullptr, nullptr},
        {1, {"\"VOLT\""}, nullptr, nullptr},
        {1, {" DCV"}, nullptr, nullptr},
        {1, {""}, nullptr, nullptr},
        {2, {"ACIX"}, nullptr, nullptr},  // a stored shunt makes no current of it
        {0, {"FRES"}, nullptr, nullptr},
        {0, {"4w"}, nullptr, nullptr},
        {0, {"4W,TEMP"}, nullptr, nullptr},
        // Only ASCII letters name a code: no look-alike long s, no Cyrillic A and C.
        {1, {"RE\u017F"}, nullptr, nullptr},
        {1, {"FRE\u017F"}, nullptr, nullptr},
        {1, {"FRE\u017Fistance"}, nullptr, nullptr, true},
        {1, {"\u0410\u0421V"}, nullptr, nullptr},
        // A refused lower text leaves its partner's own edit to go out.
        {1, {"XYZ"}, nullptr, nullptr, false, "FREQ"},
        {3, {"RESIST"}, nullptr, nullptr, false, "per", "PERIOD"},
        // Keyed through a four-wire code: the partner's pick stays.
        {1, {"4W?"}, nullptr, nullptr, true, "2W"},
        {2, {"4WIRE", "DCV"}, "DCV", "\"VOLT\"", true, "FREQ"},
        {3, {"FRESX", "RES"}, "2W", "\"RES\"", true},
        // A four-wire code the channel really took: its partner stays the sense
        // pair while a later text is refused, and NONE once another code frees it.
        {1, {"4W", "XYZ"}, nullptr, nullptr, false, nullptr, nullptr, true},
        {2, {"FRES", "DCV"}, "DCV", "\"VOLT\"", true, nullptr, "NONE"},
    };
    InstallInstruments({card});
    Set_Dev& w = Open({0});
    w.show();
    QApplication::setActiveWindow(&w);
    DeviceDatabase[0] = QStringLiteral("Record1");
    SetCount(true, "1");
    SetInterval(true, QTime(0, 0, 1));
    for (const auto& c : cases) {
        const int k = c.channel ? c.channel : upper;
        const int p = k + half;  // beyond the card for the upper channel
        SCOPED_TRACE("\"" + QStringList(c.typed.begin(), c.typed.end()).join("\", \"").toStdString() + "\" on channel " +
                     std::to_string(k) + " of " + std::to_string(card) + (c.keyed ? ", keyed" : ""));
        // The card as it stood before the operator typed.
        for (int j = 1; j <= card; ++j) instruments[0]->setFunction(j, "RES");
        instruments[0]->setFunction(partner1, "VOLT:AC");
        ChannelFunction[0][partner1 - 1] = "ACI";
        ShuntResistance[0][partner1 - 1] = 10;
        ShuntResistance[0][1] = 10;
        w.Combo1_dev_Change();
        std::vector<QString> codes(card + 1, QStringLiteral("2W"));
        codes[partner1] = "ACI";

        if (c.pick) w.ch[p - 1]->setText(c.pick);
        for (const char* text : c.typed) {
            if (!c.keyed) {
                w.ch[k - 1]->setText(QString::fromUtf8(text));
                continue;
            }
            QApplication::setActiveWindow(&w);
            QLineEdit* edit = w.ch[k - 1]->lineEdit();
            edit->setFocus();
            ASSERT_TRUE(edit->hasFocus());
            edit->selectAll();
            const QString before = w.ChannelFunctionEdit[0][k - 1];
            const QString partnerBefore = p <= card ? w.ch[p - 1]->Text() : QString();
            KeyIn(w.ch[k - 1], QString::fromUtf8(text));
            // Each key decides nothing: neither the code nor the partner moves.
            EXPECT_EQ(w.ChannelFunctionEdit[0][k - 1], before);
            if (p <= card) EXPECT_EQ(w.ch[p - 1]->Text(), partnerBefore);
            QTest::keyClick(w.ch[k - 1], Qt::Key_Tab);
        }
        const QString last = QString::fromUtf8(c.typed.back());
        EXPECT_EQ(w.ch[k - 1]->Text(), c.code ? QString(c.code) : last);
        if (c.code) codes[k] = c.code;
        const bool fourWire = c.code && QString(c.code).startsWith("4W");
        const bool held = fourWire || c.held;
        if (p <= card) {
            codes[p] = c.partner ? c.partner : fourWire ? "NONE" : c.pick ? c.pick : codes[p];
            EXPECT_EQ(w.ch[p - 1]->isEnabled(), !held);
        }
        StartTranscript();
        messages.clear();
        w.Command1->click();

        QStringList forChannel, forPartner;
        for (const QString& line : WrittenBefore("TB240001")) {
            for (auto [n, list] : {std::pair{k, &forChannel}, std::pair{p, &forPartner}})
                if (line.startsWith(QStringLiteral("rout:scan:func %1,").arg(n)) || line.endsWith(QStringLiteral(",@%1").arg(n)))
                    *list << line;
        }
        if (c.sent) {
            ASSERT_FALSE(forChannel.isEmpty());
            EXPECT_EQ(forChannel.front(), QStringLiteral("rout:scan:func %1,%2").arg(k).arg(c.sent));
        } else {
            EXPECT_EQ(forChannel, QStringList());
        }
        // The partner gets its own code, unless it is a four-wire channel's sense pair.
        if (p <= card) {
            MapFunctionName(codes[p]);
            EXPECT_EQ(forPartner, held ? QStringList() : QStringList{QStringLiteral("rout:scan:func %1,%2").arg(p).arg(FuncName)});
        }
        EXPECT_EQ(messages, QStringList{SetOutcome(c.code ? nullptr : qPrintable(QStringLiteral("TB240001 CH %1").arg(k)), nullptr)});
        EXPECT_EQ(ShuntResistance[0][partner1 - 1], 10);

        // The labels as the window leaves them when it closes, and one recorded row.
        F().ShowChannelLabels(0);
        double active = 0;
        for (int j = 1; j <= card; ++j) {
            EXPECT_EQ(F().MSFlexGrid1[0]->TextMatrix(2 * ((j - 1) / 10), (j - 1) % 10),
                      QStringLiteral("CH %1(%2)").arg(j).arg(codes[j]));
            if (codes[j] != "NONE") ++active;
        }
        messages.clear();
        Start();
        EXPECT_EQ(messages, QStringList{"End of Job."});
        EXPECT_EQ(F().run().ActiveCount[0], active);
        const QStringList row = SqliteShell(DbFolder() + "/Record1.mdb", "select * from DATA order by rowid desc limit 1")
                                    .value(0)
                                    .split(QLatin1Char('|'));
        ASSERT_EQ(row.size(), 22);
        for (int j = 1; j <= card; ++j) ExpectMeterReading(row[j + 1], codes[j], j, ShuntResistance[0][j - 1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, TypedFunction, ::testing::Values(10, 20),
                         [](const auto& info) { return "card" + std::to_string(info.param); });

// A sensor type typed beside a temperature channel, channel 1 of a 10-channel
// card, whose sense partner is channel 6.
TEST_F(SetDevTest, ATypedSensorTypeGoesOutOnlyAsANameAndATakenOneCompletes) {
    InstallInstruments({10});
    const struct {
        const char* function;
        const char* typed;
        const char* sent;  // the channel's sensor command; nullptr: nothing for the channel
        const char* notSent;
        const char* notTaken;
    } cases[] = {
        {"TEMP", "PT385", "SENSe:TEMP:RTD:TYPE PT385 ,@1", nullptr, nullptr},
        {"TEMP", "pt385", "SENSe:TEMP:RTD:TYPE pt385 ,@1", nullptr, nullptr},
        {"TEMP", "NTCT,@6", nullptr, "TB240001 CH 1", nullptr},
        {"TEMP", "PT100?", nullptr, "TB240001 CH 1", nullptr},
        {"TEMP", "", nullptr, "TB240001 CH 1", nullptr},
        {"TEMP", "PT999", "SENSe:TEMP:RTD:TYPE PT999 ,@1", nullptr, "TB240001 CH 1"},
        {"TCOUPL", "K", "SENSe:TCOuple:TYPE K ,@1", nullptr, nullptr},
        {"TCOUPL", "J K", nullptr, "TB240001 CH 1", nullptr},
        {"TCOUPL", "Z", "SENSe:TCOuple:TYPE Z ,@1", nullptr, "TB240001 CH 1"},
    };
    Set_Dev& w = Open({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " with " + c.typed);
        instruments[0]->setFunction(1, "VOLT");
        instruments[0]->setRtdType(1, "PT100");
        instruments[0]->setTcType(1, "E");
        w.Combo1_dev_Change();
        w.ch[0]->setText(c.function);
        w.temp[0]->setText(c.typed);
        StartTranscript();
        messages.clear();
        w.Command1->click();

        const QStringList received = Received("TB240001");
        const bool functionSent = std::any_of(received.begin(), received.end(),
                                              [](const QString& l) { return l.startsWith("rout:scan:func 1,"); });
        EXPECT_EQ(functionSent, c.sent != nullptr);
        if (c.sent) EXPECT_TRUE(received.contains(c.sent));
        // Nothing set for channel 6, the sense partner a typed ",@6" would reach.
        for (const QString& line : received) EXPECT_FALSE(line.contains("@6")) << line.toStdString();
        EXPECT_EQ(messages, QStringList{SetOutcome(c.notSent, c.notTaken)});
        EXPECT_EQ(instruments[0]->rtdType(6), "PT100");  // the sense partner keeps its own type
    }
}

// A sensor type goes out only for a temperature code, and it is the type the
// window shows beside the channel.
TEST_F(SetDevTest, ASensorTypeGoesOutOnlyForATemperatureCodeAndAsShown) {
    InstallInstruments({10});
    const struct {
        const char* before;  // the channel's function and sensor type, set first
        const char* type;
        const char* typed;   // then typed into the function combo
        const char* shown;   // the sensor combo afterwards; nullptr: hidden
        const char* sent;    // the channel's sensor command; nullptr: none
    } cases[] = {
        {"TEMP", "PT100", "TCOuple", "E", "SENSe:TCOuple:TYPE E ,@1"},
        {"TCOUPL", "K", "tcoupl", "K", "SENSe:TCOuple:TYPE K ,@1"},
        {"TCOUPL", "K", "temperature", "PT100", "SENSe:TEMP:RTD:TYPE PT100 ,@1"},
        {"TEMP", "PT385", "4w,temp", "PT385", "SENSe:TEMP:RTD:TYPE PT385 ,@1"},
        {"TEMP", "PT385", "dcv", nullptr, nullptr},
        {"TCOUPL", "J", "TCOuples", "J", nullptr},  // names nothing: not sent at all
    };
    Set_Dev& w = Open({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " after " + c.before + " " + c.type);
        w.Combo1_dev_Change();
        w.ch[0]->setText(c.before);
        w.temp[0]->setText(c.type);
        w.ch[0]->setText(c.typed);
        EXPECT_EQ(w.temp[0]->isHidden(), c.shown == nullptr);
        if (c.shown) EXPECT_EQ(w.temp[0]->Text(), c.shown);
        StartTranscript();
        messages.clear();
        w.Command1->click();
        QStringList sensor;
        for (const QString& line : WrittenBefore("TB240001"))
            if (line.startsWith("SENSe:") && line.endsWith(" ,@1") && !line.startsWith("SENSe:TEMP:TRAN")) sensor << line;
        EXPECT_EQ(sensor, c.sent ? QStringList{c.sent} : QStringList());
        EXPECT_EQ(messages, QStringList{SetOutcome(std::string(c.typed) == "TCOuples" ? "TB240001 CH 1" : nullptr, nullptr)});
    }
}

// The timer text goes out as typed once it is a number in range; the readback
// tells whether the meter took it. One that is not sent is named too.
TEST_F(SetDevTest, AScanTimerTheMeterRefusesIsNamed) {
    InstallInstruments({10});
    const struct {
        const char* typed;
        const char* sent;  // nullptr: no timer command
        const char* notTaken;
    } cases[] = {
        {"0.5", "ROUTe:SCAN:TIMER 0.5", nullptr},
        {"1d1", nullptr, nullptr},
        {" 2.50 ", "ROUTe:SCAN:TIMER  2.50 ", nullptr},
        {"1E1", "ROUTe:SCAN:TIMER 1E1", nullptr},
        {"1e400", nullptr, nullptr},
        {"0.5?", nullptr, nullptr},
    };
    Set_Dev& w = Open({0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        instruments[0]->setScanTimer(0.75);
        w.Combo1_dev_Change();
        w.Timer_Set->setText(c.typed);
        StartTranscript();
        messages.clear();
        w.Command1->click();
        const QStringList written = WrittenBefore("TB240001");
        ASSERT_FALSE(written.isEmpty());
        if (c.sent) EXPECT_EQ(written.front(), c.sent);
        else EXPECT_FALSE(written.front().startsWith("ROUTe:SCAN:TIMER"));
        EXPECT_EQ(messages, QStringList{SetOutcome(c.sent ? nullptr : "TB240001 Scan Timer", c.notTaken)});
    }
}

// Every device is named with what it did not take, after what was not sent.
TEST_F(SetDevTest, SetNamesEachDeviceWithTheSettingsItDidNotTake) {
    Set_Dev& w = Open({0, 1});
    w.ch[2]->setText("TEMP");
    w.temp[2]->setText("PT999");
    w.ch[3]->setText("DCV?");
    w.TimerText[0] = "";
    w.TimerText[1] = "1d1";
    w.Command1->click();
    EXPECT_EQ(messages, QStringList{"Not sent, as the text names no function, sensor type or scan timer the instrument "
                                    "can take: TB240001 Scan Timer, TB240001 CH 4, TB240002 Scan Timer\n\nNot taken, "
                                    "as the instrument reports another setting: TB240001 CH 3"});
    EXPECT_EQ(instruments[1]->scanTimer(), 0.5);
}

TEST_F(SetDevTest, TheShuntDialogRefusesWhatIsNoFiniteNumber) {
    Open({0});
    const QString hugeHex = QStringLiteral("&H") + QString(300, u'F');
    const struct {
        QString ohm, offset;
        bool stored;
        double r, i;
    } cases[] = {
        {"1e400", "0", false, 0, 0},   {"-1e400", "0", false, 0, 0}, {"inf", "0", false, 0, 0},
        {"nan", "0", false, 0, 0},     {hugeHex, "0", false, 0, 0},  {"1", "1e400", false, 0, 0},
        {"1", "-1e400", false, 0, 0},
        // A text without a number reads as 0, as "abc" does.
        {"2", "inf", true, 2, 0},      {"3", "nan", true, 3, 0},     {"1e300", "-1e300", true, 1e300, -1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.ohm + " / " + c.offset).toStdString());
        ShuntDevice = 0;
        ShuntChannel = 1;
        ShuntResistance[0][1] = 47;
        CurrentOffset[0][1] = 0.5;
        messages.clear();
        DCI_ACI_SET& d = forms::get<DCI_ACI_SET>();
        d.ohm_set->setText(c.ohm);
        d.curr_set->setText(c.offset);
        d.Command1_Click();
        EXPECT_EQ(forms::isLoaded<DCI_ACI_SET>(), !c.stored);
        EXPECT_EQ(messages, c.stored ? QStringList() : QStringList{"Please key a number (>0)."});
        EXPECT_DOUBLE_EQ(ShuntResistance[0][1], c.stored ? c.r : 47);
        EXPECT_DOUBLE_EQ(CurrentOffset[0][1], c.stored ? c.i : 0.5);
        forms::unload<DCI_ACI_SET>();
    }
}

TEST_F(SetDevTest, ADeviceThatDropsOffDuringSetIsNamedInsteadOfSettingComplete) {
    Set_Dev& w = Open({0, 1});
    const int received = static_cast<int>(instruments[1]->commands().size());
    instruments[1]->faults().dropAfterCommands = received + 3;
    w.Command1->click();
    EXPECT_EQ(messages.count("Device is disconnected !"), 1);
    EXPECT_FALSE(messages.contains("Setting complete!"));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().contains("TB240002")) << messages.back().toStdString();
    EXPECT_FALSE(messages.back().contains("TB240001"));
    // The healthy device was written and read back in full.
    EXPECT_EQ(instruments[0]->commands().back(), "rout:scan:func? 20");
}

TEST_F(SetDevTest, WithNoDeviceSelectedTheFieldsChangeNothingAndSetStillWritesEveryDevice) {
    Set_Dev& w = Open({0, 1});
    w.Combo1_dev->setText("TB24");  // typed: selects no entry
    EXPECT_EQ(w.CurrentDevice, -1);
    w.Timer_Set->setText("7");
    w.Combo_Scan_model->setText("STEP");
    w.ch[0]->setText("ACV");
    EXPECT_EQ(w.TimerText[0], "0.5");
    EXPECT_EQ(w.ScanMode[0], "SCAN");
    EXPECT_EQ(w.ChannelFunctionEdit[0][0], "DCV");
    StartTranscript();
    w.Command1->click();
    EXPECT_EQ(messages, QStringList{"Setting complete!"});
    EXPECT_EQ(WrittenBefore("TB240001").front(), "ROUTe:SCAN:TIMER 0.5");
    EXPECT_EQ(WrittenBefore("TB240002").front(), "ROUTe:SCAN:TIMER 0.5");
    EXPECT_EQ(instruments[0]->function(1), "VOLT");
}

TEST_F(SetDevTest, TheShuntDialogReadsTheLeadingNumber) {
    Open({0, 1});
    const struct {
        const char* ohm;
        const char* offset;
        double r, i;
    } cases[] = {{"100", "0.002", 100, 0.002}, {"10k", "", 10, 0},     {"1,5", "abc", 1, 0},
                 {"1 5", "-0.5", 15, -0.5},    {" 2.5E1", "1e-3", 25, 0.001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ohm);
        ShuntDevice = 1;
        ShuntChannel = 4;
        DCI_ACI_SET& d = forms::get<DCI_ACI_SET>();
        d.ohm_set->setText(c.ohm);
        d.curr_set->setText(c.offset);
        d.Command1_Click();
        EXPECT_FALSE(forms::isLoaded<DCI_ACI_SET>());
        EXPECT_DOUBLE_EQ(ShuntResistance[1][4], c.r);
        EXPECT_DOUBLE_EQ(CurrentOffset[1][4], c.i);
    }
    EXPECT_EQ(ShuntResistance[0][4], 1);  // the other device's channel of that number

    // The dialog opens on the stored values; a resistance that is no positive number is refused.
    DCI_ACI_SET& d = forms::get<DCI_ACI_SET>();
    EXPECT_EQ(d.ohm_set->text(), "25");
    EXPECT_EQ(d.curr_set->text(), "0.001");
    messages.clear();
    for (const char* bad : {"0", "-5", "abc", ""}) {
        SCOPED_TRACE(bad);
        d.ohm_set->setText(bad);
        d.curr_set->setText("9");
        d.Command1_Click();
        EXPECT_TRUE(forms::isLoaded<DCI_ACI_SET>());
        EXPECT_DOUBLE_EQ(ShuntResistance[1][4], 25);
        EXPECT_DOUBLE_EQ(CurrentOffset[1][4], 0.001);
    }
    EXPECT_EQ(messages, QStringList(4, "Please key a number (>0)."));
}

TEST_F(SetDevTest, TheShuntDialogOpensWithSetFocusedThenTheResistanceThenTheOffset) {
    Set_Dev& w = Open({0});
    QList<QWidget*> order;
    WhenModal([&order](QWidget* m) {
        auto* d = qobject_cast<DCI_ACI_SET*>(m);
        ASSERT_NE(d, nullptr);
        QWidget* at = d->focusWidget();
        for (int i = 0; i < 4 && at; ++i) {
            order << at;
            do at = at->nextInFocusChain();
            while (at != d->Command1 && at->focusPolicy() == Qt::NoFocus);
        }
        d->Command1->click();
    });
    w.ch[1]->setText("DCI");
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0]->objectName(), "Command1");
    EXPECT_EQ(order[1]->objectName(), "ohm_set");
    EXPECT_EQ(order[2]->objectName(), "curr_set");
    EXPECT_EQ(order[3]->objectName(), "Command1");
}

// The sensor combo shares the channel's grid column: half and half for an
// RTD, a narrow one for a thermocouple type, none for other functions.
TEST_F(SetDevTest, TheSensorComboSharesTheChannelsColumn) {
    Set_Dev& w = Open({0, 1});
    for (const int device : {0, 1}) {
        w.Combo1_dev->setListIndex(device);
        const double column = TwipsOf(w.Grid_Fun->width()) / w.GridColumns;
        const struct {
            const char* function;
            double chWidth, tempWidth;  // twips; 0: no sensor combo
        } cases[] = {{"TEMP", column / 2, column / 2}, {"4W,TEMP", column / 2, column / 2},
                     {"TCOUPL", column - 525, 525},     {"DCV", column, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.function) + " on device " + std::to_string(device));
            const int left = w.ch[0]->x();
            w.ch[0]->setText(c.function);
            EXPECT_EQ(w.ch[0]->x(), left);
            EXPECT_NEAR(w.ch[0]->width(), c.chWidth / TwipsPerPixel, 1);
            EXPECT_EQ(w.temp[0]->isHidden(), c.tempWidth == 0);
            if (c.tempWidth == 0) continue;
            EXPECT_NEAR(w.temp[0]->width(), c.tempWidth / TwipsPerPixel, 1);
            // Its right edge is the column's.
            EXPECT_NEAR(w.temp[0]->x() + w.temp[0]->width(), left + column / TwipsPerPixel, 1);
            EXPECT_EQ(w.temp[0]->y(), w.ch[0]->y());
        }
    }
}

TEST_F(SetDevTest, TheShuntDialogOpensOnlyForTheOperatorsCurrentChoice) {
    Set_Dev& w = Open({0, 1});
    // Shown by the device change: no dialog, the hint from the stored values.
    ShuntResistance[1][2] = 47;
    ChannelFunction[1][2] = "ACI";
    instruments[1]->setFunction(3, "VOLT:AC");
    w.Combo1_dev->setListIndex(1);
    EXPECT_EQ(w.ch[2]->Text(), "ACI");
    EXPECT_EQ(w.ch[2]->toolTip(), "R=47, I= 0");
    // Each text set whole is an edit of its own: D and DC name nothing, DCI opens the dialog.
    w.ch[4]->setText("D");
    w.ch[4]->setText("DC");
    AnswerShunt("3.3", "0");
    w.ch[4]->setText("DCI");
    EXPECT_EQ(ShuntDevice, 1);
    EXPECT_EQ(ShuntChannel, 4);
    EXPECT_DOUBLE_EQ(ShuntResistance[1][4], 3.3);
    EXPECT_EQ(w.ch[4]->toolTip(), "R=3.3, I= 0");
    w.ch[4]->setText("DCV");
    EXPECT_EQ(w.ch[4]->toolTip(), "");
}

// Typed by the operator, a function name decides nothing until the edit ends
// (so that a longer form can be finished); then it is read as its code and
// shown as it. A current code's shunt dialog opens once, when the edit ends.
TEST_F(SetDevTest, ATypedNameIsReadAsItsCodeOnceTheEditEnds) {
    InstallInstruments({10});
    Set_Dev& w = Open({0});
    w.show();
    QApplication::setActiveWindow(&w);
    QLineEdit* edit = w.ch[0]->lineEdit();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    edit->clear();
    QTest::keyClicks(w.ch[0], "FRESistance");
    EXPECT_EQ(w.ch[0]->Text(), "FRESistance");
    EXPECT_EQ(w.ChannelFunctionEdit[0][0], "DCV");
    EXPECT_TRUE(w.ch[5]->isEnabled());
    QTest::keyClick(w.ch[0], Qt::Key_Return);
    EXPECT_EQ(w.ch[0]->Text(), "4W");
    EXPECT_EQ(w.ChannelFunctionEdit[0][0], "4W");
    EXPECT_FALSE(w.ch[5]->isEnabled());

    QLineEdit* current = w.ch[1]->lineEdit();
    current->setFocus();
    current->clear();
    // Every shunt dialog that opens is counted and closed.
    int dialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&dialogs] {
        if (auto* d = qobject_cast<DCI_ACI_SET*>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->Command1->click();
        }
    });
    closer.start(5);
    QTest::keyClicks(w.ch[1], "dci");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(w.ChannelFunctionEdit[0][1], "DCV");
    QTest::keyClick(w.ch[1], Qt::Key_Tab);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.ch[1]->Text(), "DCI");
    EXPECT_EQ(w.ChannelFunctionEdit[0][1], "DCI");
    EXPECT_EQ(w.ch[1]->toolTip(), "R=1, I= 0");
    // The dialog took the focus and gave it back: that ends no edit again.
    current->setFocus();
    QTest::keyClick(w.ch[1], Qt::Key_Tab);
    EXPECT_EQ(dialogs, 1);
}

// A click on SET or EXIT that ends a typed edit, pressed and released on the
// real button as the operator does, the text keyed into channel 2's box of a
// 10-channel meter without Tab. A shunt dialog is answered from inside its
// own event loop, R = 10 and offset 0.002, by a click on its SET; should it
// open while the mouse is still held, the operator lets go first, while it
// shows. The dialog asks once for a current code, then the click acts: SET
// sends and says so; EXIT closes the window without asking. Tab and Return
// end the edit as before, and ask once too, whatever the letter case.
enum class Ending { Set, Exit, Tab, Return };

struct EndingCase {
    const char* typed;
    Ending ending;
    int dialogs;        // shunt dialogs that open
    const char* code;   // channel 2's code afterwards, unless EXIT
    const char* sent;   // channel 2's function after SET
};

const char* EndingName(Ending e) {
    static const char* const names[] = {"SET", "EXIT", "Tab", "Return"};
    return names[static_cast<int>(e)];
}

void PrintTo(const EndingCase& c, std::ostream* os) { *os << '"' << c.typed << "\" then " << EndingName(c.ending); }

class EditEndedBy : public SetDevTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EditEndedBy, AsksOnceAndTheClickStillActs) {
    const EndingCase& c = GetParam();
    InstallInstruments({10});
    AllChannels(instruments[0], "VOLT");
    QPointer<Set_Dev> w = &Open({0});
    w->show();
    QApplication::setActiveWindow(w);
    QLineEdit* edit = w->ch[1]->lineEdit();
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    edit->selectAll();
    KeyIn(w->ch[1], QString::fromLatin1(c.typed));
    ASSERT_EQ(w->ChannelFunctionEdit[0][1], "DCV");  // the edit has not ended

    QPointer<QPushButton> button = c.ending == Ending::Exit ? w->Command2 : w->Command1;
    bool held = false;
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<DCI_ACI_SET*>(QApplication::activeModalWidget());
        if (!d) return;
        ++dialogs;
        if (held) {
            held = false;
            QTest::mouseRelease(button, Qt::LeftButton);
        }
        d->ohm_set->setText("10");
        d->curr_set->setText("0.002");
        QTest::mouseClick(d->Command1, Qt::LeftButton);
    });
    answer.start(5);
    const qsizetype before = Commands(instruments[0]).size();
    ShuntChannel = 7;  // the last channel handed to the shunt dialog
    if (c.ending == Ending::Tab || c.ending == Ending::Return) {
        QTest::keyClick(w->ch[1], c.ending == Ending::Tab ? Qt::Key_Tab : Qt::Key_Return);
    } else {
        held = true;
        QTest::mousePress(button, Qt::LeftButton);
        if (held) {
            held = false;
            QTest::mouseRelease(button, Qt::LeftButton);
        }
    }
    // Whatever the ending left to the event loop.
    QTest::qWait(50);
    answer.stop();
    const QStringList sent = Commands(instruments[0]).mid(before);

    EXPECT_EQ(dialogs, c.dialogs);
    EXPECT_DOUBLE_EQ(ShuntResistance[0][1], c.dialogs ? 10 : 1);
    EXPECT_DOUBLE_EQ(CurrentOffset[0][1], c.dialogs ? 0.002 : 0);
    if (c.ending == Ending::Exit) {
        EXPECT_FALSE(forms::isLoaded<Set_Dev>());
        EXPECT_EQ(sent, QStringList());
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(ChannelFunction[0][1], "DCV");
        EXPECT_EQ(ShuntChannel, 7);  // nothing of the discarded edit is taken
        return;
    }
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ch[1]->Text(), c.code);
    EXPECT_EQ(w->ChannelFunctionEdit[0][1], c.code);
    if (c.dialogs) EXPECT_EQ(w->ch[1]->toolTip(), "R=10, I= 0.002");
    if (c.ending != Ending::Set) {
        EXPECT_EQ(sent, QStringList());
        EXPECT_EQ(messages, QStringList());
        return;
    }
    EXPECT_FALSE(button->isDown());
    QStringList function;
    for (const QString& line : sent)
        if (line.startsWith("rout:scan:func 2,")) function << line;
    EXPECT_EQ(function, QStringList{QStringLiteral("rout:scan:func 2,%1").arg(c.sent)});
    EXPECT_EQ(messages, QStringList{"Setting complete!"});
    EXPECT_EQ(ChannelFunction[0][1], c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EditEndedBy,
    ::testing::Values(EndingCase{"DCI", Ending::Set, 1, "DCI", "\"VOLT\""},
                      EndingCase{"aci", Ending::Set, 1, "ACI", "\"VOLT:AC\""},
                      EndingCase{"fres", Ending::Set, 0, "4W", "\"FRES\""},
                      EndingCase{"dci", Ending::Exit, 0, nullptr, nullptr},
                      EndingCase{"ACI", Ending::Exit, 0, nullptr, nullptr},
                      EndingCase{"DCI", Ending::Tab, 1, "DCI", nullptr},
                      EndingCase{"ACI", Ending::Return, 1, "ACI", nullptr},
                      EndingCase{"dci", Ending::Return, 1, "DCI", nullptr}),
    [](const auto& info) { return std::string(EndingName(info.param.ending)) + "_" + std::to_string(info.index); });

TEST_F(SetDevTest, TheGridAndCombosFollowTheCardSize) {
    Set_Dev& w = Open({0, 1});
    const int grid = w.Grid_Fun->x();
    const int width = w.Grid_Fun->width();
    // 20 channels: four columns; the combos over columns 1 and 3.
    EXPECT_EQ(w.GridColumns, 4);
    EXPECT_EQ(w.Grid_Fun->TextMatrix(0, 2), "CH 11");
    EXPECT_FALSE(w.ch[19]->isHidden());
    EXPECT_NEAR(w.ch[0]->x() - grid, width / 4, 1);
    EXPECT_NEAR(w.ch[10]->x() - grid, 3 * width / 4, 1);
    EXPECT_EQ(w.ch[0]->ListCount(), 12);
    EXPECT_EQ(w.ch[10]->ListCount(), 10);  // no four-wire code in the upper half
    // 10 channels: two columns, the upper combos hidden.
    w.Combo1_dev->setListIndex(1);
    EXPECT_EQ(w.GridColumns, 2);
    EXPECT_EQ(w.Grid_Fun->TextMatrix(9, 0), "CH 10");
    EXPECT_EQ(w.Grid_Fun->TextMatrix(0, 2), "");
    EXPECT_TRUE(w.ch[10]->isHidden());
    EXPECT_NEAR(w.ch[0]->x() - grid, width / 2, 1);
    EXPECT_EQ(w.ch[4]->ListCount(), 12);
    EXPECT_EQ(w.ch[5]->ListCount(), 10);
    // 4W on channel 2 locks channel 7; DCV frees it, still showing NONE.
    w.ch[1]->setText("4W");
    EXPECT_FALSE(w.ch[6]->isEnabled());
    EXPECT_EQ(w.ChannelFunctionEdit[1][6], "NONE");
    w.ch[1]->setText("DCV");
    EXPECT_TRUE(w.ch[6]->isEnabled());
    EXPECT_EQ(w.ch[6]->Text(), "NONE");
    for (VbCombo* c : w.ch) EXPECT_FALSE(c->accessibleName().isEmpty());
    EXPECT_EQ(w.ch[0]->accessibleName(), "Ch 1 function");
}

// The grid only holds the channel labels: Tab goes from the device list
// through the channel combos in channel order to SET and EXIT.
TEST_F(SetDevTest, TabReachesEveryChannelComboAndTheButtons) {
    InstallInstruments({20});
    AllChannels(instruments[0], "VOLT");
    Set_Dev& w = Open({0});
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    w.ch[1]->setText("TEMP");
    w.Combo1_dev->setFocus();
    QStringList order;
    for (int i = 0; i < 30 && QApplication::focusWidget(); ++i) {
        QWidget* at = QApplication::focusWidget();
        order << at->objectName();
        if (at == w.Command2) break;
        QTest::keyClick(at, Qt::Key_Tab);
    }
    QStringList expected{"Combo1_dev", "ch_0", "ch_1", "temp_1"};
    for (int i = 2; i < 20; ++i) expected << QStringLiteral("ch_%1").arg(i);
    expected << "Combo_Scan_model" << "Timer_Set" << "Command1" << "Command2";
    EXPECT_EQ(order, expected);
}

TEST_F(SetDevTest, FourWireFromTheMenuThroughSetToARecordedRun) {
    ConnectPositions({0, 1});
    Form1& f = F();
    messages.clear();
    WhenModal([this](QWidget* w) {
        auto* set = qobject_cast<Set_Dev*>(w);
        ASSERT_NE(set, nullptr);
        set->ch[0]->setText("4W");
        StartTranscript();
        set->Command1->click();
        set->Command2->click();
    });
    f.set_sc->trigger();
    EXPECT_FALSE(forms::isLoaded<Set_Dev>());
    EXPECT_EQ(messages, QStringList{"Setting complete!"});
    const QStringList written = WrittenBefore("TB240001");
    EXPECT_TRUE(written.contains("rout:scan:func 1,\"FRES\""));
    for (const QString& line : written) EXPECT_FALSE(line.startsWith("rout:scan:func 11,")) << line.toStdString();
    EXPECT_EQ(ChannelFunction[0][10], "NONE");
    // Relabelled once the window closed.
    EXPECT_EQ(f.MSFlexGrid1[0]->TextMatrix(0, 0), "CH 1(4W)");
    EXPECT_EQ(f.MSFlexGrid1[0]->TextMatrix(2, 0), "CH 11(NONE)");

    DeviceDatabase[0] = QStringLiteral("Record1");
    SetCount(true, "2");
    SetInterval(true, QTime(0, 0, 1));
    messages.clear();
    Start();
    EXPECT_EQ(messages, QStringList{"End of Job."});
    const QStringList rows = SqliteShell(DbFolder() + "/Record1.mdb", "select Ch1, Ch11, Ch12 from DATA order by rowid");
    ASSERT_EQ(rows.size(), 2);
    for (const QString& row : rows) {
        const QStringList fields = row.split(QLatin1Char('|'));
        EXPECT_NEAR(fields[0].toDouble(), 99.95, 0.1);  // the four-wire resistance
        EXPECT_EQ(fields[1], " ");
        EXPECT_NE(fields[2], " ");
    }
}

// From the menu on both simulated meters to a recorded run, with the texts an
// operator types: every stored reading is the meter's reading of its channel.
// On the 10-channel meter channel 6 is a DC current (10 ohm shunt) and
// channel 7 two-wire when FRES is typed on channel 1; on the 20-channel meter
// channel 11 is an AC current (10 ohm shunt) when "4W?" is typed on channel 1,
// and "ACIX" on channel 2, which has a 10 ohm shunt stored.
TEST_F(SetDevTest, TypedFunctionsFromTheMenuToRowsThatHoldEachChannelsOwnReading) {
    for (visa::sim::Instrument* in : instruments) AllChannels(in, "RES");
    ConnectPositions({0, 1});
    Form1& f = F();
    ShuntResistance[0][1] = 10;
    messages.clear();
    WhenModal([](QWidget* top) {
        auto* w = qobject_cast<Set_Dev*>(top);
        ASSERT_NE(w, nullptr);
        w->Combo1_dev->setListIndex(1);
        AnswerShunt("10", "0");
        w->ch[5]->setText("DCI");
        w->Command1->click();
        w->ch[0]->setText("FRES");
        EXPECT_EQ(w->ch[0]->Text(), "4W");
        w->Command1->click();

        w->Combo1_dev->setListIndex(0);
        AnswerShunt("10", "0");
        w->ch[10]->setText("ACI");
        w->Command1->click();
        w->ch[0]->setText("4W?");
        w->ch[1]->setText("ACIX");
        EXPECT_TRUE(w->ch[10]->isEnabled());
        w->Command1->click();
        w->Command2->click();
    });
    f.set_sc->trigger();
    EXPECT_EQ(messages, (QStringList{"Setting complete!", "Setting complete!", "Setting complete!",
                                     SetOutcome("TB240001 CH 1, TB240001 CH 2", nullptr)}));
    EXPECT_EQ(instruments[1]->function(1), "FRES");
    EXPECT_EQ(instruments[0]->function(11), "VOLT:AC");

    std::vector<std::vector<QString>> codes(2);
    codes[0].assign(21, QStringLiteral("2W"));
    codes[0][11] = "ACI";
    codes[1].assign(11, QStringLiteral("2W"));
    codes[1][1] = "4W";
    codes[1][6] = "NONE";
    for (int d = 0; d < 2; ++d)
        for (int k = 1; k < static_cast<int>(codes[d].size()); ++k)
            EXPECT_EQ(f.MSFlexGrid1[d]->TextMatrix(2 * ((k - 1) / 10), (k - 1) % 10), QStringLiteral("CH %1(%2)").arg(k).arg(codes[d][k]));

    DeviceDatabase[0] = QStringLiteral("Record1");
    DeviceDatabase[1] = QStringLiteral("Record2");
    SetCount(true, "3");
    SetInterval(true, QTime(0, 0, 1));
    // Only a run that waits for readings the meter never takes gets this far.
    script.At(120000, [&f] { f.Command4_Click(); });
    messages.clear();
    Start();
    EXPECT_EQ(messages, QStringList{"End of Job."});
    EXPECT_LT(script.elapsedMs(), 120000);
    EXPECT_EQ(f.run().ActiveCount[0], 20);
    EXPECT_EQ(f.run().ActiveCount[1], 9);
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE("device " + std::to_string(d));
        const QStringList rows = SqliteShell(DbFolder() + QStringLiteral("/Record%1.mdb").arg(d + 1), "select * from DATA order by rowid");
        ASSERT_EQ(rows.size(), 3);
        for (const QString& row : rows) {
            const QStringList fields = row.split(QLatin1Char('|'));
            ASSERT_EQ(fields.size(), 22);
            for (int k = 1; k < static_cast<int>(codes[d].size()); ++k)
                ExpectMeterReading(fields[k + 1], codes[d][k], k, ShuntResistance[d][k - 1]);
        }
    }
}

}  // namespace
