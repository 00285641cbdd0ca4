// What the grid adapter costs per cell written on a visible, log-sized grid
// (162 rows by 22 columns, merged heading row), and per scan row of a full
// scan log (the oldest row moved to the end and rewritten), side by side with
// a plain QTableWidget doing the same writes.
//
// Run: bench/flexgrid_bench
#include <QApplication>
#include <QTableWidget>
#include <QTest>
#include <benchmark/benchmark.h>

#include "common/flexgrid.h"

namespace {

constexpr int kRows = 162;
constexpr int kCols = 22;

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
BENCHMARK(BM_FlexGridLogRotation)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_RawTableWidgetLogRotation)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
