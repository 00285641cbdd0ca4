// Number and date texts: how typed texts and replies become numbers and how
// numbers are written, whatever the machine's locale.
#include <QLocale>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

#include "common/numtext.h"

namespace {

// Expected value of readings whose exponent overflows, and an input for the clamping test of
// RoundHalfEven.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct LeadingCase {
    const char* text;
    double expected;
};

// The rows set the rules: blanks, tabs and line feeds are skipped anywhere, even inside the number
// (" 12 34" gives 1234, "2E 3" gives 2000); D counts as E; &H and &O read hex and octal digits
// until the first invalid one ("&H1G" gives 1); any other character ends the number ("1.2.3" gives
// 1.2, "0,5" gives 0); an exponent without digits is ignored; overflow gives infinity and
// underflow 0.
const LeadingCase kLeadingCases[] = {
    {"", 0},
    {" ", 0},
    {"abc", 0},
    {"1.5", 1.5},
    {"-2.5e3", -2500},
    {"1D2", 100},
    {"1d2", 100},
    {"2E-2", 0.02},
    {"&H1F", 31},
    {"&h1f", 31},
    {"&HFFFF", 65535},
    {"&H1G", 1},
    {"&H", 0},
    {"&O17", 15},
    {"&o17", 15},
    {"&O8", 0},
    {"&X1", 0},
    {"&", 0},
    {"3 .5", 3.5},
    {" 12 34", 1234},
    {"\t-\n7", -7},
    {"- 5", -5},
    {"2E 3", 2000},
    {"1.2.3", 1.2},
    {"+9.90000000E+37\n", 9.9e37},
    {"12abc", 12},
    {".5", 0.5},
    {"-.5", -0.5},
    {"5.", 5},
    {"1e", 1},
    {"1e+", 1},
    {"1E5D3", 1e5},
    {"1.5E+3x", 1500},
    {"0,5", 0},
    {"1,000", 1},
    {"--5", 0},
    {"+", 0},
    {".", 0},
    {"-", 0},
    {"\r5", 0},  // carriage returns are not skipped
    {"5\r\n", 5},
    {"0.101", 0.101},
    {"0.1", 0.1},
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    {"1e400", kInf},
    {"-1e400", -kInf},
    {"1e-400", 0},
    {"0e999999", 0},
};

class LeadingNumberTable : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingNumberTable, ReadsTheLeadingNumber) {
    const LeadingCase& c = GetParam();
    // Exact: the value must be the correctly rounded double of the digits.
    EXPECT_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.expected) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LeadingNumberTable, ::testing::ValuesIn(kLeadingCases));

// Reading stops at the first character outside ASCII, so "5€3" gives 5.
TEST(LeadingNumber, StopsAtCharactersOutsideAscii) {
    EXPECT_EQ(LeadingNumber(QString::fromUtf8("5\u20AC3")), 5);
    EXPECT_EQ(LeadingNumber(QString::fromUtf8("\u20AC5")), 0);
    // A non-breaking space is not a blank.
    EXPECT_EQ(LeadingNumber(QString::fromUtf8("1\u00A02")), 1);
    // Digits of other scripts are not digits here.
    EXPECT_EQ(LeadingNumber(QString::fromUtf8("\u0661\u0662")), 0);
}

// An empty optional means StrictNumber must refuse the text.
struct StrictCase {
    const char* text;
    std::optional<double> expected;
};

// Unlike LeadingNumber, the whole text must be one decimal number: only surrounding spaces are
// allowed (" 2 " passes, "\t5" and "5\n" do not), and D still counts as E; a comma, inner blank,
// hex prefix, inf, nan or exponent without digits refuses it; overflow is refused, but underflow
// gives 0.
const StrictCase kStrictCases[] = {
    {"1.5", 1.5},
    {" 2 ", 2},
    {"+7", 7},
    {"-3e2", -300},
    {"1D2", 100},
    {".5", 0.5},
    {"5.", 5},
    {"-0", -0.0},
    {"1e-400", 0},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"abc", std::nullopt},
    {"1.5x", std::nullopt},
    {"1 5", std::nullopt},
    {"0,5", std::nullopt},
    {"1,000", std::nullopt},
    {"1e", std::nullopt},
    {"1e+", std::nullopt},
    {".", std::nullopt},
    {"-", std::nullopt},
    {"--1", std::nullopt},
    {"\t5", std::nullopt},
    {"5\n", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"&H10", std::nullopt},
    {"1e400", std::nullopt},
    {"-1e400", std::nullopt},
};

