/*
 * Builds four device tabs, each holding one flex grid. The load then shows one tab per device, at
 * most four, names each tab from the connected-device list, writes the scan-row headings and
 * copies the run's rows from the main window's scan logs. Both connectedDevices and scanLogs must
 * be set before Form_Load.
 */
#include "live_display/data_table.h"

#include <QTabWidget>
#include <algorithm>

#include "common/connected_devices.h"
#include "common/flexgrid.h"
#include "common/scan_headings.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"

DATA_Table::DATA_Table() {
    setWindowTitle(QStringLiteral("DATA TABLE"));
    setFixedSize(Tw(8895), Tw(10515));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setAccessibleName(QStringLiteral("Devices"));
    SSTab1->setGeometry(0, 0, Tw(8895), Tw(10455));
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget;
        SSTab1->addTab(page, QStringLiteral("Tab %1").arg(i));
        auto* g = new FlexGrid(page);
        g->setObjectName(QStringLiteral("MSFlexGrid1_%1").arg(i));
        g->setAccessibleName(QStringLiteral("Scan rows"));
        // Three rows, two of them fixed headings, leave one data row until the load copies a log.
        g->setRows(3);
        g->setCols(3);
        g->setFixedRows(2);
        g->setFixedCols(2);
        // The page starts below the tab bar, so the grid sits at its top.
        g->setGeometry(0, 0, Tw(8895), Tw(10095));
        MSFlexGrid1[i] = g;
    }
}

void DATA_Table::Form_Load() {
    const VbCombo& connected = connectedDevices->Connected();
    // A count above 4 shows four tabs; a negative one shows none.
    const int devices = std::clamp<int>(DeviceCount, 0, 4);

    for (int i = 0; i < devices; ++i) {
        SSTab1->setTabVisible(i, true);
        SSTab1->setCurrentIndex(i);
        SSTab1->setTabText(i, connected.List(i));
    }
    for (int i = devices; i < 4; ++i) SSTab1->setTabVisible(i, false);
    SSTab1->setCurrentIndex(0);

    for (int i = 0; i < devices; ++i) {
        const int n = ChannelsOf(i);
        FlexGrid* g = MSFlexGrid1[i];
        SetScanRowHeadings(*g, n);

        // The rows of the run so far, from the main window's scan log.
        const FlexGrid* log = scanLogs[i];
        // A log with fewer than 3 rows has no data below its two heading rows, so the grid keeps
        // its own rows.
        if (log->Rows() >= 3) {
            g->setRows(log->Rows());
            // Columns 0 to n + 1: the two leading columns plus n channels, so 8 channels copy
            // columns 0 to 9. The heading rows 0 and 1 are left as SetScanRowHeadings wrote them.
            for (int c = 0; c <= n + 1; ++c)
                for (int r = 2; r < log->Rows(); ++r) g->setTextMatrix(r, c, log->TextMatrix(r, c));
        }
    }
}
