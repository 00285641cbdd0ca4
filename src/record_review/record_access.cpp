#include "record_review/record_access.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "common/program_env.h"
#include "platform/recorddb/recorddb.h"
#include "scan_run/record_database.h"

namespace review {
namespace {

// Which file, and which state of it.
struct FileState {
    dev_t dev = 0;
    ino_t ino = 0;
    long long size = 0;
    long long mtimeNs = 0;
    std::uint32_t counter = 0;
    bool operator==(const FileState&) const = default;
};

// What the last check of a file found; good while the file stays as it was.
struct KnownRecord {
    FileState state;
    long long count = 0;   // rows
    long long withNum = 0; // rows holding a NUM: those the renumbering keeps
    bool clean = false;    // every NUM in place
    long long minRowid = 0;
    bool contiguous = true;         // clean: rowids minRowid .. minRowid + count - 1
    std::vector<long long> rowids;  // clean, not contiguous: every rowid in order
    // Not clean: where the rows holding a position's text lie, made on the
    // first lookup (Database::rowidsByPositionText).
    bool indexed = false;
    std::vector<std::pair<long long, long long>> byNum;
};

std::map<std::string, KnownRecord>& knownRecords() {
    static std::map<std::string, KnownRecord> m;
    return m;
}

long long g_checks = 0;

RecordWriterCheck& writerCheck() {
    static RecordWriterCheck c;
    return c;
}

std::string Key(const QString& path) { return QFileInfo(path).absoluteFilePath().toStdString(); }

// Under BeginRead, so that the file cannot change while it is looked at.
std::optional<FileState> StateOf(recorddb::Database& db, const QString& path) {
    struct stat st {};
    if (::stat(RecordFileArg(path).c_str(), &st) != 0) return std::nullopt;
    FileState s;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    s.counter = db.fileChangeCounter();
    return s;
}

// Ends the read snapshot however the scope is left.
class ReadScope {
public:
    explicit ReadScope(recorddb::Database& db) : db_(db) { db_.BeginRead(); }
    ~ReadScope() {
        try {
            db_.EndRead();
        } catch (const recorddb::Error&) {
            // A read-only snapshot has nothing to lose.
        }
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    recorddb::Database& db_;
};

// Under a ReadScope: the record as last checked, checked once more first when
// the file has changed since.
KnownRecord& Known(recorddb::Database& db, const QString& path) {
    const std::optional<FileState> now = StateOf(db, path);
    if (!now) throw recorddb::Error(RecordFileArg(path) + ": the file cannot be found any more");
    auto& m = knownRecords();
    const std::string key = Key(path);
    if (const auto it = m.find(key); it != m.end() && it->second.state == *now) return it->second;
    const auto check = db.checkSequence(kRecordTable, "NUM");
    ++g_checks;
    KnownRecord k;
    k.state = *now;
    k.count = check.count;
    k.withNum = check.withValue;
    k.clean = check.outOfSequence == 0;
    k.minRowid = check.minRowid;
    k.contiguous = check.count == 0 || check.maxRowid - check.minRowid + 1 == check.count;
    if (k.clean && !k.contiguous) k.rowids = db.readRowids(kRecordTable);
    return m[key] = std::move(k);
}

// The rowid of the row that holds n's text, or nothing.
std::optional<long long> RowidOf(const KnownRecord& k, long long n) {
    if (k.clean) {
        if (n < 1 || n > k.count) return std::nullopt;
        return k.contiguous ? k.minRowid + n - 1 : k.rowids[std::size_t(n - 1)];
    }
    const auto it = std::lower_bound(k.byNum.begin(), k.byNum.end(), n,
                                     [](const std::pair<long long, long long>& e, long long v) { return e.first < v; });
    if (it == k.byNum.end() || it->first != n) return std::nullopt;
    return it->second;
}

}  // namespace

const std::vector<std::string>& ShownFields() {
    static const std::vector<std::string> f = [] {
        std::vector<std::string> v{"NUM", "Time"};
        for (int c = 1; c <= 20; ++c) v.push_back("CH" + std::to_string(c));
        return v;
    }();
    return f;
}

QStringList ListRecordFiles() {
    // The platform's listing has no order of its own: by name.
    const QStringList entries = QDir(ProgramFolder() + QStringLiteral("/db"))
                                    .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList out;
    for (const QString& e : entries)
        if (e.endsWith(QStringLiteral(".mdb"))) out << e;
    return out;
}

std::optional<QString> RecordPathOf(const QString& fileName) {
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName.contains(QStringLiteral("..")) ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName.contains(QChar(0)))
        return std::nullopt;
    const QString path = ProgramFolder() + QStringLiteral("/db/") + fileName;
    if (!QFileInfo::exists(path)) return std::nullopt;
    return path;
}

std::unique_ptr<recorddb::Database> OpenRecord(const QString& path) {
    auto db = recorddb::engine().OpenDatabase(RecordFileArg(path));
    // A table DATA of another program must not reach the numbering pass.
    const std::vector<std::string> have = db->fieldNames(kRecordTable);
    for (const std::string& f : ShownFields()) {
        const bool found = std::any_of(have.begin(), have.end(), [&f](const std::string& h) {
            return QString::fromStdString(h).compare(QString::fromStdString(f), Qt::CaseInsensitive) == 0;
        });
        if (!found) {
            CloseQuietly(db);
            throw recorddb::Error(RecordFileArg(path) + ": table DATA has no field " + f + "; it is not a record");
        }
    }
    return db;
}

long long NumberRecord(recorddb::Database& db, const QString& path) {
    for (int pass = 0;; ++pass) {
        {
            ReadScope read(db);
            const KnownRecord& known = Known(db, path);
            if (known.clean) return known.count;
        }
        if (pass > 0) throw recorddb::Error(RecordFileArg(path) + ": the numbering did not hold");
        auto rs = db.openRecordset("data");
        TellRemovedRows(path, RenumberRecord(*rs, db));
    }
}

long long RowsAfterNumbering(recorddb::Database& db, const QString& path) {
    ReadScope read(db);
    return Known(db, path).withNum;
}

long long RecordChecks() { return g_checks; }

std::vector<std::optional<RecordRow>> RowsByNum(recorddb::Database& db, const QString& path, long long first,
                                                long long last) {
    std::vector<std::optional<RecordRow>> out;
    if (last < first) return out;
    out.resize(std::size_t(last - first + 1));
    ReadScope read(db);
    KnownRecord& known = Known(db, path);
    if (!known.clean && !known.indexed) {
        // One index at a time: the record windows look at one record.
        for (auto& [key, other] : knownRecords()) {
            other.byNum = {};
            other.indexed = false;
        }
        known.byNum = db.rowidsByPositionText(kRecordTable, "NUM");
        known.indexed = true;
    }
    // Reads the rows in place at n .. n + rowids - 1, which lie at rowids
    // from .. to (ascending, every row between them: the check or the index
    // found them so, and the read snapshot keeps them so).
    auto take = [&](long long n, long long from, long long to) {
        auto rows = db.readRowidRange(kRecordTable, ShownFields(), from, to);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const long long m = n + static_cast<long long>(i);
            if (m <= last) out[std::size_t(m - first)] = std::move(rows[i]);
        }
    };
    if (known.clean) {
        const long long a = std::max(first, 1LL), b = std::min(last, known.count);
        if (a <= b) take(a, *RowidOf(known, a), *RowidOf(known, b));
        return out;
    }
    // Runs of consecutive texts on consecutive rowids, one query each.
    std::optional<long long> runN, runFrom, runTo;
    for (long long n = first; n <= last; ++n) {
        const std::optional<long long> r = RowidOf(known, n);
        if (r && runTo && *r == *runTo + 1 && n == *runN + (*runTo - *runFrom) + 1) {
            runTo = r;
            continue;
        }
        if (runN) take(*runN, *runFrom, *runTo);
        runN = r ? std::optional<long long>(n) : std::nullopt;
        runFrom = runTo = r;
    }
    if (runN) take(*runN, *runFrom, *runTo);
    return out;
}

void CloseQuietly(std::unique_ptr<recorddb::Database>& db) {
    if (!db) return;
    try {
        db->Close();
    } catch (const recorddb::Error&) {
        // Nothing is written by the record windows outside a finished pass.
    }
    db.reset();
}

void SetRecordWriterCheck(RecordWriterCheck check) { writerCheck() = std::move(check); }

bool RecordIsBeingWritten(const QString& filePath) {
    const RecordWriterCheck check = writerCheck();
    return check && check(filePath);
}

}  // namespace review
