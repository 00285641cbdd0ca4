// The Record Draw window: the record choice, the Draw handler's checks, the
// plot's geometry on the lines it draws, and the sample cursor.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cmath>

#include "app/forms.h"
#include "common/dialogs.h"
#include "common/vbcombo.h"
#include "record_review/record_picture.h"
#include "record_review/record_view_draw.h"
#include "support/record_helpers.h"
#include "support/review_helpers.h"

namespace {

using Texts = std::vector<std::optional<std::string>>;
using Nums = std::vector<std::optional<std::string>>;

// Every expected coordinate below is built from these two. y grows downward, so the middle line is
// at H/2 = 2505 and one division (H/10) is 501 twips.
constexpr double W = 8775, H = 5010;  // the picture's size in twips

// Fixture for the Record Draw window. It inherits the db folder, the message capture and the
// Draw() and Choose() helpers from ReviewTest.
class RecordDraw : public ReviewTest {
protected:
    // Writes ch1 as the CH1 column of Record1.mdb, chooses it, then types the scale and clicks
    // Draw (Command1). The boxes are filled after the choice because Draw reads and normalises
    // them at the click. With the defaults "1" and "0", Y(v) = 2505 - 501·v.
    void Plot(const Texts& ch1, const QString& division = "1", const QString& offset = "0") {
        WriteChannelRecord("Record1.mdb", ch1);
        Choose("Record1.mdb");
        Draw().division_box->setText(division);
        Draw().offset_box->setText(offset);
        Draw().Command1->click();
    }
    // Reads the picture's current list of lines. That list grows with each Draw until Command2
    // clears it (see TracesPileUpInTheirColoursUntilClean), so a test counts across draws unless
    // it cleared first.
    const std::vector<DrawnLine>& Lines() { return Draw().draw_pic->Drawn(); }
};

// The height of a value: the offset on the middle line, one tenth of the
// height per division, larger values higher.
double Y(double v, double offset = 0, double division = 1) { return H / 2 - (v - offset) * H / (10 * division); }

// Asserts the counts match first, so the loop never indexes past got. Each endpoint must agree
// within 1e-6 twips, and SCOPED_TRACE(i) names the line that differs.
void ExpectLines(const std::vector<DrawnLine>& got, const std::vector<PlotLine>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6);
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6);
        EXPECT_NEAR(got[i].x2, want[i].x2, 1e-6);
        EXPECT_NEAR(got[i].y2, want[i].y2, 1e-6);
    }
}

// The design texts, spellings included, are compared verbatim because the form is expected to show
// them unchanged.
TEST_F(RecordDraw, LoadShowsTheDesignState) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(1));
    WriteRecordFile(InDb("Other.MDB"), NumberedRows(1));
    Record_View_Draw& d = Draw();
    EXPECT_EQ(d.Combo_record->Text(), "Please choice a record.");
    EXPECT_EQ(d.Combo_chan->Text(), "Please chocice a channel.");
    // Two files sit in the db folder, Record1.mdb and Other.MDB (upper-case extension), yet the
    // record list counts one entry.
    EXPECT_EQ(d.Combo_record->ListCount(), 1);
    EXPECT_EQ(d.Combo_chan->ListCount(), 20);
    EXPECT_EQ(d.Combo_chan->List(19), "CH20");
    // 255 is the starting trace colour; later tests compare drawn lines against this same value.
    EXPECT_EQ(d.TraceColor(), 255u);
    EXPECT_TRUE(d.draw_all->isChecked());
    EXPECT_FALSE(d.Slider1->isEnabled());
    EXPECT_EQ(d.Slider1->minimum(), 1);
    // Before any plot the slider is disabled with a design range of 1 to 11; a Draw replaces the
    // range with the drawn rows.
    EXPECT_EQ(d.Slider1->maximum(), 11);
    EXPECT_EQ(d.Text1->text(), "1");
    EXPECT_EQ(d.show_value->text(), "");
    EXPECT_EQ(d.draw_limit->text(), "Drawing data from" + QString(20, ' ') + "to");
}

