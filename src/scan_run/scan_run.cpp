#include "scan_run/scan_run.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/event_wait.h"
#include "common/flexgrid.h"
#include "common/function_codes.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/vbcolor.h"
#include "common/window_registry.h"
#include "instrument_link/transport.h"
#include "platform/clock/clock.h"
#include "platform/recorddb/recorddb.h"
#include "scan_run/db_set.h"
#include "scan_run/record_database.h"
#include "scan_run/run_window.h"
#include "scan_run/scan_fetch.h"

using namespace scanfetch;

namespace {

constexpr int kPollMs = 200;

// A count that stands still this long (or three of the device's scan timer
// periods, when longer) is told to the operator.
constexpr double kStallMs = 30000;

// The meter's overload indication (+/-9.9E+37) is not a reading to scale.
constexpr double kOverload = 9.9e37;

std::int32_t CountAsInteger(double n) {
    const long long v = RoundHalfEven(n);
    return static_cast<std::int32_t>(std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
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

// How long the count of a meter whose timer query got `timerReply` may stand
// still during a wait: sweeps follow each other at its scan timer, so a slow
// timer must not count as a stop. The reply is read as a count reply is.
double StallLimitMs(const QString& timerReply) {
    const std::optional<double> timer = ScanStateCount(timerReply);
    return timer && *timer > 0 ? std::max(kStallMs, 3000.0 * *timer) : kStallMs;
}

// The device's name as the device list shows it.
QString DeviceName(const std::int16_t& slot) {
    const int li = ListPositionOf(slot);
    if (li >= 0 && !SerialNo[li].isEmpty()) return SerialNo[li];
    return QStringLiteral("Device %1").arg(slot + 1);
}

// The record choice window tells the operator, while a run is in progress,
// that a changed choice waits for the next run.
void ShowRunInRecordChoice(bool running) {
    if (forms::isLoaded<DB_SET>()) forms::get<DB_SET>().ShowRunInProgress(running);
}

void CloseQuietly(recorddb::Database* db) {
    if (!db) return;
    try {
        db->Close();
    } catch (const recorddb::Error&) {
        // Every row was committed when it was written; nothing is lost here.
    }
}

}  // namespace

ScanRun::ScanRun(RunWindow& window) : window_(window) { stallLimitMs_.fill(kStallMs); }

double ScanRun::CountN() const { return LeadingNumber(settings_.countText); }

ScanRun::~ScanRun() = default;

void ScanRun::Load() {
    StopFlag = False_;
    for (int d = 0; d < 4; ++d) {
        RowCount[d] = 0;
        for (int c = 0; c < 20; ++c) ChannelValue[d][c] = QStringLiteral(" ");
    }
}

// ---- the start ----

void ScanRun::Start(const RunSettings& settings) {
    // "Start" is refused while a run is in progress: a second run must not
    // start inside the first.
    if (RunInProgress) return;
    settings_ = settings;
    // The count goes to the meter as it stands in the box.
    const QString refusal = CountTicked() ? CountRefusal(settings_.countText, ScanCountMode()) : QString();
    if (!refusal.isEmpty()) {
        MsgBox(refusal);
        return;
    }
    if (!CheckRecordChoices()) return;

    // Until this handler returns, nothing else talks to the instruments:
    // a readback in one of the run's yields would come between its queries
    // and their replies.
    RunInProgress = true;
    window_.SetInstrumentCommandsEnabled(false);
    ShowRunInRecordChoice(true);
    struct RunEnd {
        ScanRun* run;
        ~RunEnd() {
            run->RunInProgress = false;
            run->window_.SetInstrumentCommandsEnabled(true);
            ShowRunInRecordChoice(false);
        }
    } runEnd{this};

    window_.EnterRunControls();
    // Cleared before the readbacks, so that a Stop from here on is kept.
    StopFlag = False_;
    // One message per device: a device that failed once gets no more traffic in this run.
    CommandSequence sequence;
    runReadings_.fill(0);
    runUnrecorded_.fill(0);
    runLossAtLeast_.fill(false);

    if (!PrepareDevices()) return;
    // The scan logs start empty: a header row and one blank row.
    window_.ShowFirstTab();
    for (int i = 0; i < 4; ++i) window_.ScanLog(i)->setRows(3);

    if (!OpenRunDatabases()) return;
    RunPasses();
    // "The run goes on waiting" is over.
    for (OwnedNotice& notice : stallNotices_) notice.Close();

    // Every database this run opened, also of a device whose choice was
    // changed to "not recorded" during the run.
    CloseRecordDatabases();
    window_.Stop();
    // Only the last call's status counts.
    if (Failed(VisaStatus)) window_.EnableViewOnly();
    // Nothing more is sent: "Start" comes back, and with it the focus, before
    // the last messages, whose boxes are modal and give the focus back as it was.
    window_.SetInstrumentCommandsEnabled(true);
    ReportUnrecorded();
    MsgBox(QStringLiteral("End of Job."));
}

bool ScanRun::CheckRecordChoices() {
    const QString error = QStringLiteral("The database is error!!Please choice a database again.");
    for (std::int16_t i = 0; i < DeviceCount && i < kSlots; ++i) {
        const QString& name = DeviceDatabase[i];
        if (name == QStringLiteral("0")) continue;
        // Two devices on one file would interleave their rows and NUMs; the
        // choice window checks only the devices listed when the choice was made.
        for (std::int16_t j = 0; j < i; ++j) {
            if (DeviceDatabase[j] != name) continue;
            MsgBox(QStringLiteral("Please select other Record.\n%1 is chosen for both %2 and %3.")
                       .arg(name, DeviceName(j), DeviceName(i)));
            return false;
        }
        if (!IsRecordName(name)) {
            MsgBox(error + QStringLiteral("\n\"%1\" is not a record name.").arg(name));
            return false;
        }
        // Found now rather than at the first row, after the start wait.
        const QString path = RecordFilePath(name);
        if (const std::optional<RecordProblem> problem = RecordWriteProblem(path)) {
            // A record in use is a good choice: only the moment is wrong.
            if (problem->inUse)
                MsgBox(RecordInUseText(path));
            else
                MsgBox(error + QStringLiteral("\n%1 cannot be recorded into: %2.")
                                   .arg(QFileInfo(path).fileName(), problem->reason));
            return false;
        }
    }
    return true;
}

bool ScanRun::PrepareDevices() {
    // Every device: its tab, its channel functions and labels, no stamps.
    for (std::int16_t i = 0; i < DeviceCount && i < 4; ++i) {
        window_.ShowDeviceTab(i);
        ReadChannelFunctions(i);
        ShowChannelLabels(i);
        ReadStallLimit(i);
        window_.SweepStamps(i)->clear();
        if (CommandSequence::DeviceFailed(i)) {
            // The device was lost and the operator told; without it the run
            // would go on with one device silently left out.
            window_.EnableViewOnly();
            return false;
        }
    }
    if (DeviceCount >= 1 && !(ActiveCount[0] > 0) && !ScanCountMode()) {
        // The first device's sweep is the count the meters are sent: a count
        // of 0 is no scan.
        const int li = ListPositionOf(0);
        window_.Stop();
        MsgBox(QStringLiteral("%1 has no channel to scan.").arg(li >= 0 ? SerialNo[li] : QString()));
        return false;
    }
    return true;
}

void ScanRun::ReportUnrecorded() {
    for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) {
        if (!(runUnrecorded_[d] > 0)) continue;
        const QString serial = DeviceName(d);
        if (runLossAtLeast_[d])
            MsgBox(QStringLiteral("At least %1 of the readings %2 took in this run were not recorded.")
                       .arg(WholeNumberText(runUnrecorded_[d]), serial));
        else
            MsgBox(QStringLiteral("%1 of the %2 readings %3 took in this run were not recorded.")
                       .arg(WholeNumberText(runUnrecorded_[d]), WholeNumberText(runReadings_[d]), serial));
    }
}

bool ScanRun::OpenRunDatabases() {
    for (std::int16_t i = 0; i < DeviceCount && i < kSlots; ++i) {
        window_.ResetTrace(i);
        CreateRecordDatabase(i);
        RowCount[i] = 0;
        if (DeviceDatabase[i] == QStringLiteral("0")) continue;
        const bool exists = !DbPath[i].isEmpty() && QFileInfo(DbPath[i]).isFile();
        if (exists) OpenRecordDatabase(i);
        if (!exists || !RecordDb[i]) {
            // Give back what this start took, so the window does not stay in
            // its running state with databases open.
            CloseRecordDatabases();
            window_.Stop();
            // A database that exists but cannot be opened has been reported by the open.
            if (!exists) MsgBox(QStringLiteral("The database is error!!Please choice a database again."));
            return false;
        }
    }
    return true;
}

void ScanRun::RunPasses() {
    // The start time is tested first, so a time already past costs no wait.
    if (settings_.atTime) {
        for (;;) {
            if (StopFlag == True_ || NowToTheSecond() > settings_.startTime) break;
            WaitHandlingEvents(1000);
        }
    }

    // The scan count goes once, to the first device only.
    if (DeviceCount >= 1) {
        const double count = ScanCountMode() ? CountN() : ActiveCount[0];
        QString command = QStringLiteral("rout:scan:count ") + GeneralNumberText(count);
        SendCommand(command, 0);
    }

    // With the interval, "Stop after N scan" counts the passes: a device
    // that stores no row must not keep the run going.
    double passes = 0;
    for (;;) {
        if (DeviceCount >= 1) {
            const int li = ListPositionOf(0);
            QString command = QStringLiteral("rout:") + (li >= 0 ? ScanModeCommand[li] : QStringLiteral("SCAN"));
            // The other meters follow the first one's trigger: without this
            // start no meter takes a sweep, and their counts still stand at
            // the last pass's end. The loss has been told.
            if (Failed(SendCommand(command, 0))) break;
        }

        // The device waits end on Stop. A Stop that came before this pass
        // (during the start wait) and the scan-count mode's single pass are
        // therefore kept here and put into the flag once the waits are over,
        // so that a Stop during the waits can still be seen.
        bool lastPass = StopFlag == True_;
        stopBeforePass_ = lastPass;
        cutAtStopTime_ = false;
        StopFlag = False_;
        const bool countMode = ScanCountMode();
        for (std::int16_t i = 0; i < DeviceCount && i < kSlots; ++i) {
            progress_[i] = Progress{0, platform::nowMs(), false};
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
            WaitForScan(i);
            QCoreApplication::processEvents();
        }
        // A wait the stop time cut ends the run as Stop does, without the interval.
        if (lastPass || cutAtStopTime_) StopFlag = True_;
        passes += 1;

        window_.RedrawLiveChart();

        if (IntervalTicked()) {
            const QTime t = settings_.perScan;
            const qint64 interval = (t.hour() * 3600LL + t.minute() * 60LL + t.second()) * 1000LL;
            const QDateTime until = NowToTheSecond().addMSecs(interval);
            for (;;) {
                if (StopFlag == True_ || NowToTheSecond() >= until) break;
                WaitHandlingEvents(200);
            }
        }
        // A count of 0 equals no number of passes: the run goes on until Stop.
        if (CountTicked() && IntervalTicked() && passes == CountN()) break;
        if (StopTimePassed()) break;
        QCoreApplication::processEvents();
        if (StopFlag == True_) break;
    }
}

// ---- channel functions and labels ----

void ScanRun::ReadChannelFunctions(const std::int16_t& slot) {
    // The labels judge the device by the status its readback leaves; a
    // device of current channels only is asked nothing, and an error left by
    // another device must not count as its own.
    VisaStatus = VI_SUCCESS;
    const int li = ListPositionOf(slot);
    if (li < 0) return;
    const int n = ChannelCount[li];
    for (int c = 0; c < n; ++c) {
        const int k = c + 1;
        // The instrument measures a current as a voltage; only we know it is a current.
        if (!IsCurrentCode(ChannelFunction[li][c])) {
            QString command = QStringLiteral("rout:scan:func? %1").arg(k);
            SendCommand(command, slot);
            ReplyBuf.remove(QLatin1Char('\n'));
            MapFunctionName(TrimBlanks(ReplyBuf));
            ChannelFunction[li][c] = FuncName;
            if (ChannelFunction[li][c] == QLatin1String("TEMP")) {
                // The function query cannot tell a four-wire RTD from a two-wire one.
                QString transducer = QStringLiteral("TEMPerature:TRANsducer? @%1").arg(k);
                SendCommand(transducer, slot);
                if (TrimBlanks(ReplyBuf).contains(QLatin1String("FRTD"))) ChannelFunction[li][c] = QStringLiteral("4W,TEMP");
            }
        }
        // The partner below was read earlier in this pass.
        ChannelFunction[li][c] = EffectiveCode(ChannelFunction[li], n, c);
    }
}

void ScanRun::ShowChannelLabels(const std::int16_t& slot) {
    FlexGrid* grid = window_.ValueGrid(slot);
    if (!grid) return;
    const int d = slot;
    const int li = ListPositionOf(d);
    const int n = li >= 0 ? ChannelCount[li] : 0;
    ActiveCount[d] = 0;
    grid->Clear();
    grid->setRows(n == 10 ? 2 : 4);
    // The last call's status, or a device that failed earlier in the readback.
    if ((Failed(VisaStatus) || CommandSequence::DeviceFailed(slot)) && n != 0) {
        window_.Stop();
        return;
    }
    for (int c = 0; c < n; ++c) {
        const int row = 2 * (c / 10);
        const int col = c % 10;
        const QString code = EffectiveCode(ChannelFunction[li], n, c);
        grid->setCellBackColor(row, col, VbButtonFace);
        grid->setTextMatrix(row, col, QStringLiteral("CH ") + QString::number(c + 1) + QLatin1Char('(') + TrimBlanks(code) + QLatin1Char(')'));
        grid->setCellBackColor(row + 1, col, ChannelColor[d][c]);
        if (ChannelScanned(ChannelFunction[li], n, c)) ActiveCount[d] += 1;
    }
}

// ---- the wait, the stamps and the fetch ----

void ScanRun::ForgetSweeps(const std::int16_t& slot) {
    EndCount[slot] = 0;
    if (QListWidget* stamps = window_.SweepStamps(slot)) stamps->clear();
}

void ScanRun::AbandonWait(const std::int16_t& slot) {
    runReadings_[slot] += progress_[slot].count;
    runUnrecorded_[slot] += progress_[slot].count;
    ForgetSweeps(slot);
}

void ScanRun::StampIfSweepEnds(const std::int16_t& d, double n, bool anyway) {
    if (n != NextSweepCount[d] && !anyway) return;
    NextSweepCount[d] = NextSweepCount[d] + static_cast<std::int32_t>(ActiveCount[d]);
    StampSweepTime(d);
}

void ScanRun::ReadStallLimit(const std::int16_t& slot) {
    // Asked at every start: the timer may have been changed at the meter, or
    // by another program, since the setup window last read it.
    QString command = QStringLiteral("ROUTe:SCAN:TIMER?");
    SendCommand(command, slot);
    stallLimitMs_[slot] = StallLimitMs(ReplyBuf);
}

bool ScanRun::Stalled(const std::int16_t& d) const {
    const Progress& p = progress_[d];
    // Fetched, dropped, without a channel to scan or done: not waited for.
    if (EndCount[d] == 0 || !(ActiveCount[d] > 0) || p.count >= EndCount[d]) return false;
    return static_cast<double>(platform::nowMs() - p.movedAtMs) >= stallLimitMs_[d];
}

bool ScanRun::StopTimePassed() const { return settings_.stopTime && NowToTheSecond() > settings_.stopTimeAt; }

bool ScanRun::WaitStopped(const std::int16_t& slot) {
    if (StopFlag == True_) return true;
    if (!Stalled(slot)) return false;
    if (stopBeforePass_) return true;
    if (!StopTimePassed()) return false;
    cutAtStopTime_ = true;
    return true;
}

void ScanRun::TellIfStalled(const std::int16_t& d) {
    // Once Stop is pressed, a notice would ask for what the operator has done;
    // past the stop time, the wait ends instead.
    if (StopFlag == True_ || stopBeforePass_ || StopTimePassed()) return;
    Progress& p = progress_[d];
    if (p.told || !Stalled(d)) return;
    p.told = true;
    const std::int64_t still = platform::nowMs() - p.movedAtMs;
    // The run's own waiting and yielding go on while the operator reads it.
    stallNotices_[d].Show(QStringLiteral("%1 has taken no reading for %2 s (%3 of the %4 readings the run waits for). "
                                         "The run goes on waiting; Stop ends it and keeps the readings taken.")
                              .arg(DeviceName(d), QString::number(still / 1000), WholeNumberText(p.count),
                                   QString::number(EndCount[d])));
}

void ScanRun::FetchOnStop(const std::int16_t& slot) {
    // "fetch?" returns every reading since the start: a count polled before
    // the yield may be behind what the meter has taken since.
    const std::optional<double> n = PollScanState(slot);
    if (!n) return AbandonWait(slot);
    StampIfSweepEnds(slot, *n, false);
    if (*n > 0) return FetchAndCount(slot, *n, true);
    ForgetSweeps(slot);
}

void ScanRun::WaitForScan(const std::int16_t& slot) {
    if (!ValidSlot(slot)) return;
    // A device without an active channel takes no reading: nothing to wait
    // for, and its rows could not be counted in sweeps.
    if (!(ActiveCount[slot] > 0)) return ForgetSweeps(slot);

    // Stop ends the wait, so that a device that never reaches its count
    // cannot hold the run; what it took is still fetched.
    if (!ScanCountMode()) {
        for (;;) {
            const std::optional<double> n = PollScanState(slot);
            if (n) {
                StampIfSweepEnds(slot, *n, false);
                TellIfStalled(slot);
            }
            WaitHandlingEvents(kPollMs);
            // The poll's own result: handlers in the yield may have made calls of their own.
            if (!n) {
                window_.DisableControls();
                return AbandonWait(slot);
            }
            // A count past the end (a meter that took more than it was
            // waited for) ends the wait as well, with all it took.
            if (*n >= EndCount[slot]) return FetchAndCount(slot, *n);
            if (WaitStopped(slot)) return FetchOnStop(slot);
        }
    }

    for (;;) {
        std::optional<double> own;
        // Every device is polled, so that the sweeps of those still to come are
        // stamped too. A device that failed is left alone: it costs the others nothing.
        for (std::int16_t d = 0; d < DeviceCount && d < kSlots; ++d) {
            if (CommandSequence::DeviceFailed(d)) continue;
            const std::optional<double> n = PollScanState(d);
            if (!n) continue;
            StampIfSweepEnds(d, *n, *n == EndCount[slot]);
            if (d == slot) {
                if (*n >= EndCount[slot]) return FetchAndCount(slot, *n);
                own = n;
            }
            TellIfStalled(d);
        }
        WaitHandlingEvents(kPollMs);
        if (!own) {
            window_.DisableControls();
            return AbandonWait(slot);
        }
        if (WaitStopped(slot)) return FetchOnStop(slot);
    }
}

std::optional<double> ScanRun::PollScanState(const std::int16_t& slot) {
    QString command = QStringLiteral("rout:scan:state?");
    if (Failed(SendCommand(command, slot))) return std::nullopt;
    const std::optional<double> n = ScanStateCount(ReplyBuf);
    // Garbage or a cut reply is no count: waiting on it would wait for ever.
    if (!n) {
        ReportFailedReply(slot);
        return n;
    }
    if (*n != progress_[slot].count) {
        progress_[slot] = Progress{*n, platform::nowMs(), progress_[slot].told};
        // The meter takes readings again: it no longer stands still.
        stallNotices_[slot].Close();
    }
    return n;
}

void ScanRun::FetchAndCount(const std::int16_t& slot, double expected, bool partialRow) {
    fetchExpected_[slot] = expected;
    fetchPartialRow_[slot] = partialRow;
    FetchReadings(slot);
    EndCount[slot] = 0;
}

void ScanRun::StampSweepTime(const std::int16_t& slot) {
    ScanTime = NowToTheSecond();
    if (QListWidget* stamps = window_.SweepStamps(slot)) stamps->addItem(DateTimeText(ScanTime));
}

void ScanRun::FetchReadings(const std::int16_t& slot) {
    const int li = ListPositionOf(slot);
    if (li < 0) return;

    DeviceLayout layout;
    layout.channels = ChannelsOf(slot);
    for (int c = 0; c < layout.channels; ++c) layout.none[c] = !ChannelScanned(ChannelFunction[li], layout.channels, c);
    layout.active = static_cast<int>(ActiveCount[slot]);
    layout.partialLastRow = ScanCountMode() || fetchPartialRow_[slot];
    ReadingDealer dealer(layout, ChannelValue[slot]);

    auto storeRow = [this, &slot, &layout](int readings) {
        QListWidget* stamps = window_.SweepStamps(slot);
        const int at = StampIndex(readings, layout.active, stamps ? stamps->count() : 0);
        const QDateTime t = at >= 0 ? ParseDateTimeText(stamps->item(at)->text()) : QDateTime();
        // A row without any stamp gets the time it is fetched.
        ScanTime = t.isValid() ? t : NowToTheSecond();
        StoreScanRow(slot);
        AppendDataTableRow(slot);
    };

    QString command = QStringLiteral("fetch?");
    SendCommand(command, slot);
    for (;;) {
        // A failed read leaves a blank buffer, which is no reading: the fetch
        // ends, and a row it had begun is not stored.
        if (Failed(VisaStatus)) break;
        // The chunk's own status and bytes: handlers that run in the row
        // store's yields may make calls of their own.
        const bool more = VisaStatus == VI_SUCCESS_MAX_CNT;
        const QString chunk = ReplyBuf.left(static_cast<int>(std::min<ViUInt32>(RetCount, 1024)));
        dealer.Chunk(chunk, more, storeRow);
        if (!more) break;
        ReadReply(slot);
    }
    if (QListWidget* stamps = window_.SweepStamps(slot)) stamps->clear();

    // Readings the meter took that are in no stored row: cut off, a failed
    // read, a row left incomplete. Told once, at the end of the run. A reply
    // that did not end with its line feed held at least one reading more
    // than it showed; when that is more than the count it was fetched for,
    // the count was behind and the loss is known only as a least one. So is
    // a cut reply fetched at Stop (the fetch that may store a part row): the
    // meter goes on scanning between the poll and the fetch.
    const double expected = std::max(fetchExpected_[slot], 0.0);
    const double shown = dealer.readings() + (dealer.complete() ? 0 : 1);
    const double taken = std::max(expected, shown);
    runReadings_[slot] += taken;
    runUnrecorded_[slot] += taken - dealer.stored();
    if (!dealer.complete() && (shown > expected || fetchPartialRow_[slot])) runLossAtLeast_[slot] = true;
    fetchExpected_[slot] = 0;
    fetchPartialRow_[slot] = false;
}

// ---- the row store ----

void ScanRun::StoreScanRow(const std::int16_t& slot) {
    RowCount[slot] = RowCount[slot] + 1;
    const int li = ListPositionOf(slot);
    const int nc = ChannelsOf(slot);
    FlexGrid* values = window_.ValueGrid(slot);
    for (int i = 0; i < nc; ++i) {
        if (IsCurrentCode(EffectiveCode(ChannelFunction[li], nc, i)))
            ChannelValue[slot][i] =
                CurrentText(ChannelValue[slot][i], ShuntResistance[slot][i], CurrentOffset[slot][i]);
        if (values) values->setTextMatrix(2 * (i / 10) + 1, i % 10, ChannelValue[slot][i]);
    }

    // Into the database the run opened at its start, whatever the choice says
    // now: a choice changed during the run takes effect at the next run.
    if (RecordRs[slot]) {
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
            window_.Stop();
            MsgBox(QStringLiteral("The scan could not be written to %1:\n%2\n"
                                  "The run is stopped; scans from NUM %3 on are not recorded.")
                       .arg(file, QString::fromStdString(e.what()), num));
        }
    }

