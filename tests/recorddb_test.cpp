// The record database engine on real files in a scratch folder.
#include "platform/recorddb/recorddb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/record_helpers.h"

namespace {

namespace fs = std::filesystem;
using recorddb::Error;
using Values = std::vector<std::optional<std::string>>;

// Gives each test its own empty folder under the system temporary directory and deletes it, with
// everything inside, when it goes out of scope. Tests therefore never see each other's files, and
// entries() can show exactly which names a step left behind.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "recorddb_test.XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX inside the buffer itself, which is why the template
        // lives in a writable std::string. On failure nothing was made and the constructor throws,
        // so no destructor runs.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        // Owner rights are added back to the folder before removal so remove_all can still unlink
        // its entries. Both calls take an error_code so a failure here cannot throw out of a
        // destructor.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        // Lists only the top level, including hidden dot names such as a temporary, and sorts the
        // names so the result compares with an expected vector.
        for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Yields the 22 names in table order: NUM, Time, then Ch1 to Ch20. The creation test checks the
// file's columns against exactly this sequence.
std::vector<std::string> recordFields() {
    std::vector<std::string> f{"NUM", "Time"};
    for (int i = 1; i <= 20; ++i) f.push_back("Ch" + std::to_string(i));
    return f;
}

// A new record file with the program's table, as the run makes it.
void makeRecord(const std::string& path) {
    // As the creation tests show, the file only appears under its name at Close, so the Close
    // below is what makes the record exist for the fixture.
    auto db = recorddb::engine().CreateDatabase(path);
    recorddb::TableDef def("DATA");
    for (const auto& f : recordFields()) def.appendField(f);
    db->appendTableDef(def);
    db->Close();
}

// Field names are spelled in a different case from the table ("num", "CH1"), so every caller also
// relies on case-insensitive matching. A nullopt num leaves NUM unset, and the tests expect it
// stored as Null. Each channel gets one space, not an empty text. A refused write surfaces as an
// Error at Update.
void addRow(recorddb::Recordset& rs, const std::optional<std::string>& num) {
    rs.AddNew();
    if (num) rs.setField("num", *num);
    rs.setField("Time", "14.12.2026 10:00:00");
    for (int i = 1; i <= 20; ++i) rs.setField("CH" + std::to_string(i), " ");
    rs.Update();
}

std::string readBytes(const std::string& path) {
    // A path that cannot be opened yields an empty string rather than an error, so a before/after
    // comparison still runs.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // Creates the file or truncates an existing one. The tests use it both to plant foreign files
    // and to plant a stale journal.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Builds a file with plain SQLite, outside the engine under test.
void rawExec(const std::string& path, const std::string& sql) {
    // Goes straight through the SQLite C API, so the engine under test takes no part in building
    // or altering the file. ASSERT_EQ in a void helper returns only from this helper on failure;
    // the calling test keeps running.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // sqlite3_free accepts a null pointer, so this line also holds when the statement succeeded
    // and err was never set.
    sqlite3_free(err);
    sqlite3_close(db);
}

// Output of the sqlite3 command-line shell.
std::string shell(const std::string& file, const std::string& sql) {
    // Wraps a string in single quotes for /bin/sh. Each embedded quote becomes '\'', which closes
    // the quote, adds an escaped quote and reopens it, so O'B turns into 'O'\''B'. Both the path
    // and the SQL pass through this before popen.
    auto squote = [](const std::string& s) {
        std::string out = "'";
        for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    // stderr is merged into the captured text, so a shell error shows up as a mismatch in the
    // compared output. Output is in the shell's default list mode: one line per row, columns
    // separated by '|'.
    const std::string cmd = "/usr/bin/sqlite3 -batch " + squote(file) + " " + squote(sql) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    // A fixed text that matches no expected output, so a failed popen shows up in the assertion
    // that uses it.
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// Collects one field of every row in cursor order, with Null as nullopt. With no rows it returns
// an empty list without moving the cursor; otherwise the cursor ends past the last row.
Values walk(recorddb::Recordset& rs, const char* field = "NUM") {
    Values out;
    if (rs.RecordCount() == 0) return out;
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) out.push_back(rs.field(field));
    return out;
}

Values texts(std::initializer_list<const char*> l) {
    Values out;
    // A nullptr in the list stands for a Null field, so an expected column can mix texts and
    // Nulls, e.g. texts({"1", nullptr}).
    for (const char* s : l) out.push_back(s ? std::optional<std::string>(s) : std::nullopt);
    return out;
}

// Each test gets a fresh folder holding Record1.mdb with an empty DATA table. dir is declared
// before path so that it exists when path's initializer calls dir.file. SetUp runs after both
// members are built.
class RecordFile : public ::testing::Test {
protected:
    void SetUp() override { makeRecord(path); }
    std::unique_ptr<recorddb::Database> open() { return recorddb::engine().OpenDatabase(path); }
    // A record that can no longer be written: adding, editing, deleting and
    // starting a transaction all fail.
    static void ExpectEveryWriteRefused(recorddb::Database& db, recorddb::Recordset& rs) {
        // The recordset must stand on a stored row. Edit and setField are expected to succeed, and
        // only Update, Delete and BeginTrans to throw; inside addRow the failure is expected at
        // its Update.
        EXPECT_THROW(addRow(rs, "2"), Error);
        rs.Edit();
        rs.setField("NUM", "5");
        EXPECT_THROW(rs.Update(), Error);
        EXPECT_THROW(rs.Delete(), Error);
        EXPECT_THROW(db.BeginTrans(), Error);
    }

    ScratchDir dir;
    std::string path = dir.file("Record1.mdb");
};

// ---------------------------------------------------------------- creation

TEST(RecordDbCreate, TableHasTheTwentyTwoTextFieldsInOrderAndNothingElse) {
    ScratchDir dir;
    const std::string path = dir.file("Record1.mdb");
    makeRecord(path);

    std::string expected;
    const auto fields = recordFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        expected += std::to_string(i) + "|" + fields[i] + "|TEXT|0||0\n";
    EXPECT_EQ(shell(path, "PRAGMA table_info(DATA);"), expected);
    // Exactly one schema object: no index, view or trigger besides the table.
    EXPECT_EQ(shell(path, "SELECT type || ' ' || name FROM sqlite_master;"), "table DATA\n");
    // Reports the mode stored in the file. "delete" means a rollback journal, not WAL.
    EXPECT_EQ(shell(path, "PRAGMA journal_mode;"), "delete\n");
    EXPECT_EQ(shell(path, "SELECT count(*) FROM DATA;"), "0\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Record1.mdb"});  // no temporary or journal left
}

TEST(RecordDbCreate, FileAppearsUnderItsNameOnlyAtClose) {
    ScratchDir dir;
    const std::string path = dir.file("Record2.mdb");
    auto db = recorddb::engine().CreateDatabase(path);
    recorddb::TableDef def("DATA");
    for (const auto& f : recordFields()) def.appendField(f);
    db->appendTableDef(def);

    // Until Close, nothing exists under the final name. Every entry so far must be a dot name, and
    // none may end in .mdb.
    EXPECT_FALSE(fs::exists(path));
    for (const auto& e : dir.entries()) {
        EXPECT_EQ(e.front(), '.') << e;  // hidden while being made
        EXPECT_FALSE(e.size() >= 4 && e.compare(e.size() - 4, 4, ".mdb") == 0) << e;
    }
    db->Close();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Record2.mdb"});
    EXPECT_NO_THROW(recorddb::engine().OpenDatabase(path)->Close());
}

TEST(RecordDbCreate, DatabaseDroppedWithoutCloseLeavesNothing) {
    ScratchDir dir;
    {
        // The database object is destroyed at the end of this block without Close. The test
        // expects its hidden temporary to be gone as well.
        auto db = recorddb::engine().CreateDatabase(dir.file("Record3.mdb"));
        recorddb::TableDef def("DATA");
        def.appendField("NUM");
        db->appendTableDef(def);
    }
    EXPECT_TRUE(dir.entries().empty());
}

TEST(RecordDbCreate, FileThatAppearsMeanwhileIsNotOverwritten) {
    ScratchDir dir;
    const std::string path = dir.file("Record4.mdb");
    auto db = recorddb::engine().CreateDatabase(path);
    recorddb::TableDef def("DATA");
    def.appendField("NUM");
    db->appendTableDef(def);
    // A file is planted under the final name after creation began. Close must then throw, leave
    // those bytes as they are and leave no temporary behind.
    writeBytes(path, "someone else's file");

    EXPECT_THROW(db->Close(), Error);
    EXPECT_EQ(readBytes(path), "someone else's file");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Record4.mdb"});
}

TEST(RecordDbCreate, RefusedWhenAnythingExistsAtThePath) {
    // Each case builds something at the path and then checks that it is untouched after
    // CreateDatabase throws. Captureless lambdas convert to the plain function pointers held in
    // Case.
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool (*unchanged)(const std::string& path);
    };
    const Case cases[] = {
        {"file", [](const std::string& p) { writeBytes(p, "not a record"); },
         [](const std::string& p) { return readBytes(p) == "not a record"; }},
        {"empty file", [](const std::string& p) { writeBytes(p, ""); },
         [](const std::string& p) { return fs::is_regular_file(p) && fs::file_size(p) == 0; }},
        {"folder", [](const std::string& p) { fs::create_directory(p); },
         [](const std::string& p) { return fs::is_directory(p) && fs::is_empty(p); }},
        {"dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
         [](const std::string& p) { return fs::is_symlink(p) && !fs::exists(p + ".gone"); }},
    };
    // For the dangling link, fs::exists(p) is false because it follows the link. Its check
    // therefore uses is_symlink, and it also confirms that the link's target was not created.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("Record1.mdb");
        c.make(path);
        EXPECT_THROW(recorddb::engine().CreateDatabase(path), Error);
        EXPECT_TRUE(c.unchanged(path));
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"Record1.mdb"});
    }
}

