// The layer check (test layer_order) run on small trees: it fails naming
// each file and include that reaches up or out of the layer order, however
// the directive is written and whatever the included file's ending, and it
// does not mistake a commented-out include for one.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<QString, QByteArray>>;

// A program of two layers on a platform folder, with tests and benchmarks beside.
const Files kSoundTree = {
    {"platform/clock/clock.h", "#pragma once\n"},
    {"src/common/notice.h", "#pragma once\n#include <QString>\n#include \"platform/clock/clock.h\"\n"},
    {"src/common/notice.cpp", "#include \"common/notice.h\"\n#include \"notice.h\"\n"},
    {"src/app/form1.h", "#pragma once\n#include \"common/notice.h\"\n"},
    {"src/app/form1.cpp", "#include \"app/form1.h\"\n#include \"../common/notice.h\"\n"},
    {"tests/support/program_fixture.h", "#pragma once\n#include \"app/form1.h\"\n"},
    {"bench/bench_messages.h", "#pragma once\n"},
};
// Each layer is written as its folder, then "=", then the folders it may include, comma-separated,
// with layers split by "|": src/app may reach src/common and platform/clock, platform/clock
// reaches nothing, and tests and bench belong to no layer.
const char kLayers[] = "platform/clock=|src/common=platform/clock|src/app=src/common,platform/clock";

// The exit code is -1 when the files could not be written, when cmake did not finish in time, or
// when it did not exit normally.
struct Checked {
    int exitCode;
    QString output;  // whitespace runs as one space: CMake wraps its message
};

// Writes the sound tree and then the extra files into a fresh temporary folder, runs the check
// script on that folder, and returns its exit code and its output.
Checked RunCheck(const Files& extra) {
    QTemporaryDir root;
    // One index runs over both lists. With the seven sound files and two extra ones, k = 8 picks
    // extra[1]. An extra file with a sound file's path overwrites it, since opening WriteOnly
    // truncates the file.
    for (Files::size_type k = 0; k < kSoundTree.size() + extra.size(); ++k) {
        const auto& [path, text] = k < kSoundTree.size() ? kSoundTree[k] : extra[k - kSoundTree.size()];
        const QString full = root.filePath(path);
        // Parent folders such as src/common must exist before the file can be opened.
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        // A short write counts as a failure, so a case never runs on a partly written tree.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return {-1, "fixture not written"};
    }
    QProcess cmake;
    // Merges standard error into standard output, so readAll sees the script's messages whichever
    // stream they go to.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // The -D settings must come before -P for cmake to define them in script mode.
    cmake.start(QStringLiteral(TBX_CMAKE_COMMAND), {"-DSOURCE_DIR=" + root.path(), QStringLiteral("-DLAYERS=") + kLayers,
                                                    "-P", QStringLiteral(TBX_LAYER_CHECK)});
    // Sixty seconds, after which the run counts as failed.
    if (!cmake.waitForFinished(60000)) return {-1, "cmake did not finish"};
    QString output = QString::fromUtf8(cmake.readAll()).simplified();
    // After a crash the exit code means nothing, so -1 stands in for it.
    return {cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1, output};
}

struct Case {
    const char* what;
    Files files;
    std::vector<QString> problems;  // "file: #include "name"" each; none: the check passes
};

