// The grid adapter: texts, fixed cells, colours, sizes in twips, merged
// headings, mouse, keys and scrolling of a shown grid, and scan-log rows.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "common/flexgrid.h"
#include "common/twips.h"
#include "common/vbcolor.h"
#include "support/screen_reader.h"

namespace {

// Where cell (r, c) is on screen, as a point in the grid's own coordinates.
QPoint cellCentreInGrid(FlexGrid& g, int r, int c) {
    const QRect rect = g.visualRect(g.model()->index(r, c));
    return g.viewport()->mapTo(&g, rect.center());
}

// Clicks whatever widget is shown at that point of the grid, as the
// operator's mouse would.
void clickAt(FlexGrid& g, QPoint inGrid) {
    QWidget* target = g.childAt(inGrid);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&g, inGrid));
}

// The widget that shows the point: the grid's viewport or a frozen view's.
QTableView* viewShowing(FlexGrid& g, QPoint inGrid) {
    for (QWidget* w = g.childAt(inGrid); w; w = w->parentWidget())
        if (auto* v = qobject_cast<QTableView*>(w)) return v;
    return nullptr;
}

QModelIndex indexShownAt(FlexGrid& g, QPoint inGrid) {
    QTableView* v = viewShowing(g, inGrid);
    if (!v) return {};
    return v->indexAt(v->viewport()->mapFrom(&g, inGrid));
}