TEST(RecordDbCreate, MissingFolderMakesNoFile) {
    ScratchDir dir;
    // The db subfolder does not exist. The test expects neither the subfolder nor a file to be
    // made.
    EXPECT_THROW(recorddb::engine().CreateDatabase(dir.file("db/Record1.mdb")), Error);
    EXPECT_TRUE(dir.entries().empty());
}

// ---------------------------------------------------------------- opening

TEST(RecordDbOpen, MissingFileIsRefusedAndNotCreated) {
    ScratchDir dir;
    const std::string path = dir.file("Record9.mdb");
    // Opening never creates a file: the folder must still be empty afterwards.
    EXPECT_THROW(recorddb::engine().OpenDatabase(path), Error);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(RecordDbOpen, FilesThatAreNoRecordAreRefusedAndLeftByteForByte) {
    struct Case {
        const char* what;
        const char* text;  // file contents, or nullptr to build with SQL
        const char* sql;
    };
    const Case cases[] = {
        {"text file", "Standard database file? no, just text\r\n", nullptr},
        {"empty file", "", nullptr},
        {"zeros", nullptr, nullptr},
        {"other table", nullptr, "CREATE TABLE other(NUM TEXT); INSERT INTO other VALUES('1');"},
        {"DATA without NUM", nullptr, "CREATE TABLE DATA(Time TEXT, Ch1 TEXT); INSERT INTO DATA VALUES('t','1');"},
        {"DATA is a view", nullptr, "CREATE TABLE t(NUM TEXT); CREATE VIEW DATA AS SELECT NUM FROM t;"},
        {"DATA without rowid", nullptr, "CREATE TABLE DATA(NUM TEXT PRIMARY KEY) WITHOUT ROWID;"},
        {"in WAL mode", nullptr, "PRAGMA journal_mode=WAL; CREATE TABLE other(x);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("Record1.mdb");
        // An empty text is a non-null pointer and takes the first branch, which writes a
        // zero-length file. Only the case with both pointers null gets 8192 zero bytes.
        if (c.text)
            writeBytes(path, c.text);
        else if (c.sql)
            rawExec(path, c.sql);
        else
            writeBytes(path, std::string(8192, '\0'));
        // Taken after building, so the check below shows that opening changed not a single byte,
        // header included.
        const std::string before = readBytes(path);

        try {
            recorddb::engine().OpenDatabase(path);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            // The test requires the error message to contain the file's name.
            EXPECT_NE(std::string(e.what()).find("Record1.mdb"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"Record1.mdb"});
    }
}

TEST(RecordDbOpen, FolderIsRefused) {
    ScratchDir dir;
    fs::create_directory(dir.file("Record1.mdb"));
    EXPECT_THROW(recorddb::engine().OpenDatabase(dir.file("Record1.mdb")), Error);
}

// ---------------------------------------------------------------- rows

TEST_F(RecordFile, RowsKeepTheirAppendOrderAcrossReopen) {
    {
        // Rows go in as 5,1,3,2. Deleting the second (1) and the last (2) leaves 5,3, and the new
        // 4 is appended after them, giving 5,3,4: append order, not NUM order. The block closes
        // the database so the checks below read through a fresh opening.
        auto db = open();
        auto rs = db->openRecordset("data");
        for (const char* n : {"5", "1", "3", "2"}) addRow(*rs, n);
        // Remove the second and the last row; the next row still goes to the end.
        rs->MoveFirst();
        rs->MoveNext();
        rs->Delete();
        rs->MoveLast();
        rs->Delete();
        addRow(*rs, "4");
        db->Close();
    }
    auto db = open();
    auto rs = db->openRecordset("DATA");
    EXPECT_EQ(walk(*rs), texts({"5", "3", "4"}));
    // readColumn must give the same order as the cursor.
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"5", "3", "4"}));
    EXPECT_EQ(shell(path, "SELECT NUM FROM data;"), "5\n3\n4\n");  // the plain query, no sort
    EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_F(RecordFile, NullEmptyAndBlankStayDistinct) {
    // Three values that must not collapse into one another: the empty text, the single space, and
    // Null. Null is what a field never set after AddNew is stored as.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    rs->AddNew();
    rs->setField("NUM", "");
    rs->setField("Ch1", " ");
    rs->setField("Ch2", "-1.25E-3 \xC2\xB5" "A");  // kept byte for byte
    rs->Update();
    rs->MoveFirst();

    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>(""));
    EXPECT_EQ(rs->field("Time"), std::nullopt);
    EXPECT_EQ(rs->field("Ch1"), std::optional<std::string>(" "));
    EXPECT_EQ(rs->field("Ch2"), std::optional<std::string>("-1.25E-3 \xC2\xB5" "A"));
    EXPECT_EQ(rs->field("Ch20"), std::nullopt);
    EXPECT_EQ(db->readColumn("DATA", "Time"), texts({nullptr}));
    // quote() shows the stored SQL values: '' for the empty text, NULL for Null, ' ' for the
    // space.
    EXPECT_EQ(shell(path, "SELECT quote(NUM), quote(Time), quote(Ch1) FROM DATA;"), "''|NULL|' '\n");
}

