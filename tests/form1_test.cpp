// The main window's start-up state, Stop, the enable states and the shut-down.
#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "app/form1.h"
#include "common/flexgrid.h"
#include "common/function_codes.h"
#include "common/vbcombo.h"
#include "live_display/chart_picture.h"
#include "support/program_fixture.h"

namespace {

// Holds the eight controls that start-up disables and the enable procedures switch. The field
// order matches Read.
struct RunControls {
    bool setDraw, setRead, setSc, start, stop, seeValue, channelTable, dbChoice;
    bool operator==(const RunControls&) const = default;
};

RunControls Read(Form1& f) {
    return {f.set_draw->isEnabled(), f.set_read->isEnabled(), f.set_sc->isEnabled(), f.Command3->isEnabled(),
            f.Command4->isEnabled(), f.Command6->isEnabled(), f.Command8->isEnabled(), f.Command10->isEnabled()};
}

// Prints the eight flags as digits in field order, so a failed comparison shows, for example,
// 00000101 for the view-only state.
std::ostream& operator<<(std::ostream& os, const RunControls& r) {
    return os << r.setDraw << r.setRead << r.setSc << r.start << r.stop << r.seeValue << r.channelTable << r.dbChoice;
}

class Form1Test : public ProgramTest {};

TEST_F(Form1Test, StartUpDisablesTheRunControlsOnly) {
    Form1& f = F();
    EXPECT_EQ(Read(f), (RunControls{false, false, false, false, false, false, false, false}));
    EXPECT_TRUE(f.Connected_to_Instrument->isEnabled());
    EXPECT_TRUE(f.exit_item->isEnabled());
    EXPECT_TRUE(f.Command5->isEnabled());
    EXPECT_TRUE(f.Command7->isEnabled());
    EXPECT_TRUE(f.Command9->isEnabled());
    EXPECT_EQ(f.run().StopFlag, False_);
    EXPECT_EQ(f.chart().BaseDivision, 8);
    // No close command: the window manager gets no close button hint.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f.windowTitle(), "TAMBRIX MAIN");
}

TEST_F(Form1Test, StartUpOpensNothingAndContactsNoInstrument) {
    F();
    for (auto* i : instruments) EXPECT_TRUE(i->received().empty());
    // A zero DefaultRM means no resource manager was opened.
    EXPECT_EQ(DefaultRM, 0u);
    EXPECT_EQ(DeviceCount, 0);
}

TEST_F(Form1Test, SharedTablesStartFromTheirDefaults) {
    Form1& f = F();
    // Slots 0 to 3 and channels 0 to 19 are filled. The arrays reach one further in each
    // dimension, and those extra entries keep their empty defaults.
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(DeviceDatabase[d], "0");
        EXPECT_EQ(ScanModeCommand[d], "SCAN");
        for (int c = 0; c < 20; ++c) {
            EXPECT_EQ(ChannelDivision[d][c], "1");
            EXPECT_EQ(ChannelOffset[d][c], "0");
            EXPECT_EQ(ChannelColor[d][c], f.ColorTable[c]);
            EXPECT_EQ(f.run().ChannelValue[d][c], " ");
            EXPECT_EQ(ShuntResistance[d][c], 1.0);
            EXPECT_EQ(CurrentOffset[d][c], 0.0);
        }
        // Channel index 20 is never written.
        EXPECT_EQ(ChannelDivision[d][20], "");
        EXPECT_EQ(ChannelColor[d][20], 0u);
    }
    // Slot 4 is never written.
    EXPECT_EQ(DeviceDatabase[4], "");
    EXPECT_EQ(ChannelDivision[4][0], "");
    // Channel 1 green, channel 20 pale yellow.
    EXPECT_EQ(ChannelColor[0][0], 0x008000u);
    // Colours pack as red + 256·green + 65536·blue, so pale yellow (255, 255, 128) is 255 + 65280
    // + 8388608 = 8454143.
    EXPECT_EQ(ChannelColor[3][19], 255u + 256u * 255u + 65536u * 128u);
    EXPECT_EQ(ChannelFunction[0][0], "");
    EXPECT_EQ(FunctionNames[11], "NONE");
}

TEST_F(Form1Test, ColourTableHoldsTheTwentyDefaults) {
    const std::uint32_t rgb[20][3] = {{0, 128, 0},     {0, 128, 128},   {128, 0, 0},     {128, 0, 128},
                                      {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 255, 0},
                                      {0, 255, 255},   {255, 0, 0},     {255, 0, 255},   {255, 255, 0},
                                      {196, 136, 136}, {255, 128, 128}, {255, 128, 64},  {96, 175, 255},
                                      {128, 128, 255}, {255, 128, 192}, {255, 128, 255}, {255, 255, 128}};
    Form1& f = F();
    // Entry 0, (0, 128, 0), packs to 32768, which is the 0x008000 of channel 1.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(f.ColorTable[i], rgb[i][0] + 256 * rgb[i][1] + 65536 * rgb[i][2]) << "entry " << i;
}

