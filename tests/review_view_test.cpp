// The Record View window: listing, opening and paging a record, deleting
// record files, and records that cannot be shown.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include "app/form1.h"
#include "scan_run/scan_run.h"
#include "common/flexgrid.h"
#include "platform/recorddb/recorddb.h"
#include "record_review/record_view_form.h"
#include "scan_run/record_database.h"
#include "support/record_helpers.h"
#include "support/review_helpers.h"

namespace {

using Nums = std::vector<std::optional<std::string>>;

class RecordView : public ReviewTest {
protected:
    // The file names as they stand in the list, in the list's order.
    QStringList Listed() {
        QStringList out;
        for (int i = 0; i < View().List1->count(); ++i) out << View().List1->item(i)->text();
        return out;
    }
    QString Cell(int r, int c) { return View().MSFlexGrid1->TextMatrix(r, c); }
    // The grid row as one text, cells joined by "|".
    QString GridRow(int r) {
        QStringList cells;
        // 22 columns: scan count, time, then the 20 channels.
        for (int c = 0; c < 22; ++c) cells << Cell(r, c);
        return cells.join(QLatin1Char('|'));
    }
};

// What the page shows after each paging step.
struct Page {
    const char* step;  // "Open", "Next" or "Previous"
    int first, last;   // NUM of the first and the last grid row
    // The expected enabled states of Previous and Next after this step.
    bool prevOn, nextOn;
};

// The number of rows written, and the pages expected in the order they are visited.
struct PagingCase {
    int rows;
    std::vector<Page> pages;
};

class RecordPaging : public RecordView, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(RecordPaging, PagesOfAThousandRowsWithTheButtonsOfEachPage) {
    const PagingCase& pc = GetParam();
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(pc.rows));
    Record_View_Form& v = View();
    for (const Page& p : pc.pages) {
        SCOPED_TRACE(p.step);
        const QString step = QString::fromLatin1(p.step);
        if (step == "Open") {
            Select("Record1.mdb");
            v.Command2->click();
        } else if (step == "Next") {
            // Asserting first means a disabled button is never clicked, and a wrong state stops
            // the step sequence.
            ASSERT_TRUE(v.next_DB->isEnabled());
            v.next_DB->click();
        } else {
            ASSERT_TRUE(v.prev_DB->isEnabled());
            v.prev_DB->click();
        }
        const FlexGrid* g = v.MSFlexGrid1;
        // The page rows plus two headings; for the second page of 1001 rows, 1001 - 1001 + 3 gives
        // 3.
        ASSERT_EQ(g->Rows(), p.last - p.first + 3);
        EXPECT_EQ(Cell(2, 0), QString::number(p.first));
        EXPECT_EQ(Cell(g->Rows() - 1, 0), QString::number(p.last));
        // WriteRecordFile puts the row's index into every channel.
        EXPECT_EQ(Cell(g->Rows() - 1, 21), QStringLiteral("+%1.00000000E+00").arg(p.last - 1));
        EXPECT_EQ(v.prev_DB->isEnabled(), p.prevOn);
        EXPECT_EQ(v.next_DB->isEnabled(), p.nextOn);
        // RecordTotal counts the whole file, not just the page on screen.
        EXPECT_EQ(v.RecordTotal, pc.rows);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

// The row counts sit around the page size of 1000: 999 and 1000 fit on one page, 1001 spills a
// single row onto a second page, and 2001 needs a third.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordPaging,
    ::testing::Values(PagingCase{999, {{"Open", 1, 999, false, false}}},
                      PagingCase{1000, {{"Open", 1, 1000, false, false}}},
                      PagingCase{1001,
                                 {{"Open", 1, 1000, false, true},
                                  {"Next", 1001, 1001, true, false},
                                  {"Previous", 1, 1000, false, true}}},
                      PagingCase{2000, {{"Open", 1, 1000, false, true}, {"Next", 1001, 2000, true, false}}},
                      PagingCase{2001,
                                 {{"Open", 1, 1000, false, true},
                                  {"Next", 1001, 2000, true, true},
                                  {"Next", 2001, 2001, true, false}}}),
    [](const auto& info) { return "Rows" + std::to_string(info.param.rows); });

TEST_F(RecordView, LoadShowsTheHeadingsAndTheRecordFilesOfTheDbFolderByName) {
    WriteRecordFile(InDb("Record2.mdb"), NumberedRows(1));
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(1));
    WriteRecordFile(InDb("Other.mdb"), NumberedRows(1));
    WriteRecordFile(InDb("Record3.MDB"), NumberedRows(1));
    WriteRecordFile(InDb(".Record4.mdb"), NumberedRows(1));
    QFile(InDb("notes.txt")).open(QIODevice::WriteOnly);
    // Only lower-case ".mdb" files whose names do not start with a dot are listed, sorted by name;
    // Record3.MDB, .Record4.mdb and notes.txt are left out.
    EXPECT_EQ(Listed(), (QStringList{"Other.mdb", "Record1.mdb", "Record2.mdb"}));