TEST_F(RecordFile, NamesMatchWithoutRegardToCase) {
    // Every name here, including both extra arguments of OpenDatabase, is spelled in a case that
    // differs from the file's "DATA" and "NUM", and all of them must resolve.
    auto db = recorddb::engine().OpenDatabase(path, "data", "num");
    auto rs = db->openRecordset("Data");
    rs->AddNew();
    rs->setField("num", "1");
    rs->setField("TIME", "t");
    rs->setField("CH20", "20");
    rs->setField("ch1", "1");
    rs->Update();
    rs->MoveFirst();
    EXPECT_EQ(rs->field("Num"), std::optional<std::string>("1"));
    EXPECT_EQ(rs->field("time"), std::optional<std::string>("t"));
    EXPECT_EQ(rs->field("Ch20"), std::optional<std::string>("20"));
    EXPECT_EQ(db->readColumn("dAtA", "cH1"), texts({"1"}));
    // The where-lookup also matches the field name without regard to case. The recordset it
    // returns already stands on its first match.
    EXPECT_EQ(db->openRecordsetWhere("data", "nUm", "1")->field("CH20"), std::optional<std::string>("20"));
}

TEST_F(RecordFile, BadOrUnknownNamesAreRefused) {
    auto db = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");
    rs->MoveFirst();
    // The rejected names cover an empty name, a space, both quote characters, a statement
    // separator, a comment marker and bytes outside ASCII. Every call that takes a table or field
    // name must refuse each of them.
    for (const char* bad : {"", "Ch 1", "NUM'", "DATA\"", "DATA; DROP TABLE DATA", "Ch1--", "\xC3\x84"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(db->openRecordset(bad), Error);
        EXPECT_THROW(db->readColumn("DATA", bad), Error);
        EXPECT_THROW(db->openRecordsetWhere("DATA", bad, "1"), Error);
        EXPECT_THROW(rs->field(bad), Error);
        EXPECT_THROW(recorddb::TableDef{bad}, Error);
        // A fresh TableDef each round, so a refused appendField cannot be confused with a
        // duplicate from an earlier round.
        recorddb::TableDef def("T");
        EXPECT_THROW(def.appendField(bad), Error);
    }
    // Well-formed names that match nothing are refused as well: an unknown table, and a field past
    // Ch20.
    EXPECT_THROW(db->openRecordset("NODATA"), Error);
    EXPECT_THROW(db->readColumn("DATA", "Ch21"), Error);
    EXPECT_THROW(rs->field("Ch21"), Error);
    rs->Edit();
    EXPECT_THROW(rs->setField("Ch21", "x"), Error);
    EXPECT_THROW(recorddb::engine().OpenDatabase(path, "DATA", "NUM;"), Error);
    recorddb::TableDef twice("T");
    twice.appendField("a");
    // Duplicate detection ignores case, and rowid is refused as a field name.
    EXPECT_THROW(twice.appendField("A"), Error);
    EXPECT_THROW(twice.appendField("rowid"), Error);
    // The one row is still there, so none of the rejected names reached the file as SQL.
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1"}));
}

// ---------------------------------------------------------------- walking

// The walk of the renumbering pass: deleting rows without NUM and rewriting
// the others while moving on.
TEST_F(RecordFile, WalkWithDeleteAndEditVisitsEveryRowOnce) {
    // Rows go in as Null,5,6,Null,9,004,Null. During the walk the three Nulls are deleted, 5
    // becomes 1, 6 becomes 2 and 9 becomes 3. 004 parses to 4, which equals the next count, so its
    // text stays as it is. All seven rows are visited exactly once despite the deletes.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    for (const auto& n : texts({nullptr, "5", "6", nullptr, "9", "004", nullptr})) addRow(*rs, n);

    int n = 0;
    int visited = 0;
    rs->MoveFirst();
    while (!rs->isEOF()) {
        ++visited;
        const auto num = rs->field("NUM");
        if (!num) {
            rs->Delete();
            EXPECT_THROW(rs->field("NUM"), Error);  // a deleted position until moved
            EXPECT_THROW(rs->Edit(), Error);
            // After Delete the cursor stays on the removed position instead of moving ahead, so
            // the MoveNext at the end of the loop is what passes it. If Delete moved ahead, that
            // MoveNext would skip the following row.
            EXPECT_FALSE(rs->isEOF());
        } else if (std::stoi(*num) != ++n) {
            rs->Edit();
            rs->setField("NUM", std::to_string(n));
            rs->Update();
            // After Update the cursor still stands on the edited row.
            EXPECT_EQ(rs->field("NUM"), std::optional<std::string>(std::to_string(n)));
        }
        rs->MoveNext();
    }
    EXPECT_EQ(visited, 7);
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1", "2", "3", "004"}));  // equal as a number: kept
    EXPECT_EQ(rs->RecordCount(), 4);
}

TEST_F(RecordFile, EndsAndBeginningsOfTheWalk) {
    // An empty recordset is before the first and after the last row at once. Stepping throws,
    // while MoveFirst does not.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    EXPECT_TRUE(rs->isEOF());
    EXPECT_TRUE(rs->isBOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_THROW(rs->MoveNext(), Error);
    EXPECT_THROW(rs->MovePrevious(), Error);
    EXPECT_THROW(rs->field("NUM"), Error);
    rs->MoveFirst();
    EXPECT_TRUE(rs->isEOF() && rs->isBOF());

    for (const char* n : {"1", "2", "3"}) addRow(*rs, n);
    EXPECT_EQ(rs->RecordCount(), 3);
    // Past the last row the recordset is at EOF but not BOF, and a further MoveNext throws, while
    // MovePrevious brings back the last row. Before the first row it is the other way round.
    rs->MoveLast();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("3"));
    rs->MoveNext();
    EXPECT_TRUE(rs->isEOF());
    EXPECT_FALSE(rs->isBOF());
    EXPECT_THROW(rs->MoveNext(), Error);
    rs->MovePrevious();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("3"));
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->isBOF());
    EXPECT_FALSE(rs->isEOF());
    rs->MoveNext();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("1"));

    // Deleting the last row and moving on reaches EOF. Stepping back passes over the deleted row
    // and lands on "2".
    rs->MoveLast();
    rs->Delete();
    rs->MoveNext();
    EXPECT_TRUE(rs->isEOF());
    rs->MovePrevious();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("2"));
}

