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

// The function names the meter takes, node by node, each keyword with its
// short form in capitals, and the code each stands for: the code the readback
// gives the name the meter then reports. A node in brackets may be left out.
struct TypedName {
    const char16_t* nodes[2];
    const char16_t* code;
};
constexpr TypedName kTypedNames[] = {
    {{u"VOLTage", u"[DC]"}, u"DCV"},  {{u"VOLTage", u"AC"}, u"ACV"},     {{u"RESistance"}, u"2W"},
    {{u"FRESistance"}, u"4W"},        {{u"FREQuency"}, u"FREQ"},        {{u"PERiod"}, u"PERIOD"},
    {{u"TCOuple"}, u"TCOUPL"},        {{u"TEMPerature"}, u"TEMP"},      {{u"NONE"}, u"NONE"},
};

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

bool IsAsciiCapital(char16_t c) { return c >= u'A' && c <= u'Z'; }

// A typed node against a keyword: its short or its long form, any letter case.
bool KeywordMatches(QStringView typed, QStringView keyword) {
    qsizetype n = 0;
    while (n < keyword.size() && IsAsciiCapital(keyword[n].unicode())) ++n;
    return SameName(typed, keyword) || SameName(typed, keyword.left(n));
}

bool NameMatches(const QStringList& typed, const TypedName& name) {
    qsizetype at = 0;
    for (const char16_t* node : name.nodes) {
        if (!node) break;
        QStringView keyword(node);
        const bool optional = keyword.startsWith(u'[');
        if (optional) keyword = keyword.mid(1, keyword.size() - 2);
        if (at < typed.size() && KeywordMatches(typed[at], keyword)) ++at;
        else if (!optional) return false;
    }
    return at == typed.size();
}

bool AllOf(const QString& text, bool (*allowed)(char16_t)) {
    return std::all_of(text.begin(), text.end(), [allowed](QChar c) { return allowed(c.unicode()); });
}

bool LetterOrDigit(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

}  // namespace

void MapFunctionName(const QString& text) {
    // No text is both a code and a SCPI name, so the direction follows from
    // the text alone. text may be FuncName itself; assigning last is safe.
    const char16_t* mapped = lookUp(text);
    FuncName = mapped ? QString::fromUtf16(mapped) : text;
}

std::optional<QString> TypedFunctionCode(const QString& typed, bool upperHalf) {
    const auto offered = [upperHalf](const QString& code) {
        return OfferedCode(code, upperHalf) ? std::optional<QString>(code) : std::nullopt;
    };
    for (const Pair& p : kCodeToScpi)
        if (SameName(typed, QStringView(p.from))) return offered(QString::fromUtf16(p.from));
    const QStringList nodes = typed.split(u':');
    for (const TypedName& name : kTypedNames)
        if (NameMatches(nodes, name)) return offered(QString::fromUtf16(name.code));
    return std::nullopt;
}

bool SameName(QStringView a, QStringView b) {
    // Qt's own case folding would take look-alikes such as the long s for letters.
    const auto upper = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - u'a' + u'A') : u;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&upper](QChar x, QChar y) { return upper(x) == upper(y); });
}

bool UpperHalf(int channels, int c) { return c >= channels / 2; }

bool OfferedCode(const QString& code, bool upperHalf) {
    return IsFunctionCode(code) && !(upperHalf && IsFourWireCode(code));
}

bool IsCurrentCode(const QString& code) { return code == QLatin1String("DCI") || code == QLatin1String("ACI"); }

bool IsFourWireCode(const QString& code) { return code == QLatin1String("4W") || code == QLatin1String("4W,TEMP"); }

bool IsRtdCode(const QString& code) { return code == QLatin1String("TEMP") || code == QLatin1String("4W,TEMP"); }

bool IsThermocoupleCode(const QString& code) { return code == QLatin1String("TCOUPL"); }

bool IsSensePair(const QString (&codes)[kChannels], int channels, int c) {
    return UpperHalf(channels, c) && IsFourWireCode(codes[c - channels / 2]);
}

QString EffectiveCode(const QString (&codes)[kChannels], int channels, int c) {
    return IsSensePair(codes, channels, c) ? QStringLiteral("NONE") : codes[c];
}

bool ChannelScanned(const QString (&codes)[kChannels], int channels, int c) {
    return EffectiveCode(codes, channels, c) != QLatin1String("NONE");
}

bool SensorTypeSendable(const QString& text) { return !text.isEmpty() && AllOf(text, LetterOrDigit); }
