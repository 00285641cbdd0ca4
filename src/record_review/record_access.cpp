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

// What the last clean check found.
struct CleanRecord {
    FileState state;
    long long count = 0;
    long long minRowid = 0;
    bool contiguous = true;          // rowids minRowid .. minRowid + count - 1
    std::vector<long long> rowids;   // otherwise every rowid in order
};

std::map<std::string, CleanRecord>& cleanRecords() {
    static std::map<std::string, CleanRecord> m;
    return m;
}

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

const CleanRecord* KnownClean(recorddb::Database& db, const QString& path) {
    auto& m = cleanRecords();
    const auto it = m.find(Key(path));
    if (it == m.end()) return nullptr;
    const std::optional<FileState> now = StateOf(db, path);
    if (!now || !(*now == it->second.state)) {
        m.erase(it);
        return nullptr;
    }
    return &it->second;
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
            if (const CleanRecord* known = KnownClean(db, path)) return known->count;
            const std::optional<FileState> state = StateOf(db, path);
            const auto check = db.checkSequence(kRecordTable, "NUM");
            if (check.outOfSequence == 0 && state) {
                CleanRecord clean;
                clean.state = *state;
                clean.count = check.count;
                clean.minRowid = check.minRowid;
                clean.contiguous = check.count == 0 || check.maxRowid - check.minRowid + 1 == check.count;
                if (!clean.contiguous) clean.rowids = db.readRowids(kRecordTable);
                cleanRecords()[Key(path)] = std::move(clean);
                return check.count;
            }
            if (check.outOfSequence == 0) return check.count;
        }
        if (pass > 0) throw recorddb::Error(RecordFileArg(path) + ": the numbering did not hold");
        auto rs = db.openRecordset("data");
        TellRemovedRows(path, RenumberRecord(*rs, db));
    }
}

std::optional<long long> KnownCleanCount(recorddb::Database& db, const QString& path) {
    ReadScope read(db);
    if (const CleanRecord* known = KnownClean(db, path)) return known->count;
    return std::nullopt;
}

std::vector<std::optional<RecordRow>> RowsByNum(recorddb::Database& db, const QString& path, long long first,
                                                long long last) {
    std::vector<std::optional<RecordRow>> out;
    if (last < first) return out;
    out.resize(std::size_t(last - first + 1));
    {
        ReadScope read(db);
        if (const CleanRecord* known = KnownClean(db, path)) {
            // Only the row at position n can hold the NUM text "n".
            const long long a = std::max(first, 1LL);
            const long long b = std::min(last, known->count);
            if (a > b) return out;
            const long long from = known->contiguous ? known->minRowid + a - 1 : known->rowids[std::size_t(a - 1)];
            const long long to = known->contiguous ? known->minRowid + b - 1 : known->rowids[std::size_t(b - 1)];
            auto rows = db.readRowidRange(kRecordTable, ShownFields(), from, to);
            if (rows.size() == std::size_t(b - a + 1)) {
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    const long long n = a + static_cast<long long>(i);
                    // Whole numbers below 1E15: the shortest text is the digits.
                    if (rows[i][0] == std::to_string(n)) out[std::size_t(n - first)] = std::move(rows[i]);
                }
                return out;
            }
        }
    }
    // Not known clean: search each number as the text it is stored under.
    for (long long n = first; n <= last; ++n) {
        if (n < 1) continue;
        auto rs = db.openRecordsetWhere(kRecordTable, "NUM", std::to_string(n));
        if (rs->isEOF()) continue;
        RecordRow row;
        row.reserve(ShownFields().size());
        for (const auto& f : ShownFields()) row.push_back(rs->field(f));
        out[std::size_t(n - first)] = std::move(row);
    }
    return out;
}

QString EngineReason(const recorddb::Error& e) { return QString::fromLocal8Bit(e.what()); }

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
