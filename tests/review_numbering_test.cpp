// Records written by other programs, with NUM texts this program never
// writes: every row they hold is shown on the page, in the CSV and in the
// plot, and under the sample cursor; a record as this program writes it is
// never rewritten by looking at it.
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "common/dialogs.h"
#include "common/flexgrid.h"
#include "common/vbcombo.h"
#include "record_review/record_access.h"
#include "record_review/record_picture.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "support/record_helpers.h"
#include "support/review_helpers.h"

namespace {

using Nums = std::vector<std::optional<std::string>>;

// Used below as y2 = H / 2 - value * H / 10, so a value of 0 lands at 2505 and each unit lies 501
// lower; row 3, holding 2, is expected at 2505 - 1002 = 1503.
constexpr double H = 5010;  // the picture's height in twips

// WriteRecordFile stores "+i.00000000E+00" in every channel of the row of index i.
std::string ValueOfRow(int position) { return "+" + std::to_string(position - 1) + ".00000000E+00"; }

// One way of numbering rows that this program does not write itself, together with the SQL that
// finishes the file.
struct OddNums {
    // Names the test instance and is all that PrintTo shows of the case.
    const char* what;
    // One NUM text for each row, in row order; every entry here is engaged, so no row lacks NUM.
    Nums nums;
    std::string sql;  // run on the file after it is written, if any
};

// gtest calls this to print a parameter, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const OddNums& c, std::ostream* os) { *os << c.what; }

// The table made anew, its rows kept, with NUM declared as `num`.
std::string NumDeclaredAs(const std::string& num) {
    // NUM comes first, then Time, then Ch1 to Ch20, all TEXT: 22 columns in the order
    // WriteRecordFile uses, which the "select *" copy below relies on.
    std::string fields = num + ", Time TEXT";
    for (int c = 1; c <= 20; ++c) fields += ", Ch" + std::to_string(c) + " TEXT";
    // SQLite cannot change a column's declared type in place, so the table is rebuilt. Copying in
    // rowid order keeps the rows in their old order, and the new declaration's affinity may
    // convert NUM as it is inserted.
    return "alter table DATA rename to OLD; create table DATA (" + fields +
           "); insert into DATA select * from OLD order by rowid; drop table OLD";
}

// A NUM field whose comparisons ignore trailing blanks.
std::string NumIgnoringTrailingBlanks() { return NumDeclaredAs("NUM TEXT COLLATE RTRIM"); }

// Each instance writes a record whose NUM texts differ from the plain counts that this program
// writes.
class OddNumTexts : public ReviewTest, public ::testing::WithParamInterface<OddNums> {
protected:
    // The case's SQL runs only after WriteRecordFile has made the file, so it can rebuild or patch
    // the table that was just written.
    void WriteOdd(const QString& file) {
        WriteRecordFile(InDb(file), GetParam().nums);
        if (!GetParam().sql.empty()) SqliteShell(InDb(file), QString::fromStdString(GetParam().sql));
    }
    // The number of rows written, which is one for each NUM text.
    int Rows() const { return static_cast<int>(GetParam().nums.size()); }
};

// The check that matters is that each row is found by its position, whatever its NUM text says, in
// the grid, the CSV export, the plot and the cursor.
TEST_P(OddNumTexts, EveryRowIsOnThePageInTheCsvAndInThePlot) {
    WriteOdd("Record1.mdb");
    Select("Record1.mdb");
    View().Command2->click();
    const FlexGrid* g = View().MSFlexGrid1;
    // Two heading rows come before the data, so data row k sits in grid row k + 1.
    ASSERT_EQ(g->Rows(), Rows() + 2);
    for (int k = 1; k <= Rows(); ++k) {
        SCOPED_TRACE(k);
        // Column 0 shows the plain count k even where the stored text was, for instance, " 3" or
        // "004".
        EXPECT_EQ(g->TextMatrix(k + 1, 0), QString::number(k));
        EXPECT_EQ(g->TextMatrix(k + 1, 1), "2026/01/02 03:04:05");
        EXPECT_EQ(g->TextMatrix(k + 1, 21), QString::fromStdString(ValueOfRow(k)));
    }
    QStringList nums;
    for (int k = 1; k <= Rows(); ++k) nums << QString::number(k);
    // After opening, the file reads back plain 1 to n in row order; for example, the tenth row of
    // the first case must read 10.
    EXPECT_EQ(SqliteShell(InDb("Record1.mdb"), "select NUM from DATA order by rowid"), nums);

    const QString csv = dir.filePath("page.csv");
    // The save dialog is replaced, so the export writes straight to csv without asking.
    SetSaveFileHandler([&](const SaveFileDialogSpec&) { return std::optional<QString>(csv); });
    View().Command5->click();
    const QList<QByteArray> lines = FileBytes(csv).split('\n');
    ASSERT_EQ(lines.size(), Rows() + 2);  // heading, the rows, nothing after the last line end
    // For example, data row 2 must begin "2","2026/01/02 03:04:05","+1.00000000E+00", which is
    // NUM, Time and Ch1, each quoted.
    for (int k = 1; k <= Rows(); ++k)
        EXPECT_TRUE(lines[k].startsWith("\"" + QByteArray::number(k) + "\",\"2026/01/02 03:04:05\",\"" +
                                        QByteArray::fromStdString(ValueOfRow(k)) + "\""))
            << lines[k].toStdString();

    // The plot, of a copy that no window has renumbered yet.
    WriteOdd("Record2.mdb");
    Record_View_Draw& d = Draw();
    // Only channel CH1 is plotted, so the drawing holds exactly one line per row.
    Choose("Record2.mdb", "CH1");
    d.Command1->click();
    const std::vector<DrawnLine>& drawn = d.draw_pic->Drawn();
    ASSERT_EQ(drawn.size(), std::size_t(Rows()));
    for (int k = 1; k <= Rows(); ++k)
        EXPECT_DOUBLE_EQ(drawn[std::size_t(k - 1)].y2, H / 2 - (k - 1) * H / 10) << k;
    for (int k = 1; k <= Rows(); ++k) {
        // Slider position k must select row k, so its Ch1 text is shown unchanged.
        d.Slider1->setValue(k);
        EXPECT_EQ(d.show_value->text().toStdString(), ValueOfRow(k)) << k;
    }
    // No message box may appear in any of the steps above, including the open that renumbered the
    // file.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

// Wraps each text in an engaged optional, so no row written from the result is missing its NUM.
Nums Numbered(std::initializer_list<const char*> texts) {
    Nums n;
    for (const char* t : texts) n.emplace_back(t);
    return n;
}

// Each instance takes its test name from what. In StoredAsBytes the third row's NUM becomes a blob
// literal, so its stored type is blob rather than text. The RTRIM case pairs a trailing blank with
// a field whose comparisons drop that blank.
INSTANTIATE_TEST_SUITE_P(
    Records, OddNumTexts,
    ::testing::Values(
        OddNums{"TenthWithDExponent", Numbered({"1", "2", "3", "4", "5", "6", "7", "8", "9", "1D1"}), ""},
        OddNums{"Exponent", Numbered({"1e0", "2", "3"}), ""},
        OddNums{"Decimals", Numbered({"1", "2.0", "3"}), ""},
        OddNums{"LeadingBlank", Numbered({"1", "2", " 3"}), ""},
        OddNums{"TrailingBlank", Numbered({"1", "2 ", "3"}), ""},
        OddNums{"TrailingBlankInAFieldThatIgnoresIt", Numbered({"1", "2 ", "3"}), NumIgnoringTrailingBlanks()},
        OddNums{"LeadingZeros", Numbered({"1", "2", "3", "004"}), ""},
        OddNums{"Sign", Numbered({"+1", "2"}), ""},
        OddNums{"StoredAsBytes", Numbered({"1", "2", "3"}), "update DATA set NUM = X'33' where rowid = 3"}),
    [](const auto& info) { return std::string(info.param.what); });

class Numbering : public ReviewTest {};

// A record another tool made with a numeric NUM field, which keeps "1" as the
// number 1 or 1.0.
struct NumericField {
    const char* what;
    // The NUM column declaration handed to NumDeclaredAs; its affinity decides how "1" is stored.
    const char* declared;
    // The single result that "select distinct typeof(NUM)" must give once the table has been
    // rebuilt.
    const char* stored;  // typeof(NUM)
};

void PrintTo(const NumericField& c, std::ostream* os) { *os << c.what; }

class NumericNum : public ReviewTest, public ::testing::WithParamInterface<NumericField> {};

TEST_P(NumericNum, ANumberedRecordIsShownWholeAndNeverRewritten) {
    const QString path = InDb("Record1.mdb");
    WriteRecordFile(path, NumberedRows(30));
    // Rebuilding converts every NUM text into the field's numeric type; the ASSERT below stops the
    // test if any row kept another type.
    SqliteShell(path, QString::fromStdString(NumDeclaredAs(GetParam().declared)));
    ASSERT_EQ(SqliteShell(path, "select distinct typeof(NUM) from DATA"), QStringList{GetParam().stored});
    // The bytes and the modification time are taken before any window opens the file, so both
    // checks at the end cover the view, the draw and the cursor.
    const QByteArray before = FileBytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();

    Select("Record1.mdb");
    View().Command2->click();
    const FlexGrid* g = View().MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 32);
    for (int k = 1; k <= 30; ++k) EXPECT_EQ(g->TextMatrix(k + 1, 21).toStdString(), ValueOfRow(k)) << k;

    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    // The record count counts every row of the file, here 30.
    EXPECT_EQ(d.Data_RecordCount->text(), "30");
    d.Command1->click();
    const std::vector<DrawnLine>& drawn = d.draw_pic->Drawn();
    ASSERT_EQ(drawn.size(), 30u);
    // The last row holds 29, so its line is expected at 2505 - 29 * 501 = -12024.
    EXPECT_DOUBLE_EQ(drawn[29].y2, H / 2 - 29 * H / 10);
    d.Slider1->setValue(17);
    EXPECT_EQ(d.show_value->text().toStdString(), ValueOfRow(17));

    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    // Both must be identical: a numbered numeric field counts as in order and is never rewritten.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST_P(NumericNum, NumbersOutOfPlaceAreRenumberedOnceByValue) {
    const QString path = InDb("Record1.mdb");
    // Row 3 has no NUM and row 4 is numbered 9; once the row without NUM is deleted, only row 4 is
    // out of place.
    WriteRecordFile(path, {"1", "2", std::nullopt, "9"});
    SqliteShell(path, QString::fromStdString(NumDeclaredAs(GetParam().declared)));
    // Which rows are written to.
    SqliteShell(path, "create table WRITTEN (r); "
                      "create trigger T after update on DATA begin insert into WRITTEN values (old.rowid); end");
    // The trigger created above logs the old rowid of every row that an UPDATE touches.
    Select("Record1.mdb");
    View().Command2->click();
    EXPECT_EQ(messages, QStringList{"1 row without NUM was removed from Record1.mdb."});
    EXPECT_EQ(View().MSFlexGrid1->Rows(), 5);
    // Only rowid 4 was updated: the delete fires no update trigger, and rows 1 and 2 were already
    // in place.
    EXPECT_EQ(SqliteShell(path, "select r from WRITTEN"), QStringList{"4"});
    // NUM is compared as a number and its type is read back, so the renumbered "9" must now equal
    // 3 and keep the field's type, for example "0|0|1|real".
    EXPECT_EQ(SqliteShell(path, "select NUM = 1, NUM = 2, NUM = 3, typeof(NUM) from DATA order by rowid"),
              (QStringList{QString("1|0|0|%1").arg(GetParam().stored), QString("0|1|0|%1").arg(GetParam().stored),
                           QString("0|0|1|%1").arg(GetParam().stored)}));

    // Looked at again, and plotted: nothing more is written.
    messages.clear();
    // Snapshot after the one renumbering; the second view and the draw must leave these bytes as
    // they are.
    const QByteArray renumbered = FileBytes(path);
    Select("Record1.mdb");
    View().Command2->click();
    Choose("Record1.mdb");
    Draw().Command1->click();
    EXPECT_EQ(Draw().draw_pic->Drawn().size(), 3u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    EXPECT_EQ(FileBytes(path), renumbered);
}

// A NUMERIC field stores whole-number text as an integer, so that case expects "integer" just as
// the INTEGER case does.
INSTANTIATE_TEST_SUITE_P(Fields, NumericNum,
                         ::testing::Values(NumericField{"Real", "NUM REAL", "real"},
                                           NumericField{"Integer", "NUM INTEGER", "integer"},
                                           NumericField{"Numeric", "NUM NUMERIC", "integer"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The bytes and the modification time are compared across the view, the draw and a cursor move.
TEST_F(Numbering, ACleanRecordIsNeverRewrittenByLookingAtIt) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(30));
    const QByteArray before = FileBytes(InDb("Record1.mdb"));
    const QDateTime modified = QFileInfo(InDb("Record1.mdb")).lastModified();
    Select("Record1.mdb");
    View().Command2->click();
    ASSERT_EQ(View().MSFlexGrid1->Rows(), 32);
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.Command1->click();
    ASSERT_EQ(d.draw_pic->Drawn().size(), 30u);
    d.Slider1->setValue(17);
    EXPECT_EQ(d.show_value->text().toStdString(), ValueOfRow(17));
    EXPECT_EQ(FileBytes(InDb("Record1.mdb")), before);
    EXPECT_EQ(QFileInfo(InDb("Record1.mdb")).lastModified(), modified);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

TEST_F(Numbering, TheCursorChecksARecordChangedSinceTheDrawOnceAndThenFindsItsRowsWithoutChecking) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(40));
    Record_View_Draw& d = Draw();
    Choose("Record1.mdb");
    d.Command1->click();
    // Reads the check counter after the draw; the cursor moves that follow must not raise it.
    const long long drawn = review::RecordChecks();
    for (int k : {3, 20, 40}) {
        d.Slider1->setValue(k);
        EXPECT_EQ(d.show_value->text().toStdString(), ValueOfRow(k));
    }
    EXPECT_EQ(review::RecordChecks(), drawn);

    struct Change {
        const char* what;
        const char* sql;
        std::vector<std::pair<int, std::string>> shown;  // slider position, value shown
    };
    // The first change edits a value and keeps NUM in order. The second puts a non-number into row
    // 7's NUM; the cursor still finds rows by position and shows an empty value at position 7.
    const Change changes[] = {
        {"a value, the record stays numbered", "update DATA set Ch1 = 'new' where rowid = 10",
         {{10, "new"}, {11, ValueOfRow(11)}, {39, ValueOfRow(39)}, {10, "new"}}},
        {"a NUM out of place", "update DATA set NUM = 'x' where rowid = 7",
         {{8, ValueOfRow(8)}, {7, ""}, {30, ValueOfRow(30)}, {6, ValueOfRow(6)}}},
    };
    long long checks = drawn;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // The file is changed after the draw, behind the window's back.
        SqliteShell(InDb("Record1.mdb"), c.sql);
        for (const auto& [k, value] : c.shown) {
            d.Slider1->setValue(k);
            EXPECT_EQ(d.show_value->text().toStdString(), value) << k;
        }
        // Each change costs exactly one check, however many slider moves follow it; the first move
        // sees the change, and the later moves find their rows without checking.
        EXPECT_EQ(review::RecordChecks(), ++checks);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

}  // namespace
