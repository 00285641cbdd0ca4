/*
 * Drives scan runs under a ScriptClock, which takes the fixture clock's place from the fixture
 * clock's current time. Actions scheduled with At are posted to the Qt event loop once the clock
 * reaches them. waitMs advances the clock action by action, so each action runs at its own moment
 * before the wait ends. The Set* helpers write the Form4 controls the run reads, and Commands and
 * ScanLog read back what the instruments received and what the main window logged.
 */
#include "support/run_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTimeEdit>
#include <algorithm>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/numtext.h"
#include "common/vbcombo.h"
#include "scan_run/form4.h"

void ScriptClock::sleepMs(std::int64_t ms) {
    // A negative sleep does not move the clock. Due actions are only posted here; they run at the
    // program's next event handling.
    if (ms > 0) now_ += ms;
    PostDue();
}

void ScriptClock::waitMs(std::int64_t ms, platform::EventSource& events) {
    // For example, with now at 1000, a 500 ms wait and an action at 1200: the clock moves to 1200,
    // the action runs, and the clock then ends at 1500.
    const std::int64_t end = now_ + std::max<std::int64_t>(ms, 0);
    events.handlePending();
    // A handler may sleep on the clock itself, past an action or the end.
    while (!actions_.empty() && actions_.begin()->first <= end) {
        // max keeps time from going back when a handler has already slept past this action's
        // moment.
        now_ = std::max(now_, actions_.begin()->first);
        PostDue();
        events.handlePending();
    }
    now_ = std::max(now_, end);
    PostDue();
}

void ScriptClock::PostDue() {
    while (!actions_.empty() && actions_.begin()->first <= now_) {
        // Each action is taken out of the map before it is posted, so it is posted only once.
        auto action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
    }
}

void ScriptClock::At(std::int64_t afterMs, std::function<void()> action) {
    // Moments are measured from the clock's start, not from now; actions at the same moment keep
    // the order they were added in.
    actions_.emplace(start_ + afterMs, std::move(action));
}

void RunTest::SetUp() {
    LinkTest::SetUp();
    script = ScriptClock(clock.nowMs());
    // Once installed as the platform clock, ScriptClock is what the program reads; the fixture's
    // `clock` member is not used from here on.
    platform::setClock(&script);
}

void RunTest::ConnectAll() {
    OpenSessions();
    Form1& f = F();
    f.Combo1->Clear();
    for (std::int16_t d = 0; d < DeviceCount; ++d)
        f.Combo1->AddItem(QString::fromStdString(instruments[static_cast<std::size_t>(d)]->serial()));
    f.EnableControls();
}

void RunTest::ConnectScripted(const std::map<std::string, std::string>& replies, int channels,
                              const std::vector<QString>& functions) {
    const std::string resource = "USB0::0x1F3C::0x2A10::SCRIPT1::INSTR";
    // Every start asks the scan timer; unless the script says otherwise, the fresh meter's.
    std::map<std::string, std::string> answers = replies;
    // try_emplace keeps the script's own answer to the timer query if it has one.
    answers.try_emplace("ROUTe:SCAN:TIMER?", "0.5\n");
    InstallScripted({ScriptedInstrument{resource, answers}});
    Form1& f = F();
    viOpenDefaultRM(&DefaultRM);
    viFindRsrc(DefaultRM, "(USB|GPIB)?*INSTR", &FindList, &FoundCount, InstrDesc);
    viOpen(DefaultRM, InstrDesc, 0, 0, &InstrSession[0]);
    viSetAttribute(InstrSession[0], VI_ATTR_TMO_VALUE, 5000);
    SessionIndex[0] = 0;
    DeviceIndex[0] = 0;
    DeviceCount = 1;
    ChannelCount[0] = static_cast<std::int16_t>(channels);
    f.run().ActiveCount[0] = 0;
    for (int c = 0; c < channels; ++c) {
        ChannelFunction[0][c] = c < static_cast<int>(functions.size()) ? functions[c] : QStringLiteral("DCV");
        // Channels whose function contains "NONE" are not counted as active.
        if (!ChannelFunction[0][c].contains(QStringLiteral("NONE"))) f.run().ActiveCount[0] += 1;
    }
    f.Combo1->Clear();
    f.Combo1->AddItem(QStringLiteral("SCRIPT1"));
    VisaStatus = VI_SUCCESS;
}

void RunTest::AllChannels(visa::sim::Instrument* in, const std::string& function) {
    for (int ch = 1; ch <= in->cardChannels(); ++ch) in->setFunction(ch, function);
}

Form4& RunTest::Settings() { return forms::get<Form4>(); }

void RunTest::SetCount(bool ticked, const QString& n) {
    Settings().stop_after_n_scan->setChecked(ticked);
    Settings().N_SCAN->setText(n);
}

void RunTest::SetInterval(bool ticked, QTime interval) {
    Settings().per_scan_interval->setChecked(ticked);
    Settings().PerSan->setTime(interval);
}

void RunTest::SetStopTime(bool ticked, std::int64_t afterMs) {
    Settings().stop_time->setChecked(ticked);
    // The time is absolute, the clock's start plus afterMs, so it matches the moments used by At.
    Settings().StopTime->setDateTime(QDateTime::fromMSecsSinceEpoch(script.startMs() + afterMs));
}

void RunTest::SetStartTime(bool ticked, std::int64_t afterMs) {
    Settings().at_time->setChecked(ticked);
    Settings().StartTime->setDateTime(QDateTime::fromMSecsSinceEpoch(script.startMs() + afterMs));
}

void RunTest::Start() { F().Command3_Click(); }

QStringList RunTest::Commands(visa::sim::Instrument* in, const QString& prefix) {
    QStringList out;
    for (const std::string& c : in->commands()) {
        QString s = QString::fromStdString(c);
        // Every line feed is removed, and commands that were only line feeds are skipped.
        s.remove(QLatin1Char('\n'));
        if (s.isEmpty()) continue;
        if (prefix.isEmpty() || s.startsWith(prefix)) out << s;
    }
    return out;
}

QList<QStringList> RunTest::ScanLog(int slot) {
    FlexGrid* g = F().MSFlexGrid2[static_cast<std::size_t>(slot)];
    QList<QStringList> rows;
    // Rows 0 and 1 are skipped; the data rows start at row 2.
    for (int r = 2; r < g->Rows(); ++r) {
        QStringList row;
        for (int c = 0; c < g->Cols(); ++c) row << g->TextMatrix(r, c);
        rows << row;
    }
    return rows;
}

QString RunTest::TimeText(std::int64_t ms) { return DateTimeText(QDateTime::fromMSecsSinceEpoch(ms)); }
