#include "common/function_codes.h"

#include <QStringList>
#include <algorithm>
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

// The keywords of the function names above, as the manuals write them: the
// capitals are the short form, the one the instrument reports.
constexpr const char16_t* kFunctionKeywords[] = {u"VOLTage", u"AC",     u"DC",     u"RESistance", u"FRESistance",
                                                 u"FREQuency", u"PERiod", u"TCOuple", u"TEMPerature", u"NONE"};

template <std::size_t N>
const char16_t* find(const Pair (&table)[N], const QString& text) {
    for (const Pair& p : table)
        if (text == QStringView(p.from)) return p.to;
    return nullptr;
}

const char16_t* lookUp(const QString& text) {
    const char16_t* code = find(kCodeToScpi, text);
    return code ? code : find(kScpiToCode, text);
}

bool IsFunctionCode(const QString& text) { return find(kCodeToScpi, text) != nullptr; }

// A typed keyword in the form the instrument reports it: a known one (short or
// long form, any letter case) in its short form, any other one in capitals.
QString ReportedKeyword(const QString& typed) {
    for (const char16_t* keyword : kFunctionKeywords) {
        const QStringView longForm(keyword);
        qsizetype n = 0;
        while (n < longForm.size() && longForm[n].isUpper()) ++n;
        const QStringView shortForm = longForm.left(n);
        if (typed.compare(longForm, Qt::CaseInsensitive) == 0 || typed.compare(shortForm, Qt::CaseInsensitive) == 0)
            return shortForm.toString();
    }
    return typed.toUpper();
}

// The code the readback gives a channel that took this function text.
QString CodeReportedFor(const QString& text) {
    if (IsFunctionCode(text)) return text;
    QStringList nodes = text.split(u':');
    for (QString& node : nodes) node = ReportedKeyword(node);
    // DC voltage is reported without its optional DC node.
    if (nodes == QStringList{QStringLiteral("VOLT"), QStringLiteral("DC")}) nodes.removeLast();
    const QString reported = u'"' + nodes.join(u':') + u'"';
    const char16_t* code = find(kScpiToCode, reported);
    return code ? QString::fromUtf16(code) : reported;
}

bool AllOf(const QString& text, bool (*allowed)(char16_t)) {
    return std::all_of(text.begin(), text.end(), [allowed](QChar c) { return allowed(c.unicode()); });
}

bool LetterOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

bool FunctionNameCharacter(char16_t c) { return LetterOrDigit(c) || c == u':' || c == u'.'; }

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

bool FunctionTextSendable(const QString& text, bool upperHalf) {
    if (!IsFunctionCode(text) && (text.isEmpty() || !AllOf(text, FunctionNameCharacter))) return false;
    return !(upperHalf && CodeReportedFor(text).contains(QLatin1String("4W")));
}

bool SensorTypeSendable(const QString& text) { return !text.isEmpty() && AllOf(text, LetterOrDigit); }

bool FunctionTook(const QString& sent, const QString& readBack) { return readBack == CodeReportedFor(sent); }