class StrictNumberTable : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictNumberTable, AcceptsOnlyAWholeNumber) {
    const StrictCase& c = GetParam();
    const std::optional<double> got = StrictNumber(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << "text: " << c.text;
    if (got) EXPECT_EQ(*got, *c.expected) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, StrictNumberTable, ::testing::ValuesIn(kStrictCases));

struct GeneralCase {
    double value;
    const char* expected;
};

// Fifteen significant digits, then the form: plain for magnitudes from 1E-4 up to below 1E+15,
// otherwise a mantissa, E, a sign and at least two exponent digits; -0 is written "0", and 0.1 +
// 0.2 prints "0.3" because the 15-digit rounding hides the binary error.
const GeneralCase kGeneralCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {0.5, "0.5"},
    {-0.5, "-0.5"},
    {1.0, "1"},
    {2.5, "2.5"},
    {1000.0, "1000"},
    {-1234.5, "-1234.5"},
    {1.0 / 10 + 0.001, "0.101"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {12345.678, "12345.678"},
    {1e14, "100000000000000"},
    {999999999999999.0, "999999999999999"},
    {1e15, "1E+15"},
    {1.5e15, "1.5E+15"},
    {-1e15, "-1E+15"},
    {123456789012345678.0, "1.23456789012346E+17"},
    {9.9e37, "9.9E+37"},
    {1e100, "1E+100"},
    {0.0001, "0.0001"},
    {-0.0001, "-0.0001"},
    {0.00012345, "0.00012345"},
    {0.00009999, "9.999E-05"},
    {1e-5, "1E-05"},
    {-2.5e-7, "-2.5E-07"},
    {1e-100, "1E-100"},
    // Rounding to 15 digits decides the form: this is 1E+15 once rounded.
    {999999999999999.6, "1E+15"},
};

// Shared so the comma-locale test can run the same table again.
void checkGeneralTable() {
    for (const GeneralCase& c : kGeneralCases)
        EXPECT_EQ(GeneralNumberText(c.value).toStdString(), c.expected) << "value: " << c.value;
}

TEST(GeneralNumberText, Table) { checkGeneralTable(); }

TEST(GeneralNumberText, ReadsBackAsTheSameNumberTo15Digits) {
    for (double v : {1.0 / 3, -2.0 / 7, 6.02214076e23, 1.602176634e-19, 299792458.0, 0.0001, 9.999e-5}) {
        const double back = LeadingNumber(GeneralNumberText(v));
        // Fifteen digits bound the relative error: 1/3 written as 0.333333333333333 is off by
        // about 3.3E-16, a relative 1E-15.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << GeneralNumberText(v).toStdString();
        // StrictNumber must accept every text GeneralNumberText writes, with the same value.
        EXPECT_EQ(StrictNumber(GeneralNumberText(v)), back);
    }
}

// The machine may use a comma as its decimal separator; the program's texts
// must not change with it.
class CommaLocale : public ::testing::Test {
protected:
    // Switches both the Qt default locale and the C library's locale to German, whose decimal
    // separator is a comma, after saving both.
    void SetUp() override {
        savedQLocale = QLocale();
        const char* cur = std::setlocale(LC_ALL, nullptr);
        // setlocale with a null name only queries; the name is copied because later setlocale
        // calls may overwrite the returned text.
        savedCLocale = cur ? cur : "C";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Not every machine has it installed; the Qt default alone still counts.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "de_DE");
    }
    // Restores both, so later tests see the locales they started with.
    void TearDown() override {
        QLocale::setDefault(savedQLocale);
        std::setlocale(LC_ALL, savedCLocale.c_str());
    }
    QLocale savedQLocale;
    std::string savedCLocale;
};

TEST_F(CommaLocale, NumbersAreWrittenAndReadWithAPoint) {
    // Without the Qt switch the rest would show nothing, so the test stops here.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    checkGeneralTable();
    EXPECT_EQ(LeadingNumber(QStringLiteral("0.101")), 0.101);
    // A comma ends the reading even here: "0,5" still gives 0.
    EXPECT_EQ(LeadingNumber(QStringLiteral("0,5")), 0);
    EXPECT_EQ(StrictNumber(QStringLiteral("2.5")), 2.5);
    EXPECT_EQ(StrictNumber(QStringLiteral("2,5")), std::nullopt);
    EXPECT_EQ(LeadingNumber(GeneralNumberText(1.0 / 10 + 0.001)), 0.101);
}

TEST_F(CommaLocale, DateTimeTextIsUnchanged) {
    const QDateTime t(QDate(2026, 12, 14), QTime(15, 4, 5));
    EXPECT_EQ(DateTimeText(t), QStringLiteral("2026/12/14 15:04:05"));
    EXPECT_EQ(ParseDateTimeText(QStringLiteral("2026/12/14 15:04:05")), t);
}