    QCoreApplication::processEvents();
}

void ScanRun::AppendDataTableRow(const std::int16_t& slot) {
    if (slot < 0 || slot >= 4) return;
    const int nc = ChannelsOf(slot);
    // The data table grid first: touching it loads the window, whose load
    // copies the scan log before this row is added to either.
    FlexGrid* tableGrid = window_.DataTableGrid(slot);
    const double scans = RowCount[slot];
    for (FlexGrid* g : {tableGrid, window_.ScanLog(slot)}) {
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
        // A row reused from an earlier run of a larger card keeps nothing of it.
        for (int i = nc; i < kChannels && i + 2 < g->Cols(); ++i) g->setTextMatrix(last, i + 2, QStringLiteral(" "));
    }
}

// ---- the record databases ----

void ScanRun::CreateRecordDatabase(const std::int16_t& slot) {
    // A database still open from a start that was cut short is done with.
    if (RecordDb[slot]) CloseRecordDatabase(slot);
    const QString name = DeviceDatabase[slot];
    if (name == QStringLiteral("0")) return;
    if (!IsRecordName(name)) {
        // No file outside the record folder is ever looked for; the run then
        // finds no record and says so.
        DbPath[slot].clear();
        return;
    }
    DbPath[slot] = RecordFilePath(name);
    if (QFileInfo(DbPath[slot]).isFile()) return;
    try {
        auto db = recorddb::engine().CreateDatabase(RecordFileArg(DbPath[slot]));
        recorddb::TableDef def(kRecordTable);
        for (const QString& field : RecordFieldNames()) def.appendField(field.toStdString());
        db->appendTableDef(def);
        db->Close();
    } catch (const recorddb::Error&) {
        // No file is made (a missing "db" folder, a full disc); the run finds
        // none and tells the operator.
    }
}

