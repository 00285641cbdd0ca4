// The scan row store: currents of DCI/ACI channels, the live value cells, the
// record row, the yield, and the scan log and data table with their last 160
// scans.
#include <QAccessible>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "live_display/data_table.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"
#include "support/screen_reader.h"

namespace {

const QDateTime kStamp(QDate(2026, 12, 14), QTime(15, 4, 5));

class RowStoreTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        F();
    }

    // The run's preparation of one slot.
    void Prepare(std::int16_t slot, const QString& record) {
        DeviceDatabase[slot] = record;
        F().CreateRecordDatabase(slot);
        F().run().RowCount[slot] = 0;
        if (record != "0") F().OpenRecordDatabase(slot);
    }

    void Store(std::int16_t slot) {
        F().run().ScanTime = kStamp;
        F().StoreScanRow(slot);
        F().AppendDataTableRow(slot);
    }

    FlexGrid* Table(int slot) { return forms::get<DATA_Table>().MSFlexGrid1[slot]; }
    FlexGrid* Log(int slot) { return F().MSFlexGrid2[slot]; }

    QStringList Column(const QString& record, const QString& field) {
        return SqliteShell(DbFolder() + "/" + record + ".mdb", "SELECT " + field + " FROM DATA ORDER BY rowid");
    }
};

TEST_F(RowStoreTest, CurrentChannelsAreStoredAsCurrentsEverywhere) {
    SetUpDevice(0, 0, 20, "DCV");
    struct Case {
        int channel;
        const char* function;
        double shunt, offset;
        QString reading, stored;
    };
    const Case cases[] = {
        {0, "DCI", 10, 0.001, "1", "0.101"},
        {1, "ACI", 1, 0, "+2.00000000E-03", "0.002"},
        {2, "DCI", 10, 0, "+1.00000000E-04", "1E-05"},
        {3, "DCI", 2, 0, "-5", "-2.5"},
        {4, "DCV", 10, 0.001, "1", "1"},        // not a current channel
        {5, "dci", 10, 0.001, "1", "1"},        // codes match exactly
        {6, "DCI", 10, 0.001, " ", " "},        // no reading in a partial row
        {7, "DCI", 10, 0.001, "+9.90000000E+37", "+9.90000000E+37"},  // overload
        {8, "ACI", 10, 0.001, "-9.90000000E+37", "-9.90000000E+37"},
        {9, "DCI", 10, 0.001, "garbled", "garbled"},
        {11, "DCI", 4, 0.5, "+1.00000000E+00", "0.75"},  // second value row
    };
    for (const Case& c : cases) {
        ChannelFunction[0][c.channel] = c.function;
        ShuntResistance[0][c.channel] = c.shunt;
        CurrentOffset[0][c.channel] = c.offset;
        F().run().ChannelValue[0][c.channel] = c.reading;
    }
    Prepare(0, "Record1");
    Store(0);
    std::int16_t slot = 0;
    F().CloseRecordDatabase(slot);

    const QStringList file = SqliteShell(DbFolder() + "/Record1.mdb", "SELECT * FROM DATA");
    ASSERT_EQ(file.size(), 1);
    const QStringList fields = file[0].split('|');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(F().run().ChannelValue[0][c.channel], c.stored);
        EXPECT_EQ(F().MSFlexGrid1[0]->TextMatrix(2 * (c.channel / 10) + 1, c.channel % 10), c.stored);
        EXPECT_EQ(Table(0)->TextMatrix(2, c.channel + 2), c.stored);
        EXPECT_EQ(Log(0)->TextMatrix(2, c.channel + 2), c.stored);
        EXPECT_EQ(fields[c.channel + 2], c.stored);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RowStoreTest, GridsKeepTheHeadingRowsAndTheLast160Scans) {
    SetUpDevice(0, 0, 10);
    Prepare(0, "0");
    auto check = [&](int scans, int rows, int first) {
        SCOPED_TRACE(scans);
        for (FlexGrid* g : {Table(0), Log(0)}) {
            EXPECT_EQ(g->Rows(), rows);
            EXPECT_EQ(g->TextMatrix(2, 0), QString::number(first));
            EXPECT_EQ(g->TextMatrix(2, 2), "v" + QString::number(first));
            EXPECT_EQ(g->TextMatrix(rows - 1, 0), QString::number(scans));
            EXPECT_EQ(g->TextMatrix(rows - 1, 1), "2026/12/14 15:04:05");
            EXPECT_EQ(g->TextMatrix(rows - 1, 11), "v" + QString::number(scans));
            // Beyond the card: no column in the data table, a blank in the
            // scan log (whose rows may hold an earlier, larger card's).
            if (g == Log(0))
                EXPECT_EQ(g->TextMatrix(rows - 1, 12), " ");
            else
                EXPECT_EQ(g->Cols(), 12);
        }
    };
    for (int s = 1; s <= 161; ++s) {
        for (int c = 0; c < 10; ++c) F().run().ChannelValue[0][c] = "v" + QString::number(s);
        Store(0);
        if (s == 1) check(1, 3, 1);
        if (s == 160) check(160, 162, 1);
        if (s == 161) check(161, 162, 2);
    }
    EXPECT_EQ(F().run().RowCount[0], 161);
}

