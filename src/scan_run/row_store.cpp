#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/tables.h"
#include "live_display/data_table.h"
#include "platform/recorddb/recorddb.h"
#include "scan_run/record_database.h"

namespace {

// The meter's overload indication (+/-9.9E+37) is not a reading to scale.
constexpr double kOverload = 9.9e37;

// Channels of the device in a slot, as far as the tables reach.
int ChannelsOf(int slot) {
    const int li = DeviceIndex[slot];
    if (li < 0 || li >= kListPositions) return 0;
    return std::clamp<int>(ChannelCount[li], 0, 20);
}

// The current through the shunt, from the voltage text. A text that holds no
// reading (" " of a partial row, overload, anything else) stays as it came.
QString CurrentText(const QString& volts, double shunt, double offset) {
    const std::optional<double> v = StrictNumber(volts);
    if (!v || std::fabs(*v) >= kOverload) return volts;
    const double amps = *v / shunt + offset;
    if (!std::isfinite(amps)) return volts;
    return GeneralNumberText(amps);
}

QString WholeNumberText(double v) { return QString::number(static_cast<long long>(v)); }

}  // namespace

void Form1::StoreScanRow(std::int16_t& slot) {
    RowCount[slot] = RowCount[slot] + 1;
    const int li = DeviceIndex[slot];
    const int nc = ChannelsOf(slot);
    for (int i = 0; i < nc; ++i) {
        const QString& fn = ChannelFunction[li][i];
        if (fn == QStringLiteral("DCI") || fn == QStringLiteral("ACI"))
            ChannelValue[slot][i] =
                CurrentText(ChannelValue[slot][i], ShuntResistance[slot][i], CurrentOffset[slot][i]);
        if (slot < 4) MSFlexGrid1[slot]->setTextMatrix(2 * (i / 10) + 1, i % 10, ChannelValue[slot][i]);
    }

    // Only into the database this run opened for the device: a choice changed
    // during the run takes effect at the next run.
    const QString& name = DeviceDatabase[slot];
    if (name != QStringLiteral("0") && RecordRs[slot] && DbPath[slot] == RecordFilePath(name)) {
        const QString num = WholeNumberText(NumBase[slot] + RowCount[slot]);
        recorddb::Recordset& rs = *RecordRs[slot];
        try {
            rs.AddNew();
            rs.setField("num", num.toStdString());
            rs.setField("Time", DateTimeText(ScanTime).toStdString());
            for (int c = 0; c < 20; ++c)
                rs.setField("CH" + std::to_string(c + 1), ChannelValue[slot][c].toStdString());
            rs.Update();
        } catch (const recorddb::Error& e) {
            // Later rows would fail the same way or land out of order: the
            // device's recording ends here and the operator is told.
            const QString file = QFileInfo(DbPath[slot]).fileName();
            CloseRecordDatabase(slot);
            Command4_Click();
            MsgBox(QStringLiteral("The scan could not be written to %1:\n%2\n"
                                  "The run is stopped; scans from NUM %3 on are not recorded.")
                       .arg(file, QString::fromStdString(e.what()), num));
        }
    }

    QCoreApplication::processEvents();
}

void Form1::AppendDataTableRow(std::int16_t& slot) {
    if (slot < 0 || slot >= 4) return;
    const int nc = ChannelsOf(slot);
    // The data table grid first: touching it loads the window, whose load
    // copies the scan log before this row is added to either.
    FlexGrid* tableGrid = forms::get<DATA_Table>().MSFlexGrid1[slot];
    const double scans = RowCount[slot];
    for (FlexGrid* g : {tableGrid, MSFlexGrid2[slot]}) {
        if (scans < 161) {
            g->setRows(static_cast<int>(scans) + 2);
        } else {
            g->moveRowToEnd(2);
            g->setRows(g->Rows() - 1);
            g->setRows(g->Rows() + 1);
        }
        const int last = g->Rows() - 1;
        g->setTextMatrix(last, 0, WholeNumberText(scans));
        g->setTextMatrix(last, 1, DateTimeText(ScanTime));
        for (int i = 0; i < nc; ++i) g->setTextMatrix(last, i + 2, ChannelValue[slot][i]);
    }
}
