// The record windows on a 1 000 000-row record, side by side with the bare
// sqlite3 C library doing the same reads: the check whether every NUM is in
// place, one page, a 25 000-sample plot and one slider move, the last also
// after another program changed the record since the last "Draw". The open at
// the first page takes turns with the raw check in rounds, and its fastest
// round must stay within kMaxOpenRatio of the raw check's: the bench exits
// non-zero otherwise, or when a figure cannot be right.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

#include <cstdio>
#include <string>

#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/msgbox.h"
#include "common/program_env.h"
#include "common/vbcombo.h"
#include "record_review/record_picture.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "support/bench_figures.h"
#include "support/bench_messages.h"

namespace {

constexpr int kRows = 1000000;
// The open at the first page takes turns with the raw check in rounds.
constexpr int kOpenRounds = 5;
constexpr int kOpensPerRound = 3;
constexpr double kMaxOpenRatio = 1.2;
QString g_record;  // the record file

Figure g_rawCount, g_rawByNum, g_rawPage, g_rawPlot, g_rawRow, g_open, g_firstPage, g_lastPage, g_plot, g_slider;
// After a change by another program: the first slider move, and the slowest
// of the moves after it; for a record left numbered and for one that is not.
Figure g_changedFirst, g_changedLater, g_misplacedFirst, g_misplacedLater;

void Exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), err ? err : "?");
        std::exit(1);
    }
}