// Samples single pixels of the 583×334 grid. Grid lines are two pixels wide (x 58–59, y 32–33)
// with black just beside them. The centre pair (x 291–292, y 166–167) uses the brighter middle
// colour. The picture's edges at x 0, x 582 and y 333 are grid-coloured, while y 0 stays black.
TEST_F(RecordDraw, TheGridPictureIsDrawnPixelForPixel) {
    const QImage g = RecordPicture::GridPicture();
    ASSERT_EQ(g.size(), QSize(583, 334));
    const QColor grid(0, 96, 96), middle(0, 128, 128), black(0, 0, 0);
    struct Px {
        int x, y;
        QColor c;
    };
    for (const Px& p : std::vector<Px>{{0, 10, grid},    {582, 10, grid},   {10, 333, grid},  {10, 0, black},
                                       {58, 10, grid},   {59, 10, grid},    {60, 10, black},  {57, 10, black},
                                       {10, 32, grid},   {10, 33, grid},    {10, 34, black},  {291, 10, middle},
                                       {292, 10, middle}, {10, 166, middle}, {10, 167, middle}, {10, 168, black},
                                       {290, 10, black}, {524, 10, grid},   {10, 300, grid},  {1, 1, black}})
        EXPECT_EQ(g.pixelColor(p.x, p.y), p.c) << p.x << "," << p.y;
}

// 25000 rows may still be drawn whole. 25001 disables draw_all and checks draw_limit. A later
// choice of a smaller record enables and checks draw_all again.
TEST_F(RecordDraw, ARecordOverTwentyFiveThousandRowsIsDrawnByRange) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(25000));
    WriteRecordFile(InDb("Record2.mdb"), NumberedRows(25001));
    WriteRecordFile(InDb("Record3.mdb"), {});
    Record_View_Draw& d = Draw();
    Choose("Record2.mdb");
    EXPECT_EQ(d.Data_RecordCount->text(), "25001");
    EXPECT_FALSE(d.draw_all->isEnabled());
    EXPECT_TRUE(d.draw_limit->isChecked());
    Choose("Record1.mdb");
    EXPECT_EQ(d.Data_RecordCount->text(), "25000");
    EXPECT_TRUE(d.draw_all->isEnabled());
    EXPECT_TRUE(d.draw_all->isChecked());
    // An empty record reports "The Record is NULL." at the choice and leaves whole-record mode
    // checked.
    Choose("Record3.mdb");
    EXPECT_EQ(d.Data_RecordCount->text(), "0");
    EXPECT_EQ(messages, QStringList{"The Record is NULL."});
    EXPECT_TRUE(d.draw_all->isChecked());
}

// One range check: rows in the record, the start and stop as typed, the expected message (nullptr
// when the range is drawn), and the box texts after Draw in either case.
struct RangeCase {
    int rows;
    const char *start, *stop;
    const char* message;  // nullptr: drawn
    const char *startAfter, *stopAfter;
};

class DrawRange : public RecordDraw, public ::testing::WithParamInterface<RangeCase> {};

// On success the slider spans exactly the boxes' final values, and one line is drawn per sample.
// For example, 1..300 gives 300 lines, the first coming in from the middle line on the left.
TEST_P(DrawRange, TheRangeIsCheckedAsTheOperatorTypedIt) {
    const RangeCase& c = GetParam();
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(c.rows));
    Choose("Record1.mdb");
    Record_View_Draw& d = Draw();
    d.draw_limit->setChecked(true);
    d.draw_start->setText(c.start);
    d.draw_stop->setText(c.stop);
    d.Command1->click();
    if (c.message) {
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(d.draw_pic->Drawn().empty());
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
        EXPECT_EQ(d.Slider1->minimum(), QString(c.startAfter).toInt());
        EXPECT_EQ(d.Slider1->maximum(), QString(c.stopAfter).toInt());
        EXPECT_EQ(d.draw_pic->Drawn().size(), std::size_t(d.Slider1->maximum() - d.Slider1->minimum() + 1));
    }
    // The boxes are checked in both branches because a refused range may still have been clamped,
    // as in the 0..40000 case.
    EXPECT_EQ(d.draw_start->text(), c.startAfter);
    EXPECT_EQ(d.draw_stop->text(), c.stopAfter);
}