TEST(FlexGrid, StartsLikeTheOriginalControl) {
    FlexGrid g;
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_TRUE(g.horizontalHeader()->isHidden());
    EXPECT_TRUE(g.verticalHeader()->isHidden());
    EXPECT_EQ(g.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(FlexGrid, TextsKeepTheGridsNumbering) {
    FlexGrid g;
    g.setRows(5);
    g.setCols(4);
    g.setFixedRows(2);
    g.setFixedCols(1);
    g.setTextMatrix(0, 0, "Scan");
    g.setTextMatrix(1, 3, "CH 2");
    g.setTextMatrix(4, 3, "1.5");
    EXPECT_EQ(g.TextMatrix(0, 0), "Scan");
    EXPECT_EQ(g.TextMatrix(1, 3), "CH 2");
    EXPECT_EQ(g.TextMatrix(4, 3), "1.5");
    EXPECT_EQ(g.TextMatrix(2, 2), "");
    // Qt's own numbering is the same: row 0 is the first fixed row.
    ASSERT_NE(g.item(0, 0), nullptr);
    EXPECT_EQ(g.item(0, 0)->text(), "Scan");

    // Outside the grid: nothing read, nothing written, nothing leaked.
    g.setTextMatrix(5, 0, "x");
    g.setTextMatrix(0, 4, "x");
    g.setTextMatrix(-1, 0, "x");
    EXPECT_EQ(g.TextMatrix(5, 0), "");
    EXPECT_EQ(g.TextMatrix(-1, -1), "");
    EXPECT_EQ(g.Rows(), 5);

    g.setRows(3);
    EXPECT_EQ(g.TextMatrix(1, 3), "CH 2");
    g.setRows(5);
    EXPECT_EQ(g.TextMatrix(4, 3), "");  // cut rows come back empty
}

TEST(FlexGrid, ABlockOfTextsLandsAsCellByCellAndTheViewsHearOfItOnce) {
    FlexGrid g;
    g.setCols(4);
    QSignalSpy headings(g.model(), &QAbstractItemModel::headerDataChanged);
    g.setRows(1002);
    EXPECT_EQ(headings.count(), 1);  // not once per new row
    g.setTextMatrix(3, 1, "kept");
    g.setTextMatrix(4, 2, "old");
    QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
    // Row 3 is short and writes nothing new; row 4 runs past the last column;
    // an empty text leaves an empty cell as it is, and empties a written one.
    g.setTextBlock(2, 1, {{"a", "b", ""}, {"kept"}, {"c", "", "d", "past"}, {}, {"e"}});
    EXPECT_EQ(g.TextMatrix(2, 1), "a");
    EXPECT_EQ(g.TextMatrix(2, 2), "b");
    EXPECT_EQ(g.TextMatrix(2, 3), "");
    EXPECT_EQ(g.TextMatrix(3, 1), "kept");
    EXPECT_EQ(g.TextMatrix(4, 1), "c");
    EXPECT_EQ(g.TextMatrix(4, 2), "");
    EXPECT_EQ(g.TextMatrix(4, 3), "d");
    EXPECT_EQ(g.TextMatrix(6, 1), "e");
    EXPECT_EQ(g.TextMatrix(2, 0), "");
    ASSERT_EQ(changed.count(), 1);
    const auto from = changed[0][0].value<QModelIndex>(), to = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(std::make_pair(from.row(), from.column()), std::make_pair(2, 1));
    EXPECT_EQ(std::make_pair(to.row(), to.column()), std::make_pair(6, 3));
    ASSERT_NE(g.item(6, 1), nullptr);
    EXPECT_EQ(g.item(6, 1)->text(), "e");

    // Nothing new, nothing told; off the grid, nothing written.
    g.setTextBlock(2, 1, {{"a", "b"}});
    g.setTextBlock(1001, 3, {{"x", "y"}, {"z"}});
    g.setTextBlock(-1, 0, {{"w"}});
    EXPECT_EQ(g.TextMatrix(1001, 3), "x");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(g.Rows(), 1002);
}

TEST(FlexGrid, FixedCellsAreButtonFaceAndNeverSelectable) {
    FlexGrid g;
    g.setRows(4);
    g.setCols(3);
    g.setFixedRows(1);
    g.setFixedCols(1);
    const QColor face = VbToQColor(VbButtonFace);
    for (auto [r, c] : {std::pair{0, 0}, {0, 2}, {3, 0}}) {
        ASSERT_NE(g.item(r, c), nullptr) << r << "," << c;
        EXPECT_EQ(g.item(r, c)->background().color(), face);
        EXPECT_FALSE(g.item(r, c)->flags() & Qt::ItemIsSelectable);
        EXPECT_FALSE(g.item(r, c)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(g.CellBackColor(r, c), VbButtonFace);
    }
    g.setTextMatrix(2, 2, "v");
    EXPECT_TRUE(g.item(2, 2)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(g.item(2, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(g.CellBackColor(2, 2), VbRGB(255, 255, 255));

    // Fewer fixed rows: row 0 becomes an ordinary row.
    g.setFixedRows(0);
    EXPECT_TRUE(g.item(0, 2)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(g.item(0, 2)->data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(g.CellBackColor(0, 2), VbRGB(255, 255, 255));
    EXPECT_EQ(g.CellBackColor(0, 0), VbButtonFace);  // still in the fixed column
    // More fixed columns: column 2 becomes fixed, also in rows that never had a text.
    g.setFixedCols(3);
    ASSERT_NE(g.item(1, 2), nullptr);
    EXPECT_EQ(g.item(1, 2)->background().color(), face);
    EXPECT_FALSE(g.item(2, 2)->flags() & Qt::ItemIsSelectable);
    // Rows added later get fixed cells too.
    g.setRows(6);
    ASSERT_NE(g.item(5, 1), nullptr);
    EXPECT_EQ(g.CellBackColor(5, 1), VbButtonFace);
}

TEST(FlexGrid, CellColoursRoundTrip) {
    FlexGrid g;
    g.setRows(3);
    g.setCols(4);
    g.setCellBackColor(1, 1, 255);
    g.setCellBackColor(2, 3, VbRGB(0, 128, 128));
    g.setCellBackColor(0, 2, VbRGB(1, 2, 3));  // a fixed cell can have its own colour
    g.setCellBackColor(2, 2, VbButtonFace);    // as the live grid's label cells do
    EXPECT_EQ(g.CellBackColor(1, 1), 255u);
    EXPECT_EQ(g.item(1, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(g.CellBackColor(2, 3), VbRGB(0, 128, 128));
    EXPECT_EQ(g.CellBackColor(0, 2), VbRGB(1, 2, 3));
    EXPECT_EQ(g.item(0, 2)->background().color(), QColor(1, 2, 3));
    EXPECT_EQ(g.CellBackColor(2, 2), VbButtonFace);
    EXPECT_EQ(g.item(2, 2)->background().color(), VbToQColor(VbButtonFace));
    // Its own colour survives the cell's becoming fixed and ordinary again.
    g.setFixedRows(2);
    g.setFixedRows(1);
    EXPECT_EQ(g.CellBackColor(1, 1), 255u);
    EXPECT_EQ(g.CellBackColor(9, 9), 0u);
}

TEST(FlexGrid, SizesAreInTwips) {
    FlexGrid g;
    g.setRows(3);
    g.setCols(3);
    g.setColWidth(1, 2000);
    g.setRowHeight(2, 315);
    EXPECT_EQ(g.ColWidth(1), 2000);  // kept as given, not as pixels (1995)
    EXPECT_EQ(g.columnWidth(1), 133);
    EXPECT_EQ(g.RowHeight(2), 315);
    EXPECT_EQ(g.rowHeight(2), 21);
    g.setColWidth(2, 0);
    EXPECT_EQ(g.ColWidth(2), 0);
    EXPECT_EQ(g.columnWidth(2), 0);
    g.setRowHeight(1, 7);  // below Qt's usual minimum section size
    EXPECT_EQ(g.rowHeight(1), 0);
    // A column never sized reads its width in twips from its pixels.
    EXPECT_EQ(g.ColWidth(0), static_cast<int>(TwipsOf(g.columnWidth(0))));
    EXPECT_GT(g.ColWidth(0), 0);
    EXPECT_EQ(g.ColWidth(3), 0);
    EXPECT_EQ(g.RowHeight(-1), 0);

    g.resize(497, 121);
    EXPECT_EQ(g.WidthTwips(), 7455);
    EXPECT_EQ(g.HeightTwips(), 1815);
}

TEST(FlexGrid, ClearEmptiesTextsAndColoursButKeepsTheShape) {
    FlexGrid g;
    g.setRows(4);
    g.setCols(3);
    g.setColWidth(2, 1500);
    g.setRowHeight(3, 300);
    g.setTextMatrix(0, 1, "head");
    g.setTextMatrix(3, 2, "val");
    g.setCellBackColor(3, 2, 255);
    g.setCellBackColor(0, 1, 255);
    g.Clear();
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.ColWidth(2), 1500);
    EXPECT_EQ(g.RowHeight(3), 300);
    EXPECT_EQ(g.TextMatrix(0, 1), "");
    EXPECT_EQ(g.TextMatrix(3, 2), "");
    EXPECT_EQ(g.CellBackColor(3, 2), VbRGB(255, 255, 255));
    EXPECT_FALSE(g.item(3, 2)->data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(g.CellBackColor(0, 1), VbButtonFace);
    EXPECT_EQ(g.item(0, 1)->background().color(), VbToQColor(VbButtonFace));
}

// The record page's heading row: "Scan" over the two fixed columns,
// "Channel" over all channel columns.
class MergedHeading : public ::testing::Test {
protected:
    void SetUp() override {
        g.setCols(7);
        g.setRows(3);
        g.setFixedCols(2);
        g.setFixedRows(2);
        g.setMergeCells(true);
        g.setTextMatrix(0, 0, "Scan");
        g.setTextMatrix(0, 1, "Scan");
        g.setMergeRow(0, true);
        for (int c = 2; c < 7; ++c) {
            g.setTextMatrix(0, c, "Channel");
            g.setTextMatrix(1, c, "CH " + QString::number(c - 1));
        }
        g.setTextMatrix(2, 2, "same");
        g.setTextMatrix(2, 3, "same");
    }
    // Spans as every view that draws the grid shows them.
    void expectSpan(int r, int c, int cols) {
        EXPECT_EQ(g.columnSpan(r, c), cols) << r << "," << c;
        for (QTableView* v : g.findChildren<QTableView*>())
            EXPECT_EQ(v->columnSpan(r, c), cols) << "frozen view, " << r << "," << c;
    }
    FlexGrid g;
};

TEST_F(MergedHeading, EqualNeighboursOfAMergedRowShowAsOneCell) {
    expectSpan(0, 0, 2);
    expectSpan(0, 2, 5);
    expectSpan(1, 2, 1);  // row 1 is not marked
    expectSpan(2, 2, 1);
}

TEST_F(MergedHeading, SpansFollowTextChanges) {
    g.setTextMatrix(0, 4, "Other");
    expectSpan(0, 2, 2);
    expectSpan(0, 4, 1);
    expectSpan(0, 5, 2);
    g.setTextMatrix(0, 4, "Channel");
    expectSpan(0, 2, 5);
    g.setTextMatrix(0, 2, "");
    g.setTextMatrix(0, 3, "");
    expectSpan(0, 2, 1);  // empty cells do not merge
    expectSpan(0, 4, 3);
}

TEST_F(MergedHeading, SpansFollowABlockOfTexts) {
    g.setTextBlock(0, 3, {{"Other", "Other"}, {}, {"same"}});
    expectSpan(0, 2, 1);
    expectSpan(0, 3, 2);
    expectSpan(0, 5, 2);
    expectSpan(2, 2, 1);  // row 2 is not marked
}

TEST_F(MergedHeading, RunsStopAtTheFixedColumnsEdge) {
    g.setTextMatrix(0, 2, "Scan");
    expectSpan(0, 0, 2);
    expectSpan(0, 2, 1);
    expectSpan(0, 3, 4);
}

TEST_F(MergedHeading, MergingCanBeSwitchedOffAndOn) {
    g.setMergeCells(false);
    expectSpan(0, 0, 1);
    expectSpan(0, 2, 1);
    g.setMergeCells(true);
    expectSpan(0, 2, 5);
    g.setMergeRow(0, false);
    expectSpan(0, 2, 1);
    g.setMergeRow(2, true);
    expectSpan(2, 2, 2);
    g.Clear();
    expectSpan(2, 2, 1);
}

TEST_F(MergedHeading, SpansSurviveResizing) {
    g.setCols(9);
    g.setTextMatrix(0, 7, "Channel");
    expectSpan(0, 2, 6);
    g.setCols(5);
    expectSpan(0, 2, 3);
    g.setRows(10);
    g.moveRowToEnd(0);  // the marked row moves with its texts
    EXPECT_EQ(g.TextMatrix(9, 0), "Scan");
    expectSpan(9, 2, 3);
    expectSpan(0, 2, 1);
}

TEST(FlexGrid, MoveRowToEndKeepsTheRowsCellsTogether) {
    FlexGrid g;
    g.setCols(3);
    g.setRows(6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c) g.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    g.setRowHeight(2, 450);
    g.setCellBackColor(2, 2, 255);
    g.moveRowToEnd(2);
    const int order[] = {0, 1, 3, 4, 5, 2};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(g.TextMatrix(r, c), QStringLiteral("r%1c%2").arg(order[r]).arg(c)) << r << "," << c;
    EXPECT_EQ(g.Rows(), 6);
    EXPECT_EQ(g.RowHeight(5), 450);
    EXPECT_EQ(g.RowHeight(2), g.RowHeight(1));
    EXPECT_EQ(g.CellBackColor(5, 2), 255u);
    EXPECT_EQ(g.CellBackColor(5, 0), VbButtonFace);
    EXPECT_EQ(g.CellBackColor(2, 2), VbRGB(255, 255, 255));
    g.moveRowToEnd(5);  // already last
    g.moveRowToEnd(6);
    EXPECT_EQ(g.TextMatrix(5, 1), "r2c1");
}

// The current cell and the selected cells keep showing the same texts when a
// row goes to the end, wherever the row lies in the selection.
TEST(FlexGrid, TheHighlightMovesWithItsRows) {
    struct Case {
        int turned;
        QTableWidgetSelectionRange selected;
        int currentRow;
    };
    const Case cases[] = {
        {1, {3, 1, 4, 2}, 6},  // all below the turned row: up by one
        {3, {1, 1, 5, 1}, 2},  // the turned row inside the selection; the current cell above it stays
        {3, {3, 2, 3, 2}, 3},  // the turned row itself: to the end
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.turned);
        FlexGrid g;
        g.setRows(8);
        g.setCols(3);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 3; ++c) g.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        g.setCurrentCell(k.currentRow, 2);
        g.setRangeSelected(k.selected, true);
        const auto texts = [&g] {
            QStringList t;
            for (const QModelIndex& i : g.selectionModel()->selectedIndexes()) t << g.TextMatrix(i.row(), i.column());
            t.sort();
            return t;
        };
        const QStringList before = texts();
        g.moveRowToEnd(k.turned);
        EXPECT_EQ(g.TextMatrix(g.currentRow(), g.currentColumn()), QStringLiteral("r%1c2").arg(k.currentRow));
        EXPECT_EQ(texts(), before);
    }
}

// The operator reads a cell of a shown grid with a screen reader, which has
// read every cell, and presses no key while a row goes to the end: the reader
// hears nothing, its focus stays on the same row's cell, and every cell it
// asks for afterwards is the one at that place.
TEST(FlexGrid, ATurnIsSilentAndTheScreenReadersFocusStaysOnItsRow) {
    struct Case {
        int turned;
        QTableWidgetSelectionRange selected;
        int currentRow;
    };
    const Case cases[] = {
        {1, {3, 1, 4, 2}, 6},  // all below the turned row
        {3, {1, 1, 5, 1}, 2},  // the turned row inside the selection, the current cell above it
        {3, {3, 2, 3, 2}, 3},  // the turned row itself
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.turned);
        FlexGrid g;
        g.setObjectName("grid");
        g.setRows(8);
        g.setCols(4);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 4; ++c) g.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        g.show();
        g.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
        g.setFocus();
        ListeningReader reader;
        g.setCurrentCell(k.currentRow, 2);
        g.setRangeSelected(k.selected, true);
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&g)->tableInterface();
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 4; ++c) table->cellAt(r, c)->text(QAccessible::Name);
        ListeningReader::Heard();

        g.moveRowToEnd(k.turned);
        EXPECT_EQ(ListeningReader::Heard(), QStringList());
        EXPECT_EQ(ListeningReader::Focused(&g), QStringLiteral("r%1c2").arg(k.currentRow));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(table->cellAt(r, c)->text(QAccessible::Name), g.TextMatrix(r, c)) << r << "," << c;
    }
}

// A shown grid with more cells than fit, for mouse, key and scroll tests.
class ShownGrid : public ::testing::Test {
protected:
    void SetUp() override {
        g.setRows(40);
        g.setCols(12);
        g.setFixedRows(1);
        g.setFixedCols(1);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 12; ++c) g.setTextMatrix(r, c, QStringLiteral("%1/%2").arg(r).arg(c));
        g.resize(300, 200);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        g.setCurrentCell(2, 2);
    }
    FlexGrid g;
};

TEST_F(ShownGrid, ClickOnAFixedCellIsReportedButDoesNotMoveTheCurrentCell) {
    QSignalSpy clicks(&g, &QTableWidget::cellClicked);
    clickAt(g, cellCentreInGrid(g, 0, 3));
    clickAt(g, cellCentreInGrid(g, 4, 0));
    EXPECT_EQ(g.currentRow(), 2);
    EXPECT_EQ(g.currentColumn(), 2);
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    EXPECT_EQ(clicks[0][1].toInt(), 3);
    EXPECT_EQ(clicks[1][0].toInt(), 4);
    EXPECT_EQ(clicks[1][1].toInt(), 0);
    EXPECT_TRUE(g.selectedItems().size() <= 1);

    clickAt(g, cellCentreInGrid(g, 3, 1));
    EXPECT_EQ(g.currentRow(), 3);
    EXPECT_EQ(g.currentColumn(), 1);
    ASSERT_EQ(clicks.size(), 3);
}

TEST_F(ShownGrid, KeysDoNotEnterTheFixedCells) {
    g.setFocus();
    g.setCurrentCell(1, 1);
    QTest::keyClick(&g, Qt::Key_Left);
    QTest::keyClick(&g, Qt::Key_Up);
    EXPECT_EQ(g.currentRow(), 1);
    EXPECT_EQ(g.currentColumn(), 1);
    QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(g.currentRow(), 1);
    EXPECT_EQ(g.currentColumn(), 1);
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(g.currentRow(), 2);
}

// The frozen views show the grid's fixed cells and share its current cell;
// a screen reader hears of a move once, from the grid the operator is in.
TEST_F(ShownGrid, OnlyTheFocusedGridTellsAScreenReaderWhereItsCurrentCellWent) {
    g.setObjectName("grid");
    g.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
    g.setFocus();
    FlexGrid other;
    other.setObjectName("other");
    other.setRows(5);
    other.setCols(5);
    ListeningReader reader;
    const auto focusEvents = [] {
        QStringList focus;
        for (const QString& e : ListeningReader::Heard())
            if (e.startsWith(QStringLiteral("0x%1 ").arg(int(QAccessible::Focus), 0, 16))) focus << e.section(' ', 2);
        return focus;
    };
    QTest::keyClick(&g, Qt::Key_Down);
    EXPECT_EQ(focusEvents(), QStringList{"grid"});
    EXPECT_EQ(ListeningReader::Focused(&g), "3/2");
    other.setCurrentCell(3, 3);
    EXPECT_EQ(focusEvents(), QStringList());
}

TEST_F(ShownGrid, FixedRowsAndColumnsStayInViewWhileTheRestScrolls) {
    const QPoint topLeftCellArea = g.viewport()->mapTo(&g, QPoint(3, 3));
    const int rowH = g.rowHeight(0), colW = g.columnWidth(0);
    const QPoint inHeadingRow = topLeftCellArea + QPoint(colW + 5, 0);
    const QPoint inHeadingCol = topLeftCellArea + QPoint(0, rowH + 5);
    const QPoint inData = topLeftCellArea + QPoint(colW + 5, rowH + 5);

    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QModelIndex data = indexShownAt(g, inData);
    ASSERT_TRUE(data.isValid());
    EXPECT_GT(data.row(), 10);
    EXPECT_GT(data.column(), 3);

    // The heading row shows row 0 above the same column as the data below it.
    const QModelIndex heading = indexShownAt(g, inHeadingRow);
    EXPECT_EQ(heading.row(), 0);
    EXPECT_EQ(heading.column(), data.column());
    EXPECT_EQ(heading.data().toString(), QStringLiteral("0/%1").arg(data.column()));
    // The heading column shows column 0 beside the same row.
    const QModelIndex side = indexShownAt(g, inHeadingCol);
    EXPECT_EQ(side.column(), 0);
    EXPECT_EQ(side.row(), indexShownAt(g, topLeftCellArea + QPoint(colW + 5, rowH + 5)).row());
    EXPECT_EQ(indexShownAt(g, topLeftCellArea), g.model()->index(0, 0));

    // A click on the scrolled heading row is that column's heading cell.
    QSignalSpy clicks(&g, &QTableWidget::cellClicked);
    clickAt(g, inHeadingRow);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    EXPECT_EQ(clicks[0][1].toInt(), data.column());
}

TEST_F(ShownGrid, ScrollingToACellKeepsItClearOfTheFixedCells) {
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    g.setCurrentCell(1, 1);  // the current cell is scrolled into view
    QApplication::processEvents();
    const QRect r = g.visualRect(g.model()->index(1, 1));
    EXPECT_GE(r.top(), g.rowHeight(0));
    EXPECT_GE(r.left(), g.columnWidth(0));
    EXPECT_EQ(indexShownAt(g, g.viewport()->mapTo(&g, r.center())), g.model()->index(1, 1));
}

// Leftmost and rightmost columns of text ink in cell (r, c) as drawn.
std::pair<int, int> inkSpan(FlexGrid& g, int r, int c) {
    const QImage img = g.viewport()->grab().toImage();
    const QRect cell = g.visualRect(g.model()->index(r, c)).adjusted(1, 1, -2, -2);
    int left = -1, right = -1;
    for (int x = cell.left(); x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            if (qGray(img.pixel(x * img.width() / g.viewport()->width(),
                                y * img.height() / g.viewport()->height())) < 128) {
                if (left < 0) left = x - cell.left();
                right = x - cell.left();
                break;
            }
    return {left, right};
}

TEST(FlexGrid, NumbersAlignRightUnlessTheColumnIsLeftAligned) {
    FlexGrid g;
    g.setFixedRows(0);
    g.setFixedCols(0);
    g.setRows(2);
    g.setCols(2);
    g.setColWidth(0, 3000);
    g.setColWidth(1, 3000);
    g.setTextMatrix(0, 0, "12345");
    g.setTextMatrix(1, 0, "Model");
    g.setTextMatrix(0, 1, "12345");
    g.setColAlignmentLeft(1);
    g.resize(450, 100);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    const int half = g.columnWidth(0) / 2;
    const auto number = inkSpan(g, 0, 0), text = inkSpan(g, 1, 0), leftNumber = inkSpan(g, 0, 1);
    ASSERT_GE(number.first, 0) << "no text drawn";
    EXPECT_GT(number.first, half);
    EXPECT_LT(text.second, half);
    EXPECT_LT(leftNumber.second, half);
}

TEST(FlexGrid, NoFrozenViewsWithoutFixedCells) {
    FlexGrid g;
    g.setFixedRows(0);
    g.setFixedCols(0);
    EXPECT_TRUE(g.findChildren<QTableView*>().isEmpty());
    g.setFixedRows(1);
    EXPECT_EQ(g.findChildren<QTableView*>().size(), 1);
}

// Written cell by cell on every scan (what it costs is measured in bench/).
TEST(FlexGrid, RewritingEveryCellOfALogSizedGridKeepsTheLastTexts) {
    FlexGrid g;
    g.setRows(162);
    g.setCols(22);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setMergeCells(true);
    g.setMergeRow(0, true);
    g.resize(600, 400);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    for (int pass = 0; pass < 20; ++pass) {
        for (int r = 0; r < 162; ++r)
            for (int c = 0; c < 22; ++c) g.setTextMatrix(r, c, QString::number(pass * 7 + r + c));
        QApplication::processEvents();
    }
    EXPECT_EQ(g.TextMatrix(161, 21), QString::number(19 * 7 + 161 + 21));
}

// A scan log: one row more per scan, then the oldest data row moved to the
// end and rewritten once the log is full.
TEST(FlexGrid, GrowingAndRotatingRowsKeepsTheNewestScansInOrder) {
    FlexGrid g;
    g.setRows(2);
    g.setCols(23);
    g.resize(600, 400);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    for (int scan = 1; scan <= 400; ++scan) {
        int row;
        if (g.Rows() < 162) {
            g.setRows(g.Rows() + 1);
            row = g.Rows() - 1;
        } else {
            g.moveRowToEnd(2);
            row = g.Rows() - 1;
        }
        for (int c = 0; c < 23; ++c) g.setTextMatrix(row, c, QString::number(scan * 100 + c));
        if (scan % 50 == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
    EXPECT_EQ(g.Rows(), 162);
    EXPECT_EQ(g.TextMatrix(161, 0), "40000");
    EXPECT_EQ(g.TextMatrix(2, 0), QString::number((400 - 159) * 100));
}

}  // namespace
