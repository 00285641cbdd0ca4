// What the grid adapter costs per cell written on a visible, log-sized grid
// (162 rows by 22 columns, merged heading row), and per scan row of a full
// scan log (the oldest row moved to the end and rewritten), side by side with
// a plain QTableWidget doing the same writes. The scan row's turn is measured
// in rounds that take turns with the plain table's; other programs only ever
// add to a round's time, so each side's fastest round is its figure. The
// ratio of the two is printed and must not pass kMaxTurnRatio.
//
// Run: bench/flexgrid_bench
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/flexgrid.h"

namespace {

constexpr int kRows = 162;
constexpr int kCols = 22;
constexpr int kTurnRounds = 7;
constexpr double kMaxTurnRatio = 1.0;

void BM_FlexGridCellWrites(benchmark::State& state) {
    FlexGrid g;
    g.setRows(kRows);
    g.setCols(kCols);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setMergeCells(true);
    g.setMergeRow(0, true);
    g.resize(600, 400);
    g.show();
    (void)QTest::qWaitForWindowExposed(&g);
    int pass = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) g.setTextMatrix(r, c, QString::number(pass * 7 + r + c));
        QApplication::processEvents();
        ++pass;
    }
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kCols,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlexGridCellWrites)->Unit(benchmark::kMillisecond);

void BM_RawTableWidgetCellWrites(benchmark::State& state) {
    QTableWidget t(kRows, kCols);
    t.resize(600, 400);
    t.show();
    (void)QTest::qWaitForWindowExposed(&t);
    int pass = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                QTableWidgetItem* item = t.item(r, c);
                if (!item) t.setItem(r, c, item = new QTableWidgetItem);
                item->setText(QString::number(pass * 7 + r + c));
            }
        QApplication::processEvents();
        ++pass;
    }
    state.counters["per_cell"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kCols,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawTableWidgetCellWrites)->Unit(benchmark::kMillisecond);

// One scan row into a full scan log: the oldest data row goes to the end.
void BM_FlexGridLogRotation(benchmark::State& state) {
    FlexGrid g;
    g.setRows(kRows);
    g.setCols(kCols + 1);
    g.resize(600, 400);
    g.show();
    (void)QTest::qWaitForWindowExposed(&g);
    int scan = 0;
    for (auto _ : state) {
        g.moveRowToEnd(2);
        for (int c = 0; c <= kCols; ++c) g.setTextMatrix(kRows - 1, c, QString::number(scan * 100 + c));
        if (++scan % 50 == 0) QApplication::processEvents();
    }
}
double Fastest(const std::vector<double>& rounds) { return *std::min_element(rounds.begin(), rounds.end()); }

BENCHMARK(BM_FlexGridLogRotation)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kTurnRounds)
    ->ComputeStatistics("fastest", Fastest);

void BM_RawTableWidgetLogRotation(benchmark::State& state) {
    QTableWidget t(kRows, kCols + 1);
    t.resize(600, 400);
    t.show();
    (void)QTest::qWaitForWindowExposed(&t);
    int scan = 0;
    for (auto _ : state) {
        t.removeRow(2);
        t.insertRow(kRows - 1);
        for (int c = 0; c <= kCols; ++c)
            t.setItem(kRows - 1, c, new QTableWidgetItem(QString::number(scan * 100 + c)));
        if (++scan % 50 == 0) QApplication::processEvents();
    }
}
BENCHMARK(BM_RawTableWidgetLogRotation)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kTurnRounds)
    ->ComputeStatistics("fastest", Fastest);

// Keeps the fastest round of each repeated benchmark.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "fastest")
                fastest[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double figure(const std::string& name) const {
        const auto it = fastest.find(name);
        return it == fastest.end() ? 0 : it->second;
    }
    std::map<std::string, double> fastest;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The rounds of the two turns take turns unless told otherwise.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool told = false;
    for (char* a : args) told |= std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    if (!told) args.insert(args.begin() + 1, interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());

    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // A turn that ran must have a time above 0 beside the plain table's.
    bool ok = true;
    const double flex = reporter.figure("BM_FlexGridLogRotation"), raw = reporter.figure("BM_RawTableWidgetLogRotation");
    if (flex > 0 || raw > 0) {
        const double ratio = raw > 0 ? flex / raw : 0;
        std::printf("\nOne scan row into a full scan log, fastest of %d rounds, microseconds:\n", kTurnRounds);
        std::printf("%12s %12s %8s %s\n", "FlexGrid", "QTableWidget", "ratio", "target");
        std::printf("%12.1f %12.1f %8.2f <= %.1f\n", flex, raw, ratio, kMaxTurnRatio);
        if (!(flex > 0) || !(raw > 0) || !(ratio > 0)) {
            std::fprintf(stderr, "FAILED: the turn has no figure (FlexGrid %g, QTableWidget %g)\n", flex, raw);
            ok = false;
        } else if (ratio > kMaxTurnRatio) {
            std::fprintf(stderr, "FAILED: the grid's turn takes %.2f times the plain table's\n", ratio);
            ok = false;
        }
    }
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
