// The live chart's geometry: history, scale and the segments of one trace.
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "live_display/chart_picture.h"
#include "live_display/chart_scale.h"
#include "live_display/live_chart.h"

using namespace livechart;

namespace {

// The chart picture at its design size.
constexpr double W = 13950, H = 7565;
constexpr double XStep = W / 160, Row = H / 15;

std::vector<double> History(std::initializer_list<double> newestFirst) {
    std::vector<double> h(171, 0.0);
    int k = 0;
    for (double v : newestFirst) h[k++] = v;
    return h;
}

}  // namespace

TEST(ChartGeometry, PointsDrawnFollowTheScanCountUpTo162) {
    const std::pair<double, int> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {161, 161}, {162, 162}, {5000, 162}};
    for (auto [rows, points] : cases) EXPECT_EQ(PointCount(rows), points) << rows;
}

TEST(ChartGeometry, HistoryShiftMovesAsManyEntriesAsPointsAreDrawn) {
    std::vector<double> h(171);
    for (int k = 0; k < 171; ++k) h[k] = k;
    PushHistory(h.data(), 161, -1);  // entries 160 .. 0 move one place older
    EXPECT_EQ(h[0], -1);
    EXPECT_EQ(h[1], 0);
    EXPECT_EQ(h[161], 160);
    EXPECT_EQ(h[162], 162);  // untouched

    for (int k = 0; k < 171; ++k) h[k] = k;
    PushHistory(h.data(), 400, -1);  // at most 162 move
    EXPECT_EQ(h[162], 161);
    EXPECT_EQ(h[163], 163);

    for (int k = 0; k < 171; ++k) h[k] = k;
    PushHistory(h.data(), 0, -1);  // nothing moves; the newest value is still kept
    EXPECT_EQ(h[0], -1);
    EXPECT_EQ(h[1], 1);
}

TEST(ChartGeometry, FirstPassDrawsOneSegmentFromLeftOfTheChartOnTheZeroLine) {
    const double baseY = 8 * Row;
    const auto h = History({3});
    const Trace t = TraceSegments(h.data(), 1, baseY, XStep, Row, 0);
    ASSERT_EQ(t.segments.size(), 1u);
    const ChartSegment& s = t.segments[0];
    EXPECT_FLOAT_EQ(s.x1, static_cast<float>(-XStep));
    EXPECT_FLOAT_EQ(s.y1, static_cast<float>(baseY));
    EXPECT_FLOAT_EQ(s.x2, 0.0f);
    EXPECT_FLOAT_EQ(s.y2, static_cast<float>(baseY - 3 * Row));  // three rows above the zero line
}

TEST(ChartGeometry, PointKLiesAtItsStepAndAtItsValueOnTheScale) {
    struct Case {
        int baseDivision;
        double division, offset;
    };
    const Case cases[] = {{8, 1, 0}, {8, 2, 10}, {0, 0.5, -3}, {15, 4, 1}};
    std::vector<double> h(171);
    for (int k = 0; k < 171; ++k) h[k] = std::sin(k / 7.0) * 5 + k % 3;
    for (const Case& c : cases) {
        const double baseY = c.baseDivision * Row;
        const double yScale = ReadChannelScale(QString::number(c.division), "0", Row).yScale;
        const Trace t = TraceSegments(h.data(), 162, baseY, XStep, yScale, c.offset);
        ASSERT_EQ(t.segments.size(), 162u);
        for (int k = 0; k < 162; ++k) {
            const double x = k * W / 160;
            const double y = c.baseDivision * H / 15 - (h[k] - c.offset) * H / (15 * c.division);
            EXPECT_NEAR(t.segments[k].x2, x, 0.01) << k;
            EXPECT_NEAR(t.segments[k].y2, y, 0.01) << k;
            if (k > 0) {
                EXPECT_EQ(t.segments[k].x1, t.segments[k - 1].x2);
                EXPECT_EQ(t.segments[k].y1, t.segments[k - 1].y2);
            }
        }
        // Point 160 on the right edge, point 161 one step beyond it.
        EXPECT_NEAR(t.segments[160].x2, W, 0.01);
        EXPECT_NEAR(t.segments[161].x2, W + XStep, 0.01);
    }
}

