// The live chart on the main window: trace reset, redraw, and the zero-line
// marker with its arrow buttons.
#include <QLabel>

#include "app/form1.h"
#include "live_display/chart_picture.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"

namespace {

class ChartLive : public ProgramTest {
protected:
    // The chart's pixel row of a value on the scale of division 1, offset 0.
    int PixelRow(double value) {
        const double h = F().draw_pic->HeightTwips();
        return static_cast<int>((F().chart().BaseDivision * h / 15 - value * h / 15) / 15);
    }
    bool HasColour(QRect area, std::uint32_t vb) {
        const QImage& img = F().draw_pic->image();
        const QRgb want = qRgb(vb & 0xFF, (vb >> 8) & 0xFF, (vb >> 16) & 0xFF);
        area &= img.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (img.pixel(x, y) == want) return true;
        return false;
    }
    QRect Whole() { return F().draw_pic->image().rect(); }
};

TEST_F(ChartLive, ResetTracePutsThePenOnTheZeroLineAtTheLeftEdge) {
    Form1& f = F();
    const double w = f.draw_pic->WidthTwips(), h = f.draw_pic->HeightTwips();
    f.chart().PenX[2] = 123;
    f.ResetTrace(2);
    EXPECT_DOUBLE_EQ(f.chart().XStep, w / 160);
    EXPECT_DOUBLE_EQ(f.chart().YScale, h / 15);
    EXPECT_EQ(f.chart().PenX[2], 0);
    EXPECT_DOUBLE_EQ(f.chart().PenY[2], 8 * h / 15);
    EXPECT_DOUBLE_EQ(f.chart().BaseY[2], f.chart().PenY[2]);
    EXPECT_EQ(f.pic_end->text(), " 160");
}

TEST_F(ChartLive, MarkerGoesUpEightRowsAndDownSevenFromTheStart) {
    Form1& f = F();
    SetUpDevice(0, 0, 10);
    const float start = f.row_stat_Top;
    const double row = f.draw_pic->HeightTwips() / 15;
    for (int i = 0; i < 12; ++i) f.Command1_Click();
    EXPECT_EQ(f.chart().BaseDivision, 0);
    EXPECT_NEAR(f.row_stat_Top, start - 8 * row, 0.01);
    // At the top edge the marker stays, and the pens are reset all the same.
    f.chart().PenX[0] = 77;
    f.Command1_Click();
    EXPECT_EQ(f.chart().BaseDivision, 0);
    EXPECT_EQ(f.chart().PenX[0], 0);
    EXPECT_DOUBLE_EQ(f.chart().BaseY[0], 0);

    for (int i = 0; i < 20; ++i) f.Command2_Click();
    EXPECT_EQ(f.chart().BaseDivision, 15);
    EXPECT_NEAR(f.row_stat_Top, start + 7 * row, 0.01);
    f.chart().PenX[0] = 77;
    f.Command2_Click();
    EXPECT_EQ(f.chart().BaseDivision, 15);
    EXPECT_EQ(f.chart().PenX[0], 0);
    EXPECT_DOUBLE_EQ(f.chart().BaseY[0], 15 * row);
}

TEST_F(ChartLive, MarkerMovesWithoutDevices) {
    Form1& f = F();
    const int y = f.row_stat->y();
    f.Command1_Click();
    EXPECT_EQ(f.chart().BaseDivision, 7);
    EXPECT_LT(f.row_stat->y(), y);
}

TEST_F(ChartLive, MarkerButtonsDrawNothing) {
    SetUpDevice(0, 0, 10);
    Form1& f = F();
    f.run().RowCount[0] = 3;
    f.run().ChannelValue[0][0] = QStringLiteral("2");
    f.RedrawLiveChart();
    const QImage before = f.draw_pic->image();
    f.Command1_Click();
    f.Command2_Click();
    f.Command2_Click();
    EXPECT_EQ(f.draw_pic->image(), before);
}

TEST_F(ChartLive, RedrawShiftsHistoryAndDrawsEveryChannelButNone) {
    SetUpDevice(0, 0, 10, QStringLiteral("NONE"));
    ChannelFunction[0][0] = QStringLiteral("DCV");
    ChannelFunction[0][2] = QStringLiteral("ACV");
    Form1& f = F();
    for (int k = 0; k < 5; ++k) {
        f.chart().ChartHistory[0][0][k] = 3;
        f.chart().ChartHistory[0][1][k] = 42;
    }
    f.run().ChannelValue[0][0] = QStringLiteral("3");
    f.run().ChannelValue[0][1] = QStringLiteral("9");
    f.run().ChannelValue[0][2] = QStringLiteral(" ");  // no value: drawn as 0
    f.run().RowCount[0] = 3;
    f.RedrawLiveChart();

    EXPECT_EQ(f.chart().ChartHistory[0][0][0], 3);
    EXPECT_EQ(f.chart().ChartHistory[0][0][3], 3);
    EXPECT_EQ(f.chart().ChartHistory[0][1][0], 42);  // NONE: not shifted
    EXPECT_EQ(f.chart().ChartHistory[0][2][0], 0);
    // Three points, 87 twips apart from the left edge: channel 1 three rows
    // above the zero line, channel 3 on it; channel 2 nowhere.
    EXPECT_TRUE(HasColour(QRect(3, PixelRow(3) - 1, 8, 3), f.ColorTable[0]));
    EXPECT_TRUE(HasColour(QRect(3, PixelRow(0) - 1, 8, 3), f.ColorTable[2]));
    EXPECT_FALSE(HasColour(Whole(), f.ColorTable[1]));
    // Nothing to the right of the third point.
    EXPECT_FALSE(HasColour(QRect(14, 0, 900, 500), f.ColorTable[0]));
}

TEST_F(ChartLive, ChannelWithoutAUsableScaleIsLeftUndrawn) {
    SetUpDevice(0, 0, 10);
    Form1& f = F();
    f.run().RowCount[0] = 4;
    ChannelDivision[0][0] = QStringLiteral("0");
    ChannelDivision[0][1] = QStringLiteral("abc");
    ChannelOffset[0][2] = QStringLiteral("1,5");
    ChannelDivision[0][3] = QStringLiteral("-2");
    for (int c = 0; c < 5; ++c) f.run().ChannelValue[0][c] = QStringLiteral("1");
    f.RedrawLiveChart();
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(HasColour(Whole(), f.ColorTable[c])) << c;
        EXPECT_EQ(f.chart().ChartHistory[0][c][0], 1) << c;  // the history still follows the scans
    }
    EXPECT_TRUE(HasColour(Whole(), f.ColorTable[4]));
}

