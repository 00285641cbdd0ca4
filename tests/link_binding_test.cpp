// Binding the connected devices, reading their channel functions back and
// labelling their live value grids.
#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/vbcolor.h"
#include "common/vbcombo.h"
#include "instrument_link/connect_window.h"
#include "live_display/form3.h"
#include "scanner_setup/set_dev.h"
#include "support/link_helpers.h"

namespace {

using Strings = std::vector<std::string>;

// The commands of one pass of the main window's readback over a fresh card
// (channel 4 is the simulator's RTD channel).
Strings MainReadback(int channels) {
    Strings s;
    // Builds the expected order: one function query per channel from 1 to channels, with the
    // transducer query directly after channel 4's. For 10 channels that gives 11 commands, 10
    // function queries plus the one transducer query.
    for (int k = 1; k <= channels; ++k) {
        s.push_back("rout:scan:func? " + std::to_string(k));
        if (k == 4) s.push_back("TEMPerature:TRANsducer? @4");
    }
    return s;
}

// Returns the last n commands, or the whole list when n exceeds its size, so comparing against a
// shorter log fails on content. With 12 commands and n = 11 it yields commands 2 to 12.
Strings Tail(const Strings& all, std::size_t n) {
    return n > all.size() ? all : Strings(all.end() - static_cast<long>(n), all.end());
}

// True only when each of the eight run controls matches on. With on false, all eight must be
// disabled, not just one of them.
bool AllRunControls(Form1& f, bool on) {
    return f.set_draw->isEnabled() == on && f.set_read->isEnabled() == on && f.set_sc->isEnabled() == on &&
           f.Command3->isEnabled() == on && f.Command4->isEnabled() == on && f.Command6->isEnabled() == on &&
           f.Command8->isEnabled() == on && f.Command10->isEnabled() == on;
}

TEST_F(LinkTest, BindingShowsATabPerDeviceReadsEveryDeviceBackAndEnablesTheRun) {
    // Binding two devices must give tabs 0 and 1 the serials and hide tabs 2 and 3. It must also
    // select the first device in both the main list and the live display list, and leave the Set
    // Device window unloaded.
    ConnectPositions({0, 1});
    Form1& f = F();

    EXPECT_EQ(f.SSTab1->tabText(0), QStringLiteral("TB240001"));
    EXPECT_EQ(f.SSTab1->tabText(1), QStringLiteral("TB240002"));
    EXPECT_TRUE(f.SSTab1->isTabVisible(0));
    EXPECT_TRUE(f.SSTab1->isTabVisible(1));
    EXPECT_FALSE(f.SSTab1->isTabVisible(2));
    EXPECT_FALSE(f.SSTab1->isTabVisible(3));
    EXPECT_EQ(f.SSTab1->currentIndex(), 0);
    EXPECT_TRUE(AllRunControls(f, true));
    EXPECT_EQ(f.Combo1->ListIndex(), 0);
    ASSERT_TRUE(forms::isLoaded<Form3>());
    EXPECT_EQ(forms::get<Form3>().Combo_dev->ListIndex(), 0);
    EXPECT_EQ(forms::get<Form3>().CurrentDevice, 0);
    EXPECT_FALSE(forms::isLoaded<Set_Dev>());
    EXPECT_TRUE(messages.isEmpty());

    // The Set Device window's readback of every device, then the main window's own.
    for (int d = 0; d < 2; ++d) {
        // Each device's log starts with the search's three commands, so index 3 is the Set Device
        // readback's timer query. The main window's readback must be the final commands of the
        // log.
        const Strings cmds = instruments[d]->commands();
        const int n = instruments[d]->cardChannels();
        // Guards cmds[3] below, which would be out of range with three or fewer commands.
        ASSERT_GT(cmds.size(), 3u);
        EXPECT_EQ(cmds[3], "ROUTe:SCAN:TIMER?");
        // Tail is cut to the length of the expected readback, so commands sent earlier in the
        // binding do not affect the comparison.
        EXPECT_EQ(Tail(cmds, MainReadback(n).size()), MainReadback(n)) << d;
        EXPECT_EQ(ScanTimer[d], QStringLiteral("0.5"));
    }

    // A fresh card: 3 RES, 4 TEMP, 5 TCO, 6 VOLT:AC, 7 FREQ, 8 NONE, others VOLT.
    const QStringList fresh{"DCV", "DCV", "2W", "TEMP", "TCOUPL", "ACV", "FREQ", "NONE", "DCV", "DCV"};
    for (int c = 0; c < 10; ++c) {
        // Index c holds channel c + 1, so channel 3 (index 2) reads back as 2W and channel 8
        // (index 7) as NONE, on both cards.
        EXPECT_EQ(ChannelFunction[0][c], fresh[c]) << c;
        EXPECT_EQ(ChannelFunction[1][c], fresh[c]) << c;
    }
    // Only the first device has 20 channels. Indexes 10 to 19 are its upper half, and on a fresh
    // card they all read back as voltage.
    for (int c = 10; c < 20; ++c) EXPECT_EQ(ChannelFunction[0][c], QStringLiteral("DCV")) << c;
    // ActiveCount leaves out NONE channels. The 20-channel card has one NONE, giving 20 - 1 = 19,
    // and the 10-channel card gives 10 - 1 = 9.
    EXPECT_EQ(f.run().ActiveCount[0], 19);
    EXPECT_EQ(f.run().ActiveCount[1], 9);
}

TEST_F(LinkTest, OneDeviceHidesTheOtherTabsAndASecondConnectWithFewerHidesAgain) {
    InstallInstruments({10, 10, 10, 10});
    ConnectPositions({0, 1, 2, 3});
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(F().SSTab1->isTabVisible(i)) << i;
    EXPECT_EQ(F().SSTab1->tabText(3), QStringLiteral("TB240004"));

    // A later commit with one device puts it on tab 0 and hides tabs 1 to 3 again, so tab
    // visibility is rebuilt on each binding rather than only added to. Position 2 is the third
    // instrument, whose serial now labels tab 0.
    ConnectPositions({2});
    EXPECT_TRUE(F().SSTab1->isTabVisible(0));
    EXPECT_EQ(F().SSTab1->tabText(0), QStringLiteral("TB240003"));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(F().SSTab1->isTabVisible(i)) << i;
    EXPECT_TRUE(AllRunControls(F(), true));
}

TEST_F(LinkTest, AnotherInstrumentAtAListPositionInheritsNoCurrentChannel) {
    // A card of 0 channels is not listed: TB240002 takes list position 0.
    InstallInstruments({0, 10});
    // The stored DCI on channel 2 survives rebinding the same serial, because the readback leaves
    // a current code in place.
    ConnectPositions({0});
    ChannelFunction[0][1] = QStringLiteral("DCI");
    ConnectPositions({0});
    EXPECT_EQ(ChannelFunction[0][1], QStringLiteral("DCI"));  // the same instrument keeps it

    // Now TB240001 is at list position 0: its channel 2 measures volts.
    InstallInstruments({10});
    // With only the 10-channel card installed, a different serial is at position 0. The slot's
    // stored DCI must not carry over to it.
    ConnectPositions({0});
    EXPECT_EQ(SerialNo[0], QStringLiteral("TB240001"));
    EXPECT_EQ(ChannelFunction[0][1], QStringLiteral("DCV"));
}

TEST_F(LinkTest, BindingWithNothingTickedDisablesTheRunControls) {
    ConnectPositions({0});
    ASSERT_TRUE(AllRunControls(F(), true));
    // Clearing the logs makes the three commands counted afterwards the empty commit's own search.
    for (auto* in : instruments) in->clearReceived();

    ConnectPositions({});

    EXPECT_TRUE(AllRunControls(F(), false));
    // With no device bound, tab 0 falls back to its default caption instead of a serial.
    EXPECT_EQ(F().SSTab1->tabText(0), QStringLiteral("Deviec 0"));
    EXPECT_FALSE(forms::isLoaded<Set_Dev>());
    // Nothing beyond the search was sent.
    for (auto* in : instruments) EXPECT_EQ(in->commands().size(), 3u);
}

TEST_F(LinkTest, LabelsShowChannelAndCodeWithTheirColours) {
    ConnectPositions({0, 1});
    FlexGrid* g20 = F().MSFlexGrid1[0];
    FlexGrid* g10 = F().MSFlexGrid1[1];
    // Each group of ten channels takes a label row followed by a colour row. The 20-channel card
    // therefore needs 4 rows and the 10-channel card 2. Channel k lands at row 2 * ((k - 1) / 10),
    // column (k - 1) % 10, so channel 13 is at row 2, column 2.
    EXPECT_EQ(g20->Rows(), 4);
    EXPECT_EQ(g10->Rows(), 2);

    // slot and channel index ChannelColor, with channels counted from 0.
    struct Label { FlexGrid* grid; int row, col; const char* text; int slot, channel; };
    const Label labels[] = {
        {g20, 0, 0, "CH 1(DCV)", 0, 0},   {g20, 0, 3, "CH 4(TEMP)", 0, 3},
        {g20, 0, 4, "CH 5(TCOUPL)", 0, 4}, {g20, 0, 7, "CH 8(NONE)", 0, 7},
        {g20, 2, 2, "CH 13(DCV)", 0, 12},  {g20, 2, 9, "CH 20(DCV)", 0, 19},
        {g10, 0, 2, "CH 3(2W)", 1, 2},     {g10, 0, 9, "CH 10(DCV)", 1, 9},
    };
    // Every label cell carries its text on a button-face background. The cell below stays blank
    // and is painted in that channel's colour.
    for (const Label& l : labels) {
        EXPECT_EQ(l.grid->TextMatrix(l.row, l.col), QString::fromLatin1(l.text));
        EXPECT_EQ(l.grid->CellBackColor(l.row, l.col), VbButtonFace) << l.text;
        EXPECT_EQ(l.grid->CellBackColor(l.row + 1, l.col), ChannelColor[l.slot][l.channel]) << l.text;
        EXPECT_TRUE(l.grid->TextMatrix(l.row + 1, l.col).isEmpty());
    }
    // These fix the colour cells of channel 1 and channel 20 to literal RGB values, beyond
    // matching ChannelColor.
    EXPECT_EQ(g20->CellBackColor(1, 0), VbRGB(0, 128, 0));
    EXPECT_EQ(g20->CellBackColor(3, 9), VbRGB(255, 255, 128));
}

TEST_F(LinkTest, BeforeAnyReadbackEveryChannelIsLabelledEmptyAndCountsAsActive) {
    OpenSessions();
    // Sessions are open and the window is loaded, but no readback has run, so every
    // ChannelFunction entry is still empty.
    F().Form_Load();
    std::int16_t slot = 1;
    // ShowChannelLabels takes the slot by reference. The last check confirms it is left unchanged.
    F().ShowChannelLabels(slot);
    EXPECT_EQ(F().MSFlexGrid1[1]->TextMatrix(0, 0), QStringLiteral("CH 1()"));
    EXPECT_EQ(F().MSFlexGrid1[1]->TextMatrix(0, 9), QStringLiteral("CH 10()"));
    // An empty code is not NONE, so all 10 channels count as active.
    EXPECT_EQ(F().run().ActiveCount[1], 10);
    EXPECT_EQ(slot, 1);
}

TEST_F(LinkTest, ActiveCountLeavesOutEveryNoneChannel) {
    OpenSessions();
    // Two NONE entries out of ten leave 8 active channels.
    const QStringList codes{"DCV", "NONE", "NONE", "ACV", "ACV", "ACV", "ACV", "ACV", "ACV", "ACV"};
    for (int c = 0; c < 10; ++c) ChannelFunction[1][c] = codes[c];
    std::int16_t slot = 1;
    F().ShowChannelLabels(slot);
    EXPECT_EQ(F().run().ActiveCount[1], 8);
}

// The main window's readback on cards set up in the simulator.
struct PairCase {
    // Also used as the generated test's name.
    const char* name;
    int card;
    std::vector<std::pair<int, std::string>> functions;  // channel, simulator function
    std::vector<int> fourWireRtd;                        // TEMP channels with transducer FRTD
    std::vector<std::pair<int, const char*>> stored;     // codes stored before the readback
    std::vector<std::pair<int, const char*>> expected;   // channel, code afterwards
    std::vector<int> notQueried;                         // channels without a function query
    double active;
};

// Adds gtest parameters to the link fixture so every PairCase runs through the same test body.
class PairingTest : public LinkTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairingTest, ReadsFunctionsBackWithTheFourWirePartnerRule) {
    const PairCase& tc = GetParam();
    InstallInstruments({tc.card});
    OpenSessions();
    // Every channel starts as VOLT, so only the listed channels differ from a plain voltage card.
    for (int k = 1; k <= tc.card; ++k) instruments[0]->setFunction(k, "VOLT");
    for (const auto& [k, f] : tc.functions) instruments[0]->setFunction(k, f);
    for (int k : tc.fourWireRtd) instruments[0]->setTransducer(k, "FRTD");
    // Channel numbers are 1-based, hence the k - 1 index.
    for (const auto& [k, code] : tc.stored) ChannelFunction[0][k - 1] = QString::fromLatin1(code);