TEST(ChartGeometry, DivisionTwoOffsetTenPutsFourteenTwoRowsAboveTheZeroLine) {
    const double baseY = 8 * Row;
    const auto h = History({14});
    const ChannelScale scale = ReadChannelScale("2", "10", Row);
    const Trace t = TraceSegments(h.data(), 1, baseY, XStep, scale.yScale, scale.offset);
    EXPECT_NEAR(t.segments[0].y2, baseY - 2 * Row, 0.01);
}

TEST(ChartGeometry, BoundedStepGoesTowardsItsTarget) {
    const double baseY = 8 * Row;
    // Newest first: overload, then a normal value, then a value 4E9 rows
    // below the zero line.
    const auto h = History({9.9E+37, 0, -4E9});
    const Trace t = TraceSegments(h.data(), 3, baseY, XStep, Row, 0);
    ASSERT_EQ(t.segments.size(), 3u);
    EXPECT_FLOAT_EQ(t.segments[0].y2, static_cast<float>(static_cast<float>(baseY) - 9.9E8));  // up, off the chart
    EXPECT_NEAR(t.segments[1].y2, baseY, 64);  // back to the zero line, within single precision
    EXPECT_FLOAT_EQ(t.segments[2].y2, static_cast<float>(t.segments[1].y2 + 9.9E8));  // down
    EXPECT_EQ(t.penY, t.segments[2].y2);
}

TEST(ChartGeometry, OlderPointsStayOnTheChartAfterAnOverload) {
    // A slowly falling signal with an overload as its newest reading: every
    // older point is drawn where it belongs.
    const double baseY = 8 * Row;
    std::vector<double> h(171, 0);
    h[0] = 9.9E+37;
    for (int k = 1; k < 20; ++k) h[k] = 0.1 * k;
    const Trace t = TraceSegments(h.data(), 20, baseY, XStep, Row, 0);
    for (int k = 2; k < 20; ++k) EXPECT_NEAR(t.segments[k].y2, baseY - 0.1 * k * Row, 0.5) << "point " << k;
}

TEST(ChartGeometry, BoundedStepsKeepThePenInSinglePrecision) {
    std::vector<double> h(171, 1E300);
    const Trace t = TraceSegments(h.data(), 162, 4000, XStep, Row, 0);
    // 162 bounded steps up: the pen ends about 1.6E11 twips away, still finite.
    EXPECT_NEAR(t.penY, 4000 - 162 * 9.9E8, 162 * 9.9E8 * 1E-5);
    EXPECT_TRUE(std::isfinite(t.segments.back().y2));
}

// A division and an offset are read by their leading number, as the value of
// the normal form they are stored in; what cannot be drawn is drawn as the
// chart settings window replaces it: division 1, offset 0.
TEST(ChartGeometry, DivisionAndOffsetTextsAreReadAsTheSettingWindowsStoreThem) {
    struct Case {
        const char* division;
        const char* offset;
        double divisionRead, offsetRead;
        bool replaced;
    };
    const Case cases[] = {
        {"2", "10", 2, 10, false},
        {" 0.5 ", " -2.50V", 0.5, -2.5, false},
        {"2abc", "3x", 2, 3, false},            // the leading number, not a strict reading
        {"&H10", "1,5", 16, 1, false},           // "." is the only decimal point
        {"1e-300", "0", 1e-300, 0, false},       // tiny, and a row over it still a number
        {"0.1234567890123456789", "0", 0.123456789012346, 0, false},  // 15 digits, as stored
        {"0", "abc", 1, 0, true},
        {"-2", "", 1, 0, true},
        {"", "-2.5", 1, -2.5, true},
        {"1e-400", "0", 1, 0, true},             // reads as 0
        {"1E-306", "0", 1, 0, true},             // a grid row over it is no number
        {"1e999", "-1e999", 1, 0, true},
        {"1.7976931348623157e308", "0", 1, 0, true},  // its stored form reads as infinity
        {"1", "1e306", 1, 0, false},             // the offset's height is no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.division) + " | " + c.offset);
        const ChannelScale s = ReadChannelScale(c.division, c.offset, Row);
        EXPECT_DOUBLE_EQ(s.division, c.divisionRead);
        EXPECT_DOUBLE_EQ(s.offset, c.offsetRead);
        EXPECT_EQ(s.divisionReplaced, c.replaced);
        EXPECT_DOUBLE_EQ(s.yScale, Row / c.divisionRead);
    }
}