// The span limit is on stop − start. 1..25001 (difference 25000) is drawn and 1..25002 (difference
// 25001) is refused. Equal or reversed bounds are refused. 0..40000 on 30000 rows is clamped to
// 1..30000, whose difference of 29999 is still refused. An empty start becomes 1 and stop 500
// becomes 300.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawRange,
    ::testing::Values(RangeCase{30000, "1", "25001", nullptr, "1", "25001"},
                      RangeCase{30000, "1", "25002", " The range should be set from 1 to 25000.", "1", "25002"},
                      RangeCase{30000, "10", "10", "Please setting a correct range.", "10", "10"},
                      RangeCase{30000, "9", "3", "Please setting a correct range.", "9", "3"},
                      RangeCase{30000, "0", "40000", " The range should be set from 1 to 25000.", "1", "30000"},
                      RangeCase{300, "", "500", nullptr, "1", "300"}));

// Normalisation happens before the choice is checked, so the boxes change even when Draw refuses.
// A division that is zero, negative or not a number becomes "1". An offset that is empty or not a
// number becomes "0". " 2.50" is shown as "2.5".
TEST_F(RecordDraw, DrawNormalisesItsBoxesAndRefusesAChoiceWithoutRecordOrChannel) {
    WriteRecordFile(InDb("Other.mdb"), NumberedRows(3));
    Record_View_Draw& d = Draw();
    struct Box {
        const char *division, *divisionAfter, *offset, *offsetAfter;
    };
    for (const Box& b : std::vector<Box>{{"0", "1", "", "0"}, {"-3", "1", "abc", "0"},
                                         {"x", "1", " 2.50", "2.5"}, {"0.50", "0.5", "-1", "-1"}}) {
        messages.clear();
        d.division_box->setText(b.division);
        d.offset_box->setText(b.offset);
        d.Command1->click();  // the design texts of both lists
        EXPECT_EQ(d.division_box->text(), b.divisionAfter);
        EXPECT_EQ(d.offset_box->text(), b.offsetAfter);
        EXPECT_EQ(messages, QStringList{"Please select a Record or Channel"});
    }
    messages.clear();
    // Other.mdb is the only file here, so it is the one listed.
    Choose("Other.mdb");  // listed, but its name lacks "Rec"
    d.Command1->click();
    EXPECT_EQ(messages, QStringList{"Please select a Record or Channel"});
    EXPECT_TRUE(d.draw_pic->Drawn().empty());
}

struct ScaleCase {
    const char *division, *offset;          // as typed
    const char *divisionAfter, *offsetAfter;  // as Draw leaves them and the plot uses them
};

// Lets gtest print a failing case as "division / offset" instead of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.division << " / " << c.offset; }

class DrawScale : public RecordDraw, public ::testing::WithParamInterface<ScaleCase> {};

