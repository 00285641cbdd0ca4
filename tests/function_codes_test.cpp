// Function codes, sensor type lists and the mapping to and from the
// instrument's quoted SCPI names.
#include <gtest/gtest.h>

#include "common/function_codes.h"

namespace {

// FuncName as it stood before any test ran.
QString g_funcNameAtStart = QStringLiteral("<not captured>");

class CaptureStart : public ::testing::Environment {
public:
    void SetUp() override { g_funcNameAtStart = FuncName; }
};
[[maybe_unused]] ::testing::Environment* const g_capture =
    ::testing::AddGlobalTestEnvironment(new CaptureStart);

QString q(const char* s) { return QString::fromUtf8(s); }

TEST(FunctionCodes, FuncNameIsEmptyUntilTheFirstMapping) {
    EXPECT_TRUE(g_funcNameAtStart.isEmpty()) << g_funcNameAtStart.toStdString();
}

TEST(FunctionCodes, ListsHoldTheirEntriesInOrderAndEndEmpty) {
    FillFunctionLists();
    const char* codes[] = {"DCV",  "ACV",    "DCI",    "ACI",  "2W",      "4W",   "FREQ",
                           "PERIOD", "TCOUPL", "TEMP", "4W,TEMP", "NONE", ""};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(FunctionNames[i], q(codes[i])) << i;
    const char* rtds[] = {"PT100", "D100", "F100", "PT385", "PT3916", "USER", "SPRTD", "NTCT", ""};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(RtdTypes[i], q(rtds[i])) << i;
    const char* couples[] = {"E", "J", "K", "N", "R", "S", "T", ""};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ThermocoupleTypes[i], q(couples[i])) << i;
    EXPECT_TRUE(FunctionNames[12].isEmpty());
    EXPECT_TRUE(RtdTypes[8].isEmpty());
    EXPECT_TRUE(ThermocoupleTypes[7].isEmpty());
}

TEST(FunctionCodes, FillingTwiceGivesTheSameLists) {
    FillFunctionLists();
    FillFunctionLists();
    EXPECT_EQ(FunctionNames[10], q("4W,TEMP"));
    EXPECT_TRUE(FunctionNames[12].isEmpty());
}

struct MapCase {
    const char* input;
    const char* expected;
};

const MapCase kMapCases[] = {
    // code to SCPI name
    {"DCV", "\"VOLT\""},
    {"ACV", "\"VOLT:AC\""},
    {"DCI", "\"VOLT\""},
    {"ACI", "\"VOLT:AC\""},
    {"2W", "\"RES\""},
    {"4W", "\"FRES\""},
    {"FREQ", "\"FREQ\""},
    {"PERIOD", "\"PERIOD\""},
    {"NONE", "\"NONE\""},
    {"TCOUPL", "\"TCO\""},
    {"TEMP", "\"TEMP\""},
    {"4W,TEMP", "\"TEMP\""},
    // SCPI name to code
    {"\"VOLT:AC\"", "ACV"},
    {"\"VOLT\"", "DCV"},
    {"\"FRES\"", "4W"},
    {"\"RES\"", "2W"},
    {"\"FREQ\"", "FREQ"},
    {"\"PER\"", "PERIOD"},
    {"\"TCO\"", "TCOUPL"},
    {"\"TEMP\"", "TEMP"},
    {"\"NONE\"", "NONE"},
    // anything else comes back unchanged
    {"\"PERIOD\"", "\"PERIOD\""},
    {"VOLT", "VOLT"},
    {"PER", "PER"},
    {"dcv", "dcv"},
    {"Dcv", "Dcv"},
    {"\"volt\"", "\"volt\""},
    {" DCV", " DCV"},
    {"DCV ", "DCV "},
    {"DCV\n", "DCV\n"},
    {"\"VOLT\"\n", "\"VOLT\"\n"},
    {" \"VOLT\" ", " \"VOLT\" "},
    {"4W, TEMP", "4W, TEMP"},
    {"4W,TEMP,", "4W,TEMP,"},
    {"\"DCV\"", "\"DCV\""},
    {"\"VOLT", "\"VOLT"},
    {"+1.234E+00", "+1.234E+00"},
    {"", ""},
};

class MapFunctionNameTable : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapFunctionNameTable, LeavesTheResultInFuncName) {
    const MapCase& c = GetParam();
    FuncName = QStringLiteral("stale");
    const QString input = q(c.input);
    MapFunctionName(input);
    EXPECT_EQ(FuncName, q(c.expected)) << "input: [" << c.input << "]";
    EXPECT_EQ(input, q(c.input));  // the argument is left unchanged
}

INSTANTIATE_TEST_SUITE_P(Cases, MapFunctionNameTable, ::testing::ValuesIn(kMapCases));

TEST(FunctionCodes, OutAndBackKeepsOnlySomeCodes) {
    FillFunctionLists();
    const char* back[] = {"DCV", "ACV", "DCV", "ACV", "2W", "4W", "FREQ",
                          "\"PERIOD\"", "TCOUPL", "TEMP", "TEMP", "NONE"};
    for (int i = 0; i < 12; ++i) {
        MapFunctionName(FunctionNames[i]);
        const QString scpi = FuncName;
        MapFunctionName(scpi);
        EXPECT_EQ(FuncName, q(back[i])) << FunctionNames[i].toStdString();
    }
}

TEST(FunctionCodes, MappingFuncNameItselfWorks) {
    FuncName = QStringLiteral("DCV");
    MapFunctionName(FuncName);
    EXPECT_EQ(FuncName, q("\"VOLT\""));
    MapFunctionName(FuncName);
    EXPECT_EQ(FuncName, q("DCV"));
}

}  // namespace
