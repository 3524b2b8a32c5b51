#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <cstddef>
#include <optional>
#include <string>

// Bosnian number, date and time texts as the till, the catalogue and the printouts write
// and read them: decimal comma, thousands point, dates day.month.year. They are fixed here
// rather than taken from the machine, so a PC set up for another country prints the same.
namespace zazo::regional {

// Display patterns: prices and line amounts on screen, and the till's running total.
inline constexpr QStringView moneyPattern = u"##,###,##0.00";
inline constexpr QStringView totalPattern = u"#,####,###,##0.00";

// Reads a number typed or shown in a field: optional spaces around it, an optional sign,
// digits with thousands points between them, an optional decimal comma with digits and an
// optional exponent ("1E-05", as plain text writes very small or large values). Thousands
// points must group the digits by three ("1.234,5"): "1.5" or "0.75" gives nothing rather
// than 15 or 75. Gives nothing for any other text and for values beyond a double.
std::optional<double> parseNumber(const QString &text);

// A field read as a 4-byte float; nothing as well when the value does not fit one.
std::optional<float> parseFloat4(const QString &text);

// Whether the value rounds to a finite 4-byte float (NaN does not).
bool fitsFloat4(double value);

// Formats with a pattern of '#', '0', ',' and '.': a ',' before the point groups the
// integer digits by three with points, the '0's before the point give the least number of
// integer digits and those after it the decimals, written after a comma. Halves round away
// from zero on the value's 15-significant-digit text, so 1.005 gives "1,01". A value that
// rounds to zero has no minus sign. Throws Failure(Overflow) for infinity and NaN.
QString formatNumber(double value, QStringView pattern);
// A pattern of formatNumber read once, for a field formatted on every line of a report.
struct NumberPattern
{
    explicit NumberPattern(QStringView pattern);
    bool grouped = false;
    std::size_t minIntegerDigits = 0;
    std::size_t decimals = 0;
};
// formatNumber's text appended to out, for texts built piece by piece.
void appendNumber(QString &out, double value, const NumberPattern &pattern);

// The prices and amounts of the screens: formatNumber with moneyPattern.
QString money(double value);

// Text pattern of '@' signs: the text right-aligned in a field of that many characters, or
// left-aligned when the pattern starts with '!'. A longer text is kept whole.
QString alignAt(const QString &text, QStringView pattern);

// Plain text: the shortest text of a 4-byte float with up to 7 significant digits, of an
// 8-byte float with up to 15, no thousands points ("8,547009", "10", "0,3"). From 1E+07
// (4-byte) or 1E+15 (8-byte) up, and below 0,0001, the exponent form "1,234568E+07" or
// "1E-05" is written. Throw Failure(Overflow) for infinity and NaN.
QString float4Text(float value);
QString float8Text(double value);

// A number printed by itself: a space or a minus sign, the plain text digits of the
// magnitude and one trailing space (" 5 ", "-5 ").
QString numberText(double value);

// "dd.MM.yyyy"; empty for a null or invalid date.
QString dateText(const QDate &date);

// Reads "d.M.yyyy" or "dd.MM.yyyy" with optional spaces around it. A two-digit year is
// 2000-2029 for 00-29 and 1930-1999 for 30-99. Gives nothing for an impossible date.
std::optional<QDate> parseDate(const QString &text);

// "HH:mm:ss"; empty for a null or invalid time.
QString timeText(const QTime &time);

// The date as the report queries write it between # signs: "yyyy MM dd".
QString reportDateText(const QDate &date);

// Printout columns: the text cut to width, padded with spaces on the right (fixedField) or
// on the left (rightField) up to width.
QString fixedField(const QString &text, int width);
QString rightField(const QString &text, int width);

// A finite double scaled by 10^decimals and rounded to a whole number, as its magnitude's
// decimal digits and its sign. The rounding starts from the value's 15-significant-digit
// text, so 1.005 counts as exactly 1.005; formats and the currency type round alike this
// way. Throws Failure(Overflow) for infinity and NaN.
enum class Rounding { HalfAwayFromZero, HalfToEven };
struct ScaledDecimal
{
    bool negative = false;
    std::string digits; // no leading zeros; "0" for zero
};
ScaledDecimal scaleDecimal(double value, int decimals, Rounding rounding);

} // namespace zazo::regional
