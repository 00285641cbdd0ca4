#pragma once
// How the program turns texts into numbers and numbers into texts.
// Every function here uses "." as the decimal point whatever the locale:
// the program reads its own texts back, and a comma would read as 0.
#include <QDateTime>
#include <QString>
#include <optional>

// The number at the start of a text, the way typed texts and instrument
// replies are read. Blanks, tabs and line feeds are skipped anywhere
// (" 12 34" is 1234); a sign, a fraction, an exponent with E or D and the
// prefixes &H (hex) and &O (octal) are accepted; reading stops at the first
// character that cannot continue the number. No number gives 0. A number
// beyond the range of a double gives +/-infinity.
double LeadingNumber(const QString& text);

// The whole text as a number (blanks around it allowed): sign, digits with an
// optional fraction, optional exponent with E or D. Nothing for an empty text,
// anything else in it, or a number beyond the range of a double.
std::optional<double> StrictNumber(const QString& text);

// The whole text as a plain decimal number, the form an instrument takes
// and writes: a sign, digits with at most one point and an optional E
// exponent, blanks around it allowed; no D exponent, no &H or &O. Nothing for
// any other text, a number beyond the range of a double, or digits other
// than zero that read as 0 (1E-400).
std::optional<double> PlainDecimal(const QString& text);

// At most 15 significant digits, no trailing zeros, no leading blank, "0.5"
// not ".5"; exponent form ("1E-05", "1.5E+15") below 0.0001 and from 1E+15 up.
QString GeneralNumberText(double v);

// "yyyy/MM/dd HH:mm:ss", 24-hour, local time: the sweep stamps, the scan logs
// and the Time field.
QString DateTimeText(const QDateTime& t);
// The inverse of DateTimeText; an invalid QDateTime for any other text.
QDateTime ParseDateTimeText(const QString& s);

// Nearest whole number, halves to the even one (2587.5 -> 2588, 332.5 -> 332).
// NaN gives 0; values beyond the range of long long saturate.
long long RoundHalfEven(double v);

// Cuts leading and trailing blanks (spaces) only; tabs and CR stay.
QString TrimBlanks(const QString& s);
