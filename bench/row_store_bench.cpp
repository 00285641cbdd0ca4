// Rows per second through the row store against the same rows inserted
// straight through the sqlite3 library with the same durability, and the
// renumbering pass over a clean and a dirty record of 100 000 rows. The pass
// over the clean record (it runs at every Start for each recording device)
// takes turns in rounds with a raw scan of the same rows that checks every
// NUM; its fastest round must stay within kMaxRenumberRatio of the scan's: the
// bench exits non-zero otherwise, or when a figure cannot be right.
//
// The record folder lies beside the executable (on the disc a real
// installation would use), not in a temporary file system whose syncs cost
// nothing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/form1.h"
#include "app/forms.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/program_env.h"
#include "common/tables.h"
#include "platform/recorddb/recorddb.h"
#include "scan_run/record_database.h"
#include "support/bench_figures.h"
#include "support/bench_messages.h"
#include "support/record_helpers.h"

namespace {

constexpr int kRowsPerRun = 500;
constexpr int kRounds = 3;
constexpr int kRenumberRows = 100000;
constexpr int kCleanRounds = 7;
constexpr int kCleanPassesPerRound = 20;
constexpr double kMaxRenumberRatio = 1.2;
const char* const kReading = "+2.31567000E+01";

struct Tally {
    double rows = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? rows / seconds : 0; }
};
Tally g_store, g_raw;
int g_file = 0;

QString NewRecordName(const char* kind) { return QStringLiteral("%1%2Record").arg(kind).arg(++g_file); }

void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

void BM_RowStore(benchmark::State& state) {
    Form1& f = forms::main();
    SetUpDevice(0, 0, 20);
    for (int c = 0; c < 20; ++c) f.run().ChannelValue[0][c] = QString::fromLatin1(kReading);
    DeviceDatabase[0] = NewRecordName("Store");
    std::int16_t slot = 0;
    f.CreateRecordDatabase(slot);
    f.run().RowCount[0] = 0;
    f.OpenRecordDatabase(slot);
    if (!f.run().RecordRs[0]) {
        state.SkipWithError("record not open");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f.run().ScanTime = QDateTime::currentDateTime();
        f.StoreScanRow(slot);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_store.rows += double(state.iterations());
    g_store.seconds += took.count();
    f.CloseRecordDatabase(slot);
    state.SetItemsProcessed(state.iterations());
}

void BM_RawInsert(benchmark::State& state) {
    const QString path = RecordFilePath(NewRecordName("Raw"));
    WriteRecordFile(path, {});
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    Check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db,
          "pragma");
    std::string sql = "INSERT INTO DATA (NUM, Time";
    std::string params = "?1, ?2";
    for (int c = 1; c <= 20; ++c) {
        sql += ", Ch" + std::to_string(c);
        params += ", ?" + std::to_string(c + 2);
    }
    sql += ") VALUES (" + params + ")";
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), db, "prepare");
    long long n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The same texts the row store makes: the number, the stamp, 20 values.
        const std::string num = std::to_string(++n);
        const std::string time = DateTimeText(QDateTime::currentDateTime()).toStdString();
        sqlite3_bind_text(s, 1, num.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, time.c_str(), -1, SQLITE_TRANSIENT);
        for (int c = 0; c < 20; ++c) sqlite3_bind_text(s, c + 3, kReading, -1, SQLITE_STATIC);
        Check(sqlite3_step(s), db, "insert");  // autocommit: one transaction per row
        sqlite3_reset(s);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    g_raw.rows += double(state.iterations());
    g_raw.seconds += took.count();
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}

struct OpenRecord {
    std::unique_ptr<recorddb::Database> db;
    std::unique_ptr<recorddb::Recordset> rs;
    QString path;
};

OpenRecord MakeRecord() {
    OpenRecord r;
    r.path = RecordFilePath(NewRecordName("Renumber"));
    WriteRecordFile(r.path, NumberedRows(kRenumberRows));
    r.db = recorddb::engine().OpenDatabase(RecordFileArg(r.path));
    r.rs = r.db->openRecordset("data");
    return r;
}

// The clean record that both sides of the rounds read, made at the first.
OpenRecord g_clean;
Figure g_renumberClean, g_rawScan;

OpenRecord& CleanRecord() {
    if (!g_clean.db) g_clean = MakeRecord();
    return g_clean;
}