// A scale that would yield no finite height is replaced silently by 1 and 0, and the trace is
// drawn with the replacements. 1e400 overflows double. With 1e-320, 501/1e-320 overflows. With
// offset 1e308, (1 − 1e308)·501 overflows. The pair 1e300/1e300 stays finite: (1 −
// 1e300)·501/1e300 ≈ −501, so it is kept and shown as "1E+300".
TEST_P(DrawScale, ADivisionOrOffsetThatPutsTheTraceAtNoNumberIsRefused) {
    const ScaleCase& c = GetParam();
    Plot({"1", "2", "3"}, c.division, c.offset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    EXPECT_EQ(Draw().division_box->text(), c.divisionAfter);
    EXPECT_EQ(Draw().offset_box->text(), c.offsetAfter);
    const double d = QString(c.divisionAfter).toDouble(), o = QString(c.offsetAfter).toDouble();
    ExpectLines(Lines(), {{-W / 2, H / 2, 0, Y(1, o, d)}, {0, Y(1, o, d), W / 2, Y(2, o, d)},
                          {W / 2, Y(2, o, d), W, Y(3, o, d)}});
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawScale,
                         ::testing::Values(ScaleCase{"1e400", "0", "1", "0"},
                                           ScaleCase{"1e-320", "0", "1", "0"},  // its scale is too large
                                           ScaleCase{"1", "1e400", "1", "0"},
                                           ScaleCase{"1", "-1e400", "1", "0"},
                                           ScaleCase{"1", "1e308", "1", "0"},  // too far from the middle line
                                           ScaleCase{"1e300", "1e300", "1E+300", "1E+300"}));

// The box is changed to an overflowing value from inside the running plot. The lines must still
// use −1, e.g. Y(1, −1) = 2505 − 2·501 = 1503.
TEST_F(RecordDraw, AnOffsetTypedDuringAPlotThatPutsTheTraceAtNoNumberLeavesTheLastOneInForce) {
    WriteChannelRecord("Record1.mdb", {"1", "2", "3"});
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.offset_box->setText("-1");
    // A zero-delay timer fires only when the event loop runs, which happens inside the Draw
    // click's plot; the assert checks that it did.
    QTimer::singleShot(0, &d, [&] {
        ASSERT_TRUE(d.Plotting());
        d.offset_box->setText("1e400");
    });
    d.Command1->click();
    ExpectLines(Lines(), {{-W / 2, H / 2, 0, Y(1, -1)}, {0, Y(1, -1), W / 2, Y(2, -1)}, {W / 2, Y(2, -1), W, Y(3, -1)}});
}

// Rows with a null NUM are left out of the count at the choice (1205 − 2 = 1203) and are removed
// from the file at Draw, which reports them.
TEST_F(RecordDraw, CountRangeAndSliderFollowTheRecordAsRenumberingLeavesIt) {
    Nums nums = NumberedRows(1205);
    nums[2] = nums[700] = std::nullopt;  // rows 3 and 701
    WriteRecordFile(InDb("Record1.mdb"), nums);
    WriteRecordFile(InDb("Record2.mdb"), Nums(50, std::nullopt));
    WriteRecordFile(InDb("Record3.mdb"), NumberedRows(10));
    Record_View_Draw& d = Draw();

    Choose("Record1.mdb");
    EXPECT_EQ(d.Data_RecordCount->text(), "1203");
    d.draw_limit->setChecked(true);
    d.draw_start->setText("1200");
    d.draw_stop->setText("1205");
    d.Command1->click();
    EXPECT_EQ(messages, QStringList{"2 rows without NUM were removed from Record1.mdb."});
    EXPECT_EQ(d.draw_stop->text(), "1203");
    EXPECT_EQ(d.Slider1->maximum(), 1203);
    // Start 1200 to stop 1205 is clamped to 1203, giving samples 1200..1203, which is 4 lines.
    EXPECT_EQ(Lines().size(), 4u);
    d.draw_all->setChecked(true);
    d.Command1->click();
    EXPECT_EQ(d.Slider1->maximum(), 1203);
    // Without Command2 the earlier 4 lines stay, and the whole record adds 1203.
    EXPECT_EQ(Lines().size(), 4u + 1203u);

    // Every row without NUM: an empty record, at the choice and at Draw.
    messages.clear();
    Choose("Record2.mdb");
    EXPECT_EQ(d.Data_RecordCount->text(), "0");
    EXPECT_EQ(messages, QStringList{"The Record is NULL."});
    messages.clear();
    d.Command1->click();
    // Draw reports the removal before the empty-record message.
    EXPECT_EQ(messages, (QStringList{"50 rows without NUM were removed from Record2.mdb.", "The Record is NULL."}));
    EXPECT_EQ(d.Data_RecordCount->text(), "0");

    // Rows removed by another program after the choice: the count shown at
    // Draw, and the range, are those of the record as it is then.
    messages.clear();
    Choose("Record3.mdb");
    ASSERT_EQ(d.Data_RecordCount->text(), "10");
    // Changes the file behind the form's back; Command2 then clears the picture so only the next
    // Draw's lines are counted.
    SqliteShell(InDb("Record3.mdb"), "update DATA set NUM = NULL where rowid in (2, 3)");
    d.Command2->click();
    d.draw_limit->setChecked(true);
    d.draw_start->setText("5");
    d.draw_stop->setText("10");
    d.Command1->click();
    EXPECT_EQ(messages, QStringList{"2 rows without NUM were removed from Record3.mdb."});
    EXPECT_EQ(d.Data_RecordCount->text(), "8");
    // 5..10 is cut to the 8 rows left, so samples 5..8 give 4 lines.
    EXPECT_EQ(d.draw_stop->text(), "8");
    EXPECT_EQ(d.Slider1->maximum(), 8);
    EXPECT_EQ(Lines().size(), 4u);
    // A range wholly beyond the rows left is no range.
    messages.clear();
    // After this delete the count reads 2, so start 6 lies past the last row. Draw refuses the
    // range yet still updates the count and draws nothing.
    SqliteShell(InDb("Record3.mdb"), "delete from DATA where rowid > 4");
    d.Command2->click();
    d.draw_start->setText("6");
    d.draw_stop->setText("8");
    d.Command1->click();
    EXPECT_EQ(messages, QStringList{"Please setting a correct range."});
    EXPECT_EQ(d.Data_RecordCount->text(), "2");
    EXPECT_TRUE(Lines().empty());
}

// Rows numbered 5, 6, 9 in a read-only file. Draw refuses with the named message and the file's
// bytes stay identical, while the slider is left enabled.
TEST_F(RecordDraw, ARecordWhoseNumberingCannotBeWrittenIsNotDrawnAndSaysSo) {
    const QString path = InDb("Record1.mdb");
    WriteRecordFile(path, {"5", "6", "9"});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = FileBytes(path);
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.Command1->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Record1.mdb cannot be drawn as a record; it was left unchanged.\n"))
        << messages[0].toStdString();
    EXPECT_TRUE(d.draw_pic->Drawn().empty());
    EXPECT_TRUE(d.Slider1->isEnabled());
    EXPECT_EQ(FileBytes(path), before);
}

// The x step is W/(n−1) for n samples: 3 rows put samples at 0, W/2 and W. The first line starts
// one step left of x 0 on the middle line, e.g. Y(1) = 2004.
TEST_F(RecordDraw, ThreeRowsSpanThePictureFromTheMiddleLineOnTheLeft) {
    Plot({"1", "2", "3"});
    Record_View_Draw& d = Draw();
    ASSERT_EQ(d.draw_pic->WidthTwips(), W);
    ASSERT_EQ(d.draw_pic->HeightTwips(), H);
    ExpectLines(Lines(), {{-W / 2, H / 2, 0, Y(1)}, {0, Y(1), W / 2, Y(2)}, {W / 2, Y(2), W, Y(3)}});
    for (const DrawnLine& l : Lines()) EXPECT_EQ(l.color, 255u);
    EXPECT_EQ(d.Slider1->minimum(), 1);
    EXPECT_EQ(d.Slider1->maximum(), 3);
    EXPECT_TRUE(d.Slider1->isEnabled());
    // Whole-record mode turns empty range boxes into "0".
    EXPECT_EQ(d.draw_start->text(), "0");
    EXPECT_EQ(d.draw_stop->text(), "0");
}

// One plot: a name for the test, the CH1 texts, the typed scale, and the expected lines.
struct GeometryCase {
    const char* what;
    Texts values;
    const char *division, *offset;
    std::vector<PlotLine> lines;  // in steps s of the x axis, heights by Y()
};

class PlotGeometry : public RecordDraw, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PlotGeometry, LinesFollowTheGapAndRangeRules) {
    const GeometryCase& c = GetParam();
    Plot(c.values, c.division, c.offset);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    ExpectLines(Lines(), c.lines);
}