TEST_F(Form1Test, LiveGridsGetTenEqualColumns) {
    Form1& f = F();
    for (int k = 0; k < 4; ++k) {
        FlexGrid* g = f.MSFlexGrid1[k];
        EXPECT_EQ(g->Rows(), 4);
        EXPECT_EQ(g->Cols(), 10);
        for (int j = 0; j < 10; ++j) EXPECT_EQ(g->ColWidth(j), 1500) << "grid " << k << " column " << j;
    }
    EXPECT_EQ(f.SSTab1->count(), 4);
    EXPECT_EQ(f.SSTab1->tabText(0), "Device 1");
}

TEST_F(Form1Test, ZeroLineMarkerSitsBesideTheMiddleOfTheChart) {
    Form1& f = F();
    const float h = static_cast<float>(f.draw_pic->HeightTwips());
    // The chart height is split into 14 bands, and the marker is placed 7 bands below the chart's
    // top, lowered by half its own height. A 2800-twip chart puts it 1400 twips below
    // draw_pic_Top, plus half the marker.
    EXPECT_FLOAT_EQ(f.row_stat_Top, h / 14 * 7 + f.draw_pic_Top + f.row_stat_Height / 2);
}

TEST_F(Form1Test, EnableProceduresFollowTheirTable) {
    Form1& f = F();
    f.EnableControls();
    EXPECT_EQ(Read(f), (RunControls{true, true, true, true, true, true, true, true}));
    // View-only leaves only the value view and the database choice usable.
    f.EnableViewOnly();
    EXPECT_EQ(Read(f), (RunControls{false, false, false, false, false, true, false, true}));
    f.DisableControls();
    EXPECT_EQ(Read(f), (RunControls{false, false, false, false, false, false, false, false}));
}

TEST_F(Form1Test, StopSetsTheFlagAndGivesTheControlsBack) {
    Form1& f = F();
    // Exit and Command5 are disabled first, so the test shows Stop turning them back on.
    f.exit_item->setEnabled(false);
    f.Command5->setEnabled(false);
    DeviceDatabase[0] = "Record3";
    f.run().RowCount[0] = 7;
    f.run().ChannelValue[0][0] = "1.5";
    f.Command4_Click();
    EXPECT_EQ(f.run().StopFlag, True_);
    EXPECT_EQ(Read(f), (RunControls{true, true, true, true, true, true, true, true}));
    EXPECT_TRUE(f.exit_item->isEnabled());
    EXPECT_TRUE(f.Command5->isEnabled());
    // Stop resets no per-device table.
    EXPECT_EQ(DeviceDatabase[0], "Record3");
    EXPECT_EQ(f.run().RowCount[0], 7);
    EXPECT_EQ(f.run().ChannelValue[0][0], "1.5");
}

TEST_F(Form1Test, ExitBeforeAnySearchClosesHandleZeroAndEnds) {
    Form1& f = F();
    // exit_item_Click ends by throwing ProgramEnded, so the checks after it still run.
    EXPECT_THROW(f.exit_item_Click(), ProgramEnded);
    EXPECT_EQ(f.run().StopFlag, True_);
    EXPECT_LT(VisaStatus, 0);  // the close of handle 0 fails, and is ignored
}

TEST_F(Form1Test, ExitClosesTheFindListManagerAndEverySession) {
    Form1& f = F();
    ASSERT_EQ(viOpenDefaultRM(&DefaultRM), VI_SUCCESS);
    // Two instruments are expected to match the USB or GPIB pattern.
    ASSERT_GE(viFindRsrc(DefaultRM, "(USB|GPIB)?*INSTR", &FindList, &FoundCount, InstrDesc), VI_SUCCESS);
    ASSERT_EQ(FoundCount, 2u);
    for (ViUInt32 i = 0; i < FoundCount; ++i) {
        ASSERT_EQ(viOpen(DefaultRM, InstrDesc, 0, 0, &InstrSession[i]), VI_SUCCESS);
        // viFindNext moves InstrDesc to the next match before the next viOpen.
        viFindNext(FindList, InstrDesc);
    }
    EXPECT_THROW(f.exit_item_Click(), ProgramEnded);
    for (ViUInt32 i = 0; i < FoundCount; ++i) {
        ViUInt32 n = 0;
        const unsigned char cmd[] = "*IDN?\n";
        // A failing write shows that each session was closed. The count of 6 leaves out the
        // string's trailing null.
        EXPECT_LT(viWrite(InstrSession[i], cmd, 6, &n), 0) << "session " << i << " still open";
    }
    // Closing the resource manager again fails because exit already closed it.
    EXPECT_LT(viClose(DefaultRM), 0);
}

}  // namespace
