/*
 * Lays out a scan grid's two heading rows and column widths for a channel count.
 */
#include "common/scan_headings.h"

#include "common/flexgrid.h"

void SetScanRowHeadings(FlexGrid& g, int channels) {
    // Two fixed columns for cycle and time, then one per channel: 4 channels give 6 columns.
    g.setCols(channels + 2);
    g.setRows(3);
    g.setFixedCols(2);
    g.setFixedRows(2);
    g.setMergeCells(true);
    g.setTextMatrix(0, 0, QStringLiteral("Scan"));
    g.setTextMatrix(0, 1, QStringLiteral("Scan"));
    // Both cells read "Scan", so the merged row shows one heading over them.
    g.setMergeRow(0, true);
    g.setTextMatrix(1, 0, QStringLiteral("Scan Cycle"));
    g.setTextMatrix(1, 1, QStringLiteral("Time"));
    g.setColWidth(1, 2000);
    for (int c = 0; c < channels; ++c) {
        g.setTextMatrix(0, c + 2, QStringLiteral("Channel"));
        g.setColWidth(c + 2, 1500);
        g.setTextMatrix(1, c + 2, QStringLiteral("CH %1").arg(c + 1));
    }
}
