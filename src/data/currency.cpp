#include "data/currency.h"

#include "data/failure.h"
#include "data/regional.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

[[noreturn]] void overflow()
{
    throw Failure(FailureCode::Overflow, u"Overflow"_s);
}

} // namespace

// Line amounts reach here as 4-byte float products widened to double, such as 2 × 1,15
// = 2,2999999523. Rounding their 15-digit text settles them on the float's own side of a
// half, as the exact binary would, while amounts computed in doubles (0,00015) keep the
// decimal half they were meant to be and round to even.
Currency Currency::fromDouble(double value)
{
    const regional::ScaledDecimal scaled =
        regional::scaleDecimal(value, 4, regional::Rounding::HalfToEven);
    // The magnitude may reach 2^63 only for a negative amount.
    const quint64 limit =
        static_cast<quint64>(std::numeric_limits<qint64>::max()) + (scaled.negative ? 1U : 0U);
    if (scaled.digits.size() > 19)
        overflow();
    quint64 magnitude = 0;
    for (const char digit : scaled.digits)
        magnitude = magnitude * 10 + static_cast<quint64>(digit - '0');
    if (magnitude > limit)
        overflow();
    return Currency(scaled.negative ? static_cast<qint64>(0 - magnitude)
                                    : static_cast<qint64>(magnitude));
}

Currency Currency::fromTenThousandths(qint64 count)
{
    return Currency(count);
}

double Currency::toDouble() const
{
    return static_cast<double>(m_count) / 10000.0;
}

Currency Currency::operator+(Currency other) const
{
    qint64 sum = 0;
    if (__builtin_add_overflow(m_count, other.m_count, &sum))
        overflow();
    return Currency(sum);
}

Currency Currency::operator-(Currency other) const
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(m_count, other.m_count, &difference))
        overflow();
    return Currency(difference);
}

Currency &Currency::operator+=(Currency other)
{
    return *this = *this + other;
}

Currency &Currency::operator-=(Currency other)
{
    return *this = *this - other;
}

} // namespace zazo
