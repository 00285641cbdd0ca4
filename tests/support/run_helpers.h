#pragma once
// Runs on simulated instruments under a virtual clock that can act at chosen
// moments, the run settings set as the operator would, and readers for what a
// run leaves behind.
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/clock/clock.h"
#include "support/link_helpers.h"

class Form4;

// A virtual clock that moves only when slept on. An action scheduled for a
// moment is handed to the event loop once the clock passes it, so that it
// runs at the program's next yield, like an operator's click; within a wait
// that handles events, the clock stops at the action's moment and it runs then.
class ScriptClock final : public platform::Clock {
public:
    explicit ScriptClock(std::int64_t startMs = 1797206400000LL) : start_(startMs), now_(startMs) {}
    std::int64_t nowMs() override { return now_; }
    void sleepMs(std::int64_t ms) override;
    void waitMs(std::int64_t ms, platform::EventSource& events) override;
    // `afterMs`: milliseconds from the clock's start.
    void At(std::int64_t afterMs, std::function<void()> action);
    std::int64_t elapsedMs() const { return now_ - start_; }
    std::int64_t startMs() const { return start_; }

private:
    // Hands every action whose moment has come to the event loop.
    void PostDue();

    std::int64_t start_, now_;
    std::multimap<std::int64_t, std::function<void()>> actions_;
};

class RunTest : public LinkTest {
protected:
    void SetUp() override;

    // Connects every installed instrument, instrument i in device slot i, as
    // a commit would leave it, and enables the run controls.
    void ConnectAll();
    // One scripted instrument (see InstallScripted) connected in device slot 0
    // with a card of `channels` channels; the codes of `functions` (channel
    // index order, the rest "DCV") in the channel table, and the active count
    // from them. The scan timer query is answered 0.5 unless `replies` holds it.
    void ConnectScripted(const std::map<std::string, std::string>& replies, int channels,
                         const std::vector<QString>& functions = {});
    // Sets every channel of a simulated instrument to one function.
    static void AllChannels(visa::sim::Instrument* in, const std::string& function);

    // The run settings, in the run settings window's controls.
    Form4& Settings();
    void SetCount(bool ticked, const QString& n = QStringLiteral("1"));
    void SetInterval(bool ticked, QTime interval = QTime(0, 0, 0));
    void SetStopTime(bool ticked, std::int64_t afterMs = 0);   // from the clock's start
    void SetStartTime(bool ticked, std::int64_t afterMs = 0);

    // "Start".
    void Start();

    // Commands an instrument received that begin with `prefix`, line feeds removed.
    static QStringList Commands(visa::sim::Instrument* in, const QString& prefix = QString());
    // The data rows of a device's scan log: scan number, time, channel values.
    QList<QStringList> ScanLog(int slot);
    // Times as the program writes them, from milliseconds since the epoch.
    static QString TimeText(std::int64_t ms);

    ScriptClock script;
};
