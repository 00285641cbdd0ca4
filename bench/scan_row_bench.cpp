// The program's own cost per scan row, from a "fetch?" reply to the stored
// record row: split, deal out, convert, live value cells, scan log and data
// table, record row. Reported in two parts, the record write and everything
// else, for cards of 10 and 20 channels, and the record write side by side
// with a raw sqlite3 insert of the same row at the same durability, into an
// empty record and into one that already holds 1 000 000 rows.
//
// Run: bench/scan_row_bench [--benchmark_min_time=1s]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/forms.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/program_env.h"
#include "common/tables.h"
#include "common/vbcombo.h"
#include "platform/clock/clock.h"
#include "platform/recorddb/recorddb.h"
#include "scan_run/scan_run.h"
#include "support/bench_messages.h"
#include "support/link_helpers.h"

namespace {

constexpr int kRowsPerFetch = 50;
constexpr int kBigRecordRows = 1000000;

enum Record { kNoRecord = 0, kEmptyRecord = 1, kBigRecord = 2 };

platform::VirtualClock g_clock;
QString g_dbFolder;

QString Reading(int i) { return QStringLiteral("+%1E+01").arg(1.0 + (i % 99991) / 100000.0, 0, 'f', 8); }

// The reply of "fetch?" for kRowsPerFetch sweeps of `channels` channels.
std::string FetchReply(int channels) {
    QStringList parts;
    for (int i = 0; i < kRowsPerFetch * channels; ++i) parts << Reading(i);
    return (parts.join(QLatin1Char(',')) + QLatin1Char('\n')).toStdString();
}

// The row the program stores for a 10- or 20-channel card, as texts.
std::vector<std::string> RecordRow(int channels, long long num) {
    std::vector<std::string> row{std::to_string(num), "2026/12/14 00:00:00"};
    for (int c = 0; c < 20; ++c) row.push_back(c < channels ? Reading(c).toStdString() : std::string(" "));
    return row;
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string why = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(why);
    }
}

const char* kInsert =
    "INSERT INTO DATA VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22)";