// The x steps for five and three samples.
const double s4 = W / 4, s2 = W / 2;
// The distance an over-range sample is drawn from the previous point. 9.9E8 itself is still drawn
// at its own height (EdgeOfRange).
const double kFar = 9.9E8;

// OffsetAndDivision: 2 sits on the middle line and 2.5 is (0.5/0.5)·501 twips above it. A blank
// text is a gap: no line enters or leaves it. So a value alone between gaps draws nothing, and
// after a gap the next line starts from the value itself, even an over-range one. A single sample
// gives one zero-length line at x 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotGeometry,
    ::testing::Values(
        GeometryCase{"OffsetAndDivision", {"2", "2.5"}, "0.5", "2", {{-W, H / 2, 0, H / 2}, {0, H / 2, W, H / 2 - H / 10}}},
        GeometryCase{"GapRun", {"1", " ", " ", "4", "5"}, "1", "0", {{-s4, H / 2, 0, Y(1)}, {3 * s4, Y(4), W, Y(5)}}},
        GeometryCase{"SingleValuesBetweenGaps", {"1", " ", "3", " ", "5"}, "1", "0", {{-s4, H / 2, 0, Y(1)}}},
        GeometryCase{"EdgeOfRange", {"1", "9.9E8"}, "1", "0", {{-W, H / 2, 0, Y(1)}, {0, Y(1), W, Y(9.9E8)}}},
        // Large values step up, large negative ones down, and the next line
        // comes back from the far point.
        GeometryCase{"OverRangeUp",
                     {"1", "2E9", "3"},
                     "1",
                     "0",
                     {{-s2, H / 2, 0, Y(1)}, {0, Y(1), s2, Y(1) - kFar}, {s2, Y(1) - kFar, W, Y(3)}}},
        GeometryCase{"OverRangeDown",
                     {"1", "-2E9", "3"},
                     "1",
                     "0",
                     {{-s2, H / 2, 0, Y(1)}, {0, Y(1), s2, Y(1) + kFar}, {s2, Y(1) + kFar, W, Y(3)}}},
        GeometryCase{"OverRangeAfterAGap",
                     {"1", " ", "2E9", "3"},
                     "1",
                     "0",
                     {{-W / 3, H / 2, 0, Y(1)}, {2 * W / 3, Y(2E9), W, Y(3)}}},
        GeometryCase{"SingleSample", {"7"}, "1", "0", {{0, Y(7), 0, Y(7)}}}),
    [](const auto& info) { return std::string(info.param.what); });

