#pragma once

#include <QtGlobal>

namespace zazo {

// A fixed-point amount with four decimals, held as a 64-bit count of ten-thousandths, so
// the till's running total adds line amounts without drifting. The range is that of the
// count, -922337203685477,5808 to 922337203685477,5807; going beyond it throws
// Failure(Overflow).
class Currency
{
public:
    Currency() = default;

    // Rounds half to even at the fourth decimal, starting from the value's
    // 15-significant-digit text. Infinity and NaN throw Failure(Overflow) as well.
    static Currency fromDouble(double value);
    static Currency fromTenThousandths(qint64 count);

    qint64 tenThousandths() const { return m_count; }
    double toDouble() const;

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency &operator+=(Currency other);
    Currency &operator-=(Currency other);
    bool operator==(const Currency &other) const = default;

private:
    explicit Currency(qint64 count)
        : m_count(count)
    {}

    qint64 m_count = 0;
};

} // namespace zazo
