// The data table window: tabs per device, the grid layout with its two
// heading rows, and the copy of the main window's scan log at load.
#include <QTabWidget>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "live_display/data_table.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"

namespace {

class DataTableTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        F();
        SetUpDevice(0, 0, 20);
        SetUpDevice(1, 1, 10);
    }
    DATA_Table& W() { return forms::get<DATA_Table>(); }
};

TEST_F(DataTableTest, TabsFollowTheConnectedDevices) {
    DATA_Table& w = W();
    EXPECT_EQ(w.windowTitle(), "DATA TABLE");
    EXPECT_EQ(w.SSTab1->count(), 4);
    EXPECT_EQ(w.SSTab1->tabText(0), "SN0");
    EXPECT_EQ(w.SSTab1->tabText(1), "SN1");
    EXPECT_EQ(w.SSTab1->tabText(2), "Tab 2");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.SSTab1->isTabVisible(i), i < 2) << i;
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
}

TEST_F(DataTableTest, GridsGetTheHeadingsOfTheirChannelCount) {
    DATA_Table& w = W();
    const int channels[] = {20, 10};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        FlexGrid* g = w.MSFlexGrid1[i];
        const int n = channels[i];
        ASSERT_EQ(g->Cols(), n + 2);
        // Before the first run the scan log has no scan row: one empty data row.
        EXPECT_EQ(g->Rows(), 3);
        EXPECT_EQ(g->FixedRows(), 2);
        EXPECT_EQ(g->FixedCols(), 2);
        EXPECT_EQ(g->TextMatrix(0, 0), "Scan");
        EXPECT_EQ(g->TextMatrix(0, 1), "Scan");
        EXPECT_EQ(g->TextMatrix(1, 0), "Scan Cycle");
        EXPECT_EQ(g->TextMatrix(1, 1), "Time");
        EXPECT_EQ(g->ColWidth(1), 2000);
        for (int c = 0; c < n; ++c) {
            EXPECT_EQ(g->TextMatrix(0, c + 2), "Channel");
            EXPECT_EQ(g->TextMatrix(1, c + 2), "CH " + QString::number(c + 1));
            EXPECT_EQ(g->ColWidth(c + 2), 1500);
        }
        for (int c = 0; c < n + 2; ++c) EXPECT_EQ(g->TextMatrix(2, c), "");
        // One "Scan" heading over the first two columns, one "Channel" over the rest.
        EXPECT_EQ(g->columnSpan(0, 0), 2);
        EXPECT_EQ(g->columnSpan(0, 2), n);
    }
    // A hidden tab's grid keeps its design layout.
    EXPECT_EQ(w.MSFlexGrid1[2]->Cols(), 3);
    EXPECT_EQ(w.MSFlexGrid1[2]->TextMatrix(0, 0), "");
}

TEST_F(DataTableTest, LoadCopiesTheScanRowsOfTheScanLog) {
    FlexGrid* log = F().MSFlexGrid2[1];
    log->setRows(7);
    for (int r = 2; r < 7; ++r)
        for (int c = 0; c < 23; ++c) log->setTextMatrix(r, c, QString("%1.%2").arg(r).arg(c));
    log->setTextMatrix(0, 0, "not copied");
    FlexGrid* g = W().MSFlexGrid1[1];
    ASSERT_EQ(g->Rows(), 7);
    ASSERT_EQ(g->Cols(), 12);
    EXPECT_EQ(g->TextMatrix(0, 0), "Scan");
    for (int r = 2; r < 7; ++r)
        for (int c = 0; c < 12; ++c) EXPECT_EQ(g->TextMatrix(r, c), QString("%1.%2").arg(r).arg(c));
    // The device whose log was prepared by a run but holds no scan yet.
    EXPECT_EQ(W().MSFlexGrid1[0]->Rows(), 3);
}

}  // namespace
