#include "scan_run/record_database.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <string>

#include "app/form1.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/program_env.h"
#include "common/tables.h"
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

void CloseQuietly(recorddb::Database* db) {
    if (!db) return;
    try {
        db->Close();
    } catch (const recorddb::Error&) {
        // Every row was committed when it was written; nothing is lost here.
    }
}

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

void ChooseDeviceRecord(int slot, const QString& text, int devices) {
    if (slot < 0 || slot >= kSlots) return;
    // A text that cannot be a plain record file name is refused just like one
    // without "Record": it would otherwise name a file outside the record folder.
    if (!IsRecordName(text)) {
        DeviceDatabase[slot] = QStringLiteral("0");
        return;
    }
    for (int j = 0; j < devices && j < kSlots; ++j) {
        DeviceDatabase[slot] = text;
        if (j != slot && DeviceDatabase[j] == DeviceDatabase[slot]) {
            MsgBox(QStringLiteral("Please select other Record."));
            DeviceDatabase[slot] = QStringLiteral("0");
            break;
        }
    }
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

void Form1::CreateRecordDatabase(std::int16_t& slot) {
    // A database still open from a start that was cut short is done with.
    if (RecordDb[slot]) CloseRecordDatabase(slot);
    const QString name = DeviceDatabase[slot];
    if (name == QStringLiteral("0")) return;
    if (!IsRecordName(name)) {
        // No file outside the record folder is ever looked for; the run then
        // finds no record and says so.
        DbPath[slot].clear();
        return;
    }
    DbPath[slot] = RecordFilePath(name);
    if (QFileInfo(DbPath[slot]).isFile()) return;
    try {
        auto db = recorddb::engine().CreateDatabase(RecordFileArg(DbPath[slot]));
        recorddb::TableDef def(kRecordTable);
        for (const QString& field : RecordFieldNames()) def.appendField(field.toStdString());
        db->appendTableDef(def);
        db->Close();
    } catch (const recorddb::Error&) {
        // No file is made (a missing "db" folder, a full disc); the run finds
        // none and tells the operator.
    }
}

void Form1::OpenRecordDatabase(std::int16_t& slot) {
    CloseRecordDatabase(slot);
    try {
        auto db = recorddb::engine().OpenDatabase(RecordFileArg(DbPath[slot]));
        auto rs = db->openRecordset("data");
        RenumberRecord(*rs, *db);
        double base = 0;
        if (rs->RecordCount() > 0) {
            rs->MoveLast();
            base = static_cast<double>(rs->RecordCount());
        }
        NumBase[slot] = base;
        RecordRs[slot] = std::move(rs);
        RecordDb[slot] = std::move(db);
    } catch (const recorddb::Error& e) {
        // RecordDb(slot) stays empty: the run records nothing for the device.
        Command4_Click();
        MsgBox(QStringLiteral("%1 cannot be used as a record database; it was left unchanged.\n%2")
                   .arg(QFileInfo(DbPath[slot]).fileName(), QString::fromStdString(e.what())));
    }
}

void Form1::CloseRecordDatabase(std::int16_t& slot) {
    CloseQuietly(RecordDb[slot].get());
    // Dropped rather than kept closed, so nothing can write through them.
    RecordRs[slot].reset();
    RecordDb[slot].reset();
}
