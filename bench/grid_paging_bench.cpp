// Page changes of the grids after an accessibility client (a screen reader's
// review mode, an inspector, a UI test) has read every cell, side by side
// with the same page change and no client: the Record View's "Next" and
// "Previous" between two pages of 1000 rows, and one scan row arriving at a
// full data table and scan log (the oldest row goes to the end).
//
// Run: bench/grid_paging_bench
#include <QAccessible>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/msgbox.h"
#include "common/program_env.h"
#include "common/tables.h"
#include "live_display/data_table.h"
#include "record_review/record_view_form.h"
#include "scan_run/scan_run.h"
#include "support/record_helpers.h"

namespace {

constexpr int kRecordRows = 3000;
constexpr double kTargetMs = 1000;

struct Figure {
    double ms = 0;
};
Figure g_pageAlone, g_pageRead, g_scanAlone, g_scanRead;

// Qt counts accessibility as active only while the platform says a client
// listens; the offscreen platform never does, so the bench says it here.
void SetClientListening(bool on) { QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on); }

// What a client reading the whole grid does: every cell's interface, its
// text and its headers. The number of cells that read a text.
int ReadEveryCell(QAbstractItemView* grid) {
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    int texts = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface* cell = table->cellAt(r, c);
            if (!cell->text(QAccessible::Name).isEmpty()) ++texts;
            benchmark::DoNotOptimize(cell->tableCellInterface()->columnHeaderCells());
        }
    return texts;
}

template <class Before, class Change>
void Timed(benchmark::State& state, Figure& fig, Before&& before, Change&& change) {
    double total = 0;
    for (auto _ : state) {
        before();
        const auto t0 = std::chrono::steady_clock::now();
        change();
        QApplication::processEvents();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        total += d.count();
        state.SetIterationTime(d.count());
    }
    if (state.iterations() > 0) fig.ms = total * 1000.0 / double(state.iterations());
}

// ---- Record View ----

Record_View_Form& View() { return forms::get<Record_View_Form>(); }

// Between the second and the third page: both hold 1000 rows.
void TurnPage() {
    Record_View_Form& v = View();
    if (v.next_DB->isEnabled()) v.next_DB_Click();
    else v.prev_DB_Click();
}

void CheckPage(benchmark::State& state) {
    if (View().MSFlexGrid1->Rows() != 1002) state.SkipWithError("the page does not hold 1000 rows");
}

void BM_PageAlone(benchmark::State& state) {
    SetClientListening(false);
    Timed(state, g_pageAlone, [] {}, TurnPage);
    CheckPage(state);
}

void BM_PageAfterClientRead(benchmark::State& state) {
    SetClientListening(true);
    bool readAll = true;
    Timed(state, g_pageRead, [&] { readAll &= ReadEveryCell(View().MSFlexGrid1) >= 1000 * 22; }, TurnPage);
    CheckPage(state);
    if (!readAll) state.SkipWithError("the client did not read the page");
}

// ---- data table and scan log ----

int g_scan = 161;  // the scan log and data table hold 160 scans before it

void AppendScan() {
    ScanRun& run = forms::main().run();
    run.RowCount[0] = g_scan++;
    forms::main().AppendDataTableRow(0);
}

FlexGrid* TableGrid() { return forms::get<DATA_Table>().MSFlexGrid1[0]; }

void CheckScans(benchmark::State& state) {
    if (TableGrid()->Rows() != 162 || TableGrid()->TextMatrix(161, 0) != QString::number(g_scan - 1))
        state.SkipWithError("the scan row is not the table's last");
}

void BM_ScanAlone(benchmark::State& state) {
    SetClientListening(false);
    Timed(state, g_scanAlone, [] {}, AppendScan);
    CheckScans(state);
}

void BM_ScanAfterClientRead(benchmark::State& state) {
    SetClientListening(true);
    bool readAll = true;
    Timed(state, g_scanRead,
          [&] {
              readAll &= ReadEveryCell(TableGrid()) >= 160 * 22;
              readAll &= ReadEveryCell(forms::main().MSFlexGrid2[0]) >= 160 * 22;
          },
          AppendScan);
    CheckScans(state);
    if (!readAll) state.SkipWithError("the client did not read the grids");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("db"));
    SetProgramFolderForTesting(folder.path());
    SetMsgBoxHandler([](const QString& text, MsgButtons, const QString&) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return MsgResult::Ok;
    });
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (int n = 1; n <= kRecordRows; ++n) {
        std::vector<std::optional<std::string>> r{std::to_string(n), std::string("2026/01/02 03:04:05")};
        for (int c = 1; c <= 20; ++c) r.emplace_back("+" + std::to_string((n * 7 + c) % 1000) + ".123456E-03");
        rows.push_back(std::move(r));
    }
    WriteRecordRows(folder.path() + QStringLiteral("/db/Record1.mdb"), rows);

    Record_View_Form& v = View();
    v.show();
    v.List1->setCurrentRow(0);
    v.Command2->click();
    v.next_DB_Click();  // the second page: from here on every page has 1000 rows

    SetUpDevice(0, 0, 20);
    ScanRun& run = forms::main().run();
    run.ScanTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    for (int c = 0; c < 20; ++c) run.ChannelValue[0][c] = QStringLiteral("+1.23456789E-03");
    forms::get<DATA_Table>().show();
    for (int scan = 0; scan < 161; ++scan) {
        run.RowCount[0] = scan;
        forms::main().AppendDataTableRow(0);
    }

    auto reg = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
        if (iterations > 0) b->Iterations(iterations);
    };
    // Without a client first: a client's cells outlive its turn.
    reg("View/PageChange", BM_PageAlone, 10);
    reg("Table/ScanRow", BM_ScanAlone, 50);
    reg("View/PageChangeAfterClientRead", BM_PageAfterClientRead, 3);
    reg("Table/ScanRowAfterClientRead", BM_ScanAfterClientRead, 10);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-44s %12s %12s %8s %s\n", "", "client ms", "alone ms", "ratio", "target");
    bool ok = true;
    auto line = [&](const char* what, double read, double alone) {
        const double ratio = alone > 0 ? read / alone : 0.0;
        std::printf("%-44s %12.2f %12.2f %8.2f < %.0f ms\n", what, read, alone, ratio, kTargetMs);
        if (read <= 0 || alone <= 0 || ratio <= 0) {
            std::fprintf(stderr, "FAILED: %s has no figure\n", what);
            ok = false;
        } else if (read >= kTargetMs) {
            std::fprintf(stderr, "FAILED: %s takes %.0f ms after a client read every cell\n", what, read);
            ok = false;
        }
    };
    line("Record View page change (1000 rows)", g_pageRead.ms, g_pageAlone.ms);
    line("scan row into a full data table and scan log", g_scanRead.ms, g_scanAlone.ms);

    SetClientListening(false);
    forms::destroyAll();
    SetMsgBoxHandler(nullptr);
    SetProgramFolderForTesting(QString());
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
