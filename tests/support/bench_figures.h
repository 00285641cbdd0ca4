#pragma once
// Figures of the benches that set the program beside the bare sqlite3
// library. A side measured in several rounds that take turns with the other
// side's keeps its fastest round: other programs on the machine only ever add
// to a round's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

// Milliseconds per iteration. A benchmark left out by a filter measures
// nothing; one that ran and failed, or measured no time, has no figure that
// can be right.
struct Figure {
    bool ran = false;
    bool failed = false;
    double ms = 0;
    // One round: totalSeconds over the state's iterations.
    void take(const benchmark::State& s, double totalSeconds) {
        failed = failed || s.error_occurred() || s.iterations() == 0;
        if (s.iterations() > 0) {
            const double round = totalSeconds * 1000.0 / double(s.iterations());
            ms = ran ? std::min(ms, round) : round;
        }
        ran = true;
    }
    bool wrong() const { return ran && (failed || !(ms > 0)); }
    // What was measured did not do its work.
    void fail(benchmark::State& s, const char* why) {
        failed = true;
        s.SkipWithError(why);
    }
};

// Times f() at every iteration as the state's manual time; one round of fig.
template <class F> void Timed(benchmark::State& state, Figure& fig, F&& f) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        total += d.count();
        state.SetIterationTime(d.count());
    }
    fig.take(state, total);
}

// Whether ours takes at most `limit` times raw when both ran (a filter may
// leave either out); says on standard error why not, also when a figure that
// ran cannot be right.
inline bool RatioHolds(const char* what, const Figure& ours, const Figure& raw, double limit) {
    if (ours.wrong() || raw.wrong()) {
        std::fprintf(stderr, "FAILED: %s: %.3f ms / %.3f ms cannot be right\n", what, ours.ms, raw.ms);
        return false;
    }
    if (!ours.ran || !raw.ran) return true;
    const double ratio = ours.ms / raw.ms;
    if (ratio > limit) {
        std::fprintf(stderr, "FAILED: %s: %.2f times, above %.2f\n", what, ratio, limit);
        return false;
    }
    return true;
}