    const FlexGrid* g = View().MSFlexGrid1;
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->Cols(), 22);
    EXPECT_EQ(g->FixedRows(), 2);
    EXPECT_EQ(g->FixedCols(), 2);
    // Row 0 holds group headings; the spans checked below merge "Scan" over columns 0 and 1 and
    // "Channel" over columns 2 to 21.
    EXPECT_EQ(GridRow(0), "Scan|Scan|" + QStringList(20, "Channel").join("|"));
    EXPECT_EQ(Cell(1, 0), "Scan Cycle");
    EXPECT_EQ(Cell(1, 1), "Time");
    EXPECT_EQ(Cell(1, 21), "CH 20");
    EXPECT_EQ(g->ColWidth(1), 2000);
    EXPECT_EQ(g->ColWidth(2), 1500);
    EXPECT_EQ(g->columnSpan(0, 0), 2);
    EXPECT_EQ(g->columnSpan(0, 2), 20);
    // No record is open yet, so both paging buttons are off.
    EXPECT_FALSE(View().prev_DB->isEnabled());
    EXPECT_FALSE(View().next_DB->isEnabled());
}

TEST_F(RecordView, AnEmptyRecordAndOpenWithoutSelectionKeepThePageOnScreen) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(1001));
    WriteRecordFile(InDb("Record2.mdb"), {});
    Record_View_Form& v = View();
    Select("Record1.mdb");
    v.Command2->click();
    // The list is filled again by Open: nothing is selected now.
    v.Command2->click();
    EXPECT_EQ(messages, QStringList{"Please select a Record."});
    // The page loaded by the first Open still pages normally, so Next reaches row 1001.
    v.next_DB->click();
    EXPECT_EQ(Cell(2, 0), "1001");

    Select("Record2.mdb");
    v.Command2->click();
    EXPECT_EQ(messages.last(), "The Record is NULL");
    // The empty record leaves only the headings and turns both buttons off, but CurrentDbPath
    // still moves to Record2.
    EXPECT_EQ(v.MSFlexGrid1->Rows(), 2);
    EXPECT_FALSE(v.prev_DB->isEnabled());
    EXPECT_FALSE(v.next_DB->isEnabled());
    EXPECT_EQ(v.CurrentDbPath, InDb("Record2.mdb"));
}

TEST_F(RecordView, OpeningRenumbersTheFileAndShowsEveryRowItKeeps) {
    // The row without NUM is deleted, "02" becomes "2" and "9" becomes "3".
    std::vector<std::vector<std::optional<std::string>>> rows = {
        {"1", "t1", "a"}, {std::nullopt, "t-", "gone"}, {"02", "t2", "b"}, {"9", "t3", "c"}};
    // Each row is NUM, Time, Ch1; the second row's NUM is null.
    WriteRecordRows(InDb("Record1.mdb"), rows);
    Select("Record1.mdb");
    View().Command2->click();
    EXPECT_EQ(messages, QStringList{"1 row without NUM was removed from Record1.mdb."});
    ASSERT_EQ(View().MSFlexGrid1->Rows(), 5);
    EXPECT_EQ(GridRow(2).section('|', 0, 2), "1|t1|a");
    EXPECT_EQ(GridRow(3).section('|', 0, 2), "2|t2|b");
    EXPECT_EQ(GridRow(4).section('|', 0, 2), "3|t3|c");
    // The renumbering is written to the file itself, not only to the grid.
    EXPECT_EQ(SqliteShell(InDb("Record1.mdb"), "select NUM from DATA order by rowid"),
              (QStringList{"1", "2", "3"}));

    // Changed behind the window's back: it is checked again, not read from
    // what it held before.
    SqliteShell(InDb("Record1.mdb"), "update DATA set NUM=NULL where Ch1='a'");
    Select("Record1.mdb");
    View().Command2->click();
    // The reopened file is checked again: the row with Ch1 'a' now lacks NUM and is removed, and
    // the rows left are numbered 1 and 2.
    ASSERT_EQ(View().MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(GridRow(2).section('|', 0, 2), "1|t2|b");
    EXPECT_EQ(GridRow(3).section('|', 0, 2), "2|t3|c");
}

TEST_F(RecordView, DeletedAsksWithTheEntryAndRemovesTheFileAndItsJournal) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(2));
    WriteRecordFile(InDb("Other.mdb"), NumberedRows(2));
    Record_View_Form& v = View();

    Select("Other.mdb");  // lacks "Record": ignored without a word
    v.Command3->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(InDb("Other.mdb")));

    Select("Record1.mdb");
    // Answering No leaves the file. The question is asked with the entry's name and an empty
    // title.
    answer = [](const QString&, MsgButtons) { return MsgResult::No; };
    v.Command3->click();
    EXPECT_EQ(messages, QStringList{"Will you delete the \"Record1.mdb\"?"});
    EXPECT_EQ(messageTitles, QStringList{QString()});
    EXPECT_TRUE(QFileInfo::exists(InDb("Record1.mdb")));

    // A journal file beside the record must go along with it.
    QFile(InDb("Record1.mdb-journal")).open(QIODevice::WriteOnly);
    // With the answer handler cleared, the question's default lets the delete go ahead.
    answer = nullptr;
    Select("Record1.mdb");
    v.Command3->click();
    EXPECT_FALSE(QFileInfo::exists(InDb("Record1.mdb")));
    EXPECT_FALSE(QFileInfo::exists(InDb("Record1.mdb-journal")));
    // The list is refilled after the delete, so the removed file no longer appears.
    EXPECT_EQ(Listed(), QStringList{"Other.mdb"});
}

