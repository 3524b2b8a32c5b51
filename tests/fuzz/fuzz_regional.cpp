// Fuzzes the regional readers and formats: whatever a cashier types or a stored value
// holds, they must not crash, and what they write they must read back the same.
#include "data/currency.h"
#include "data/failure.h"
#include "data/regional.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zazo;

namespace {

// Ends the process, which libFuzzer records as a finding together with the input. It must not
// return: callers go on to use an optional they have just found empty.
void fail(const char *what, const QString &input)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(input));
    std::abort();
}

// formatNumber worked out the long way: the value's text of 15 significant digits rounded
// half away from zero at the pattern's decimals, then padded, grouped and signed.
QString formatNumberByDigits(double value, const regional::NumberPattern &pattern)
{
    char buffer[32];
    // One digit, the point and 14 more digits make the 15 significant digits. The sign is left
    // out, so rounding up later means away from zero.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    // Joins the digits without the point: 1234.5 gives 123450000000000 with exponent 3, so the
    // whole part is its first four digits.
    const std::string mantissa = text.substr(0, 1) + text.substr(2, 14);
    const int exponent = std::stoi(text.substr(text.find('e') + 1));
    std::string whole;
    std::string fraction;
    if (exponent >= 0) {
        // The added zeros make sure that exponent + 1 digits exist, also for values with more than
        // 15 integer digits.
        const std::string padded = mantissa + std::string(static_cast<size_t>(exponent), '0');
        whole = padded.substr(0, static_cast<size_t>(exponent) + 1);
        fraction = padded.substr(static_cast<size_t>(exponent) + 1);
    } else {
        whole = "0";
        // 0.05 has exponent -2, so one zero goes before its digits and the fraction starts 05.
        fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    }
    // Keeps at least one digit past the pattern's decimals, because the next line reads it to
    // decide the rounding.
    fraction.resize(std::max(fraction.size(), pattern.decimals + 1), '0');
    const bool up = fraction[pattern.decimals] >= '5';
    std::string digits = whole + fraction.substr(0, pattern.decimals);
    // Carries from the right: 9.995 at two decimals gives the digits 999 and a dropped 5, so each
    // 9 turns to 0 and a 1 goes in front, making 10,00.
    for (size_t i = digits.size(); up && i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
            if (i == 0)
                digits.insert(0, 1, '1');
        } else {
            ++digits[i];
            break;
        }
    }
    std::string integer = digits.substr(0, digits.size() - pattern.decimals);
    const std::string decimals = digits.substr(digits.size() - pattern.decimals);
    // For an all-zero integer part the search finds nothing, and the min limits the erase to the
    // whole string. The pattern's minimum digits then put back the zeros it asks for.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    if (integer.size() < pattern.minIntegerDigits)
        integer.insert(0, pattern.minIntegerDigits - integer.size(), '0');
    // Works from right to left so that an inserted point does not shift the places still to come:
    // 1234567 gets one at 4, then at 1.
    if (pattern.grouped)
        for (auto at = static_cast<std::ptrdiff_t>(integer.size()) - 3; at > 0; at -= 3)
            integer.insert(static_cast<size_t>(at), 1, '.');
    // Tested after rounding, so -0.001 at two decimals is written 0,00 without a minus.
    const bool zero = (integer + decimals).find_first_not_of("0.") == std::string::npos;
    std::string result = std::signbit(value) && !zero ? "-" : "";
    result += integer;
    if (pattern.decimals > 0)
        result += ',' + decimals;
    return QString::fromLatin1(result);
}

void checkNumber(const QString &text)
{
    const std::optional<double> number = regional::parseNumber(text);
    if (!number)
        return;
    if (!std::isfinite(*number))
        fail("a non-finite number was read", text);

    // Plain text keeps 15 significant digits: it reads back within that precision.
    const QString plain = regional::float8Text(*number);
    const std::optional<double> again = regional::parseNumber(plain);
    if (!again)
        fail("plain text does not read back", text);
    // Rounding to 15 digits moves a value by at most 5e-15 of its size, so this leaves some room;
    // zero must come back exactly.
    if (std::fabs(*again - *number) > std::fabs(*number) * 1e-14)
        fail("plain text changes the value", text);

    // Read from the text again, not narrowed from the double. Seven significant digits bring an
    // error of up to 5e-7 of the value, hence the wider tolerance.
    if (const std::optional<float> single = regional::parseFloat4(text)) {
        const QString singleText = regional::float4Text(*single);
        const std::optional<float> singleAgain = regional::parseFloat4(singleText);
        if (!singleAgain || std::fabs(*singleAgain - *single) > std::fabs(*single) * 1e-6f)
            fail("4-byte plain text changes the value", text);
    }

    // Money text reads back as the value rounded to cents.
    if (std::fabs(*number) < 1e13) {
        // Below 1e13 there are at most 13 integer digits, so both cents still fall within 15
        // significant digits.
        const QString money = regional::money(*number);
        const std::optional<double> cents = regional::parseNumber(money);
        if (!cents || std::fabs(*cents - *number) > 0.005 + std::fabs(*number) * 1e-14)
            fail("money text does not read back", text);
        for (const char16_t *pattern :
             {u"#,####,###,##0.00", u"###0.00", u"######0.00", u"#0", u"0.000", u"#,##0.0000"}) {
            const QString formatted = regional::formatNumber(*number, pattern);
            if (formatted != formatNumberByDigits(*number, regional::NumberPattern(pattern)))
                fail("a pattern formats otherwise than its digits round", text);
            // Appended to a text already begun, as a report line is built.
            QString line = QStringLiteral("Iznos: ");
            regional::appendNumber(line, *number, regional::NumberPattern(pattern));
            if (line != u"Iznos: " + formatted)
                fail("an appended number differs from its text", text);
        }
        try {
            const Currency amount = Currency::fromDouble(*number);
            // Allows half of the fourth decimal, plus the precision of the double itself.
            if (std::fabs(amount.toDouble() - *number) > 0.00005 + std::fabs(*number) * 1e-14)
                fail("currency rounding strays", text);
        } catch (const Failure &) {
            // Unlike unreadable text, a refusal here counts as a finding.
            fail("currency refused a value in range", text);
        }
    }
}

void checkDate(const QString &text)
{
    const std::optional<QDate> date = regional::parseDate(text);
    if (!date)
        return;
    if (!date->isValid())
        fail("an invalid date was read", text);
    // Both sides are optionals, so a text that is not read back at all fails as well.
    if (regional::parseDate(regional::dateText(*date)) != date)
        fail("date text does not read back", text);
    // The round trip alone would pass if writer and reader swapped day and month alike; QDate's
    // own format settles the order.
    if (regional::dateText(*date) != date->toString(u"dd.MM.yyyy"))
        fail("date text differs from its day, month and year", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters, so any input gives a text to
    // test.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    checkNumber(text);
    checkDate(text);
    // These two run on every text, number or not. Their results are dropped, so only a crash
    // counts.
    regional::alignAt(text, u"@@@@@@@");
    regional::fixedField(text, 13);
    return 0;
}