TEST_F(RecordFile, EditOrAddNewLeftWithoutUpdateIsDroppedByAMove) {
    // Any move discards a pending Edit or AddNew, so the file keeps 1 and 2. Afterwards Update,
    // setField and CancelUpdate all throw because nothing is pending. CancelUpdate of a real Edit
    // puts the stored value back into view.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");
    addRow(*rs, "2");
    rs->MoveFirst();

    rs->Edit();
    rs->setField("NUM", "x");
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("x"));  // the edit buffer
    rs->MoveNext();
    rs->AddNew();
    rs->setField("NUM", "y");
    // The fields of a new row read as Null until they are set.
    EXPECT_EQ(rs->field("Time"), std::nullopt);
    rs->MoveFirst();
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1", "2"}));

    EXPECT_THROW(rs->Update(), Error);
    EXPECT_THROW(rs->setField("NUM", "z"), Error);
    EXPECT_THROW(rs->CancelUpdate(), Error);
    rs->Edit();
    rs->setField("NUM", "z");
    rs->CancelUpdate();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("1"));
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1", "2"}));
}

TEST_F(RecordFile, CursorSeesRowsAddedThroughItAndThroughOtherOpenings) {
    // The cursor follows the file's current rows rather than a list taken at open. A row added
    // through it lands behind its position while it stays at EOF. A row added and an edit made
    // through a second opening show at the next move.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");
    rs->MoveFirst();
    rs->MoveNext();
    ASSERT_TRUE(rs->isEOF());
    addRow(*rs, "2");  // the cursor stays where it was
    EXPECT_TRUE(rs->isEOF());
    rs->MovePrevious();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("2"));

    auto other = open();
    auto ors = other->openRecordset("DATA");
    addRow(*ors, "3");
    ors->MoveFirst();
    ors->Edit();
    ors->setField("Time", "edited");
    ors->Update();

    // The cursor was on "2", so the next row is the one the second opening appended.
    rs->MoveNext();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("3"));
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->MoveFirst();
    EXPECT_EQ(rs->field("Time"), std::optional<std::string>("edited"));
}

TEST_F(RecordFile, ManyRowsAreCountedAndReadInOrder) {
    auto db = open();
    auto rs = db->openRecordset("DATA");
    const int rows = 33000;  // beyond a 16-bit count
    // One transaction around all appends, so the rows are committed together instead of one commit
    // per Update.
    db->BeginTrans();
    for (int i = 1; i <= rows; ++i) {
        rs->AddNew();
        rs->setField("NUM", std::to_string(i));
        rs->Update();
    }
    db->CommitTrans();
    // RecordCount must return the full 33000, more than 32767.
    EXPECT_EQ(rs->RecordCount(), rows);
    const auto nums = db->readColumn("DATA", "NUM");
    ASSERT_EQ(nums.size(), std::size_t(rows));
    EXPECT_EQ(nums.front(), std::optional<std::string>("1"));
    EXPECT_EQ(nums.back(), std::optional<std::string>(std::to_string(rows)));
    rs->MoveLast();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>(std::to_string(rows)));
}

// ---------------------------------------------------------------- where

TEST_F(RecordFile, WhereValueIsBoundNeverSpliced) {
    // NUM values include a text with a quote and one shaped like SQL. Each lookup must compare the
    // whole given value as data.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    for (const char* n : {"1", "O'Brien", "1' OR '1'='1", "2", "O'Brien"}) addRow(*rs, n);
    rs->MoveFirst();
    rs->Edit();
    rs->setField("Ch1", "first");
    rs->Update();

    // Two rows hold O'Brien exactly, and both come back in append order.
    auto quote = db->openRecordsetWhere("data", "NUM", "O'Brien");
    EXPECT_EQ(quote->RecordCount(), 2);
    EXPECT_EQ(walk(*quote), texts({"O'Brien", "O'Brien"}));

    auto inject = db->openRecordsetWhere("data", "NUM", "1' OR '1'='1");
    EXPECT_EQ(inject->RecordCount(), 1);
    EXPECT_EQ(inject->field("NUM"), std::optional<std::string>("1' OR '1'='1"));

    // Pasted into SQL, this text would also match row "2". Bound as a value, it matches no row at
    // all.
    auto none = db->openRecordsetWhere("data", "NUM", "3' OR NUM='2");
    EXPECT_TRUE(none->isBOF() && none->isEOF());
    EXPECT_EQ(none->RecordCount(), 0);

    auto one = db->openRecordsetWhere("data", "NUM", "1");
    // A recordset with a match starts on the first matching row, so no MoveFirst is needed before
    // reading.
    EXPECT_FALSE(one->isBOF());
    EXPECT_EQ(one->field("CH1"), std::optional<std::string>("first"));
    one->MoveNext();
    EXPECT_TRUE(one->isEOF());
    // All five rows remain after the lookups.
    EXPECT_EQ(db->readColumn("DATA", "NUM").size(), 5u);
}

// ---------------------------------------------------------------- sharing and transactions

