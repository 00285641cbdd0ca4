// How soon the window answers while a run waits. Two simulated meters scan
// back to back on the real clock, connected through the Connect window as an
// operator would, while a second thread posts events to the main window at
// random moments; each event posted while the run is in one of its waits
// gives the delay from its posting until the window handled it. Beside it,
// the raw event loop: the same events posted while the window's thread sits
// in a plain event loop with no run, the least any wait can cost.
//
// Prints "event delay during a run: p50 ... ms, p95 ... ms, max ... ms" and
// exits non-zero when p95 is above kMaxP95Ms, or when a figure cannot be
// right (too few samples, a delay of 0).
//
// Run: bench/run_wait_bench
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "app/forms.h"
#include "common/program_env.h"
#include "instrument_link/connect_window.h"
#include "platform/clock/clock.h"
#include "platform/visa/sim.h"
#include "support/bench_messages.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr double kMaxP95Ms = 20;
constexpr std::size_t kMinSamples = 200;
constexpr int kRunMs = 8000;
constexpr int kIdleMs = 3000;

// The real clock, which tells when the program is in one of its waits.
class WaitMarkingClock final : public platform::Clock {
public:
    std::int64_t nowMs() override { return real_.nowMs(); }
    void sleepMs(std::int64_t ms) override { real_.sleepMs(ms); }
    void waitMs(std::int64_t ms, platform::EventSource& events) override {
        inWait = true;
        real_.waitMs(ms, events);
        inWait = false;
    }
    std::atomic<bool> inWait{false};

private:
    platform::SystemClock real_;
};

WaitMarkingClock g_clock;

const QEvent::Type kProbe = static_cast<QEvent::Type>(QEvent::registerEventType());

struct Probe : QEvent {
    explicit Probe(Steady::time_point t) : QEvent(kProbe), postedAt(t) {}
    Steady::time_point postedAt;
};

// Takes the probes the window receives and keeps each one's delay.
class DelayMeter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != kProbe) return false;
        const std::chrono::duration<double, std::milli> d = Steady::now() - static_cast<Probe*>(e)->postedAt;
        delaysMs.push_back(d.count());
        return true;
    }
    std::vector<double> delaysMs;
};

// Posts probes to `target` every 2 to 18 ms while `when` holds, until stopped.
class Poster {
public:
    Poster(QObject* target, std::function<bool()> when)
        : thread_([this, target, when = std::move(when)] {
              std::mt19937 random(12345);
              std::uniform_int_distribution<int> pause(2000, 18000);
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                  if (when()) QCoreApplication::postEvent(target, new Probe(Steady::now()));
              }
          }) {}
    ~Poster() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Delays {
    bool ran = false;
    std::size_t samples = 0;
    double p50 = 0, p95 = 0, max = 0;
};

Delays Summary(std::vector<double> v) {
    Delays d;
    d.ran = true;
    d.samples = v.size();
    if (v.empty()) return d;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))]; };
    d.p50 = at(0.50);
    d.p95 = at(0.95);
    d.max = v.back();
    return d;
}

Delays g_idle, g_run;

// Runs `body` while probes are posted to the main window whenever `when`
// holds, and takes their delays as the state's one round.
void MeasureDuring(benchmark::State& state, Delays& into, std::function<bool()> when, const std::function<void()>& body) {
    Form1& window = forms::main();
    for (auto _ : state) {
        DelayMeter meter;
        window.installEventFilter(&meter);
        const auto t0 = Steady::now();
        {
            Poster poster(&window, when);
            body();
        }
        QCoreApplication::sendPostedEvents(&window, kProbe);
        window.removeEventFilter(&meter);
        state.SetIterationTime(std::chrono::duration<double>(Steady::now() - t0).count());
        into = Summary(meter.delaysMs);
    }
    state.counters["samples"] = double(into.samples);
    state.counters["p50_ms"] = into.p50;
    state.counters["p95_ms"] = into.p95;
    state.counters["max_ms"] = into.max;
}

// The raw event loop: probes posted at the same pace to a window whose
// thread only waits for events.
void BM_IdleEventLoop(benchmark::State& state) {
    MeasureDuring(state, g_idle, [] { return true; }, [] {
        QEventLoop loop;
        QTimer::singleShot(kIdleMs, &loop, &QEventLoop::quit);
        loop.exec();
    });
}
BENCHMARK(BM_IdleEventLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ticks every instrument of the Connect window once it shows, and commits them.
void TickAllOnceShown() {
    QPointer<Connect> c = qobject_cast<Connect*>(QApplication::activeModalWidget());
    if (!c) return QTimer::singleShot(5, TickAllOnceShown);
    for (QCheckBox* box : c->Check1)
        if (box && box->isEnabled()) box->setChecked(true);
    c->Command2_Click();
}

// Connects every simulated meter through the Connect window, as the operator does.
bool ConnectAll() {
    QTimer::singleShot(0, TickAllOnceShown);
    forms::main().Connected_to_Instrument_Click();
    return DeviceCount == 2;
}

// A run of back-to-back passes, stopped after kRunMs; probes posted only
// while the run is in one of its waits.
void BM_RunWaits(benchmark::State& state) {
    MeasureDuring(state, g_run, [] { return g_clock.inWait.load(); }, [] {
        QTimer::singleShot(kRunMs, [] { forms::main().Command4_Click(); });
        forms::main().Command3_Click();
    });
}
BENCHMARK(BM_RunWaits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A figure that ran must rest on enough samples and be a delay above 0.
bool Sound(const char* what, const Delays& d) {
    if (d.samples >= kMinSamples && d.p50 > 0 && d.p95 >= d.p50 && d.max >= d.p95) return true;
    std::fprintf(stderr, "FAILED: %s: %zu samples, p50 %.3f ms, p95 %.3f ms, max %.3f ms cannot be right\n", what,
                 d.samples, d.p50, d.p95, d.max);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    SetProgramFolderForTesting(dir.path());
    EchoMessagesToStderr();
    platform::setClock(&g_clock);
    visa::sim::install({20, 10});
    forms::RegisterWindows();
    if (!ConnectAll()) {
        std::fprintf(stderr, "FAILED: the two simulated meters were not connected\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();

    bool ok = true;
    if (g_idle.ran) {
        ok = Sound("idle event loop", g_idle) && ok;
        std::printf("event delay in an idle event loop: p50 %.2f ms, p95 %.2f ms, max %.2f ms (%zu events)\n",
                    g_idle.p50, g_idle.p95, g_idle.max, g_idle.samples);
    }
    if (g_run.ran) {
        ok = Sound("run", g_run) && ok;
        std::printf("event delay during a run: p50 %.2f ms, p95 %.2f ms, max %.2f ms (%zu events in its waits)\n",
                    g_run.p50, g_run.p95, g_run.max, g_run.samples);
        if (g_run.p95 > kMaxP95Ms) {
            std::fprintf(stderr, "FAILED: event delay during a run: p95 %.2f ms, above %.0f ms\n", g_run.p95, kMaxP95Ms);
            ok = false;
        }
    }
    benchmark::Shutdown();
    forms::destroyAll();
    platform::setClock(nullptr);
    return ok ? 0 : 1;
}