TEST_F(ChartLive, OverloadIsDrawnOffTheTopWithoutTrouble) {
    SetUpDevice(0, 0, 10, QStringLiteral("NONE"));
    ChannelFunction[0][0] = QStringLiteral("DCV");
    Form1& f = F();
    f.run().ChannelValue[0][0] = QStringLiteral("+9.90000000E+37");
    f.run().RowCount[0] = 162;
    f.RedrawLiveChart();
    // The newest point steps 9.9E8 twips up, and the next one (0) comes back
    // down from there to the zero line, through the top edge.
    const QImage& img = f.draw_pic->image();
    EXPECT_TRUE(HasColour(QRect(0, 0, 12, 8), f.ColorTable[0]));
    EXPECT_FALSE(HasColour(QRect(0, img.height() - 8, 12, 8), f.ColorTable[0]));
}

TEST_F(ChartLive, TraceHistoryKeeps162Points) {
    SetUpDevice(0, 0, 10, QStringLiteral("NONE"));
    ChannelFunction[0][9] = QStringLiteral("DCV");  // the last channel: its pen is left as drawn
    Form1& f = F();
    for (int pass = 1; pass <= 200; ++pass) {
        f.run().RowCount[0] = pass;
        f.run().ChannelValue[0][9] = QString::number(pass);
        f.RedrawLiveChart();
    }
    EXPECT_EQ(f.chart().ChartHistory[0][9][0], 200);
    EXPECT_EQ(f.chart().ChartHistory[0][9][161], 39);
    EXPECT_EQ(f.chart().ChartHistory[0][9][162], 38);
    // The pen ends one step right of the picture, at the oldest point drawn.
    EXPECT_NEAR(f.chart().PenX[0], f.draw_pic->WidthTwips() * 161 / 160, 0.5);
}

}  // namespace
