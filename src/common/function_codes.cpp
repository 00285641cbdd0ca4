#include "common/function_codes.h"

#include <iterator>

QString FunctionNames[13];
QString RtdTypes[9];
QString ThermocoupleTypes[8];
QString FuncName;

void FillFunctionLists() {
    static const char* const codes[] = {"DCV",    "ACV",    "DCI",  "ACI",     "2W",  "4W",
                                        "FREQ",   "PERIOD", "TCOUPL", "TEMP", "4W,TEMP", "NONE"};
    static const char* const rtds[] = {"PT100", "D100", "F100", "PT385", "PT3916", "USER", "SPRTD", "NTCT"};
    static const char* const couples[] = {"E", "J", "K", "N", "R", "S", "T"};
    static_assert(std::size(codes) + 1 == std::size(FunctionNames));
    static_assert(std::size(rtds) + 1 == std::size(RtdTypes));
    static_assert(std::size(couples) + 1 == std::size(ThermocoupleTypes));

    for (std::size_t i = 0; i < std::size(FunctionNames); ++i)
        FunctionNames[i] = i < std::size(codes) ? QString::fromLatin1(codes[i]) : QString();
    for (std::size_t i = 0; i < std::size(RtdTypes); ++i)
        RtdTypes[i] = i < std::size(rtds) ? QString::fromLatin1(rtds[i]) : QString();
    for (std::size_t i = 0; i < std::size(ThermocoupleTypes); ++i)
        ThermocoupleTypes[i] = i < std::size(couples) ? QString::fromLatin1(couples[i]) : QString();
}

namespace {

struct Pair {
    const char16_t* from;
    const char16_t* to;
};

// Code to SCPI name. DCI, ACI and 4W,TEMP share the name of another code,
// so they do not come back from the instrument as themselves.
constexpr Pair kCodeToScpi[] = {
    {u"DCV", u"\"VOLT\""},    {u"ACV", u"\"VOLT:AC\""},   {u"DCI", u"\"VOLT\""},
    {u"ACI", u"\"VOLT:AC\""}, {u"2W", u"\"RES\""},        {u"4W", u"\"FRES\""},
    {u"FREQ", u"\"FREQ\""},   {u"PERIOD", u"\"PERIOD\""}, {u"NONE", u"\"NONE\""},
    {u"TCOUPL", u"\"TCO\""},  {u"TEMP", u"\"TEMP\""},     {u"4W,TEMP", u"\"TEMP\""},
};

// SCPI name to code. The instrument answers the short form "PER"; the long
// form "PERIOD" that the command carries is not taken back.
constexpr Pair kScpiToCode[] = {
    {u"\"VOLT:AC\"", u"ACV"}, {u"\"VOLT\"", u"DCV"}, {u"\"FRES\"", u"4W"},
    {u"\"RES\"", u"2W"},      {u"\"FREQ\"", u"FREQ"}, {u"\"PER\"", u"PERIOD"},
    {u"\"TCO\"", u"TCOUPL"},  {u"\"TEMP\"", u"TEMP"}, {u"\"NONE\"", u"NONE"},
};

}  // namespace

namespace {

const char16_t* lookUp(const QString& text) {
    for (const Pair& p : kCodeToScpi)
        if (text == QStringView(p.from)) return p.to;
    for (const Pair& p : kScpiToCode)
        if (text == QStringView(p.from)) return p.to;
    return nullptr;
}

}  // namespace

void MapFunctionName(const QString& text) {
    // No text is both a code and a SCPI name, so the direction follows from
    // the text alone. text may be FuncName itself; assigning last is safe.
    const char16_t* mapped = lookUp(text);
    FuncName = mapped ? QString::fromUtf16(mapped) : text;
}

bool IsCurrentCode(const QString& code) {
    return code.contains(QLatin1String("ACI")) || code.contains(QLatin1String("DCI"));
}