// The cursor shows the stored text of the sample under the slider, not a reformatted number: " "
// at row 150 and "+100.0E-3" at row 100.
TEST_F(RecordDraw, TheCursorShowsTheStoredTextOfTheSampleOfTheLastDraw) {
    Texts ch1;
    for (int i = 1; i <= 300; ++i) ch1.emplace_back(i == 150 ? std::string(" ") : "+" + std::to_string(i) + ".0E-3");
    WriteChannelRecord("Record1.mdb", ch1);
    WriteRecordFile(InDb("Record2.mdb"), {});
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.draw_start->setText("100");
    d.draw_stop->setText("200");
    d.draw_limit->setChecked(true);
    d.Command1->click();
    EXPECT_EQ(d.Slider1->minimum(), 100);
    EXPECT_EQ(d.Slider1->maximum(), 200);
    EXPECT_EQ(d.Text1->text(), "100");
    EXPECT_EQ(d.show_value->text(), "+100.0E-3");

    d.Slider1->setValue(150);
    EXPECT_EQ(d.show_value->text(), " ");
    // Another channel chosen without Draw: the cursor stays on CH1.
    d.Combo_chan->setListIndex(1);
    d.Slider1->setValue(151);
    EXPECT_EQ(d.Text1->text(), "151");
    EXPECT_EQ(d.show_value->text(), "+151.0E-3");

    // An empty record: the slider keeps its range, the sample has no row.
    Choose("Record2.mdb");
    // Drawing the empty record is refused. The slider keeps its range and position (151), and the
    // value box is cleared because the record has no row there.
    d.draw_all->setChecked(true);
    messages.clear();
    d.Command1->click();
    EXPECT_EQ(messages, (QStringList{"The Record is NULL."}));
    EXPECT_TRUE(d.Slider1->isEnabled());
    EXPECT_EQ(d.Text1->text(), "151");
    EXPECT_EQ(d.show_value->text(), "");
}