// What a grid highlights, as the operator sees it and as a screen reader
// reads it: the current cell's text, the selected cells' texts (by the
// grid and by its accessible table), and the text of the cell with the focus.
struct Highlight {
    QString current;
    QStringList selected;
    QStringList selectedForReader;
    QString focused;
};

Highlight HighlightOf(FlexGrid* g) {
    Highlight h;
    h.current = g->TextMatrix(g->currentRow(), g->currentColumn());
    for (const QModelIndex& i : g->selectionModel()->selectedIndexes()) h.selected << g->TextMatrix(i.row(), i.column());
    for (QAccessibleInterface* cell : QAccessible::queryAccessibleInterface(g)->tableInterface()->selectedCells())
        h.selectedForReader << cell->text(QAccessible::Name);
    h.focused = ListeningReader::Focused(g);
    for (QStringList* l : {&h.selected, &h.selectedForReader}) l->sort();
    return h;
}

// The operator is in the data table's grid, reading an earlier scan, and
// presses no key: the log turns under the highlight without a word.
TEST_F(RowStoreTest, TheHighlightStaysOnItsScanAndAScreenReaderHearsNothingWhenAFullLogTurns) {
    SetUpDevice(0, 0, 10);
    Prepare(0, "0");
    // Every value of a scan is its own text, so a highlight on another scan shows.
    const auto storeScan = [this](int scan) {
        for (int c = 0; c < 10; ++c) F().run().ChannelValue[0][c] = QStringLiteral("%1.%2").arg(scan).arg(c);
        Store(0);
    };
    for (int s = 1; s <= 165; ++s) storeScan(s);  // full, and turned already
    DATA_Table& window = forms::get<DATA_Table>();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Table(0)->setFocus();
    ListeningReader reader;
    for (FlexGrid* g : {Table(0), Log(0)}) {
        g->setCurrentCell(60, 4);
        g->setRangeSelected(QTableWidgetSelectionRange(40, 2, 42, 3), true);
        g->setRangeSelected(QTableWidgetSelectionRange(100, 5, 100, 5), true);
        g->scrollToTop();  // the operator reads the oldest scans meanwhile
    }
    const int scrolled = Table(0)->verticalScrollBar()->value();
    const Highlight table = HighlightOf(Table(0)), log = HighlightOf(Log(0));
    ASSERT_EQ(table.current, "64.2");  // rows 2 to 161 hold scans 6 to 165
    ASSERT_EQ(table.selected.size(), 8);  // the current cell, a block of 6 and one more
    ASSERT_EQ(table.focused, "64.2");
    ASSERT_EQ(log.focused, "(no focus)");  // hidden, never where the operator is
    ListeningReader::Heard();
    for (int s = 166; s <= 168; ++s) {
        storeScan(s);
        SCOPED_TRACE(s);
        EXPECT_EQ(ListeningReader::Heard(), QStringList());
        for (auto [g, before] : {std::pair{Table(0), table}, std::pair{Log(0), log}}) {
            const Highlight now = HighlightOf(g);
            EXPECT_EQ(now.current, before.current);
            EXPECT_EQ(now.selected, before.selected);
            EXPECT_EQ(now.selectedForReader, before.selected);
            EXPECT_EQ(now.focused, before.focused);
        }
    }
    // The rows moved up under the view, which stays where the operator put it.
    EXPECT_EQ(Table(0)->currentRow(), 57);
    EXPECT_EQ(Table(0)->verticalScrollBar()->value(), scrolled);
}