void BM_RenumberClean(benchmark::State& state) {
    OpenRecord& r = CleanRecord();
    long long removed = 0;
    Timed(state, g_renumberClean, [&] { removed += RenumberRecord(*r.rs, *r.db); });
    if (removed != 0) g_renumberClean.fail(state, "the pass removed rows from a clean record");
    state.SetItemsProcessed(state.iterations() * kRenumberRows);
}

// What the pass must find out, asked of the same file in the plainest SQL by
// the bare library on its own connection: how many rows there are, and how
// many hold a NUM other than their position. The file is mapped into memory,
// as the engine maps it for a connection that reads the whole table again
// (every pass after the first here), so that the two differ only in what
// they ask and do.
void BM_RawScan(benchmark::State& state) {
    const QString path = CleanRecord().path;
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    Check(sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr), db, "pragma");
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT count(*), sum(CAST(NUM AS TEXT) IS NOT CAST(rowid AS TEXT)) FROM DATA", -1,
                             &s, nullptr),
          db, "prepare");
    bool right = true;
    Timed(state, g_rawScan, [&] {
        Check(sqlite3_step(s), db, "scan");
        right = right && sqlite3_column_int64(s, 0) == kRenumberRows && sqlite3_column_int64(s, 1) == 0;
        sqlite3_reset(s);
    });
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (!right) g_rawScan.fail(state, "the scan did not find the clean record's rows in place");
    state.SetItemsProcessed(state.iterations() * kRenumberRows);
}

void BM_RenumberDirty(benchmark::State& state) {
    OpenRecord r = MakeRecord();
    sqlite3* other = nullptr;
    sqlite3_open_v2(QFile::encodeName(r.path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // Every row one off: the pass has to rewrite all of them.
        Check(sqlite3_exec(other, "UPDATE DATA SET NUM = CAST(NUM + 1 AS TEXT)", nullptr, nullptr, nullptr), other,
              "dirty");
        state.ResumeTiming();
        RenumberRecord(*r.rs, *r.db);
    }
    sqlite3_close(other);
    r.db->Close();
    state.SetItemsProcessed(state.iterations() * kRenumberRows);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/row_store_bench-XXXXXX"));
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("db"))) {
        std::fprintf(stderr, "no scratch folder beside the executable\n");
        return 1;
    }
    SetProgramFolderForTesting(folder.path());
    EchoMessagesToStderr();

    // Side by side, alternating, so that a slow phase of the disc hits both.
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("RawInsert", BM_RawInsert)->Iterations(kRowsPerRun)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("RowStore", BM_RowStore)->Iterations(kRowsPerRun)->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
    for (int round = 0; round < kCleanRounds; ++round) {
        // Each goes first in every other round.
        for (const bool raw : {round % 2 == 0, round % 2 != 0}) {
            benchmark::RegisterBenchmark(raw ? "RawScan/100000" : "RenumberClean/100000",
                                         raw ? BM_RawScan : BM_RenumberClean)
                ->Iterations(kCleanPassesPerRound)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("RenumberDirty/100000", BM_RenumberDirty)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    if (g_raw.rows > 0 && g_store.rows > 0) {
        std::printf("\nrows/s: row store %.0f, raw sqlite3 %.0f, ratio %.2f (target at least 0.80)\n",
                    g_store.rate(), g_raw.rate(), g_store.rate() / g_raw.rate());
    }
    bool ok = true;
    if (g_renumberClean.ran || g_rawScan.ran) {
        std::printf("\nA clean record of %d rows, fastest of %d rounds, milliseconds:\n", kRenumberRows, kCleanRounds);
        std::printf("%14s %10s %8s %s\n", "RenumberClean", "raw scan", "ratio", "target");
        std::printf("%14.2f %10.2f %8.2f <= %.1f\n", g_renumberClean.ms, g_rawScan.ms,
                    g_rawScan.ms > 0 ? g_renumberClean.ms / g_rawScan.ms : 0.0, kMaxRenumberRatio);
        ok = RatioHolds("RenumberClean / raw scan", g_renumberClean, g_rawScan, kMaxRenumberRatio);
    }
    if (g_clean.db) g_clean.db->Close();
    forms::destroyAll();
    SetMsgBoxHandler(nullptr);
    SetProgramFolderForTesting(QString());
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
