/*
 * Places record files under the program's db folder, accepts record names, and checks before a run
 * whether a record file can take rows. RecordWriteProblem checks the folder, then opens an
 * existing file through the recorddb engine to test its writability, its fields and its lock.
 * RenumberRecord deletes rows without a NUM and rewrites out-of-place numbers in one transaction.
 * TellRemovedRows, RecordInUseText and RecordFailureText put the results into the operator's
 * words.
 */
#include "scan_run/record_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/msgbox.h"
#include "common/program_env.h"
#include "platform/recorddb/recorddb.h"

namespace {

// Leaves room for the engine's temporary creation name within the 255 bytes
// a file name may have.
constexpr int kMaxNameBytes = 200;

// A null field and an empty text both count as having no NUM.
bool HasNum(const std::optional<std::string>& num) { return num && !num->empty(); }

}  // namespace

QStringList RecordFieldNames() {
    QStringList names{QStringLiteral("NUM"), QStringLiteral("Time")};
    // Together with NUM and Time this gives 22 names.
    for (int c = 1; c <= 20; ++c) names << QStringLiteral("Ch%1").arg(c);
    return names;
}

// "Record1" passes, while "../Record" fails on "..", and "a/Record" fails on the slash. The length
// limit counts UTF-8 bytes, so 100 two-byte characters (200 bytes) pass and 101 do not.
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
    // e.g. "Record1" becomes the program folder followed by "/db/Record1.mdb".
    return ProgramFolder() + QStringLiteral("/db/") + name + QStringLiteral(".mdb");
}

std::string RecordFileArg(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::optional<RecordProblem> RecordWriteProblem(const QString& path) {
    const QFileInfo file(path);
    // A new record is made in the folder, and every write puts its journal there.
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir())
        return RecordProblem{QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder))};
    // Write permission is needed to add entries to the folder, and search permission to reach
    // them.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return RecordProblem{QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder))};
    // A missing file is not a problem: it will be created in the folder checked above.
    if (!file.exists()) return std::nullopt;
    try {
        auto db = recorddb::engine().OpenDatabase(RecordFileArg(path));
        if (const auto problem = db->writeProblem()) return RecordProblem{QString::fromStdString(*problem)};
        const std::vector<std::string> have = db->fieldNames(kRecordTable);
        for (const QString& need : RecordFieldNames()) {
            const bool found = std::any_of(have.begin(), have.end(), [&](const std::string& f) {
                // Case-insensitive, so a field named "num" or "CH1" satisfies "NUM" or "Ch1".
                return QString::fromStdString(f).compare(need, Qt::CaseInsensitive) == 0;
            });
            if (!found)
                return RecordProblem{QStringLiteral("its table %1 has no field %2").arg(QLatin1String(kRecordTable), need)};
        }
        // Another program writing the file would hold off every row; the lock
        // is taken and let go without a write.
        db->BeginTrans();
        db->Rollback();
        db->Close();
    } catch (const recorddb::Busy& e) {
        return RecordProblem{QString::fromLocal8Bit(e.what()), true};
    } catch (const recorddb::Error& e) {
        return RecordProblem{QString::fromLocal8Bit(e.what())};
    }
    return std::nullopt;
}

long long RenumberRecord(recorddb::Recordset& rs, recorddb::Database& db) {
    // One query decides whether anything needs writing, so that looking at a
    // clean record leaves its file untouched.
    if (db.countOutOfSequence(kRecordTable, "NUM") == 0) return 0;

    long long removed = 0;
    db.BeginTrans();
    try {
        // n counts only kept rows, so rows whose NUM is empty, "5" and "7" end up deleted, "1" and
        // "2".
        long long n = 0;
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
            const std::optional<std::string> num = rs.field("NUM");
            if (!HasNum(num)) {
                rs.Delete();
                ++removed;
                continue;
            }
            ++n;
            if (!recorddb::inPlace(num, rs.number("NUM"), n)) {
                rs.Edit();
                rs.setField("NUM", recorddb::positionText(n));
                rs.Update();
            }
        }
        db.CommitTrans();
        return removed;
    } catch (...) {
        try {
            db.Rollback();
        } catch (const recorddb::Error&) {
            // A failed commit has rolled back already.
        }
        throw;
    }
}

void TellRemovedRows(const QString& path, long long removed) {
    if (removed <= 0) return;
    const QString file = QFileInfo(path).fileName();
    // One removed row gets the singular wording; 3 gives "3 rows without NUM were removed from
    // Record1.mdb."
    MsgBox(removed == 1 ? QStringLiteral("1 row without NUM was removed from %1.").arg(file)
                        : QStringLiteral("%1 rows without NUM were removed from %2.").arg(removed).arg(file));
}

QString RecordInUseText(const QString& path) {
    return QStringLiteral("%1 is in use by another program; nothing was changed.").arg(QFileInfo(path).fileName());
}

QString RecordFailureText(const QString& path, const recorddb::Error& e, const QString& refusal) {
    // A Busy error is recognised by its dynamic type and replaces the refusal with the in-use
    // wording.
    if (dynamic_cast<const recorddb::Busy*>(&e)) return RecordInUseText(path);
    return QStringLiteral("%1 %2\n%3").arg(QFileInfo(path).fileName(), refusal, QString::fromLocal8Bit(e.what()));
}
