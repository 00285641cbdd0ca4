#include "common/numtext.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number read from s at pos: the characters it used and its value.
struct Scanned {
    std::size_t length = 0;  // 0: no number there
    double value = 0.0;
};

// Reads [sign] digits [. digits] [E|D [sign] digits] from s at pos, as far as
// the characters form a number. An exponent letter without digits after it is
// not part of the number ("1e+" reads 1).
Scanned scanDecimal(const std::string& s, std::size_t pos) {
    const std::size_t n = s.size();
    std::size_t i = pos;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    std::string mantissa;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < n && isDigit(s[i])) {
        mantissa.push_back(s[i++]);
        ++intDigits;
    }
    std::size_t fracStart = mantissa.size();
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) {
            mantissa.push_back(s[i++]);
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0) return {};

    long long exponent = 0;
    if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        if (j < n && isDigit(s[j])) {
            while (j < n && isDigit(s[j])) {
                // Saturate: anything this large is out of range either way.
                if (exponent < 1000000) exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }

    Scanned out;
    out.length = i - pos;

    // Normalised text for from_chars, which never looks at the locale.
    std::string text;
    text.reserve(mantissa.size() + 24);
    if (negative) text.push_back('-');
    text.append(mantissa, 0, fracStart);
    if (intDigits == 0) text.push_back('0');
    if (fracDigits > 0) {
        text.push_back('.');
        text.append(mantissa, fracStart, std::string::npos);
    }
    text.push_back('e');
    text.append(std::to_string(exponent));

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the decimal magnitude.
        const std::size_t firstNonZero = mantissa.find_first_not_of('0');
        long long magnitude = exponent;
        if (firstNonZero != std::string::npos)
            magnitude += static_cast<long long>(fracStart) - static_cast<long long>(firstNonZero);
        if (firstNonZero != std::string::npos && magnitude > 0)
            value = std::numeric_limits<double>::infinity();
        else
            value = 0.0;
        if (negative) value = -value;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    out.value = value;
    return out;
}

double scanBased(const std::string& s, std::size_t pos, int base) {
    double value = 0.0;
    for (std::size_t i = pos; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        if (d >= base) break;
        value = value * base + d;
    }
    return value;
}

}  // namespace

double LeadingNumber(const QString& text) {
    // Blanks, tabs and line feeds are skipped anywhere; any other character
    // outside ASCII ends the number, so it is not carried further.
    std::string s;
    s.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n') continue;
        if (u > 0x7F) break;
        s.push_back(static_cast<char>(u));
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return scanBased(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o') return scanBased(s, 2, 8);
        return 0.0;
    }
    return scanDecimal(s, 0).value;
}

std::optional<double> StrictNumber(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == u' ') ++begin;
    while (end > begin && text.at(end - 1) == u' ') --end;
    if (begin == end) return std::nullopt;
    std::string s;
    s.reserve(static_cast<std::size_t>(end - begin));
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u > 0x7F) return std::nullopt;
        s.push_back(static_cast<char>(u));
    }
    const Scanned sc = scanDecimal(s, 0);
    if (sc.length == 0 || sc.length != s.size()) return std::nullopt;
    if (std::isinf(sc.value)) return std::nullopt;
    return sc.value;
}

std::optional<double> PlainDecimal(const QString& text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral(" *[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[Ee][+-]?[0-9]+)? *")));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const std::optional<double> v = StrictNumber(text);
    if (!v) return std::nullopt;
    // Below the smallest double a number reads as 0; only zeros may.
    static const QRegularExpression nonzeroDigit(QStringLiteral("^[^Ee]*[1-9]"));
    if (*v == 0 && nonzeroDigit.match(text).hasMatch()) return std::nullopt;
    return v;
}

QString GeneralNumberText(double v) {
    if (v == 0.0) return QStringLiteral("0");  // also -0
    char buf[64];
    // Like %.15G in the C locale: exponent form when the exponent, after
    // rounding to 15 digits, is below -4 or at least 15.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    if (ec != std::errc()) return QString();
    QString out = QString::fromLatin1(buf, ptr - buf);
    out.replace(u'e', u'E');
    return out;
}

QString DateTimeText(const QDateTime& t) {
    if (!t.isValid()) return QString();
    return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QDateTime ParseDateTimeText(const QString& s) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(s).hasMatch()) return QDateTime();
    return QDateTime::fromString(s, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

long long RoundHalfEven(double v) {
    if (std::isnan(v)) return 0;
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (v >= limit) return std::numeric_limits<long long>::max();
    if (v < -limit) return std::numeric_limits<long long>::min();
    double r = std::round(v);  // halves away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
    return static_cast<long long>(r);
}

QString TrimBlanks(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && s.at(begin) == u' ') ++begin;
    while (end > begin && s.at(end - 1) == u' ') --end;
    if (begin == 0 && end == s.size()) return s;
    return s.mid(begin, end - begin);
}