// A record file as the program makes it, filled with `rows` rows in one transaction.
void BuildRecord(const QString& path, int rows) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) throw std::runtime_error("open");
    std::string create = "CREATE TABLE DATA (NUM TEXT, Time TEXT";
    for (int c = 1; c <= 20; ++c) create += ", Ch" + std::to_string(c) + " TEXT";
    Exec(db, "PRAGMA journal_mode=DELETE");
    Exec(db, (create + ")").c_str());
    Exec(db, "BEGIN");
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &s, nullptr);
    for (int i = 1; i <= rows; ++i) {
        const std::vector<std::string> row = RecordRow(20, i);
        for (int f = 0; f < 22; ++f) sqlite3_bind_text(s, f + 1, row[f].c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

QString RecordName(int channels, Record r) {
    if (r == kBigRecord) return QStringLiteral("RecordBig");
    return QStringLiteral("Record%1").arg(channels);
}

QString RawPath(int channels, Record r) {
    if (r == kBigRecord) return g_dbFolder + QStringLiteral("/RecordBig.mdb");  // the same file, after the program
    return g_dbFolder + QStringLiteral("/Raw%1.mdb").arg(channels);
}

// One device in slot 0: a scripted instrument whose "fetch?" answers
// kRowsPerFetch sweeps; two current channels so that conversion runs.
void ConnectDevice(int channels) {
    InstallScripted({ScriptedInstrument{"USB0::0x1F3C::0x2A10::BENCH1::INSTR", {{"fetch?", FetchReply(channels)}}}});
    Form1& f = forms::main();
    viOpenDefaultRM(&DefaultRM);
    viFindRsrc(DefaultRM, "(USB|GPIB)?*INSTR", &FindList, &FoundCount, InstrDesc);
    viOpen(DefaultRM, InstrDesc, 0, 0, &InstrSession[0]);
    SessionIndex[0] = 0;
    DeviceIndex[0] = 0;
    DeviceCount = 1;
    ChannelCount[0] = static_cast<std::int16_t>(channels);
    for (int c = 0; c < 20; ++c) ChannelFunction[0][c] = c < channels ? QStringLiteral("DCV") : QString();
    ChannelFunction[0][0] = QStringLiteral("DCI");
    ChannelFunction[0][1] = QStringLiteral("ACI");
    ShuntResistance[0][0] = 10;
    ShuntResistance[0][1] = 0.5;
    f.run().ActiveCount[0] = channels;
    f.run().RowCount[0] = 0;
    f.Combo1->Clear();
    f.Combo1->AddItem(QStringLiteral("BENCH1"));
}

void FetchOnce() {
    std::int16_t slot = 0;
    forms::main().FetchReadings(slot);
}

// The same row as the program writes it, inserted with the sqlite3 library
// itself at the durability of the records: rollback journal, full sync, one
// row per commit.
class RawInserter {
public:
    explicit RawInserter(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        Exec(db_, "PRAGMA journal_mode=DELETE");
        Exec(db_, "PRAGMA synchronous=FULL");
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_prepare_v2(db_, kInsert, -1, &insert_, nullptr);
    }
    ~RawInserter() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    bool Rows(int channels, int n) {
        for (int r = 0; r < n; ++r) {
            const std::vector<std::string> row = RecordRow(channels, num_++);
            for (int f = 0; f < 22; ++f) sqlite3_bind_text(insert_, f + 1, row[f].c_str(), -1, SQLITE_TRANSIENT);
            const int rc = sqlite3_step(insert_);
            sqlite3_reset(insert_);
            if (rc != SQLITE_DONE) return false;
        }
        return true;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    long long num_ = 1;
};

// Ready to fetch: one device, past the 160 rows that the scan log and the
// data table keep, as in a long run.
void PrepareDevice(int channels) {
    ConnectDevice(channels);
    DeviceDatabase[0] = QStringLiteral("0");
    for (int i = 0; i < 4; ++i) FetchOnce();
}

// Per row: everything from the "fetch?" reply to the row store, without a record.
void BM_EverythingElse(benchmark::State& state) {
    PrepareDevice(static_cast<int>(state.range(0)));
    for (auto _ : state) FetchOnce();
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRowsPerFetch,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EverythingElse)->ArgName("channels")->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double SecondsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Rows in the record file at path, read by the sqlite3 library itself.
long long StoredRows(const QString& path) {
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM DATA", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// Per row: the record write, side by side with the raw insert. The disk's
// pace drifts (other programs, its own caches), so every round measures the
// three things back to back: kRowsPerFetch rows fetched with the record the
// run opened set aside, the same with it in place, and as many raw inserts
// into a file of the same size; the record write of a round is the
// difference of the first two. (A run writes to the record it opened at its
// start, whatever DeviceDatabase says meanwhile, so the record is set aside
// where the run keeps it.) Wall time: a row is on disk when its write
// returns, and waiting for the disk is part of what it costs. Medians over
// the rounds. The record must have gained exactly the rows of the rounds with it.
void BM_RecordWrite(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const auto record = static_cast<Record>(state.range(1));
    static bool bigBuilt = false;
    if (record == kBigRecord && !bigBuilt) {
        std::fprintf(stderr, "building a record of %d rows...\n", kBigRecordRows);
        BuildRecord(g_dbFolder + QStringLiteral("/RecordBig.mdb"), kBigRecordRows);
        bigBuilt = true;
    }
    PrepareDevice(channels);
    Form1& f = forms::main();
    std::int16_t slot = 0;
    const QString name = RecordName(channels, record);
    DeviceDatabase[0] = name;
    f.CreateRecordDatabase(slot);
    f.OpenRecordDatabase(slot);
    if (!f.run().RecordDb[0]) {
        state.SkipWithError("record not opened");
        return;
    }
    const QString rawPath = RawPath(channels, record);
    if (record == kEmptyRecord) BuildRecord(rawPath, 0);
    RawInserter raw(rawPath);

    ScanRun& run = f.run();
    const QString recordPath = run.DbPath[0];
    const long long rowsBefore = StoredRows(recordPath);
    std::vector<double> write, rawRow, ratio;
    for (auto _ : state) {
        std::unique_ptr<recorddb::Recordset> opened = std::move(run.RecordRs[0]);
        const double without = SecondsOf(FetchOnce);
        run.RecordRs[0] = std::move(opened);
        const double with = SecondsOf(FetchOnce);
        bool ok = true;
        const double inserts = SecondsOf([&] { ok = raw.Rows(channels, kRowsPerFetch); });
        if (!ok) state.SkipWithError("raw insert failed");
        write.push_back((with - without) / kRowsPerFetch);
        rawRow.push_back(inserts / kRowsPerFetch);
        ratio.push_back((with - without) / inserts);
        state.SetIterationTime(std::max(with - without, 0.0));
    }
    f.CloseRecordDatabase(slot);
    DeviceDatabase[0] = QStringLiteral("0");
    // The raw inserts of the big record go into the same file.
    const long long expected = static_cast<long long>(state.iterations()) * kRowsPerFetch *
                               (QFileInfo(rawPath) == QFileInfo(recordPath) ? 2 : 1);
    const long long written = StoredRows(recordPath) - rowsBefore;
    if (written != expected)
        state.SkipWithError(
            ("the record gained " + std::to_string(written) + " rows, not " + std::to_string(expected)).c_str());
    state.counters["write_us"] = Median(write) * 1e6;
    state.counters["raw_us"] = Median(rawRow) * 1e6;
    state.counters["ratio"] = Median(ratio);
}
BENCHMARK(BM_RecordWrite)
    ->ArgNames({"channels", "record"})
    ->Args({10, kEmptyRecord})
    ->Args({10, kBigRecord})
    ->Args({20, kEmptyRecord})
    ->Args({20, kBigRecord})
    ->Iterations(25)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Keeps the counters of every run for the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            std::string name = r.benchmark_name();
            for (const char* suffix : {"/real_time", "/manual_time", "/iterations:25"})
                if (const auto cut = name.find(suffix); cut != std::string::npos) name.erase(cut, std::strlen(suffix));
            names.insert(name);
            if (r.error_occurred) continue;  // its figures stay missing
            for (const auto& [key, counter] : r.counters) values[name + "#" + key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double at(const std::string& name, const std::string& counter) const {
        const auto it = values.find(name + "#" + counter);
        return it == values.end() ? -1 : it->second;
    }
    bool ran(const std::string& name) const { return names.count(name) > 0; }
    std::map<std::string, double> values;
    std::set<std::string> names;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Records on the disk beside the benchmark, as a real record folder would be.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/scan_row_bench-XXXXXX"));
    QDir(dir.path()).mkpath(QStringLiteral("db"));
    g_dbFolder = dir.path() + QStringLiteral("/db");
    SetProgramFolderForTesting(dir.path());
    EchoMessagesToStderr();
    // The transport's waits cost nothing: only the program's own work is measured.
    platform::setClock(&g_clock);
    forms::main();

    Collector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nPer scan row, microseconds (record write and raw insert: medians of paired rounds):\n");
    std::printf("%-9s %-15s %16s %14s %12s %7s\n", "channels", "record", "everything else", "record write",
                "raw insert", "ratio");
    // A figure of a benchmark that ran must be a time above 0; one that is not
    // (or a benchmark that failed, leaving no figure) is a measurement gone wrong.
    bool wrong = false;
    auto figure = [&](const std::string& name, const char* counter, double scale) {
        if (!reporter.ran(name)) return 0.0;
        const double v = reporter.at(name, counter) * scale;
        if (!(v > 0)) {
            std::fprintf(stderr, "FAILED: %s %s is %g: it cannot be right\n", name.c_str(), counter, v);
            wrong = true;
        }
        return v;
    };
    for (int channels : {10, 20}) {
        const double rest = figure("BM_EverythingElse/channels:" + std::to_string(channels), "per_row", 1e6);
        for (int record : {kEmptyRecord, kBigRecord}) {
            const std::string name =
                "BM_RecordWrite/channels:" + std::to_string(channels) + "/record:" + std::to_string(record);
            const double write = figure(name, "write_us", 1), raw = figure(name, "raw_us", 1),
                         ratio = figure(name, "ratio", 1);
            std::printf("%-9d %-15s %16.1f %14.1f %12.1f %7.2f\n", channels,
                        record == kEmptyRecord ? "first rows" : "1 000 000 rows", rest, write, raw, ratio);
        }
    }
    benchmark::Shutdown();
    forms::destroyAll();
    platform::setClock(nullptr);
    return wrong ? 1 : 0;
}