TEST_F(RecordFile, EachUpdateIsCommittedAndSeenByASecondOpening) {
    // Two independent openings of one file. Each Update outside a transaction is committed at
    // once, so the reader sees the row, and the writer sees the reader's edit, without any
    // explicit commit.
    auto writer = open();
    auto reader = open();
    auto rs = writer->openRecordset("DATA");
    addRow(*rs, "1");
    EXPECT_EQ(reader->readColumn("DATA", "NUM"), texts({"1"}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Record1.mdb"});  // no journal between calls

    auto rrs = reader->openRecordset("DATA");
    rrs->Edit();
    rrs->setField("NUM", "9");
    rrs->Update();
    rs->MoveFirst();
    EXPECT_EQ(rs->field("NUM"), std::optional<std::string>("9"));

    // Closing one opening leaves the other fully usable.
    reader->Close();
    addRow(*rs, "2");
    EXPECT_EQ(writer->readColumn("DATA", "NUM"), texts({"9", "2"}));
}

TEST_F(RecordFile, TransactionsCommitOrRollBackAsAWhole) {
    // Trace: 1 is committed. 2 and 3, added in the first transaction, are rolled back. In the
    // second transaction 1 is deleted and 4 added and committed, leaving only 4. 5 is added in a
    // third transaction that is still open at Close, and it is lost.
    auto db = open();
    auto other = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");

    db->BeginTrans();
    addRow(*rs, "2");
    addRow(*rs, "3");
    EXPECT_EQ(other->readColumn("DATA", "NUM"), texts({"1"}));  // not yet visible elsewhere
    // Transactions do not nest.
    EXPECT_THROW(db->BeginTrans(), Error);
    db->Rollback();
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1"}));

    db->BeginTrans();
    rs->MoveFirst();
    rs->Delete();
    addRow(*rs, "4");
    db->CommitTrans();
    EXPECT_EQ(other->readColumn("DATA", "NUM"), texts({"4"}));

    // Commit or Rollback with no transaction open throws.
    EXPECT_THROW(db->CommitTrans(), Error);
    EXPECT_THROW(db->Rollback(), Error);

    db->BeginTrans();
    addRow(*rs, "5");
    db->Close();  // an open transaction does not survive the close
    EXPECT_EQ(other->readColumn("DATA", "NUM"), texts({"4"}));
}

TEST_F(RecordFile, ClosedDatabaseRefusesItsRecordsets) {
    // Close may be called again without error. Every later use of the database or of its
    // recordsets throws an Error.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");
    db->Close();
    EXPECT_NO_THROW(db->Close());
    EXPECT_THROW(rs->MoveFirst(), Error);
    EXPECT_THROW(rs->field("NUM"), Error);
    EXPECT_THROW(rs->AddNew(), Error);
    EXPECT_THROW(db->openRecordset("DATA"), Error);
    EXPECT_THROW(db->readColumn("DATA", "NUM"), Error);
    db.reset();  // the recordset outlives its database
    // The recordset, kept alive past its database, still answers with an Error.
    EXPECT_THROW(rs->RecordCount(), Error);
}

// ---------------------------------------------------------------- failures of the file

TEST_F(RecordFile, FileRemovedDuringUseGivesErrorsAndIsNotRecreated) {
    // A stale journal is planted beside the file so removeDatabaseFiles has both to remove. It
    // returns true when it removed something and false once nothing is left.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");
    rs->MoveFirst();
    writeBytes(path + "-journal", "stale");

    EXPECT_TRUE(recorddb::removeDatabaseFiles(path));
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_FALSE(recorddb::removeDatabaseFiles(path));

    // With the file gone, every write and every new read fails, and none of them brings the file
    // back. Close still succeeds.
    ExpectEveryWriteRefused(*db, *rs);
    EXPECT_THROW(db->openRecordset("DATA"), Error);
    EXPECT_THROW(db->readColumn("DATA", "NUM"), Error);
    EXPECT_NO_THROW(db->Close());
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(RecordFile, FileMadeReadOnlyDuringUseGivesErrorsAndKeepsItsRows) {
    auto db = open();
    auto rs = db->openRecordset("DATA");
    addRow(*rs, "1");
    rs->MoveFirst();

    // Only read rights remain on the file. Writes through the open database are refused while
    // reads go on.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ExpectEveryWriteRefused(*db, *rs);
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1"}));  // reading goes on

    // Made read-only inside a transaction: the commit fails and rolls back.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    // Trace: write access is given back, a transaction is begun and row 3 added, then write access
    // is taken away. The commit throws and the column still shows only 1. The following BeginTrans
    // would throw if the failed commit had left a transaction open.
    db->BeginTrans();
    addRow(*rs, "3");
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_THROW(db->CommitTrans(), Error);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(db->readColumn("DATA", "NUM"), texts({"1"}));
    db->BeginTrans();  // no transaction was left open
    db->Rollback();
    db->Close();

    // The file is left read-only for a new opening, which must still open and read.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    auto ro = open();  // a read-only record can still be looked at
    EXPECT_EQ(ro->readColumn("DATA", "NUM"), texts({"1"}));
    EXPECT_THROW(addRow(*ro->openRecordset("DATA"), "4"), Error);
}

// What the run checks before it starts: the fields a row needs, and whether
// a row can be written at all.
TEST_F(RecordFile, FieldNamesAndWriteProblemAreToldWithoutWriting) {
    // fieldNames lists the table's fields in table order, as spelled in the file, whatever case
    // the table name is asked in. writeProblem answers without writing: nullopt when the file is
    // writable, and a readable reason otherwise.
    auto db = open();
    EXPECT_EQ(db->fieldNames("data"), recordFields());
    EXPECT_EQ(db->writeProblem(), std::nullopt);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(db->writeProblem(), std::optional<std::string>("the file is read-only"));
    EXPECT_THROW(db->fieldNames("nosuch"), Error);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);

    const std::string narrow = dir.file("Narrow.mdb");
    rawExec(narrow, "CREATE TABLE Data (num TEXT, Time TEXT, Ch1 TEXT)");
    const std::string before = readBytes(narrow);
    auto n = recorddb::engine().OpenDatabase(narrow);
    // The file's own spelling comes back ("num", not "NUM"), though the table was asked for as
    // "DATA".
    EXPECT_EQ(n->fieldNames("DATA"), (std::vector<std::string>{"num", "Time", "Ch1"}));
    n->Close();
    // Opening and closing left the file byte for byte unchanged.
    EXPECT_EQ(readBytes(narrow), before);
}

// Process-wide file size limit standing in for a full disc.
class FileSizeLimit {
public:
    // Lowers only the soft RLIMIT_FSIZE for the whole process and ignores SIGXFSZ, so a write past
    // the limit fails with an error instead of ending the process. The destructor puts back the
    // saved limit, then the saved handler. While an instance lives, every file the process writes
    // is capped.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Copying old_ keeps the hard limit as it was, which lets the destructor raise the soft
        // limit back.
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    sighandler_t old_handler_{};
};

TEST_F(RecordFile, FullDiscGivesAnErrorAndLosesNoCommittedRow) {
    // Each row carries 20 fields of 300 bytes, about 6000 bytes, so the 64 KiB cap is hit long
    // before 100 rows, and the loop stops at the first failing write. Afterwards the file must
    // hold exactly the rows whose Update returned and pass SQLite's integrity check. One more row
    // must go in once the cap is lifted.
    auto db = open();
    auto rs = db->openRecordset("DATA");
    const std::string wide(300, 'x');
    int stored = 0;
    bool failed = false;
    {
        FileSizeLimit limit(64 * 1024);
        for (int i = 1; i <= 100 && !failed; ++i) {
            try {
                rs->AddNew();
                rs->setField("NUM", std::to_string(i));
                for (int c = 1; c <= 20; ++c) rs->setField("Ch" + std::to_string(c), wide);
                rs->Update();
                ++stored;
            } catch (const Error&) {
                failed = true;
            }
        }
    }
    // Requires that the cap was actually reached; otherwise the checks that follow would say
    // nothing about a full disc.
    ASSERT_TRUE(failed);
    EXPECT_GT(stored, 0);
    EXPECT_EQ(db->readColumn("DATA", "NUM").size(), std::size_t(stored));
    // The limit ended with the block above, so this append has room.
    addRow(*rs, "more");  // room again: writing goes on
    db->Close();
    EXPECT_EQ(shell(path, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(shell(path, "SELECT count(*) FROM DATA;"), std::to_string(stored + 1) + "\n");
}

}  // namespace

namespace {

// Rows appended with the given NUM texts (nullopt: Null).
void appendNums(recorddb::Database& db, const std::vector<std::optional<std::string>>& nums) {
    // A nullopt entry produces a row whose NUM is Null.
    auto rs = db.openRecordset("DATA");
    for (const auto& n : nums) addRow(*rs, n);
}

// One list of NUM texts and how many of them countOutOfSequence should find out of place.
struct SequenceCase {
    const char* name;
    std::vector<std::optional<std::string>> nums;
    long long expected;
};

TEST(RecordDbSequence, CountsRowsOutOfSequence) {
    // Positions past 9 and 99, with a row at each carry out of place.
    std::vector<std::optional<std::string>> carried = NumberedRows(120);
    // Index 9 is row 10 and index 99 is row 100, the rows where the position gains a digit. "01"
    // and "1000" are the wrong texts there, so two rows are out.
    carried[9] = "01";
    carried[99] = "1000";
    // A row is in place only when NUM is the plain decimal digits of its 1-based position. In the
    // digits case, 02, 003, 4.0 and " 5" miss their places while 1 and 6 keep theirs, giving 4. In
    // the gaps case 5, 6 and 9 stand at positions 1, 2 and 3, so all three are out.
    const std::vector<SequenceCase> cases = {
        {"clean past 9 and 99", NumberedRows(120), 0},
        {"out of place at the carries", carried, 2},
        {"empty", {}, 0},
        {"clean", {"1", "2", "3"}, 0},
        {"only the plain digits are in place", {"1", "02", "003", "4.0", " 5", "6"}, 4},
        {"gaps", {"5", "6", "9"}, 3},
        {"null", {"1", std::nullopt, "3"}, 1},
        {"not a number", {"1", "x"}, 1},
    };
    for (const auto& c : cases) {
        // A fresh file for each case, so rows never carry over from one case to the next.
        ScratchDir dir;
        const std::string path = dir.file("r.mdb");
        makeRecord(path);
        auto db = recorddb::engine().OpenDatabase(path);
        appendNums(*db, c.nums);
        EXPECT_EQ(db->countOutOfSequence("data", "num"), c.expected) << c.name;
    }
}

TEST(RecordDbSequence, PositionsFollowRowOrderAfterDeletes) {
    ScratchDir dir;
    const std::string path = dir.file("r.mdb");
    makeRecord(path);
    auto db = recorddb::engine().OpenDatabase(path);
    // After the first row is deleted, 2, 3 and 4 stand at positions 1, 2 and 3, so all three are
    // out: position comes from row order, not from rowid. Renumbering them 1 to 3 brings the count
    // to 0.
    appendNums(*db, {"1", "2", "3", "4"});
    // Remove the first row: rowids no longer start at 1.
    auto rs = db->openRecordset("DATA");
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(db->countOutOfSequence("DATA", "NUM"), 3);
    // After Delete the cursor stays on the removed position, and MoveNext reaches the first
    // remaining row.
    rs->MoveNext();
    for (int n = 1; !rs->isEOF(); ++n, rs->MoveNext()) {
        rs->Edit();
        rs->setField("NUM", std::to_string(n));
        rs->Update();
    }
    EXPECT_EQ(db->countOutOfSequence("DATA", "NUM"), 0);
}


// ---------------------------------------------------------------- reading by position

// Rows appended with the given NUM texts, then the rows of the given rowids
// deleted behind the engine's back, so rowids can start late or have holes.
void layRows(const std::string& path, const std::vector<std::optional<std::string>>& nums,
             const std::vector<int>& deletedRowids) {
    {
        // Appends through the engine and closes it before the raw deletes, so no engine connection
        // is open while plain SQLite changes the file.
        auto db = recorddb::engine().OpenDatabase(path);
        appendNums(*db, nums);
        db->Close();
    }
    for (int r : deletedRowids) rawExec(path, "delete from DATA where rowid=" + std::to_string(r));
}

// The expected outcome for one layout: the out-of-sequence count, the row count, the rows with a
// value, the lowest and highest rowid (0 when there are no rows), and all rowids in order.
struct LayoutCase {
    const char* name;
    std::vector<std::optional<std::string>> nums;
    std::vector<int> deleted;
    long long outOfSequence, count, withValue, minRowid, maxRowid;
    std::vector<long long> rowids;
};

TEST(RecordDbSequence, CheckFindsCountRowidBoundsAndPositionsWhateverTheRowidLayout) {
    // withValue leaves out both Null and the empty text: in the six-row case only 2, x and 6
    // count. Worked case "hole, numbered by rowid": 1,x,3,4 with rowid 2 removed leaves 1,3,4 at
    // positions 1,2,3. So 3 and 4 are out, giving 2, while the rowid bounds stay 1 and 4.
    const std::vector<LayoutCase> cases = {
        {"empty", {}, {}, 0, 0, 0, 0, 0, {}},
        {"clean", {"1", "2", "3"}, {}, 0, 3, 3, 1, 3, {1, 2, 3}},
        {"numbers off", {"5", "6", "9"}, {}, 3, 3, 3, 1, 3, {1, 2, 3}},
        {"null and no number", {"1", std::nullopt, "x"}, {}, 2, 3, 2, 1, 3, {1, 2, 3}},
        {"empty, null and no number", {"", "2", "x", std::nullopt, "", "6"}, {}, 4, 6, 3, 1, 6, {1, 2, 3, 4, 5, 6}},
        {"first rowid gone", {"x", "1", "2"}, {1}, 0, 2, 2, 2, 3, {2, 3}},
        {"first rowid gone, then empty and null", {"x", "1", "", std::nullopt, "4"}, {1}, 2, 4, 2, 2, 5, {2, 3, 4, 5}},
        {"hole, numbered by position", {"1", "x", "2", "3"}, {2}, 0, 3, 3, 1, 4, {1, 3, 4}},
        {"hole, numbered by rowid", {"1", "x", "3", "4"}, {2}, 2, 3, 3, 1, 4, {1, 3, 4}},
        {"hole, then empty and null", {"1", "x", "", std::nullopt, "4"}, {2}, 2, 4, 2, 1, 5, {1, 3, 4, 5}},
        {"every row gone", {"1", "2"}, {1, 2}, 0, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string path = dir.file("r.mdb");
        makeRecord(path);
        layRows(path, c.nums, c.deleted);
        const std::string before = readBytes(path);
        auto db = recorddb::engine().OpenDatabase(path);
        const auto got = db->checkSequence("data", "num");
        EXPECT_EQ(got.outOfSequence, c.outOfSequence);
        EXPECT_EQ(got.count, c.count);
        EXPECT_EQ(got.withValue, c.withValue);
        EXPECT_EQ(got.minRowid, c.minRowid);
        EXPECT_EQ(got.maxRowid, c.maxRowid);
        // The older check agrees.
        EXPECT_EQ(db->countOutOfSequence("DATA", "NUM"), c.outOfSequence);
        // Rowids come back ascending, with the holes left out.
        EXPECT_EQ(db->readRowids("DATA"), c.rowids);
        db->Close();
        EXPECT_EQ(readBytes(path), before);  // looking writes nothing
    }
}

TEST(RecordDbSequence, AnIndexOnNumDoesNotChangeTheOrderTheCheckWalks) {
    // Another program's index: SQLite would rather scan it, in NUM order.
    ScratchDir dir;
    const std::string path = dir.file("r.mdb");
    makeRecord(path);
    // Rows in rowid order read 2,1,3,5,4, so only the third is in place and four are out. A walk
    // in NUM order would find all five in place. The expected 4 therefore shows that the check
    // walks in rowid order even when the index exists.
    layRows(path, {"2", "1", "3", "5", "4"}, {});
    rawExec(path, "create index ByNum on DATA(NUM)");
    auto db = recorddb::engine().OpenDatabase(path);
    const auto check = db->checkSequence("DATA", "NUM");
    EXPECT_EQ(check.outOfSequence, 4);
    EXPECT_EQ(check.count, 5);
    EXPECT_EQ(check.minRowid, 1);
    EXPECT_EQ(check.maxRowid, 5);
}

TEST(RecordDbSequence, RowidsByPositionTextFindTheFirstRowOfEachExactText) {
    ScratchDir dir;
    const std::string path = dir.file("r.mdb");
    makeRecord(path);
    // rowid:    1     2     3     4      5     6     7      8    9
    layRows(path, {"3", "1", "3", "03", "x", "2 ", std::nullopt, "", "12"}, {});
    rawExec(path, "update DATA set NUM = X'34' where rowid = 5");  // the bytes of "4"
    auto db = recorddb::engine().OpenDatabase(path);
    // Pairs of (position, rowid) for the first row whose NUM is exactly the plain digits of that
    // position, ascending by position. Trace: 3 at rowid 1, 1 at rowid 2, and the second 3 is
    // ignored. 03, "2 ", Null, the empty text and x are no plain digits. The blob set above counts
    // as 4 at rowid 5, and 12 is at rowid 9.
    const std::vector<std::pair<long long, long long>> want{{1, 2}, {3, 1}, {4, 5}, {12, 9}};
    EXPECT_EQ(db->rowidsByPositionText("data", "num"), want);
    // positionText and positionOfText round-trip for small numbers and for an 18-digit one.
    for (long long n : {1LL, 9LL, 10LL, 123456789012345678LL}) {
        EXPECT_EQ(recorddb::positionOfText(recorddb::positionText(n)), n);
    }
    // Refused texts: the empty text, zero, leading zeros, signs, surrounding spaces, a decimal
    // point, an exponent, and a 19-digit number.
    for (const char* t : {"", "0", "01", "-1", "+1", "1 ", " 1", "1.0", "1e0", "1234567890123456789"})
        EXPECT_EQ(recorddb::positionOfText(t), std::nullopt) << t;
}

TEST(RecordDbSequence, ANumberInANumericFieldIsInPlaceAtItsValue) {
    // Another tool's table, NUM of REAL affinity: "1" is kept as 1.0, "x" as text.
    ScratchDir dir;
    const std::string path = dir.file("r.mdb");
    std::string create = "create table DATA (NUM REAL, Time TEXT";
    for (int i = 1; i <= 20; ++i) create += ", Ch" + std::to_string(i) + " TEXT";
    rawExec(path, create + ")");
    // position:                      1    2      3    4    5     6    7
    rawExec(path, "insert into DATA (NUM) values ('1'), ('2.5'), (3), ('x'), ('5'), (''), (7)");
    // Under REAL affinity, '1' and '5' are stored as reals while 'x' and '' stay text. The stored
    // types are confirmed before the check is judged. Out of place are 2.5, x and ''. withValue
    // drops only the empty text. The integral values 1, 3, 5 and 7 map to rowids equal to their
    // positions.
    ASSERT_EQ(shell(path, "select group_concat(typeof(NUM)) from DATA"), "real,real,real,text,real,text,real\n");
    const std::string before = readBytes(path);
    auto db = recorddb::engine().OpenDatabase(path);
    const auto check = db->checkSequence("DATA", "NUM");
    EXPECT_EQ(check.outOfSequence, 3);  // 2.5, "x", ""
    EXPECT_EQ(check.count, 7);
    EXPECT_EQ(check.withValue, 6);
    const std::vector<std::pair<long long, long long>> want{{1, 1}, {3, 3}, {5, 5}, {7, 7}};
    EXPECT_EQ(db->rowidsByPositionText("DATA", "NUM"), want);

    auto rs = db->openRecordset("DATA");
    // field gives the stored real as text ("1.0"), while number gives its numeric value. The
    // optional result compares directly with a string literal.
    EXPECT_EQ(rs->field("NUM"), "1.0");
    EXPECT_EQ(rs->number("NUM"), 1.0);
    EXPECT_EQ(rs->number("Time"), std::nullopt);  // Null
    rs->MoveNext();
    EXPECT_EQ(rs->number("NUM"), 2.5);
    rs->MoveNext();
    rs->MoveNext();
    EXPECT_EQ(rs->number("NUM"), std::nullopt);  // the text "x"
    db->Close();
    // Reading did not change the file.
    EXPECT_EQ(readBytes(path), before);

    struct InPlace {
        std::optional<std::string> text;
        std::optional<double> number;
        long long n;
        bool in;
    };
    // A text alone is in place only as plain digits. When a number is present the number decides:
    // "7.0" with 7.0 is in place, while 7.5, or 8 at position 7, is not. Null is never in place.
    for (const InPlace& c : std::vector<InPlace>{{"7", std::nullopt, 7, true},
                                                 {"007", std::nullopt, 7, false},
                                                 {"7.0", std::nullopt, 7, false},
                                                 {"7.0", 7.0, 7, true},
                                                 {"7", 7.0, 7, true},
                                                 {"7.5", 7.5, 7, false},
                                                 {"8", 8.0, 7, false},
                                                 {std::nullopt, std::nullopt, 7, false}})
        EXPECT_EQ(recorddb::inPlace(c.text, c.number, c.n), c.in) << c.text.value_or("<null>") << " at " << c.n;
}

TEST(RecordDbSequence, TheCheckAgreesWithTheRenumberingWhateverTypeTheFileGivesNum) {
    // Another tool's table: what its NUM keeps of 1.0, 2.0, 3.5, '4' and '05'
    // follows the declared type's affinity. A number is in place at its value,
    // a text only as the plain digits.
    struct Declared {
        const char* type;
        long long outOfSequence;
    };
    // The affinity comes from SQLite's rules on the type name: "double precision" counts as REAL,
    // "varchar(20)" and CLOB as TEXT, and an empty type or BLOB converts nothing. Worked TEXT
    // case: '1.0','2.0','3.5','4','05' sit at positions 1 to 5. Only '4' is the plain digits of
    // its place, so 4 rows are out.
    for (const Declared& c : std::vector<Declared>{{"REAL", 1},             // 1.0 2.0 3.5 4.0 5.0
                                                   {"FLOAT", 1},
                                                   {"double precision", 1},
                                                   {"NUMERIC", 1},          // 1 2 3.5 4 5
                                                   {"INTEGER", 1},
                                                   {"", 2},                 // 1.0 2.0 3.5 '4' '05'
                                                   {"BLOB", 2},
                                                   {"TEXT", 4},             // '1.0' '2.0' '3.5' '4' '05'
                                                   {"varchar(20)", 4},
                                                   {"CLOB", 4}}) {
        SCOPED_TRACE(std::string("NUM ") + c.type);
        ScratchDir dir;
        const std::string path = dir.file("r.mdb");
        std::string create = std::string("create table DATA (NUM ") + c.type + ", Time TEXT";
        for (int i = 1; i <= 20; ++i) create += ", Ch" + std::to_string(i) + " TEXT";
        rawExec(path, create + ")");
        rawExec(path, "insert into DATA (NUM) values (1.0), (2.0), (3.5), ('4'), ('05')");
        auto db = recorddb::engine().OpenDatabase(path);
        const auto check = db->checkSequence("DATA", "NUM");
        EXPECT_EQ(check.outOfSequence, c.outOfSequence);
        EXPECT_EQ(check.count, 5);
        EXPECT_EQ(check.withValue, 5);
        // The renumbering pass decides row by row; it must find the same rows.
        long long outOfPlace = 0, n = 0;
        auto rs = db->openRecordset("DATA");
        // Each row's text and its numeric reading both go to inPlace, with a 1-based running count
        // as the position.
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            outOfPlace += recorddb::inPlace(rs->field("NUM"), rs->number("NUM"), ++n) ? 0 : 1;
        EXPECT_EQ(outOfPlace, c.outOfSequence);
        db->Close();
    }
}

TEST_F(RecordFile, RowidRangeReadsTheNamedFieldsOfTheRowsInRangeInOrder) {
    {
        auto db = open();
        auto rs = db->openRecordset("DATA");
        // Rows 1 to 5 get NUM, Time and Ch2, except row 2, whose Ch2 stays Null. Rowid 4 is then
        // removed behind the engine's back.
        for (int i = 1; i <= 5; ++i) {
            rs->AddNew();
            rs->setField("NUM", std::to_string(i));
            rs->setField("Time", "t" + std::to_string(i));
            if (i != 2) rs->setField("Ch2", "v" + std::to_string(i));  // row 2: Null
            rs->Update();
        }
        db->Close();
    }
    rawExec(path, "delete from DATA where rowid=4");
    auto db = open();
    // Asked in any order and case; the file's Null stays Null.
    const std::vector<std::string> fields{"ch2", "num", "TIME"};
    struct Range {
        long long from, to;
        std::vector<Values> rows;
    };
    const Values r1{"v1", "1", "t1"}, r2{std::nullopt, "2", "t2"}, r3{"v3", "3", "t3"}, r5{"v5", "5", "t5"};
    // Each range includes both ends and yields the asked fields in the asked order, rows ascending
    // by rowid. A range past either end is clipped to the rows that exist; a range whose start
    // exceeds its end yields nothing.
    for (const Range& c : std::vector<Range>{{1, 5, {r1, r2, r3, r5}},
                                            {2, 3, {r2, r3}},
                                            {3, 4, {r3}},  // the deleted row is not made up
                                            {5, 5, {r5}},
                                            {-7, 1, {r1}},
                                            {5, 99, {r5}},
                                            {6, 9, {}},
                                            {3, 2, {}}}) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        EXPECT_EQ(db->readRowidRange("data", fields, c.from, c.to), c.rows);
    }
    // An unknown field, an empty field list and a malformed name are refused, and so is an unknown
    // table for readRowids. After Close all three readers throw.
    EXPECT_THROW(db->readRowidRange("DATA", {"NUM", "Ch21"}, 1, 5), Error);
    EXPECT_THROW(db->readRowidRange("DATA", {}, 1, 5), Error);
    EXPECT_THROW(db->readRowidRange("DATA", {"NUM; drop table DATA"}, 1, 5), Error);
    EXPECT_THROW(db->readRowids("OTHER"), Error);
    db->Close();
    EXPECT_THROW(db->readRowidRange("DATA", fields, 1, 5), Error);
    EXPECT_THROW(db->readRowids("DATA"), Error);
    EXPECT_THROW(db->checkSequence("DATA", "NUM"), Error);
}

// A plain SQLite connection without a busy wait: it fails at once when the
// file is held.
int rawTry(const std::string& path, const std::string& sql) {
    // Without a busy timeout, the statement returns SQLITE_BUSY at once when another connection
    // holds a conflicting lock. -1 marks a failed open; no SQLite result code is negative.
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return -1;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// Reads bytes 24 to 27 of the SQLite header, the big-endian file change counter: 00 00 01 02 gives
// 258. A file shorter than 28 bytes gives 0. Each byte is cast to unsigned char first so values
// above 127 do not sign-extend.
std::uint32_t headerCounter(const std::string& path) {
    const std::string b = readBytes(path);
    if (b.size() < 28) return 0;
    auto u = [&](int i) { return std::uint32_t(static_cast<unsigned char>(b[std::size_t(i)])); };
    return (u(24) << 24) | (u(25) << 16) | (u(26) << 8) | u(27);
}

// BeginRead holds a read snapshot, so in rollback-journal mode another connection's insert gets
// SQLITE_BUSY, while reads inside see two rows and an unchanged counter. Outside a snapshot, reads
// leave the header counter alone, and each committed write, raw or through the engine, changes it.
TEST_F(RecordFile, ReadSnapshotHoldsWritersOffAndTheChangeCounterTellsEveryWrite) {
    {
        auto db = open();
        appendNums(*db, {"1", "2"});
        db->Close();
    }
    auto db = open();
    db->BeginRead();
    const std::uint32_t c0 = db->fileChangeCounter();
    EXPECT_EQ(c0, headerCounter(path));
    // The test requires a non-zero counter for a file that has already seen commits.
    EXPECT_NE(c0, 0u);
    // Another program cannot change the file under the snapshot.
    EXPECT_EQ(rawTry(path, "insert into DATA (NUM) values ('3')"), SQLITE_BUSY);
    EXPECT_EQ(db->checkSequence("DATA", "NUM").count, 2);
    EXPECT_EQ(db->fileChangeCounter(), c0);
    // No transaction can be opened inside one.
    EXPECT_THROW(db->BeginTrans(), Error);
    // A snapshot does not nest, and no transaction can be opened inside one.
    EXPECT_THROW(db->BeginRead(), Error);
    db->EndRead();
    EXPECT_NO_THROW(db->EndRead());  // a second end does nothing

    // Reads leave the counter; every committed write raises it.
    db->readRowidRange("DATA", {"NUM"}, 1, 2);
    EXPECT_EQ(headerCounter(path), c0);
    // The snapshot has ended, so the raw insert can now take the write lock.
    ASSERT_EQ(rawTry(path, "insert into DATA (NUM) values ('3')"), SQLITE_OK);
    db->BeginRead();
    const std::uint32_t c1 = db->fileChangeCounter();
    EXPECT_NE(c1, c0);
    EXPECT_EQ(db->checkSequence("DATA", "NUM").count, 3);
    db->EndRead();
    appendNums(*db, {"4"});
    db->BeginRead();
    EXPECT_NE(db->fileChangeCounter(), c1);
    // After a write through the engine, the value read inside a new snapshot matches the header on
    // disk.
    EXPECT_EQ(db->fileChangeCounter(), headerCounter(path));
    db->EndRead();

    // A transaction of the engine's own is not taken for a snapshot.
    db->BeginTrans();
    // The engine's own transaction blocks a snapshot, just as a snapshot blocks a transaction.
    EXPECT_THROW(db->BeginRead(), Error);
    db->Rollback();
    db->Close();
    EXPECT_THROW(db->BeginRead(), Error);
    EXPECT_THROW(db->fileChangeCounter(), Error);
}

}  // namespace