TEST_F(RowStoreTest, DataTableLoadedDuringTheRunCopiesTheScanLogBeforeTheNewRow) {
    SetUpDevice(0, 0, 10);
    Prepare(0, "0");
    for (int s = 1; s <= 5; ++s) {
        F().run().ChannelValue[0][0] = QString::number(s);
        Store(0);
    }
    forms::unload<DATA_Table>();
    F().run().ChannelValue[0][0] = "6";
    Store(0);
    FlexGrid* g = Table(0);
    ASSERT_EQ(g->Rows(), 8);
    for (int s = 1; s <= 6; ++s) {
        EXPECT_EQ(g->TextMatrix(s + 1, 0), QString::number(s));
        EXPECT_EQ(g->TextMatrix(s + 1, 2), QString::number(s));
    }
}

TEST_F(RowStoreTest, TenChannelDeviceWritesOnlyTheFirstValueRow) {
    SetUpDevice(0, 0, 10);
    FlexGrid* live = F().MSFlexGrid1[0];
    for (int c = 0; c < 10; ++c) live->setTextMatrix(3, c, "old");
    for (int c = 0; c < 10; ++c) F().run().ChannelValue[0][c] = QString::number(c);
    Prepare(0, "0");
    Store(0);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(live->TextMatrix(1, c), QString::number(c));
        EXPECT_EQ(live->TextMatrix(3, c), "old");
    }
}

TEST_F(RowStoreTest, TheRowIsWrittenBeforeTheYieldAndTheYieldAlwaysHappens) {
    SetUpDevice(0, 0, 10);
    SetUpDevice(1, 1, 10);
    Prepare(0, "Record1");
    Prepare(1, "0");
    for (std::int16_t slot : {0, 1}) {
        SCOPED_TRACE(slot);
        QStringList seen;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            ran = true;
            seen = Column("Record1", "count(*)");
        });
        F().run().ScanTime = kStamp;
        F().StoreScanRow(slot);
        EXPECT_TRUE(ran);
        EXPECT_EQ(seen, QStringList{"1"});
    }
}

TEST_F(RowStoreTest, ChoiceChangedDuringARunWritesOnlyToTheRecordTheRunOpened) {
    SetUpDevice(0, 0, 10);
    SetUpDevice(1, 1, 10);
    Prepare(0, "Record1");
    Prepare(1, "0");
    F().run().ChannelValue[0][0] = "a";
    Store(0);
    DeviceDatabase[0] = "Record2";  // not opened by this run: the rows stay in Record1
    DeviceDatabase[1] = "Record3";
    F().run().ChannelValue[0][0] = "b";
    Store(0);
    Store(1);
    DeviceDatabase[0] = "Record1";
    F().run().ChannelValue[0][0] = "c";
    Store(0);

    EXPECT_EQ(Column("Record1", "NUM || ':' || Ch1"), (QStringList{"1:a", "2:b", "3:c"}));
    EXPECT_EQ(QDir(DbFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Record1.mdb"});
    // The grids show every scan.
    EXPECT_EQ(Log(0)->Rows(), 5);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RowStoreTest, WriteFailureStopsTheRunAndTellsTheOperatorOnce) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> fault;
        bool fileKeepsFirstRow;
    };
    const Case cases[] = {
        {"file removed", [](const QString& p) { QFile::remove(p); }, false},
        {"file made read-only",
         [](const QString& p) { QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther); },
         true},
    };
    SetUpDevice(0, 0, 10);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        F().Command3->setEnabled(false);
        F().run().StopFlag = False_;
        const QString record = QString("Record%1").arg(++k);
        const QString path = DbFolder() + "/" + record + ".mdb";
        Prepare(0, record);
        ASSERT_TRUE(F().run().RecordDb[0]);
        Store(0);
        c.fault(path);
        Store(0);
        EXPECT_EQ(F().run().StopFlag, True_);
        EXPECT_TRUE(F().Command3->isEnabled());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("The scan could not be written to " + record + ".mdb:\n" + path + ": "))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith("The run is stopped; scans from NUM 2 on are not recorded."))
            << messages[0].toStdString();
        // The pass in progress goes on storing rows; no further message.
        Store(0);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(Log(0)->Rows(), 5);
        EXPECT_FALSE(F().run().RecordDb[0]);
        if (c.fileKeepsFirstRow) {
            EXPECT_EQ(Column(record, "NUM"), QStringList{"1"});
        } else {
            EXPECT_FALSE(QFile::exists(path));
        }
        // The end of the run closes what is left without complaint.
        std::int16_t slot = 0;
        F().CloseRecordDatabase(slot);
    }
}

}  // namespace