// Whether a line edit shows its whole text without scrolling it.
bool ShowsWholeText(const QLineEdit* e) {
    // Rebuilds the content rectangle the style gives the line edit, minus its text margins. It
    // assumes 2 pixels of inner margin on each side, and the text must be strictly narrower than
    // what is left.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    const int lineEditMargin = 2;  // each side of the text inside the contents
    return QFontMetrics(e->font()).horizontalAdvance(e->text()) < r.width() - 2 * lineEditMargin;
}

// Range 20000..25001 (difference 5001) is allowed, putting a five-digit position on the slider.
// INT_MAX, ten digits, must fit as well.
TEST_F(RecordDraw, TheSampleNumberOfALongRecordIsShownWhole) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(25001));
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.draw_start->setText("20000");
    d.draw_stop->setText("25001");
    d.Command1->click();
    d.Slider1->setValue(25001);
    ASSERT_EQ(d.Text1->text(), "25001");
    EXPECT_TRUE(ShowsWholeText(d.Text1));
    // The slider's largest position too.
    d.Text1->setText(QString::number(INT_MAX));
    EXPECT_TRUE(ShowsWholeText(d.Text1));
}

// A channel is set first so that only the typed record name can cause the refusal.
TEST_F(RecordDraw, ATypedNameOutsideTheDbFolderOrOfNoFileOpensNothing) {
    WriteRecordFile(dir.filePath("Record1.mdb"), NumberedRows(3));
    WriteRecordFile(InDb("Record2.mdb"), NumberedRows(3));
    const QByteArray outside = FileBytes(dir.filePath("Record1.mdb"));
    Record_View_Draw& d = Draw();
    d.Combo_chan->setListIndex(0);
    // Each name leaves the db folder, names no file, or is an absolute path; all get the same
    // quoted message and open nothing.
    for (const QString typed : {"../Record1.mdb", "Record9.mdb", "db/../Record2.mdb", "/tmp/Record2.mdb"}) {
        messages.clear();
        d.Combo_record->setText(typed);
        d.Command1->click();
        EXPECT_EQ(messages, QStringList{"\"" + typed + "\" is not a record file of the db folder."});
    }
    EXPECT_TRUE(d.draw_pic->Drawn().empty());
    EXPECT_FALSE(d.Slider1->isEnabled());
    EXPECT_EQ(FileBytes(dir.filePath("Record1.mdb")), outside);
    // A plain name typed in is a choice like any other.
    messages.clear();
    d.Combo_record->setText("Record2.mdb");
    d.Command1->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(d.draw_pic->Drawn().size(), 3u);
}

// Three non-records: plain text, a DATA table with other fields, and a record whose last 1000
// bytes are overwritten. Each must be reported at the choice and at Draw, with the file unchanged.
TEST_F(RecordDraw, AFileThatIsNoRecordIsRefusedUntouched) {
    {
        QFile f(InDb("Record5.mdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a record");
    }
    // A table DATA of another program: numbered out of place, but no record's fields.
    SqliteShell(InDb("Record7.mdb"), "create table DATA (NUM text, CH1 text); insert into DATA values ('5', '1')");
    // A damaged record: its fields are there, its last rows are noise.
    WriteRecordFile(InDb("Record9.mdb"), NumberedRows(300));
    {
        QFile f(InDb("Record9.mdb"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() - 1000));
        QByteArray noise(1000, '\0');
        unsigned x = 12345;
        for (char& c : noise) {
            // A fixed-seed linear congruential sequence, so every run writes the same noise.
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 16);
        }
        f.write(noise);
    }
    // Told once at the choice and once at Draw.
    for (const QString name : {"Record5.mdb", "Record7.mdb", "Record9.mdb"}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        const QByteArray before = FileBytes(InDb(name));
        Choose(name);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(name));
        Draw().Command1->click();
        ASSERT_EQ(messages.size(), 2) << messages.join("\n").toStdString();
        EXPECT_TRUE(messages[1].startsWith(name + " cannot be drawn as a record")) << messages[1].toStdString();
        EXPECT_EQ(FileBytes(InDb(name)), before);
        EXPECT_TRUE(Draw().draw_pic->Drawn().empty());
    }
}