// Arabic for Egypt uses other digits, yet every text stays ASCII; only EXPECT checks come before
// the reset, so the default is restored even when one fails.
TEST(NumberTexts, LocalesWithOtherDigitsChangeNothing) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(GeneralNumberText(-2.5e-7), QStringLiteral("-2.5E-07"));
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2026, 12, 14), QTime(15, 4, 5))),
              QStringLiteral("2026/12/14 15:04:05"));
    EXPECT_TRUE(ParseDateTimeText(QStringLiteral("2026/12/14 15:04:05")).isValid());
    QLocale::setDefault(saved);
}

// Milliseconds are dropped, not rounded: 23:59:59.999 is written 23:59:59, and an invalid time
// gives the empty string.
TEST(DateTimeText, TwentyFourHourFormWithSeconds) {
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2026, 12, 14), QTime(15, 4, 5))),
              QStringLiteral("2026/12/14 15:04:05"));
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0))),
              QStringLiteral("2026/01/02 00:00:00"));
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999))),
              QStringLiteral("2026/06/30 23:59:59"));
    EXPECT_EQ(DateTimeText(QDateTime()), QString());
}

TEST(DateTimeText, ParsesItsOwnTextBack) {
    for (const QDateTime& t : {QDateTime(QDate(2026, 12, 14), QTime(15, 4, 5)),
                               QDateTime(QDate(1999, 2, 28), QTime(0, 0, 1)),
                               QDateTime(QDate(2030, 7, 1), QTime(12, 0, 0))}) {
        const QDateTime back = ParseDateTimeText(DateTimeText(t));
        ASSERT_TRUE(back.isValid()) << DateTimeText(t).toStdString();
        EXPECT_EQ(back, t);
        // The parsed time is local time, like the QDateTime it was written from.
        EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
    }
}

// Parsing needs the exact form: slashes, two-digit fields, seconds, a 24-hour clock, a real
// calendar date, and nothing before or after.
TEST(DateTimeText, JunkGivesAnInvalidTime) {
    for (const char* junk : {"", "junk", "2026-12-14 15:04:05", "2026/12/14 15:04", "2026/12/14",
                             "2026/13/01 00:00:00", "2026/02/30 00:00:00", "2026/12/14 25:00:00",
                             "2026/12/14 15:04:05x", " 2026/12/14 15:04:05", "2026/1/2 3:04:05",
                             "2026/12/14 3:04:05 PM"}) {
        EXPECT_FALSE(ParseDateTimeText(QString::fromLatin1(junk)).isValid()) << junk;
    }
}

// Exact halves go to the even neighbour (2.5 to 2, 333.5 to 334, -1.5 to -2); 7455/15 is exactly
// 497, and 2^52+1 = 4503599627370497 still converts without loss.
TEST(RoundHalfEven, Table) {
    struct Case {
        double v;
        long long expected;
    };
    const Case cases[] = {
        {2587.5, 2588}, {333.5, 334},  {332.5, 332}, {0.5, 0},    {1.5, 2},    {2.5, 2},
        {-0.5, 0},      {-1.5, -2},    {-2.5, -2},   {2.4999, 2}, {2.5001, 3}, {-2.6, -3},
        {0.0, 0},       {7455.0 / 15, 497},          {1e18, 1000000000000000000LL},
        {4503599627370497.0, 4503599627370497LL},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.expected) << c.v;
}

// NaN gives 0, and values outside the long long range, infinities included, clamp to its ends
// instead of overflowing.
TEST(RoundHalfEven, NonFiniteAndHugeValuesDoNotOverflow) {
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfEven(kInf), std::numeric_limits<long long>::max());
    EXPECT_EQ(RoundHalfEven(-kInf), std::numeric_limits<long long>::min());
    EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<long long>::max());
    EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<long long>::min());
}

// Only the space character U+0020 is cut, from both ends; tabs, carriage returns, line feeds and
// non-breaking spaces stay, and an all-blank text gives an empty string.
TEST(TrimBlanks, CutsBlanksOnly) {
    EXPECT_EQ(TrimBlanks(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    EXPECT_EQ(TrimBlanks(QStringLiteral(" \r\n ")), QStringLiteral("\r\n"));
    EXPECT_EQ(TrimBlanks(QStringLiteral(" +1.5E+00\n")), QStringLiteral("+1.5E+00\n"));
    EXPECT_EQ(TrimBlanks(QStringLiteral("   ")), QString());
    EXPECT_EQ(TrimBlanks(QString()), QString());
    EXPECT_EQ(TrimBlanks(QString::fromUtf8("\u00A0x\u00A0")), QString::fromUtf8("\u00A0x\u00A0"));
}

}  // namespace