void ScanRun::OpenRecordDatabase(const std::int16_t& slot) {
    CloseRecordDatabase(slot);
    try {
        auto db = recorddb::engine().OpenDatabase(RecordFileArg(DbPath[slot]));
        auto rs = db->openRecordset("data");
        const long long removed = RenumberRecord(*rs, *db);
        double base = 0;
        if (rs->RecordCount() > 0) {
            rs->MoveLast();
            base = static_cast<double>(rs->RecordCount());
        }
        NumBase[slot] = base;
        RecordRs[slot] = std::move(rs);
        RecordDb[slot] = std::move(db);
        TellRemovedRows(DbPath[slot], removed);
    } catch (const recorddb::Error& e) {
        // RecordDb(slot) stays empty: the run records nothing for the device.
        window_.Stop();
        MsgBox(RecordFailureText(DbPath[slot], e,
                                 QStringLiteral("cannot be used as a record database; it was left unchanged.")));
    }
}

void ScanRun::CloseRecordDatabase(const std::int16_t& slot) {
    CloseQuietly(RecordDb[slot].get());
    // Dropped rather than kept closed, so nothing can write through them.
    RecordRs[slot].reset();
    RecordDb[slot].reset();
}

void ScanRun::CloseRecordDatabases() {
    for (std::int16_t d = 0; d < kSlots; ++d)
        if (RecordDb[d]) CloseRecordDatabase(d);
}