long long RowCount(const QString& path) {
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT max(rowid) FROM DATA", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// Made once and kept beside the executable: writing it takes a while.
void MakeRecord(const QString& path) {
    if (RowCount(path) == kRows) return;
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string create = "CREATE TABLE \"DATA\" (\"NUM\" TEXT, \"Time\" TEXT", insert = "INSERT INTO DATA VALUES (?1, ?2";
    for (int c = 1; c <= 20; ++c) {
        create += ", \"Ch" + std::to_string(c) + "\" TEXT";
        insert += ", ?" + std::to_string(c + 2);
    }
    Exec(db, "PRAGMA journal_mode=DELETE");
    Exec(db, create + ")");
    Exec(db, "BEGIN");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &s, nullptr);
    for (int i = 1; i <= kRows; ++i) {
        const std::string num = std::to_string(i);
        sqlite3_bind_text(s, 1, num.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, "2026/01/02 03:04:05", -1, SQLITE_STATIC);
        for (int c = 0; c < 20; ++c) {
            const std::string v = "+" + std::to_string((i * 7 + c) % 1000) + ".123456E-03";
            sqlite3_bind_text(s, c + 3, v.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

sqlite3* RawOpen() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_record).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

// Steps a prepared query to its end, touching every column.
void Drain(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(s); ++c) benchmark::DoNotOptimize(sqlite3_column_text(s, c));
    sqlite3_reset(s);
}

void BM_RawOutOfPlaceCount(benchmark::State& state) {
    sqlite3* db = RawOpen();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM DATA WHERE CAST(NUM AS TEXT) IS NOT CAST(rowid AS TEXT)", -1, &s, nullptr);
    Timed(state, g_rawCount, [&] { Drain(s); });
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_RawOneRowByNum(benchmark::State& state) {
    sqlite3* db = RawOpen();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM DATA WHERE NUM='999500'", -1, &s, nullptr);
    Timed(state, g_rawByNum, [&] { Drain(s); });
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void RawRange(benchmark::State& state, Figure& fig, long long from, long long to) {
    sqlite3* db = RawOpen();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM DATA WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid", -1, &s, nullptr);
    Timed(state, fig, [&] {
        sqlite3_bind_int64(s, 1, from);
        sqlite3_bind_int64(s, 2, to);
        Drain(s);
    });
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void BM_RawPageByRowid(benchmark::State& state) { RawRange(state, g_rawPage, kRows - 999, kRows); }
void BM_RawPlotRangeByRowid(benchmark::State& state) { RawRange(state, g_rawPlot, 1, 25000); }
void BM_RawOneRowByRowid(benchmark::State& state) {
    sqlite3* db = RawOpen();  // the cursor opens the record anew at each move
    sqlite3_close(db);
    Timed(state, g_rawRow, [&] {
        sqlite3* d = RawOpen();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(d, "SELECT * FROM DATA WHERE rowid=12345", -1, &s, nullptr);
        Drain(s);
        sqlite3_finalize(s);
        sqlite3_close(d);
    });
}

// A file changed since the last check: its time moves on.
void Touch() { ::utimensat(AT_FDCWD, QFile::encodeName(g_record).constData(), nullptr, 0); }

void BM_OpenFirstPage(benchmark::State& state) {
    Record_View_Form& v = forms::get<Record_View_Form>();
    Timed(state, g_open, [&] {
        state.PauseTiming();
        Touch();
        v.List1->setCurrentRow(0);
        state.ResumeTiming();
        v.Command2->click();
    });
    if (v.MSFlexGrid1->Rows() != 1002) g_open.fail(state, "the first page was not shown");
}

void BM_FirstPageUnchanged(benchmark::State& state) {
    Record_View_Form& v = forms::get<Record_View_Form>();
    Timed(state, g_firstPage, [&] {
        v.List1->setCurrentRow(0);
        v.Command2->click();
    });
}

void BM_LastPage(benchmark::State& state) {
    Record_View_Form& v = forms::get<Record_View_Form>();
    Timed(state, g_lastPage, [&] {
        v.PageFirst = kRows - 1999;
        v.PageLast = kRows - 1000;
        v.next_DB_Click();
    });
    if (v.MSFlexGrid1->TextMatrix(1001, 0) != QString::number(kRows)) g_lastPage.fail(state, "the last page was not shown");
}

void BM_Plot25000(benchmark::State& state) {
    Record_View_Draw& d = forms::get<Record_View_Draw>();
    d.Combo_record->setListIndex(0);
    d.Combo_chan->setListIndex(0);
    d.draw_limit->setChecked(true);
    d.draw_start->setText("1");
    d.draw_stop->setText("25000");
    Timed(state, g_plot, [&] {
        state.PauseTiming();
        d.Command2->click();
        state.ResumeTiming();
        d.Command1->click();
    });
    if (d.draw_pic->Drawn().size() != 25000) g_plot.fail(state, "the plot did not draw every sample");
}

void BM_SliderMove(benchmark::State& state) {
    Record_View_Draw& d = forms::get<Record_View_Draw>();
    int pos = 2;
    Timed(state, g_slider, [&] { d.Slider1->setValue(pos = pos == 2 ? 24000 : 2); });
    if (d.show_value->text().isEmpty()) g_slider.fail(state, "the cursor showed no value");
}

// Another program writes to the record: one SQL text, on its own connection.
void OtherProgram(const std::string& sql) {
    sqlite3* db = RawOpen();
    sqlite3_busy_timeout(db, 5000);
    Exec(db, sql);
    sqlite3_close(db);
}

double MoveSeconds(QSlider* slider, int to) {
    const auto t0 = std::chrono::steady_clock::now();
    slider->setValue(to);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kMovesAfterChange = 20;

// The slider over the last 25 000 rows, where a search by NUM text has the
// most rows to pass. Each round: another program changes the record
// (`change` of the round's number), then the slider moves kMovesAfterChange + 1
// times. The first move and the slowest of the others are kept; the time of a
// round is the first move.
void SliderAfterChange(benchmark::State& state, Figure& first, Figure& later,
                       const std::function<std::string(int round)>& change, const std::string& restore) {
    Record_View_Draw& d = forms::get<Record_View_Draw>();
    d.Combo_record->setListIndex(0);
    d.Combo_chan->setListIndex(0);
    d.draw_limit->setChecked(true);
    d.draw_start->setText(QString::number(kRows - 24999));
    d.draw_stop->setText(QString::number(kRows));
    d.Command1->click();
    const int low = kRows - 24000, high = kRows - 1;
    int pos = low;
    double firstTotal = 0, slowest = 0;
    int round = 0;
    for (auto _ : state) {
        OtherProgram(change(++round));
        const double t = MoveSeconds(d.Slider1, pos = pos == low ? high : low);
        firstTotal += t;
        for (int i = 0; i < kMovesAfterChange; ++i)
            slowest = std::max(slowest, MoveSeconds(d.Slider1, pos = pos == low ? high - i : low));
        state.SetIterationTime(t);
        if (d.show_value->text().isEmpty()) first.fail(state, "the cursor showed no value");
    }
    if (!restore.empty()) OtherProgram(restore);
    first.take(state, firstTotal);
    later.take(state, slowest * double(state.iterations()));
}

// A channel text rewritten: the record stays numbered.
void BM_SliderAfterChange(benchmark::State& state) {
    SliderAfterChange(
        state, g_changedFirst, g_changedLater,
        [](int round) { return "UPDATE DATA SET Ch20='changed " + std::to_string(round) + "' WHERE rowid=5"; }, "");
}

// A NUM text put out of place; set back at the end, so the record is made once.
void BM_SliderAfterChangeOutOfPlace(benchmark::State& state) {
    SliderAfterChange(
        state, g_misplacedFirst, g_misplacedLater,
        [](int round) { return "UPDATE DATA SET NUM='x" + std::to_string(round) + "' WHERE rowid=7"; },
        "UPDATE DATA SET NUM='7' WHERE rowid=7");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::RegisterWindows();
    benchmark::Initialize(&argc, argv);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/record_review_bench-data");
    QDir().mkpath(folder + QStringLiteral("/db"));
    SetProgramFolderForTesting(folder);
    g_record = folder + QStringLiteral("/db/Record1.mdb");
    std::fprintf(stderr, "making %d rows (once)...\n", kRows);
    MakeRecord(g_record);
    EchoMessagesToStderr();

    auto reg = [](const char* name, void (*fn)(benchmark::State&), int iterations) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
        if (iterations > 0) b->Iterations(iterations);
    };
    for (int round = 0; round < kOpenRounds; ++round) {
        // Each goes first in every other round.
        if (round % 2 == 0) reg("Raw/OutOfPlaceCount", BM_RawOutOfPlaceCount, kOpensPerRound);
        reg("View/OpenFirstPageAfterChange", BM_OpenFirstPage, kOpensPerRound);
        if (round % 2 == 1) reg("Raw/OutOfPlaceCount", BM_RawOutOfPlaceCount, kOpensPerRound);
    }
    reg("Raw/OneRowByNumText", BM_RawOneRowByNum, 3);
    reg("Raw/PageByRowidRange", BM_RawPageByRowid, 0);
    reg("View/FirstPageUnchanged", BM_FirstPageUnchanged, 0);
    reg("View/LastPage", BM_LastPage, 0);
    reg("Raw/PlotRangeByRowid", BM_RawPlotRangeByRowid, 0);
    reg("Draw/Plot25000Range", BM_Plot25000, 5);
    reg("Raw/OpenAndOneRowByRowid", BM_RawOneRowByRowid, 0);
    reg("Draw/SliderMove", BM_SliderMove, 0);
    reg("Draw/SliderAfterChange", BM_SliderAfterChange, 5);
    reg("Draw/SliderAfterChangeOutOfPlace", BM_SliderAfterChangeOutOfPlace, 5);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nEach figure from its fastest round, milliseconds:\n");
    std::printf("%-46s %10s %10s %8s %s\n", "", "ours ms", "raw ms", "ratio", "target");
    bool wrong = false;
    // A line with a limit fails above it.
    auto line = [&wrong](const char* what, const Figure& ours, const Figure& raw, const char* target,
                         double limit = std::numeric_limits<double>::infinity()) {
        if (!ours.ran && !raw.ran) return;
        wrong = !RatioHolds(what, ours, raw, limit) || wrong;
        if (ours.ran && raw.ran)
            std::printf("%-46s %10.2f %10.2f %8.2f %s\n", what, ours.ms, raw.ms, ours.ms / raw.ms, target);
        else
            std::printf("%-46s %10.2f %10.2f %8s %s\n", what, ours.ms, raw.ms, "-", target);
    };
    line("open at the first page / raw out-of-place count", g_open, g_rawCount, "ratio <= 1.2", kMaxOpenRatio);
    line("first page, unchanged record / raw page", g_firstPage, g_rawPage, "< 50 ms");
    line("last page, unchanged record / raw page", g_lastPage, g_rawPage, "< 50 ms");
    line("one row by its NUM text (the old way, per row)", g_rawByNum, g_rawByNum, "x1000 per page");
    line("plot of 25 000 samples / raw read of the range", g_plot, g_rawPlot, "< 500 ms");
    line("slider move / raw open and one row", g_slider, g_rawRow, "< 20 ms");
    line("changed, numbered: first move / raw count", g_changedFirst, g_rawCount, "checks once");
    line("changed, numbered: slowest later move", g_changedLater, g_rawRow, "< 20 ms");
    line("changed, out of place: first move / raw count", g_misplacedFirst, g_rawCount, "checks once");
    line("changed, out of place: slowest later move", g_misplacedLater, g_rawRow, "< 20 ms");

    forms::destroyAll();
    SetMsgBoxHandler(nullptr);
    SetProgramFolderForTesting(QString());
    benchmark::Shutdown();
    return wrong ? 1 : 0;
}
