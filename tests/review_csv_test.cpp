// The page on screen written as CSV: the bytes, read back by a CSV reader,
// the save dialog's settings, and failures the operator has to hear about.
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include "common/dialogs.h"
#include "record_review/record_view_form.h"
#include "support/record_helpers.h"
#include "support/review_helpers.h"

namespace {

// The heading line as the operator's spreadsheet expects it.
const QByteArray kHeading =
    "\"Scan Cycle\",\"Time\",\"CH 1\",\"CH 2\",\"CH 3\",\"CH 4\",\"CH 5\",\"CH 6\",\"CH 7\",\"CH 8\",\"CH 9\","
    "\"CH 10\",\"CH 11\",\"CH 12\",\"CH 13\",\"CH 14\",\"CH 15\",\"CH 16\",\"CH 17\",\"CH 18\",\"CH 19\","
    "\"CH 20\"\r\n";
const QByteArray kEmptyRow =
    "\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";

class RecordCsv : public ReviewTest {
protected:
    // Answers the save dialog with `name` and keeps what it was asked with.
    void SaveAs(const std::optional<QString>& name) {
        SetSaveFileHandler([this, name](const SaveFileDialogSpec& spec) {
            asked.push_back(spec);
            return name;
        });
        View().Command5->click();
    }
    std::vector<SaveFileDialogSpec> asked;
};

TEST_F(RecordCsv, BeforeAnyRecordTheHeadingAndOneEmptyRowAreWritten) {
    ASSERT_EQ(kHeading.size(), 172);  // 170 characters and CR LF
    ASSERT_EQ(kEmptyRow.size(), 67);
    const QString out = dir.filePath("page");
    SaveAs(out);
    EXPECT_EQ(FileBytes(out + ".csv"), kHeading + kEmptyRow);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].defaultSuffix, "csv");
    EXPECT_EQ(asked[0].filter, "*.csv");
    EXPECT_TRUE(asked[0].confirmOverwrite);
    EXPECT_EQ(asked[0].fileName, QString());
    // The dialog opens with the name chosen last.
    SaveAs(out + ".csv");
    EXPECT_EQ(asked[1].fileName, out + ".csv");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecordCsv, ThePageIsWrittenAsShownAndReadsBackCellForCell) {
    // A quote inside a reading, a channel without a value, and a NUM text
    // ("02") that opening rewrites as "2".
    auto row = [](const char* num, const char* ch1, const char* ch2) {
        std::vector<std::optional<std::string>> r{std::string(num), std::string("2026/01/02 03:04:05"),
                                                  std::string(ch1), std::string(ch2)};
        for (int c = 3; c <= 20; ++c) r.emplace_back("x");
        return r;
    };
    WriteRecordRows(InDb("Record1.mdb"), {row("1", "say \"hi\"", " "), row("02", "b", "c"), row("3", "+1.5E+00", "")});
    Select("Record1.mdb");
    View().Command2->click();
    const QString out = dir.filePath("page.csv");
    SaveAs(out);

    const QByteArray x18 = QByteArray(",\"x\"").repeated(18);
    const QByteArray expected = kHeading +
                                "\"1\",\"2026/01/02 03:04:05\",\"say \"\"hi\"\"\",\" \"" + x18 + "\r\n" +
                                "\"2\",\"2026/01/02 03:04:05\",\"b\",\"c\"" + x18 + "\r\n" +
                                "\"3\",\"2026/01/02 03:04:05\",\"+1.5E+00\",\"\"" + x18 + "\r\n";
    EXPECT_EQ(FileBytes(out), expected);

    // Another CSV reader sees the cells the grid shows.
    QProcess p;
    p.start("/usr/bin/sqlite3", {":memory:", "-cmd", ".import --csv " + out + " page", "-cmd", ".mode quote",
                                 "select \"Scan Cycle\", \"CH 1\", \"CH 2\", \"CH 20\" from page"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"'1','say \"hi\"',' ','x'", "'2','b','c','x'", "'3','+1.5E+00','','x'"}));
}

TEST_F(RecordCsv, CancelWritesNothingAndAFailedWriteIsReportedWithTheFileName) {
    SaveAs(std::nullopt);
    EXPECT_TRUE(messages.isEmpty());

    const QString missing = dir.filePath("no-such-folder/page.csv");
    SaveAs(missing);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A full disc: the bytes do not fit.
    const QString full = dir.filePath("full.csv");
    ASSERT_TRUE(QFile::link("/dev/full", full));
    SaveAs(full);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(full));
}

}  // namespace