// Three Draws, each drawing 3 lines, give 9 lines in their colours: the first in 255 and the next
// two in 0x00FF00. Cancelling the colour dialog keeps the current colour.
TEST_F(RecordDraw, TracesPileUpInTheirColoursUntilClean) {
    WriteChannelRecord("Record1.mdb", {"1", "2", "3"});
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.Command1->click();
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x00FF00); };
    d.color_box->click();
    d.Command1->click();
    // Cancel keeps the colour the trace had.
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(); };
    d.color_box->click();
    EXPECT_EQ(d.TraceColor(), 0x00FF00u);
    d.Command1->click();
    const auto& lines = d.draw_pic->Drawn();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].color, 255u);
    EXPECT_EQ(lines[3].color, 0x00FF00u);
    EXPECT_EQ(lines[8].color, 0x00FF00u);
    // Drawn onto the picture's own image, so a repaint shows them again.
    const QImage shown = d.draw_pic->image();
    int green = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) green += shown.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_GT(green, 500);

    d.Command2->click();
    EXPECT_TRUE(d.draw_pic->Drawn().empty());
    // Command2 clears the line list and restores the grid in the top-left 583×334 region.
    EXPECT_EQ(d.draw_pic->image().copy(0, 0, 583, 334), RecordPicture::GridPicture());
}

// Only digits and Backspace are accepted; letters, '-', '.' and spaces are dropped as they are
// typed.
TEST_F(RecordDraw, RangeBoxesTakeDigitsAndBackspaceOnly) {
    Record_View_Draw& d = Draw();
    QTest::keyClicks(d.draw_start, "1a-2.5");
    EXPECT_EQ(d.draw_start->text(), "125");
    QTest::keyClick(d.draw_start, Qt::Key_Backspace);
    EXPECT_EQ(d.draw_start->text(), "12");
    QTest::keyClicks(d.draw_stop, " 9x");
    EXPECT_EQ(d.draw_stop->text(), "9");
}

// During the plot, a second Draw, a record choice and the slider change nothing shown. Exit
// (Command3) ends the plot and closes the form without a message.
TEST_F(RecordDraw, DuringAPlotDrawListAndSliderDoNothingAndExitEndsItFirst) {
    Texts ch1;
    for (int i = 1; i <= 50; ++i) ch1.emplace_back(std::to_string(i));
    WriteChannelRecord("Record1.mdb", ch1);
    WriteRecordFile(InDb("Record2.mdb"), NumberedRows(5));
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    int samplesBeforeExit = -1;
    // Runs inside the plot's first yield.
    QTimer::singleShot(0, &d, [&] {
        ASSERT_TRUE(d.Plotting());
        d.Command1->click();
        d.Combo_record->setListIndex(1);  // Record2: not opened now
        // The list keeps showing the record whose count and mode are shown.
        EXPECT_EQ(d.Combo_record->Text(), "Record1.mdb");
        d.Slider1->setValue(7);
        EXPECT_EQ(d.show_value->text(), "");
        EXPECT_EQ(d.Data_RecordCount->text(), "50");
        samplesBeforeExit = static_cast<int>(d.draw_pic->Drawn().size());
        d.Command3->click();
    });
    d.Command1->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    // The first yield comes after one line has been drawn.
    EXPECT_EQ(samplesBeforeExit, 1);
    // Exit closed the form once the plot had ended.
    EXPECT_FALSE(forms::isLoaded<Record_View_Draw>());
}

}  // namespace