TEST(ChartGeometry, NotANumberValueLeavesThePenAtItsHeight) {
    std::vector<double> h(171, 0.0);
    h[0] = std::nan("");
    const Trace t = TraceSegments(h.data(), 2, 4000, XStep, Row, 0);
    EXPECT_EQ(t.segments[0].y2, 4000.0f);
    EXPECT_EQ(t.segments[1].y2, 4000.0f);
}

TEST(ChartGeometry, SegmentsAreClippedToThePicture) {
    struct Case {
        double x1, y1, x2, y2;
        bool visible;
        double cx1, cy1, cx2, cy2;
    };
    const Case cases[] = {
        {-10, 50, 110, 50, true, 0, 50, 100, 50},                  // crosses both sides
        {50, -1E11, 50, 1E11, true, 50, 0, 50, 100},               // huge, vertical
        {-50, -50, 150, 150, true, 0, 0, 100, 100},                // through two corners
        {200, 1E9, 287, 2E9, false, 0, 0, 0, 0},                   // wholly outside
        {20, 20, 30, 30, true, 20, 20, 30, 30},                    // wholly inside
    };
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const bool visible = ClipSegment(x1, y1, x2, y2, 0, 0, 100, 100);
        EXPECT_EQ(visible, c.visible);
        if (!visible || !c.visible) continue;
        EXPECT_NEAR(x1, c.cx1, 1e-3);
        EXPECT_NEAR(y1, c.cy1, 1e-3);
        EXPECT_NEAR(x2, c.cx2, 1e-3);
        EXPECT_NEAR(y2, c.cy2, 1e-3);
    }
}

TEST(ChartGeometry, GridPictureHoldsTheChartGrid) {
    const QImage img = ChartPicture::GridPicture();
    ASSERT_EQ(img.size(), QSize(931, 504));
    const QRgb white = qRgb(255, 255, 255), grey = qRgb(192, 192, 192), black = qRgb(0, 0, 0);
    EXPECT_EQ(img.pixel(30, 20), white);
    // Fifteen rows: fourteen inner lines, two pixels wide.
    for (int y : {35, 69, 102, 135, 169, 202, 235, 268, 302, 336, 370, 403, 436, 470}) {
        EXPECT_EQ(img.pixel(30, y), grey) << y;
        EXPECT_EQ(img.pixel(30, y + 1), grey) << y;
        EXPECT_EQ(img.pixel(30, y + 2), white) << y;
    }
    for (int x : {58, 116, 174, 232, 291, 349, 407, 465, 523, 582, 640, 698, 756, 815, 873}) {
        EXPECT_EQ(img.pixel(x, 20), grey) << x;
        EXPECT_EQ(img.pixel(x + 1, 20), grey) << x;
        EXPECT_EQ(img.pixel(x + 2, 20), white) << x;
    }
    for (QPoint p : {QPoint(0, 0), QPoint(1, 250), QPoint(465, 1), QPoint(930, 503), QPoint(929, 100), QPoint(400, 502)})
        EXPECT_EQ(img.pixel(p), black) << p.x() << "," << p.y();
}

namespace {

// A picture placed but not yet shown (a hidden main window) draws at its
// placed size, not at a widget's default size.
TEST(ChartGeometry, AHiddenPictureDrawsAtItsPlacedSize) {
    ChartPicture pic;
    pic.setGeometry(0, 0, 620, 330);
    ASSERT_FALSE(pic.isVisible());
    pic.Lines({ChartSegment{0, 2400, 9300, 2400}}, 255u);
    ASSERT_EQ(pic.image().size(), QSize(620, 330));
    EXPECT_EQ(pic.image().pixel(600, 160), qRgb(255, 0, 0));
}

}  // namespace
