// What a run leaves in the record databases, read back with the sqlite3 shell,
// and a whole session as the operator drives it: Connect, record choice, run
// settings, Start, twice.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/vbcombo.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "support/record_helpers.h"
#include "support/run_helpers.h"

namespace {

class RunRecord : public RunTest {
protected:
    QString RecordPath(int n) { return DbFolder() + QStringLiteral("/Record%1.mdb").arg(n); }
    QStringList Rows(int n) {
        QString sql = QStringLiteral("select NUM, Time");
        for (int c = 1; c <= 20; ++c) sql += QStringLiteral(", Ch%1").arg(c);
        return SqliteShell(RecordPath(n), sql + QStringLiteral(" from DATA order by rowid"));
    }
};

TEST_F(RunRecord, EveryRowOfATwoDeviceRunIsRecordedAsTheScanLogShowsIt) {
    InstallInstruments({20, 10});
    ConnectAll();
    DeviceDatabase[0] = QStringLiteral("Record1");
    DeviceDatabase[1] = QStringLiteral("Record2");
    SetCount(true, "3");
    SetInterval(true, QTime(0, 0, 1));
    Start();
    ASSERT_EQ(messages, QStringList{"End of Job."});

    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        const int channels = slot == 0 ? 20 : 10;
        const QList<QStringList> log = ScanLog(slot);
        const QStringList rows = Rows(slot + 1);
        ASSERT_EQ(rows.size(), 3);
        ASSERT_EQ(log.size(), 3);
        for (int r = 0; r < 3; ++r) {
            const QStringList fields = rows[r].split(QLatin1Char('|'));
            ASSERT_EQ(fields.size(), 22);
            EXPECT_EQ(fields[0], QString::number(r + 1));
            EXPECT_EQ(fields[1], log[r][1]);  // the sweep's stamp, as the scan log shows it
            for (int c = 0; c < 20; ++c)
                EXPECT_EQ(fields[c + 2], c < channels ? log[r][c + 2] : QStringLiteral(" ")) << c;
        }
        // Channel 8 of the simulated cards is NONE.
        EXPECT_EQ(rows[0].split(QLatin1Char('|'))[9], " ");
    }
    EXPECT_FALSE(F().run().RecordDb[0]);
    EXPECT_FALSE(F().run().RecordDb[1]);
}

TEST_F(RunRecord, ExitDuringARunClosesTheRecordsAndTheInstrumentHandles) {
    InstallInstruments({10});
    ConnectAll();
    DeviceDatabase[0] = QStringLiteral("Record1");
    SetInterval(true, QTime(0, 0, 1));
    bool recordOpen = false;
    script.At(4500, [&] {
        Form1& f = F();
        recordOpen = static_cast<bool>(f.run().RecordDb[0]);
        f.Command4_Click();  // Exit is usable again once Stop was pressed
        f.exit_item_Click();
    });
    EXPECT_THROW(Start(), ProgramEnded);
    EXPECT_TRUE(recordOpen);
    EXPECT_FALSE(F().run().RecordDb[0]);
    // Every row stored is in the file, and no journal is left beside it.
    EXPECT_EQ(Rows(1).size(), static_cast<int>(F().run().RowCount[0]));
    EXPECT_GE(F().run().RowCount[0], 2);
    EXPECT_FALSE(QFileInfo::exists(RecordPath(1) + "-journal"));
    // The session of the instrument is gone.
    const unsigned char probe[] = "*IDN?\n";
    ViUInt32 written = 0;
    EXPECT_NE(viWrite(InstrSession[0], probe, 6, &written), VI_SUCCESS);
}

TEST_F(RunRecord, TwoInstrumentsConnectedRecordedAndRunTwice) {
    InstallInstruments({20, 10});
    ConnectPositions({0, 1});
    ASSERT_EQ(DeviceCount, 2);
    Form1& f = F();
    ASSERT_TRUE(f.Command3->isEnabled());

    // The record of each device, chosen in the record database choice window.
    f.Command10->click();
    DB_SET& choice = forms::get<DB_SET>();
    ASSERT_TRUE(choice.isVisible());
    choice.Combo1[0]->setListIndex(0);  // Record1
    choice.Combo1[1]->setListIndex(1);  // Record2
    EXPECT_EQ(DeviceDatabase[0], "Record1");
    EXPECT_EQ(DeviceDatabase[1], "Record2");

    // One scan a second, twenty of them.
    WhenModal([](QWidget* w) {
        auto* settings = qobject_cast<Form4*>(w);
        ASSERT_NE(settings, nullptr);
        settings->per_scan_interval->click();
        settings->PerSan->setTime(QTime(0, 0, 1));
        settings->stop_after_n_scan->click();
        settings->N_SCAN->setText("20");
        settings->Command1->click();
    });
    f.set_read->trigger();
    ASSERT_FALSE(forms::get<Form4>().isVisible());

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        messages.clear();
        f.Command3->click();
        EXPECT_EQ(messages, QStringList{"End of Job."});
        for (int record = 1; record <= 2; ++record) {
            const QStringList nums = SqliteShell(RecordPath(record), "select NUM from DATA order by rowid");
            ASSERT_EQ(nums.size(), 20 * run);
            for (int i = 0; i < nums.size(); ++i) EXPECT_EQ(nums[i], QString::number(i + 1));
        }
    }
    // The second run's rows follow the first run's in time.
    const QStringList times = SqliteShell(RecordPath(1), "select Time from DATA order by rowid");
    EXPECT_LT(times[19], times[20]);
}

}  // namespace
