// Fuzzes the regional readers and formats: whatever a cashier types or a stored value
// holds, they must not crash, and what they write they must read back the same.
#include "data/currency.h"
#include "data/failure.h"
#include "data/regional.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zazo;

namespace {

void fail(const char *what, const QString &input)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(input));
    std::abort();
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
    if (std::fabs(*again - *number) > std::fabs(*number) * 1e-14)
        fail("plain text changes the value", text);

    if (const std::optional<float> single = regional::parseFloat4(text)) {
        const QString singleText = regional::float4Text(*single);
        const std::optional<float> singleAgain = regional::parseFloat4(singleText);
        if (!singleAgain || std::fabs(*singleAgain - *single) > std::fabs(*single) * 1e-6f)
            fail("4-byte plain text changes the value", text);
    }

    // Money text reads back as the value rounded to cents.
    if (std::fabs(*number) < 1e13) {
        const QString money = regional::money(*number);
        const std::optional<double> cents = regional::parseNumber(money);
        if (!cents || std::fabs(*cents - *number) > 0.005 + std::fabs(*number) * 1e-14)
            fail("money text does not read back", text);
        for (const char16_t *pattern : {u"#,####,###,##0.00", u"###0.00", u"######0.00", u"#0"})
            regional::formatNumber(*number, pattern);
        try {
            const Currency amount = Currency::fromDouble(*number);
            if (std::fabs(amount.toDouble() - *number) > 0.00005 + std::fabs(*number) * 1e-14)
                fail("currency rounding strays", text);
        } catch (const Failure &) {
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
    if (regional::parseDate(regional::dateText(*date)) != date)
        fail("date text does not read back", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    checkNumber(text);
    checkDate(text);
    regional::alignAt(text, u"@@@@@@@");
    regional::fixedField(text, 13);
    return 0;
}
