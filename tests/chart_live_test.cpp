// The live chart on the main window: trace reset, redraw, and the zero-line
// marker with its arrow buttons.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/numtext.h"
#include "common/tables.h"
#include "live_display/form2.h"
#include "live_display/form3.h"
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
    static void Retype(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // A click on column k of CH 1 in the channel table of device 0.
    static void ClickCell(Form2& w, int k) {
        FlexGrid* g = w.MSFlexGrid1[0];
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, k)).center());
    }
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

// A division and an offset typed into the chart settings window or the
// channel table, or found in the tables as typed: each window stores what the
// live chart then draws with, tells of a division it had to replace, and the
// chart draws every channel, never leaving one out.
TEST_F(ChartLive, ADivisionAndOffsetMeanTheSameInEveryWindowAndOnTheChart) {
    struct Case {
        QString division, offset;
        QString divisionStored, offsetStored;
        double divisionDrawn, offsetDrawn;
        bool told;  // the division was replaced by 1, with a message
    };
    const Case cases[] = {
        {"2", "10", "2", "10", 2, 10, false},
        {" 2.50 ", "-2.50", "2.5", "-2.5", 2.5, -2.5, false},
        {"2abc", "3x", "2", "3", 2, 3, false},
        {"&H10", "1,5", "16", "1", 16, 1, false},
        {"1e-300", "1e-300", "1E-300", "1E-300", 1e-300, 1e-300, false},
        {"1E-306", "0", "1", "0", 1, 0, true},  // a grid row over it is no number
        {"0", "abc", "1", "0", 1, 0, true},
        {"-2", "", "1", "0", 1, 0, true},
        {"", "7", "1", "7", 1, 7, true},
        {"1e999", "-1e999", "1", "0", 1, 0, true},
        {"1", "1e306", "1", "0", 1, 0, false},  // its height on the chart is no number
    };
    enum class Way { SetDraw, ChannelTable, AsStored };
    SetUpDevice(0, 0, 10);
    Form1& f = F();
    const std::uint32_t colour = f.ColorTable[0];
    const QString told = QStringLiteral("SN0 ,  Ch 1\r\n\r\nDivision : 1");
    for (const Way way : {Way::SetDraw, Way::ChannelTable, Way::AsStored}) {
        for (const Case& c : cases) {
            const char* through = way == Way::SetDraw        ? "Set Draw"
                                  : way == Way::ChannelTable ? "channel table"
                                                             : "as stored";
            SCOPED_TRACE(QStringLiteral("%1: \"%2\" \"%3\"").arg(through, c.division, c.offset).toStdString());
            ChannelDivision[0][0] = QStringLiteral("1");
            ChannelOffset[0][0] = QStringLiteral("0");
            messages.clear();
            if (way == Way::SetDraw) {
                Form3& w = forms::get<Form3>();
                Retype(w.division_text, c.division);
                Retype(w.offset_text, c.offset);
                w.Command1->click();
            } else if (way == Way::ChannelTable) {
                Form2& w = forms::get<Form2>();
                w.show();
                w.activateWindow();
                QLineEdit* e = w.Text1[0];
                // Each edit ends as the operator ends it: Return, then the window's OK.
                ClickCell(w, 2);
                QTest::mouseClick(e, Qt::LeftButton);
                Retype(e, c.division);
                QTest::keyClick(e, Qt::Key_Return);
                EXPECT_EQ(w.MSFlexGrid1[0]->TextMatrix(1, 2), c.divisionStored);
                ClickCell(w, 3);
                QTest::mouseClick(e, Qt::LeftButton);
                Retype(e, c.offset);
                w.Command1->click();
            } else {
                ChannelDivision[0][0] = c.division;
                ChannelOffset[0][0] = c.offset;
            }
            if (way != Way::AsStored) {
                EXPECT_EQ(ChannelDivision[0][0], c.divisionStored);
                EXPECT_EQ(ChannelOffset[0][0], c.offsetStored);
                EXPECT_EQ(messages, c.told ? QStringList{told} : QStringList{});
            }

            // Three points of the value two divisions above the offset: drawn
            // two grid rows above the zero line, and nowhere else.
            const double v = c.offsetDrawn + 2 * c.divisionDrawn;
            for (int k = 0; k < 3; ++k) f.chart().ChartHistory[0][0][k] = v;
            f.run().ChannelValue[0][0] = GeneralNumberText(v);
            f.run().RowCount[0] = 3;
            f.RedrawLiveChart();
            const int row = PixelRow(2);
            EXPECT_TRUE(HasColour(QRect(6, row - 1, 5, 3), colour));
            EXPECT_FALSE(HasColour(QRect(0, 0, 1000, row - 1), colour));
            EXPECT_FALSE(HasColour(QRect(0, row + 2, 1000, 1000), colour));

            // Set Draw then shows what was drawn with, and has nothing to
            // replace; what reached the chart as typed it replaces as drawn.
            messages.clear();
            Form3& w = forms::get<Form3>();
            if (way != Way::AsStored) {
                EXPECT_EQ(w.division_text->text(), c.divisionStored);
                EXPECT_EQ(w.offset_text->text(), c.offsetStored);
            }
            w.Command1->click();
            EXPECT_EQ(ChannelDivision[0][0], c.divisionStored);
            EXPECT_EQ(ChannelOffset[0][0], c.offsetStored);
            EXPECT_EQ(messages, way == Way::AsStored && c.told ? QStringList{told} : QStringList{});
        }
    }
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
