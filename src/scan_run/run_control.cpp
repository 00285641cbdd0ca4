#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <algorithm>
#include <limits>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/vbcombo.h"
#include "instrument_link/transport.h"
#include "platform/clock/clock.h"
#include "scan_run/form4.h"
#include "scan_run/scan_fetch.h"

using namespace scanfetch;

namespace {

std::int32_t CountAsInteger(double n) {
    const long long v = RoundHalfEven(n);
    return static_cast<std::int32_t>(std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void Form1::Command3_Click() {
    // "Start" comes back with Stop while the pass in progress finishes; a
    // second run must not start inside the first.
    if (RunInProgress) return;
    RunInProgress = true;
    // A new search would close the sessions under the running scan.
    Connected_to_Instrument->setEnabled(false);
    struct RunEnd {
        Form1* f;
        ~RunEnd() {
            f->RunInProgress = false;
            f->Connected_to_Instrument->setEnabled(true);
        }
    } runEnd{this};

    // 1. Controls for the run.
    exit_item->setEnabled(false);
    DisableControls();
    Command4->setEnabled(true);
    Command5->setEnabled(false);
    Command6->setEnabled(true);
    Command8->setEnabled(true);

    // 2. Every device: its tab, its channel functions and labels, no stamps.
    for (std::int16_t i = 0; i < DeviceCount && i < 4; ++i) {
        SSTab1->setTabVisible(i, true);
        SSTab1->setCurrentIndex(i);
        SSTab1->setTabText(i, Combo1->List(i));
        ReadChannelFunctions(i);
        ShowChannelLabels(i);
        ListFetchTime[i]->clear();
    }
    // 3.
    SSTab1->setCurrentIndex(0);
    for (FlexGrid* log : MSFlexGrid2) log->setRows(3);
    // 4.
    StopFlag = False_;

    // 5. Chart traces and record databases.
    for (std::int16_t i = 0; i < DeviceCount && i < kSlots; ++i) {
        ResetTrace(i);
        CreateRecordDatabase(i);
        RowCount[i] = 0;
        if (DeviceDatabase[i] == QStringLiteral("0")) continue;
        const bool exists = !DbPath[i].isEmpty() && QFileInfo(DbPath[i]).isFile();
        if (exists) OpenRecordDatabase(i);
        if (!exists || !RecordDb[i]) {
            // Give back what this start took, so the window does not stay in
            // its running state with databases open.
            for (std::int16_t j = 0; j < kSlots; ++j)
                if (RecordDb[j]) CloseRecordDatabase(j);
            Command4_Click();
            // A database that exists but cannot be opened has been reported by the open.
            if (!exists) MsgBox(QStringLiteral("The database is error!!Please choice a database again."));
            return;
        }
    }

    // 6. Start time; tested first, so a time already past costs no wait.
    if (Ticked(forms::get<Form4>().at_time)) {
        for (;;) {
            if (StopFlag == True_ || NowToTheSecond() > forms::get<Form4>().StartTime->dateTime()) break;
            platform::sleepMs(1000);
            QCoreApplication::processEvents();
        }
    }

    // 7. The scan count, once, to the first device only.
    if (DeviceCount >= 1) {
        const double count = ScanCountMode() ? CountN() : ActiveCount[0];
        QString command = QStringLiteral("rout:scan:count ") + GeneralNumberText(count);
        std::int16_t first = 0;
        SendCommand(command, first);
    }

    // 8. Passes.
    for (;;) {
        if (DeviceCount >= 1) {
            const int li = DeviceIndex[0];
            QString command = QStringLiteral("rout:") +
                              (li >= 0 && li < kListPositions ? ScanModeCommand[li] : QStringLiteral("SCAN"));
            std::int16_t first = 0;
            SendCommand(command, first);
        }

        // The device waits end on Stop. A Stop that came before this pass
        // (during the start wait) and the scan-count mode's single pass are
        // therefore kept here and put into the flag once the waits are over,
        // so that a Stop during the waits can still be seen.
        bool lastPass = StopFlag == True_;
        StopFlag = False_;
        const bool countMode = ScanCountMode();
        for (std::int16_t i = 0; i < DeviceCount && i < kSlots; ++i) {
            const auto active = static_cast<std::int32_t>(ActiveCount[i]);
            if (countMode) {
                EndCount[i] = CountAsInteger(CountN());
                NextSweepCount[i] = EndCount[i] <= active ? EndCount[i] : active;
                lastPass = true;
            } else {
                EndCount[i] = active;
                NextSweepCount[i] = active;
            }
        }
        for (std::int16_t i = 0; i < DeviceCount && i < kSlots; ++i) {
            std::int16_t slot = i;
            WaitForScan(slot);
            QCoreApplication::processEvents();
        }
        if (lastPass) StopFlag = True_;

        RedrawLiveChart();

        if (IntervalTicked()) {
            const QTime t = forms::get<Form4>().PerSan->time();
            const qint64 interval = (t.hour() * 3600LL + t.minute() * 60LL + t.second()) * 1000LL;
            const QDateTime until = NowToTheSecond().addMSecs(interval);
            for (;;) {
                if (StopFlag == True_ || NowToTheSecond() >= until) break;
                platform::sleepMs(200);
                QCoreApplication::processEvents();
            }
        }
        if (CountTicked() && CountN() == RowCount[0]) break;
        {
            Form4& settings = forms::get<Form4>();
            if (Ticked(settings.stop_time) && NowToTheSecond() > settings.StopTime->dateTime()) break;
        }
        QCoreApplication::processEvents();
        if (StopFlag == True_) break;
    }

    // 9. Every database this run opened, also of a device whose choice was
    // changed to "not recorded" during the run.
    for (std::int16_t i = 0; i < kSlots; ++i)
        if (RecordDb[i]) CloseRecordDatabase(i);
    // 10.
    Command4_Click();
    // 11. Only the last call's status counts.
    if (Failed(VisaStatus)) EnableViewOnly();
    // 12.
    MsgBox(QStringLiteral("End of Job."));
}