// Every case adds its files to the same sound tree. Either the check passes, or it names exactly
// the listed problems and fails.
TEST(LayerCheck, NamesEachFileAndIncludeOutOfOrderAndNoOther) {
    const QByteArray upward = "#include \"app/form1.h\"\n";
    // This suffix follows a file's path to make the problem expected for an upward include of
    // app/form1.h.
    const QString upwardFromX = QStringLiteral(": #include \"app/form1.h\" reaches src/app");
    const std::vector<Case> cases = {
        {"a sound tree, with includes only in comments and a comment sign in a literal",
         {{"src/common/quiet.cpp",
           "// #include \"app/form1.h\"\n"
           "/* #include \"app/form1.h\" */\n"
           "/* a comment\n#include \"app/form1.h\"\n   over lines */\n"
           "const char* k = \"/*\"; const char c = '\"';\n"
           "#include \"common/notice.h\"\n"
           "const char* e = \"*/ #include \\\"app/form1.h\\\"\";\n"},
          {"src/common/table.inl", "#include \"platform/clock/clock.h\"\n"}},
         {}},
        {"an include up the order", {{"src/common/up.cpp", upward}}, {"src/common/up.cpp" + upwardFromX}},
        {"a test fixture from the lowest program layer",
         {{"src/common/fixture.cpp", "#include \"tests/support/program_fixture.h\"\n"}},
         {"src/common/fixture.cpp: #include \"tests/support/program_fixture.h\" reaches "
          "tests/support/program_fixture.h, which is in no layer"}},
        {"a test fixture from the top layer",
         {{"src/app/fixture.cpp", "#include \"tests/support/program_fixture.h\"\n"}},
         {"src/app/fixture.cpp: #include \"tests/support/program_fixture.h\" reaches "
          "tests/support/program_fixture.h, which is in no layer"}},
        {"a benchmark header not written yet",
         {{"src/app/bench.cpp", "#include \"bench/timing.h\"\n"}},
         {"src/app/bench.cpp: #include \"bench/timing.h\" reaches bench/timing.h, which is in no layer"}},
        {"a test fixture by a relative path",
         {{"src/common/relative.cpp", "#include \"../../tests/support/program_fixture.h\"\n"}},
         {"src/common/relative.cpp: #include \"../../tests/support/program_fixture.h\" reaches "
          "tests/support/program_fixture.h, which is in no layer"}},
        {"a comment before the directive", {{"src/common/c1.cpp", "/* x */ #include \"app/form1.h\"\n"}},
         {"src/common/c1.cpp" + upwardFromX}},
        {"a comment over lines ending before the directive",
         {{"src/common/c2.cpp", "/* one\n   two */ #include \"app/form1.h\"\n"}},
         {"src/common/c2.cpp" + upwardFromX}},
        {"a comment inside the directive", {{"src/common/c3.cpp", "# /* x */ include \"app/form1.h\"\n"}},
         {"src/common/c3.cpp" + upwardFromX}},
        {"a directive continued on the next line", {{"src/common/c4.cpp", "#include \\\n  \"app/form1.h\"\n"}},
         {"src/common/c4.cpp" + upwardFromX}},
        {"a directive after a literal holding a comment sign",
         {{"src/common/c5.cpp", "const char* k = \"/*\";\n#include \"app/form1.h\"\n// */\n"}},
         {"src/common/c5.cpp" + upwardFromX}},
        {"headers and inline files of every ending",
         {{"src/common/x.inl", upward},
          {"src/common/x.ipp", upward},
          {"src/common/x.tpp", upward},
          {"src/common/x.hh", upward},
          {"src/common/x.hxx", upward}},
         {"src/common/x.inl" + upwardFromX, "src/common/x.ipp" + upwardFromX, "src/common/x.tpp" + upwardFromX,
          "src/common/x.hh" + upwardFromX, "src/common/x.hxx" + upwardFromX}},
        {"an included file of any other ending",
         {{"src/common/codes.cpp", "#include \"codes.def\"\n"}, {"src/common/codes.def", upward}},
         {"src/common/codes.def" + upwardFromX}},
        {"a file in no layer", {{"src/misc/stray.cpp", "#include \"common/notice.h\"\n"}},
         {"src/misc/stray.cpp: in no layer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Checked run = RunCheck(c.files);
        SCOPED_TRACE(run.output.toStdString());
        // A passing tree must exit with 0 and report "none upward".
        if (c.problems.empty()) {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_TRUE(run.output.contains("none upward"));
            continue;
        }
        EXPECT_NE(run.exitCode, 0);
        // Each expected problem must appear word for word in the whitespace-collapsed output.
        for (const QString& problem : c.problems) EXPECT_TRUE(run.output.contains(problem)) << problem.toStdString();
        // No problem besides those.
        static const QRegularExpression named(QStringLiteral(": (#include |in no layer)"));
        // Each problem line holds ": #include " or ": in no layer" exactly once, so the match
        // count must equal the number of expected problems; this catches any extra complaint. For
        // example, the case with five endings expects five matches.
        EXPECT_EQ(run.output.count(named), static_cast<qsizetype>(c.problems.size()));
    }
}

}  // namespace