    std::int16_t slot = 0;
    // The readback fills ChannelFunction, and ShowChannelLabels then counts the active channels
    // from it. Swapping the two calls would count stale codes.
    F().ReadChannelFunctions(slot);
    F().ShowChannelLabels(slot);

    for (const auto& [k, code] : tc.expected) EXPECT_EQ(ChannelFunction[0][k - 1], QString::fromLatin1(code)) << k;
    const Strings cmds = instruments[0]->commands();
    for (int k : tc.notQueried)
        EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "rout:scan:func? " + std::to_string(k)), 0) << k;
    EXPECT_EQ(F().run().ActiveCount[0], tc.active);
    EXPECT_TRUE(messages.isEmpty());
}

// The partner of channel k is k + 5 on a 10-channel card and k + 10 on a 20-channel card. FRES on
// 2 gives 4W and turns 7 into NONE, even when 7 held ACI. A four-wire RTD on 3 gives 4W,TEMP and
// makes 13 NONE. FRES on the upper channel 12 has no partner, so channel 2 stays DCV.
INSTANTIATE_TEST_SUITE_P(
    Cards, PairingTest,
    ::testing::Values(
        PairCase{"fresOnTen", 10, {{2, "FRES"}, {7, "FREQ"}}, {}, {}, {{2, "4W"}, {7, "NONE"}}, {}, 9},
        PairCase{"fourWireRtdOnTwenty", 20, {{3, "TEMP"}}, {3}, {}, {{3, "4W,TEMP"}, {13, "NONE"}}, {}, 19},
        PairCase{"twoWireRtdStaysTemp", 20, {{3, "TEMP"}}, {}, {}, {{3, "TEMP"}, {13, "DCV"}}, {}, 20},
        PairCase{"upperFresWithoutPartnerStays", 20, {{12, "FRES"}}, {}, {}, {{12, "4W"}, {2, "DCV"}}, {}, 20},
        PairCase{"currentChannelNotQueried", 10, {{2, "VOLT:AC"}}, {}, {{2, "DCI"}}, {{2, "DCI"}}, {2}, 10},
        PairCase{"currentPartnerBecomesNone", 10, {{2, "FRES"}}, {}, {{7, "ACI"}}, {{2, "4W"}, {7, "NONE"}}, {7}, 9},
        PairCase{"perAndUnknown", 10, {{1, "PER"}, {2, "NONE"}}, {}, {}, {{1, "PERIOD"}, {2, "NONE"}}, {}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, TheReadbackSendsTheTransducerQueryOnlyForTemperatureChannels) {
    InstallInstruments({10});
    OpenSessions();
    for (int k = 1; k <= 10; ++k) instruments[0]->setFunction(k, "VOLT");
    instruments[0]->setFunction(1, "TEMP");
    // Channel 1 gets a four-wire RTD. Its partner on a 10-channel card is channel 6, which is
    // plain TEMP.
    instruments[0]->setTransducer(1, "FRTD");
    instruments[0]->setFunction(6, "TEMP");
    std::int16_t slot = 0;
    F().ReadChannelFunctions(slot);
    // A transducer query follows its channel's function query directly, and only channels
    // reporting TEMP get one.
    Strings expected{"rout:scan:func? 1", "TEMPerature:TRANsducer? @1"};
    for (int k = 2; k <= 10; ++k) {
        expected.push_back("rout:scan:func? " + std::to_string(k));
        if (k == 6) expected.push_back("TEMPerature:TRANsducer? @6");
    }
    EXPECT_EQ(instruments[0]->commands(), expected);
    EXPECT_EQ(ChannelFunction[0][0], QStringLiteral("4W,TEMP"));
    EXPECT_EQ(ChannelFunction[0][5], QStringLiteral("NONE"));  // queried, then the partner rule
    EXPECT_EQ(slot, 0);
}

TEST_F(LinkTest, ADeviceLostBeforeTheBindingIsReportedOnceAndLeftUnlabelled) {
    InstallInstruments({10});
    RunConnect([this](Connect& c) {
        c.Check1[0]->setChecked(true);
        instruments[0]->faults().silent = true;  // gone between the search and EXIT
    });

    // Its first query times out; the rest of the binding asks it nothing more.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Device is disconnected !")});
    EXPECT_EQ(instruments[0]->commands().size(), 3u + 1u);  // the search's three, then one query
    for (int c = 0; c < 10; ++c) EXPECT_TRUE(ChannelFunction[0][c].isEmpty()) << c;
    // ActiveCount 0 and an empty first label cell show the labelling never ran for the lost
    // device.
    EXPECT_EQ(F().run().ActiveCount[0], 0);
    EXPECT_TRUE(F().MSFlexGrid1[0]->TextMatrix(0, 0).isEmpty());
    EXPECT_EQ(F().run().StopFlag, True_);
    // The run controls and the tab caption are still set up as for a live device, even though the
    // readback failed.
    EXPECT_TRUE(AllRunControls(F(), true));
    EXPECT_EQ(F().SSTab1->tabText(0), QStringLiteral("TB240001"));
}

// The Set Device window's readback keeps a current channel while the
// instrument reports a voltage.
struct CurrentCase {
    const char* name;
    // Current code stored on channel 2 between the two bindings.
    const char* stored;
    const char* reported;  // simulator function
    // Code expected afterwards, also shown in the channel 2 label at row 0, column 1.
    const char* after;
};

class CurrentReadbackTest : public LinkTest, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(CurrentReadbackTest, TheSetDeviceReadbackDecidesTheCurrentChannels) {
    const CurrentCase& tc = GetParam();
    InstallInstruments({10});
    instruments[0]->setFunction(2, tc.reported);
    // A code set for this instrument (the search keeps it for the same serial).
    ConnectPositions({0});
    ChannelFunction[0][1] = QString::fromLatin1(tc.stored);
    ConnectPositions({0});
    EXPECT_EQ(ChannelFunction[0][1], QString::fromLatin1(tc.after));
    EXPECT_EQ(F().MSFlexGrid1[0]->TextMatrix(0, 1), QStringLiteral("CH 2(%1)").arg(QString::fromLatin1(tc.after)));
}

// A reported VOLT or VOLT:AC keeps the channel a current channel, with DCI or ACI following
// whether the voltage is AC. Any other reported function replaces the stored code with its own
// code, so RES gives 2W.
INSTANTIATE_TEST_SUITE_P(
    Codes, CurrentReadbackTest,
    ::testing::Values(CurrentCase{"dcStaysDc", "DCI", "VOLT", "DCI"},
                      CurrentCase{"dcBecomesAc", "DCI", "VOLT:AC", "ACI"},
                      CurrentCase{"acBecomesDc", "ACI", "VOLT", "DCI"},
                      CurrentCase{"acStaysAc", "ACI", "VOLT:AC", "ACI"},
                      // No longer measured across a shunt: the reported function.
                      CurrentCase{"resistanceIsNoCurrent", "DCI", "RES", "2W"},
                      CurrentCase{"noneIsNoCurrent", "ACI", "NONE", "NONE"},
                      CurrentCase{"temperatureIsNoCurrent", "DCI", "TEMP", "TEMP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, TheSetDeviceReadbackQueriesSensorsAndAppliesItsUpperHalfRule) {
    InstallInstruments({10});
    for (int k = 1; k <= 10; ++k) instruments[0]->setFunction(k, "VOLT");
    instruments[0]->setFunction(1, "TEMP");
    instruments[0]->setFunction(2, "TCO");
    instruments[0]->setFunction(9, "FRES");
    ConnectPositions({0});
    const Strings cmds = instruments[0]->commands();
    // After the search's three, the Set Device readback sends the timer query and then each
    // channel's function query. A TEMP channel follows its function query with the RTD type and
    // transducer queries, and a TCO channel with the thermocouple type query.
    const Strings head(cmds.begin() + 3, cmds.begin() + 9);
    EXPECT_EQ(head, (Strings{"ROUTe:SCAN:TIMER?", "rout:scan:func? 1", "TEMPerature:RTD:TYPE? @1",
                             "TEMPerature:TRANsducer? @1", "rout:scan:func? 2", "TCOuple:TYPE? @2"}));
    // The main window's readback runs last: an upper-half FRES stays 4W there.
    EXPECT_EQ(ChannelFunction[0][8], QStringLiteral("4W"));

    // Opening the Set Device window reads the device back three times; its
    // own rule turns an upper-half FRES into NONE.
    instruments[0]->clearReceived();
    // The get call loads the Set Device window, and loading it sends the commands counted below.
    Set_Dev& w = forms::get<Set_Dev>();
    const Strings again = instruments[0]->commands();
    EXPECT_EQ(std::count(again.begin(), again.end(), "ROUTe:SCAN:TIMER?"), 3);
    EXPECT_EQ(ChannelFunction[0][8], QStringLiteral("NONE"));
    EXPECT_EQ(w.ChannelFunctionEdit[0][8], QStringLiteral("NONE"));
    EXPECT_EQ(w.ChannelFunctionEdit[0][0], QStringLiteral("TEMP"));
    // The sensor types read back for the TEMP and TCO channels are kept per device and channel.
    EXPECT_EQ(w.SensorType[0][0], QStringLiteral("PT100"));
    EXPECT_EQ(w.SensorType[0][1], QStringLiteral("K"));
    EXPECT_EQ(w.TimerText[0], QStringLiteral("0.5"));
    EXPECT_EQ(w.CurrentDevice, 0);
    EXPECT_EQ(w.GridColumns, 2);
}

}  // namespace
