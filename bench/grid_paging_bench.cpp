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
#include "live_display/data_table.h"
#include "record_review/record_view_form.h"
#include "scan_run/scan_run.h"
#include "support/bench_messages.h"
#include "support/record_helpers.h"

namespace {

constexpr int kRecordRows = 3000;
constexpr double kTargetMs = 1000;

// Qt counts accessibility as active only while the platform says a client
// listens; the offscreen platform never does, so the bench says it here.
void SetClientListening(bool on) { QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on); }

// What a client reading the whole grid does: every cell's interface and
// text. The number of cells that read a text.
int ReadEveryCell(QAbstractItemView* grid) {
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    int texts = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (!table->cellAt(r, c)->text(QAccessible::Name).isEmpty()) ++texts;
    return texts;
}

// One kind of page change: the change itself, what a client reads before it
// (true when it read every cell), whether the change showed, and the mean
// milliseconds it took without a client and after one read every cell.
struct PageChange {
    void (*change)();
    bool (*read)();
    bool (*shown)();
    double aloneMs = 0;
    double afterReadMs = 0;
};

void Run(benchmark::State& state, PageChange& p, bool client) {
    SetClientListening(client);
    bool readAll = true;
    double total = 0;
    for (auto _ : state) {
        if (client) readAll &= p.read();
        const auto t0 = std::chrono::steady_clock::now();
        p.change();
        QApplication::processEvents();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        total += d.count();
        state.SetIterationTime(d.count());
    }
    if (state.iterations() > 0) (client ? p.afterReadMs : p.aloneMs) = total * 1000.0 / double(state.iterations());
    if (!p.shown()) state.SkipWithError("the change did not show");
    if (!readAll) state.SkipWithError("the client did not read every cell");
}

// ---- Record View: between the second and the third page, 1000 rows each ----

Record_View_Form& View() { return forms::get<Record_View_Form>(); }

PageChange g_recordPage{
    [] {
        Record_View_Form& v = View();
        if (v.next_DB->isEnabled()) v.next_DB_Click();
        else v.prev_DB_Click();
    },
    [] { return ReadEveryCell(View().MSFlexGrid1) >= 1000 * 22; },
    [] { return View().MSFlexGrid1->Rows() == 1002; },
};

// ---- data table and scan log: one scan row once 160 are shown ----

int g_scan = 161;

FlexGrid* TableGrid() { return forms::get<DATA_Table>().MSFlexGrid1[0]; }

PageChange g_scanRow{
    [] {
        forms::main().run().RowCount[0] = g_scan++;
        forms::main().AppendDataTableRow(0);
    },
    [] { return ReadEveryCell(TableGrid()) >= 160 * 22 && ReadEveryCell(forms::main().MSFlexGrid2[0]) >= 160 * 22; },
    [] { return TableGrid()->Rows() == 162 && TableGrid()->TextMatrix(161, 0) == QString::number(g_scan - 1); },
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::RegisterWindows();
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("db"));
    SetProgramFolderForTesting(folder.path());
    EchoMessagesToStderr();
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

    auto reg = [](const char* name, PageChange& p, bool client, int iterations) {
        benchmark::RegisterBenchmark(name, [&p, client](benchmark::State& state) { Run(state, p, client); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
    };
    // Without a client first: a client's cells outlive its turn.
    reg("View/PageChange", g_recordPage, false, 10);
    reg("Table/ScanRow", g_scanRow, false, 50);
    reg("View/PageChangeAfterClientRead", g_recordPage, true, 3);
    reg("Table/ScanRowAfterClientRead", g_scanRow, true, 10);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-44s %12s %12s %8s %s\n", "", "client ms", "alone ms", "ratio", "target");
    bool ok = true;
    auto line = [&](const char* what, const PageChange& p) {
        const double read = p.afterReadMs, alone = p.aloneMs;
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
    line("Record View page change (1000 rows)", g_recordPage);
    line("scan row into a full data table and scan log", g_scanRow);

    SetClientListening(false);
    forms::destroyAll();
    SetMsgBoxHandler(nullptr);
    SetProgramFolderForTesting(QString());
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