TEST_F(RecordView, DeletedRefusesTheRecordThatARunIsWriting) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(2));
    ScanRun& f = F().run();
    // The record is made to look like one a run is writing to: its path is set, a handle is open
    // and RunInProgress is true.
    f.DbPath[0] = InDb("Record1.mdb");
    f.RecordDb[0] = recorddb::engine().OpenDatabase(RecordFileArg(f.DbPath[0]));
    f.RunInProgress = true;
    Select("Record1.mdb");
    View().Command3->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Record1.mdb"));
    // The refusal names both the file and the running run.
    EXPECT_TRUE(messages[0].contains("run in progress"));
    EXPECT_TRUE(QFileInfo::exists(InDb("Record1.mdb")));

    // It can still be viewed; the pass finds it clean and writes nothing.
    const QByteArray before = FileBytes(InDb("Record1.mdb"));
    Select("Record1.mdb");
    View().Command2->click();
    EXPECT_EQ(View().MSFlexGrid1->Rows(), 4);
    EXPECT_EQ(FileBytes(InDb("Record1.mdb")), before);

    // Once the run has ended and its handle is released, the same delete succeeds.
    f.RunInProgress = false;
    f.RecordDb[0].reset();
    Select("Record1.mdb");
    View().Command3->click();
    EXPECT_FALSE(QFileInfo::exists(InDb("Record1.mdb")));
}

TEST_F(RecordView, AFileThatIsNoRecordIsRefusedAndLeftAsItWas) {
    WriteRecordFile(InDb("Record1.mdb"), NumberedRows(3));
    {
        QFile f(InDb("Record5.mdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is a text file, not a record\n");
    }
    // Record6 is a database, but it has no DATA table.
    SqliteShell(InDb("Record6.mdb"), "create table OTHER (NUM text); insert into OTHER values (NULL)");
    // A table DATA of another program: numbered out of place, but no record's fields.
    SqliteShell(InDb("Record7.mdb"), "create table DATA (NUM text, Note text); insert into DATA values ('5', 'x')");
    // A folder named like a record is there, but is no file.
    ASSERT_TRUE(QDir(DbFolder()).mkdir("Record8.mdb"));
    struct Case {
        QString name;
        QString reason;  // how the message ends
    };
    const Case cases[] = {
        {"Record5.mdb", "file is not a database"},
        {"Record6.mdb", "no table DATA"},
        {"Record7.mdb", "table DATA has no field Time; it is not a record"},
        {"Record8.mdb", "OpenDatabase: not a file"},
    };
    Record_View_Form& v = View();
    Select("Record1.mdb");
    // A real record is opened first, so each refusal can be checked against a page already on
    // screen.
    v.Command2->click();
    for (const Case& c : cases) {
        const QString& name = c.name;
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        const QByteArray before = FileBytes(InDb(name));
        Select(name);
        v.Command2->click();
        ASSERT_EQ(messages.size(), 1);
        // The message always starts with the same first line and ends with the reason particular
        // to the case.
        EXPECT_TRUE(messages[0].startsWith(name + " cannot be shown as a record; it was left unchanged.\n"))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith(c.reason)) << messages[0].toStdString();
        // Even a refused file must keep its exact bytes.
        EXPECT_EQ(FileBytes(InDb(name)), before);
        // The record on screen stays, and so does its paging.
        EXPECT_EQ(v.MSFlexGrid1->Rows(), 5);
        EXPECT_EQ(v.CurrentDbPath, InDb("Record1.mdb"));
    }
}

}  // namespace
