#include "data/regional.h"

#include "data/failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

using namespace Qt::StringLiterals;

namespace zazo::regional {

namespace {

// A value as decimal digits: |value| = m[0],m[1]m[2]... × 10^exponent.
struct Digits
{
    bool negative = false;
    std::string mantissa;
    int exponent = 0;
};

// The value rounded to `count` significant digits, as printf rounds it from the binary
// (std::to_chars gives the same digits, several times faster).
Digits significantDigits(double value, int count)
{
    if (!std::isfinite(value))
        throw Failure(FailureCode::Overflow, u"Overflow"_s);
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific, count - 1)
                         .ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    Digits digits;
    digits.negative = std::signbit(value);
    for (const char c : text.substr(0, e)) {
        if (c != '.')
            digits.mantissa += c;
    }
    const std::string_view exponent = text.substr(e + 1);
    const bool negativeExponent = exponent.front() == '-';
    std::from_chars(exponent.data() + 1, exponent.data() + exponent.size(), digits.exponent);
    if (negativeExponent)
        digits.exponent = -digits.exponent;
    return digits;
}

void increment(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

QString latin1(const std::string &text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain text keeps the digits that are there and no more; exponent form outside the range
// where the classic conversion writes digits in full.
QString plainText(double value, int significant)
{
    Digits d = significantDigits(value, significant);
    const std::size_t last = d.mantissa.find_last_not_of('0');
    if (last == std::string::npos)
        return u"0"_s;
    d.mantissa.erase(last + 1);

    std::string text = d.negative ? "-" : "";
    if (d.exponent < -4 || d.exponent >= significant) {
        text += d.mantissa.front();
        if (d.mantissa.size() > 1)
            text += ',' + d.mantissa.substr(1);
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+',
                      std::abs(d.exponent));
        text += exponent;
    } else if (d.exponent < 0) {
        text += "0," + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.mantissa;
    } else {
        const auto integerDigits = static_cast<std::size_t>(d.exponent + 1);
        if (d.mantissa.size() <= integerDigits)
            text += d.mantissa + std::string(integerDigits - d.mantissa.size(), '0');
        else
            text += d.mantissa.substr(0, integerDigits) + ',' + d.mantissa.substr(integerDigits);
    }
    return latin1(text);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

ScaledDecimal scaleDecimal(double value, int decimals, Rounding rounding)
{
    const Digits d = significantDigits(value, 15);
    const std::string &m = d.mantissa;
    // Where the decimal point falls in the mantissa once the value is scaled.
    const int point = d.exponent + 1 + decimals;

    std::string whole;
    bool up = false;
    if (point >= static_cast<int>(m.size())) {
        whole = m + std::string(static_cast<std::size_t>(point) - m.size(), '0');
    } else {
        whole = point > 0 ? m.substr(0, static_cast<std::size_t>(point)) : "0";
        // With the point further left, the first dropped digit is a zero: no rounding up.
        if (point >= 0) {
            const auto at = static_cast<std::size_t>(point);
            const char first = m[at];
            if (rounding == Rounding::HalfAwayFromZero) {
                up = first >= '5';
            } else {
                const bool beyondHalf = m.find_first_not_of('0', at + 1) != std::string::npos;
                const bool odd = (whole.back() - '0') % 2 == 1;
                up = first > '5' || (first == '5' && (beyondHalf || odd));
            }
        }
    }
    if (up)
        increment(whole);
    const std::size_t nonZero = whole.find_first_not_of('0');
    whole.erase(0, nonZero == std::string::npos ? whole.size() - 1 : nonZero);
    return {d.negative && whole != "0", whole};
}

std::optional<double> parseNumber(const QString &text)
{
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i] == u' ')
        ++i;
    while (end > i && text[end - 1] == u' ')
        --end;
    const auto digitAt = [&](qsizetype k) { return k >= 0 && k < end && isAsciiDigit(text[k]); };

    // The number rewritten for from_chars: point as decimal mark, no thousands separators.
    std::string number;
    const auto take = [&](qsizetype k) { number += static_cast<char>(text[k].unicode()); };
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    // Thousands points stand between groups of three digits after a first group of one to
    // three; "2.5" typed for two and a half is no grouping and is refused, not read as 25.
    bool anyDigit = false;
    bool grouped = false;
    qsizetype groupDigits = 0;
    for (; i < end; ++i) {
        if (digitAt(i)) {
            take(i);
            anyDigit = true;
            ++groupDigits;
        } else if (text[i] == u'.' && digitAt(i - 1) && digitAt(i + 1)) {
            if (grouped ? groupDigits != 3 : groupDigits > 3)
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3)
        return std::nullopt;
    if (i < end && text[i] == u',') {
        number += '.';
        for (++i; digitAt(i); ++i) {
            take(i);
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (i < end && (text[i] == u'E' || text[i] == u'e')) {
        number += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            take(i++);
        if (!digitAt(i))
            return std::nullopt;
        for (; digitAt(i); ++i)
            take(i);
    }
    if (i != end)
        return std::nullopt;

    double value = 0;
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || ptr != number.data() + number.size())
        return std::nullopt;
    return value;
}

bool fitsFloat4(double value)
{
    // Halfway between the largest float and 2^128 already rounds to infinity.
    return std::fabs(value) < 0x1.ffffffp127;
}

std::optional<float> parseFloat4(const QString &text)
{
    const std::optional<double> value = parseNumber(text);
    if (!value || !fitsFloat4(*value))
        return std::nullopt;
    return static_cast<float>(*value);
}

namespace {

// The magnitude scaled by 10^decimals and rounded half away from zero, straight from the
// binary value where that cannot differ from rounding its 15-significant-digit text: the
// value small enough that the text is within 0.0006 of a unit of the last decimal, and not
// that close to a half. Gives false for the others (1.005, 2.675, large values).
bool roundedFromBinary(double value, std::size_t decimals, std::uint64_t &scaled)
{
    static constexpr double powers[] = {1, 10, 100, 1000, 1e4, 1e5, 1e6};
    if (decimals >= std::size(powers) || !(std::fabs(value) < 1e9))
        return false;
    const double x = std::fabs(value) * powers[decimals];
    if (x >= 1e11)
        return false;
    const double whole = std::floor(x);
    const double fraction = x - whole;
    if (std::fabs(fraction - 0.5) < 1e-3)
        return false;
    scaled = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

} // namespace

NumberPattern::NumberPattern(QStringView pattern)
{
    const qsizetype point = pattern.indexOf(u'.');
    const QStringView integerPart = point < 0 ? pattern : pattern.left(point);
    const QStringView decimalPart = point < 0 ? QStringView() : pattern.mid(point + 1);
    grouped = integerPart.contains(u',');
    minIntegerDigits = static_cast<std::size_t>(integerPart.count(u'0'));
    decimals = static_cast<std::size_t>(decimalPart.count(u'0'));
}

namespace {

// Patterns asking for more integer digits than this take the general way.
constexpr std::size_t shortIntegerDigits = 24;

// appendNumber's text of a magnitude scaled by 10^decimals and rounded, written right to
// left straight from the whole number: decimals, comma, integer digits grouped by three.
void appendScaled(QString &out, std::uint64_t scaled, bool negative, const NumberPattern &pattern)
{
    // Below 10^11 scaled, up to 6 decimals and 24 integer digits: 40 places at most.
    char16_t text[64];
    char16_t *const end = text + std::size(text);
    char16_t *at = end;
    const auto digit = [&] {
        *--at = static_cast<char16_t>(u'0' + scaled % 10);
        scaled /= 10;
    };
    for (std::size_t i = 0; i < pattern.decimals; ++i)
        digit();
    if (pattern.decimals > 0)
        *--at = u',';
    // The whole number's digits, at least the pattern's least number of them.
    for (std::size_t i = 0; scaled > 0 || i < pattern.minIntegerDigits; ++i) {
        if (pattern.grouped && i > 0 && i % 3 == 0)
            *--at = u'.';
        digit();
    }
    if (negative)
        *--at = u'-';
    out.append(reinterpret_cast<const QChar *>(at), end - at);
}

} // namespace

void appendNumber(QString &out, double value, const NumberPattern &pattern)
{
    const bool grouped = pattern.grouped;
    const std::size_t minIntegerDigits = pattern.minIntegerDigits;
    const std::size_t decimals = pattern.decimals;

    std::uint64_t scaled = 0;
    if (minIntegerDigits <= shortIntegerDigits && roundedFromBinary(value, decimals, scaled)) {
        appendScaled(out, scaled, scaled != 0 && std::signbit(value), pattern);
        return;
    }
    // The digits of the scaled magnitude, no leading zeros ("0" for zero).
    const ScaledDecimal exact =
        scaleDecimal(value, static_cast<int>(decimals), Rounding::HalfAwayFromZero);
    const std::string_view digits = exact.digits;
    const bool negative = exact.negative;

    // The integer digits: those before the last `decimals`, at least one unless the
    // pattern asks for none, padded to the pattern's least number.
    const std::size_t fractionAt = digits.size() > decimals ? digits.size() - decimals : 0;
    std::size_t wholeDigits = std::max<std::size_t>(fractionAt, 1);
    const bool wholeIsZero = fractionAt == 0 || digits.substr(0, fractionAt) == "0";
    if (wholeIsZero && minIntegerDigits == 0)
        wholeDigits = 0;
    wholeDigits = std::max(wholeDigits, minIntegerDigits);
    const std::size_t points = grouped && wholeDigits > 0 ? (wholeDigits - 1) / 3 : 0;

    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>((negative ? 1 : 0) + wholeDigits + points +
                                              (decimals > 0 ? decimals + 1 : 0)));
    QChar *text = out.data() + start;
    if (negative)
        *text++ = u'-';
    // Digit i of the integer part counted from its left; zeros where the scaled value has
    // fewer digits than the part.
    const auto integerDigit = [&](std::size_t i) {
        const std::size_t fromRight = wholeDigits - 1 - i;
        return fromRight < fractionAt ? digits[fractionAt - 1 - fromRight] : '0';
    };
    for (std::size_t i = 0; i < wholeDigits; ++i) {
        if (grouped && i > 0 && (wholeDigits - i) % 3 == 0)
            *text++ = u'.';
        *text++ = QLatin1Char(integerDigit(i));
    }
    if (decimals > 0) {
        *text++ = u',';
        // Zeros first where the scaled value has fewer digits than the decimals.
        const std::size_t padding = decimals > digits.size() ? decimals - digits.size() : 0;
        for (std::size_t i = 0; i < padding; ++i)
            *text++ = u'0';
        for (const char c : digits.substr(digits.size() - (decimals - padding)))
            *text++ = QLatin1Char(c);
    }
}

QString formatNumber(double value, QStringView pattern)
{
    QString text;
    appendNumber(text, value, NumberPattern(pattern));
    return text;
}

QString money(double value)
{
    return formatNumber(value, moneyPattern);
}

QString alignAt(const QString &text, QStringView pattern)
{
    const qsizetype width = pattern.count(u'@');
    return pattern.startsWith(u'!') ? text.leftJustified(width) : text.rightJustified(width);
}

QString float4Text(float value)
{
    return plainText(static_cast<double>(value), 7);
}

QString float8Text(double value)
{
    return plainText(value, 15);
}

QString numberText(double value)
{
    return (value < 0 ? u"-"_s : u" "_s) + float8Text(std::fabs(value)) + u' ';
}

QString dateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999)
        return date.toString(u"dd.MM.yyyy");
    // Reports print a date on every group; written digit by digit, not through a pattern.
    const auto digit = [](int n) { return QChar(u'0' + n % 10); };
    const QChar text[] = {digit(day / 10),    digit(day),        u'.',
                          digit(month / 10),  digit(month),      u'.',
                          digit(year / 1000), digit(year / 100), digit(year / 10),
                          digit(year)};
    return QString(text, std::size(text));
}

std::optional<QDate> parseDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto number = [](const QString &part, qsizetype minLength, qsizetype maxLength) {
        if (part.size() < minLength || part.size() > maxLength)
            return -1;
        for (const QChar c : part) {
            if (!isAsciiDigit(c))
                return -1;
        }
        return part.toInt();
    };
    const int day = number(parts[0], 1, 2);
    const int month = number(parts[1], 1, 2);
    int year = number(parts[2], 2, 4);
    if (day < 0 || month < 0 || year < 0 || parts[2].size() == 3)
        return std::nullopt;
    if (parts[2].size() == 2)
        year += year < 30 ? 2000 : 1900;
    else if (year < 100) // the classic date type begins with the year 100
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString timeText(const QTime &time)
{
    return time.isValid() ? time.toString(u"HH:mm:ss") : QString();
}

QString reportDateText(const QDate &date)
{
    return date.isValid() ? date.toString(u"yyyy MM dd") : QString();
}

QString fixedField(const QString &text, int width)
{
    return text.leftJustified(qMax(width, 0), u' ', true);
}

QString rightField(const QString &text, int width)
{
    const int n = qMax(width, 0);
    return text.left(n).rightJustified(n);
}

} // namespace zazo::regional
