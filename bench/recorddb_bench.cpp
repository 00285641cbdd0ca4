// Row append through the record engine against a bare prepared sqlite3 insert
// with the same durability (journal DELETE, synchronous FULL, one transaction
// per row), on disc (/tmp, ext4 here) and in memory (/dev/shm, tmpfs: no real
// sync, so the engine's own overhead shows). Then reads of a 100 000-row record.
#include "platform/recorddb/recorddb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes a fresh directory under the given root for one benchmark run and removes it, with
// everything in it, when the object goes out of scope.
class BenchDir {
public:
    explicit BenchDir(const std::string& root) {
        std::string tmpl = root + "/recorddb_bench.XXXXXX";
        // mkdtemp replaces the six X characters in place, so the buffer must be writable; on
        // failure nothing was created and the constructor throws.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed under " + root);
        path_ = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing if removal fails.
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Built once on first call: NUM, Time, then Ch1 to Ch20, 22 names in all, in the same order as the
// values of rowValues so index i pairs a name with its value.
const std::vector<std::string>& fieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> f{"NUM", "Time"};
        for (int i = 1; i <= 20; ++i) f.push_back("Ch" + std::to_string(i));
        return f;
    }();
    return names;
}

// One typical scan row: the number, the stamp and twenty readings.
const std::vector<std::string>& rowValues() {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v{"12345", "14.12.2026 10:00:00"};
        for (int i = 1; i <= 20; ++i) v.push_back("+1.23456" + std::to_string(i % 10) + "E-03");
        return v;
    }();
    return values;
}

// Creates the file with the one table DATA holding every field name, closes it at the end of the
// inner block, then returns a handle opened anew on the same path.
std::unique_ptr<recorddb::Database> newRecord(const std::string& path) {
    {
        auto db = recorddb::engine().CreateDatabase(path);
        recorddb::TableDef def("DATA");
        for (const auto& f : fieldNames()) def.appendField(f);
        db->appendTableDef(def);
        db->Close();
    }
    return recorddb::engine().OpenDatabase(path);
}

// Each iteration appends one row: AddNew, all 22 fields set by name, then Update.
void appendThroughEngine(benchmark::State& state, const std::string& root) {
    BenchDir dir(root);
    auto db = newRecord(dir.file("Record1.mdb"));
    auto rs = db->openRecordset("DATA");
    const auto& names = fieldNames();
    const auto& values = rowValues();
    for (auto _ : state) {
        rs->AddNew();
        for (std::size_t i = 0; i < names.size(); ++i) rs->setField(names[i], values[i]);
        rs->Update();
    }
    // Items are rows, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations());
    db->Close();
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void appendThroughRawSqlite(benchmark::State& state, const std::string& root) {
    BenchDir dir(root);
    const std::string path = dir.file("Record1.mdb");
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db, "open");
    // After the loop, for example, create reads "CREATE TABLE DATA (NUM TEXT, Time TEXT, Ch1 TEXT,
    // ..., Ch20 TEXT)" and insert ends in "VALUES (?, ?, ..., ?)" with 22 placeholders.
    std::string create = "CREATE TABLE DATA (", insert = "INSERT INTO DATA (", params;
    for (std::size_t i = 0; i < fieldNames().size(); ++i) {
        create += (i ? ", " : "") + fieldNames()[i] + " TEXT";
        insert += (i ? ", " : "") + fieldNames()[i];
        params += (i ? ", ?" : "?");
    }
    create += ")";
    insert += ") VALUES (" + params + ")";
    check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db,
          "pragmas");
    sqlite3_busy_timeout(db, 2000);
    check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr), db, "prepare");
    const auto& values = rowValues();
    // No BEGIN is issued, so each step commits on its own; bind positions are 1-based, hence i +
    // 1, and SQLITE_TRANSIENT has sqlite3 copy each text.
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, int(i) + 1, values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        check(sqlite3_step(stmt), db, "insert");
        // Reset lets the same prepared insert be stepped again; the bindings are replaced on the
        // next pass.
        sqlite3_reset(stmt);
    }
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A 100 000-row record, built once in one transaction.
struct BigRecord {
    static constexpr int kRows = 100000;
    // Declared before db, so the directory is made first and removed only after the database
    // handle is destroyed.
    BenchDir dir{"/tmp"};
    std::unique_ptr<recorddb::Database> db;

