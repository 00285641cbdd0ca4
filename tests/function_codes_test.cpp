// Function codes, sensor type lists and the mapping to and from the
// instrument's quoted SCPI names.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// A typed function text, as the Set Device window reads it: the code it names
// for a channel of the lower or the upper half, or nothing.
struct TypedCase {
    const char* typed;
    const char* lower;  // nullptr: refused
    const char* upper;
};

const TypedCase kTypedCases[] = {
    // the offered codes, in any letter case
    {"DCV", "DCV", "DCV"},
    {"dcv", "DCV", "DCV"},
    {"Aci", "ACI", "ACI"},
    {"2w", "2W", "2W"},
    {"period", "PERIOD", "PERIOD"},
    {"tcoupl", "TCOUPL", "TCOUPL"},
    {"4W", "4W", nullptr},  // no sense pair above the upper half
    {"4w,temp", "4W,TEMP", nullptr},
    // function names the meter takes, short or long form, any letter case
    {"VOLT", "DCV", "DCV"},
    {"VOLTage:DC", "DCV", "DCV"},
    {"volt:ac", "ACV", "ACV"},
    {"VOLTAGE:AC", "ACV", "ACV"},
    {"RES", "2W", "2W"},
    {"RESistance", "2W", "2W"},
    {"FRES", "4W", nullptr},
    {"FRESistance", "4W", nullptr},
    {"FREQuency", "FREQ", "FREQ"},
    {"PER", "PERIOD", "PERIOD"},
    {"PERiod", "PERIOD", "PERIOD"},
    {"TCO", "TCOUPL", "TCOUPL"},
    {"TCOuple", "TCOUPL", "TCOUPL"},
    {"TEMPerature", "TEMP", "TEMP"},
    {"none", "NONE", "NONE"},
    // anything else
    {"", nullptr, nullptr},
    {"4W?", nullptr, nullptr},
    {"4WIRE", nullptr, nullptr},
    {"ACIX", nullptr, nullptr},
    {"TEMPX", nullptr, nullptr},
    {"FRESI", nullptr, nullptr},   // neither the short nor the long form
    {"VOLTS", nullptr, nullptr},
    {"AC", nullptr, nullptr},
    {"VOLT:AC:DC", nullptr, nullptr},
    {"VOLT:", nullptr, nullptr},
    {":VOLT", nullptr, nullptr},
    {"\"VOLT\"", nullptr, nullptr},
    {" DCV", nullptr, nullptr},
    {"DCV\n", nullptr, nullptr},
    {"DCV;*RST", nullptr, nullptr},
    {"4W, TEMP", nullptr, nullptr},
    // letter case is that of ASCII letters only: no look-alikes
    {"RE\u017F", nullptr, nullptr},  // the long s
    {"FRE\u017F", nullptr, nullptr},
    {"fre\u017Fistance", nullptr, nullptr},
    {"\uFF24\uFF23\uFF36", nullptr, nullptr},  // fullwidth DCV
    {"\u0410\u0421V", nullptr, nullptr},        // Cyrillic A and C
};

class TypedFunctionCodeTable : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedFunctionCodeTable, NamesOneOfferedCodeOrNothing) {
    const TypedCase& c = GetParam();
    for (const bool upper : {false, true}) {
        const char* expected = upper ? c.upper : c.lower;
        const std::optional<QString> code = TypedFunctionCode(q(c.typed), upper);
        EXPECT_EQ(code, expected ? std::optional<QString>(q(expected)) : std::nullopt)
            << "[" << c.typed << "] in the " << (upper ? "upper" : "lower") << " half";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedFunctionCodeTable, ::testing::ValuesIn(kTypedCases));

// The partner of a four-wire channel is NONE whatever it holds, current codes
// included; the four-wire rule reaches no further than the partner.
TEST(FunctionCodes, TheSensePartnerOfAFourWireChannelIsNone) {
    const struct {
        int channels;
        std::vector<std::pair<int, const char*>> held;  // channel index, code
        int c;
        const char* effective;
    } cases[] = {
        {10, {{0, "4W"}, {5, "DCI"}}, 5, "NONE"},
        {10, {{1, "4W,TEMP"}, {6, "ACV"}}, 6, "NONE"},
        {10, {{0, "4W"}, {5, "DCI"}}, 0, "4W"},
        {10, {{0, "4W"}, {6, "DCI"}}, 6, "DCI"},
        {10, {{0, "TEMP"}, {5, "ACI"}}, 5, "ACI"},
        {10, {{0, "4W?"}, {5, "DCI"}}, 5, "DCI"},
        {20, {{0, "4W"}, {5, "DCI"}}, 5, "DCI"},  // channel 6 of 20 is no partner
        {20, {{3, "4W"}, {13, "2W"}}, 13, "NONE"},
        {20, {{13, "4W"}, {3, "2W"}}, 3, "2W"},
    };
    for (const auto& c : cases) {
        QString codes[kChannels];
        for (auto& code : codes) code = q("DCV");
        for (const auto& [i, code] : c.held) codes[i] = q(code);
        EXPECT_EQ(EffectiveCode(codes, c.channels, c.c), q(c.effective)) << c.channels << " channels, index " << c.c;
        EXPECT_EQ(ChannelScanned(codes, c.channels, c.c), std::string(c.effective) != "NONE");
    }
}

}  // namespace
