/*
 * Tests Currency, an amount held as a 64-bit count of ten-thousandths. Values come in through
 * fromDouble, which rounds, or fromTenThousandths, which takes the count as it is; they go through
 * the operators and are checked as counts again, so no tolerance hides a wrong last digit. A
 * result outside the 64-bit range must throw a Failure with the code Overflow instead of wrapping
 * round. The last test puts the steps together as a receipt's running total and formats it.
 */
#include "data/currency.h"
#include "data/failure.h"
#include "data/regional.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace zazo;

class TestCurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromDouble_data();
    void fromDouble();
    void fromDoubleOverflows_data();
    void fromDoubleOverflows();
    void arithmetic_data();
    void arithmetic();
    void arithmeticOverflows();
    void toDouble();
    void runningTotal();
};

namespace {

// True only for a Failure with the code Overflow. An operation that returns, or fails with another
// code, gives false and so fails the QVERIFY around it.
bool overflows(auto operation)
{
    try {
        operation();
    } catch (const Failure &failure) {
        return failure.code() == FailureCode::Overflow;
    }
    return false;
}

// The largest count stands for 922337203685477.5807, which is where the range rows below get their
// numbers.
constexpr qint64 maxCount = std::numeric_limits<qint64>::max();
constexpr qint64 minCount = std::numeric_limits<qint64>::min();

} // namespace

// The expected count is the value times 10000, rounded. Amounts worked out in float are slightly
// off: 1.15f is about 1.14999998, so twice that is 22999.9995 ten-thousandths and must still give
// 23000.
void TestCurrency::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("count");

    QTest::newRow("float line amount 2 x 1,15")
        << 2.0 * static_cast<double>(1.15f) << Q_INT64_C(23000);
    QTest::newRow("float line amount 3 x 0,35")
        << static_cast<double>(3.0f * 0.35f) << Q_INT64_C(10500);
    QTest::newRow("zero") << 0.0 << Q_INT64_C(0);
    QTest::newRow("negative zero") << -0.0 << Q_INT64_C(0);
    QTest::newRow("round down") << 1.23454 << Q_INT64_C(12345);
    QTest::newRow("round up") << 1.23456 << Q_INT64_C(12346);
    QTest::newRow("negative") << -12.3 << Q_INT64_C(-123000);
    // Halves go to the even neighbour.
    QTest::newRow("half up to even") << 0.00015 << Q_INT64_C(2);
    // 2.5 ten-thousandths go to 2, where rounding halves away from zero would give 3.
    QTest::newRow("half down to even") << 0.00025 << Q_INT64_C(2);
    QTest::newRow("negative half") << -0.00015 << Q_INT64_C(-2);
    // Just above the half in binary, but a half in its 15-digit text.
    QTest::newRow("decimal half") << 1.00005 << Q_INT64_C(10000);
    // A float near a half rounds to the side its value lies on, not as a decimal half.
    QTest::newRow("float above half") << static_cast<double>(0.00025f) << Q_INT64_C(3);
    // The float lies just under 3.5 ten-thousandths and goes to 3; taken as a decimal half it
    // would go to the even 4.
    QTest::newRow("float below half") << static_cast<double>(0.00035f) << Q_INT64_C(3);
    // One whole unit more would be 9223372036854780000, past the largest count of
    // 9223372036854775807.
    QTest::newRow("largest whole KM") << 922337203685477.0 << Q_INT64_C(9223372036854770000);
    QTest::newRow("smallest whole KM") << -922337203685477.0 << Q_INT64_C(-9223372036854770000);
}

void TestCurrency::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, count);

    QCOMPARE(Currency::fromDouble(value).tenThousandths(), count);
}

void TestCurrency::fromDoubleOverflows_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("above the range") << 922337203685478.0;
    QTest::newRow("below the range") << -922337203685478.0;
    QTest::newRow("huge") << 1e300;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    // NaN compares false with every bound, so a check that only looks for values too large or too
    // small would let it through.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
}

void TestCurrency::fromDoubleOverflows()
{
    QFETCH(double, value);

    QVERIFY(overflows([&] { Currency::fromDouble(value); }));
}

void TestCurrency::arithmetic_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("sum");
    QTest::addColumn<qint64>("difference");

    QTest::newRow("small") << Q_INT64_C(23000) << Q_INT64_C(100000) << Q_INT64_C(123000)
                           << Q_INT64_C(-77000);
    QTest::newRow("storno") << Q_INT64_C(23000) << Q_INT64_C(-11500) << Q_INT64_C(11500)
                            << Q_INT64_C(34500);
    // These two rows end exactly on the limits, to show that the overflow check does not strike
    // one step early.
    QTest::newRow("at the top") << maxCount - 1 << Q_INT64_C(1) << maxCount << maxCount - 2;
    QTest::newRow("at the bottom") << minCount + 1 << Q_INT64_C(-1) << minCount << minCount + 2;
}

void TestCurrency::arithmetic()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, sum);
    QFETCH(qint64, difference);

    const Currency x = Currency::fromTenThousandths(a);
    const Currency y = Currency::fromTenThousandths(b);
    QCOMPARE((x + y).tenThousandths(), sum);
    QCOMPARE((x - y).tenThousandths(), difference);
    Currency z = x;
    z += y;
    QCOMPARE(z, Currency::fromTenThousandths(sum));
    // The += above changed z, so it starts again from x.
    z = x;
    z -= y;
    QCOMPARE(z, Currency::fromTenThousandths(difference));
}

void TestCurrency::arithmeticOverflows()
{
    const Currency top = Currency::fromTenThousandths(maxCount);
    const Currency bottom = Currency::fromTenThousandths(minCount);
    const Currency one = Currency::fromTenThousandths(1);
    QVERIFY(overflows([&] { return top + one; }));
    QVERIFY(overflows([&] { return bottom - one; }));
    // Taking away a negative amount can overflow at the top as well.
    QVERIFY(overflows([&] { return top - Currency::fromTenThousandths(-1); }));
    // A += that overflows must leave the total as it was, not half changed or wrapped.
    Currency total = top;
    QVERIFY(overflows([&] { total += one; }));
    QCOMPARE(total, top);
}

void TestCurrency::toDouble()
{
    // QCOMPARE allows doubles a tiny relative difference, so 2.3 need not match to the last bit.
    QCOMPARE(Currency::fromTenThousandths(23000).toDouble(), 2.3);
    QCOMPARE(Currency::fromTenThousandths(-5).toDouble(), -0.0005);
    QCOMPARE(Currency().toDouble(), 0.0);
}

void TestCurrency::runningTotal()
{
    // Two of an article at 1,15, one at 10,00, then one at 1,15 returned.
    Currency total;
    // Each line is rounded to ten-thousandths before it is added, so the float errors do not pile
    // up: 23000 + 100000 - 11500 = 111500.
    total += Currency::fromDouble(static_cast<double>(2.0f * 1.15f));
    total += Currency::fromDouble(static_cast<double>(1.0f * 10.0f));
    total += Currency::fromDouble(static_cast<double>(-1.0f * 1.15f));
    QCOMPARE(total.tenThousandths(), Q_INT64_C(111500));
    QCOMPARE(regional::formatNumber(total.toDouble(), regional::totalPattern), u"11,15"_s);
}

// Needs no window and no database.
QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_currency.moc"