    BigRecord() {
        db = newRecord(dir.file("Record1.mdb"));
        auto rs = db->openRecordset("DATA");
        // One transaction around all 100 000 rows, so the build does not pay one commit per row.
        db->BeginTrans();
        for (int n = 1; n <= kRows; ++n) {
            rs->AddNew();
            for (std::size_t i = 0; i < fieldNames().size(); ++i) rs->setField(fieldNames()[i], rowValues()[i]);
            // Overwrites the fixed NUM of rowValues, so the rows are numbered 1 to 100 000.
            rs->setField("NUM", std::to_string(n));
            rs->Update();
        }
        db->CommitTrans();
    }
    static BigRecord& get() {
        // Built on the first call, which comes before the timed loop of whichever read benchmark
        // runs first, and kept until the program exits.
        static BigRecord record;
        return record;
    }
};

void readColumnOfBigRecord(benchmark::State& state) {
    auto& db = *BigRecord::get().db;
    for (auto _ : state) {
        auto column = db.readColumn("DATA", "NUM");
        if (column.size() != std::size_t(BigRecord::kRows)) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(column);
    }
    state.SetItemsProcessed(state.iterations() * BigRecord::kRows);
}

// What one page row lookup by NUM costs on the same record (no index: a scan).
void whereOneRowOfBigRecord(benchmark::State& state) {
    auto& db = *BigRecord::get().db;
    long long i = 0;
    for (auto _ : state) {
        // 7919 steps through the record: i = 0 gives NUM 1, i = 1 gives 7920, i = 13 gives 102947
        // % 100000 + 1 = 2948.
        const long long n = (i++ * 7919) % BigRecord::kRows + 1;  // spread over the whole record
        auto rs = db.openRecordsetWhere("data", "NUM", std::to_string(n));
        benchmark::DoNotOptimize(rs->field("CH20"));
    }
}

void recordCountOfBigRecord(benchmark::State& state) {
    auto rs = BigRecord::get().db->openRecordset("DATA");
    // The recordset is opened once outside the loop, so only RecordCount is timed.
    for (auto _ : state) benchmark::DoNotOptimize(rs->RecordCount());
}

// Keeps the mean time of every run so the pairs can be set side by side.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    // Keeps only plain iteration runs without errors; the three registrations of a name share one
    // function_name, so each name gathers up to three times.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> times;
};

// Takes a copy so sorting leaves the reporter's list untouched; returns the element at size / 2,
// the middle one of three, and 0 for an empty list.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    struct Place {
        const char* name;
        const char* root;
        double minTime;
    };
    // MinTime is in seconds per run; the tmpfs runs get half as long.
    const Place places[] = {{"tmp", "/tmp", 1.0}, {"shm", "/dev/shm", 0.5}};
    const int rounds = 3;  // alternated, so drifting disc speed hits both alike
    for (const auto& p : places) {
        const std::string root = p.root;
        // Within each round the raw insert registers before the engine, so the two take turns
        // across the three rounds.
        for (int round = 0; round < rounds; ++round) {
            benchmark::RegisterBenchmark((std::string("append/raw_sqlite3/") + p.name).c_str(),
                                         [root](benchmark::State& s) { appendThroughRawSqlite(s, root); })
                ->MinTime(p.minTime)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((std::string("append/recorddb/") + p.name).c_str(),
                                         [root](benchmark::State& s) { appendThroughEngine(s, root); })
                ->MinTime(p.minTime)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RegisterBenchmark("readColumn/100000_rows/tmp", readColumnOfBigRecord)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("recordCount/100000_rows/tmp", recordCountOfBigRecord)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("whereOneRow/100000_rows/tmp", whereOneRowOfBigRecord)->Unit(benchmark::kMillisecond);

    // Registration comes first, so filter flags given on the command line apply to every benchmark
    // above.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nappend, median of %d alternated rounds (us per row):\n", rounds);
    for (const auto& p : places) {
        // operator[] yields an empty list for a name that never ran, whose median is 0, so that
        // place prints no line.
        const double raw = median(reporter.times["append/raw_sqlite3/" + std::string(p.name)]);
        const double rdb = median(reporter.times["append/recorddb/" + std::string(p.name)]);
        if (raw > 0 && rdb > 0)
            std::printf("  %-4s (%s): raw sqlite3 %9.1f   recorddb %9.1f   ratio recorddb/raw %.3f\n", p.name, p.root,
                        raw, rdb, rdb / raw);
    }
    benchmark::Shutdown();
    // The ratios are only printed; the exit status does not depend on them.
    return 0;
}
