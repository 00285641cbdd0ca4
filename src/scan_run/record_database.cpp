#include "scan_run/record_database.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <string>

#include "common/numtext.h"
#include "common/program_env.h"
#include "platform/recorddb/recorddb.h"

namespace {

// Leaves room for the engine's temporary creation name within the 255 bytes
// a file name may have.
constexpr int kMaxNameBytes = 200;

// "007" or " 7" read as 7; a text that is no number is renumbered.
bool IsNumbered(const std::optional<std::string>& num, long long n) {
    const std::optional<double> v = StrictNumber(QString::fromStdString(*num));
    return v && *v == static_cast<double>(n);
}

bool HasNum(const std::optional<std::string>& num) { return num && !num->empty(); }

}  // namespace

QStringList RecordFieldNames() {
    QStringList names{QStringLiteral("NUM"), QStringLiteral("Time")};
    for (int c = 1; c <= 20; ++c) names << QStringLiteral("Ch%1").arg(c);
    return names;
}

bool IsRecordName(const QString& name) {
    if (!name.contains(QStringLiteral("Record"))) return false;
    if (name.startsWith(QLatin1Char('.')) || name.contains(QStringLiteral("..")))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    for (const QChar ch : name)
        if (ch.category() == QChar::Other_Control) return false;
    return name.toUtf8().size() <= kMaxNameBytes;
}

QString RecordFilePath(const QString& name) {
    return ProgramFolder() + QStringLiteral("/db/") + name + QStringLiteral(".mdb");
}

std::string RecordFileArg(const QString& path) { return QFile::encodeName(path).toStdString(); }

void RenumberRecord(recorddb::Recordset& rs, recorddb::Database& db) {
    // One query decides whether anything needs writing, so that looking at a
    // clean record leaves its file untouched.
    if (db.countOutOfSequence(kRecordTable, "NUM") == 0) return;

    db.BeginTrans();
    try {
        long long n = 0;
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
            const std::optional<std::string> num = rs.field("NUM");
            if (!HasNum(num)) {
                rs.Delete();
                continue;
            }
            ++n;
            if (!IsNumbered(num, n)) {
                rs.Edit();
                rs.setField("NUM", std::to_string(n));
                rs.Update();
            }
        }
        db.CommitTrans();
    } catch (...) {
        try {
            db.Rollback();
        } catch (const recorddb::Error&) {
            // A failed commit has rolled back already.
        }
        throw;
    }
}
