/*
 * Checks the VAT arithmetic: the VAT contained in a gross amount, the VAT in a unit price, and
 * prices converted either way. Most results are compared as text with a decimal comma, as the
 * regional formats give it, so differences too small to show do not count. The table tests take
 * their rows from the function of the same name ending in _data, while the last two tests check
 * the failure codes for a zero divisor and for results too large for a float. printoutSummary does
 * the summing itself and calls the library only for each step.
 */
#include "data/failure.h"
#include "data/regional.h"
#include "data/vat.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

class TestVat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void vatContained_data();
    void vatContained();
    void vatPerUnit_data();
    void vatPerUnit();
    void printoutSummary_data();
    void printoutSummary();
    void priceWithoutVat_data();
    void priceWithoutVat();
    void priceWithVat_data();
    void priceWithVat();
    void rateOfMinus100();
    void floatOverflow();
};

namespace {

// No thousands separator here, unlike the pattern in vatPerUnit. Rounding to cents happens in this
// text only; the value passed in stays as it was.
QString cents(double value)
{
    return regional::formatNumber(value, u"###0.00");
}

// Returns 0 when the operation throws no Failure, so a missing failure shows up as a wrong code.
// The operation's result is dropped, and other exceptions pass through to Qt Test.
qint32 failureCode(auto operation)
{
    try {
        operation();
    } catch (const Failure &failure) {
        return failure.code();
    }
    return 0;
}

} // namespace

void TestVat::vatContained_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("expected");

    QTest::newRow("11,70 at 17") << 11.70 << 17.0 << u"1,70"_s;
    // 3.00 * 17 / 117 = 0.4359, which rounds to 0,44.
    QTest::newRow("3,00 at 17") << 3.00 << 17.0 << u"0,44"_s;
    QTest::newRow("2,30 at 17") << 2.30 << 17.0 << u"0,33"_s;
    // The same amount as the row above with the sign turned, so a storno takes back exactly the
    // VAT of its sale.
    QTest::newRow("storno") << -2.30 << 17.0 << u"-0,33"_s;
    QTest::newRow("10,00 at 17") << 10.0 << 17.0 << u"1,45"_s;
    QTest::newRow("zero rate") << 100.0 << 0.0 << u"0,00"_s;
}

void TestVat::vatContained()
{
    QFETCH(double, gross);
    QFETCH(double, rate);
    QFETCH(QString, expected);

    QCOMPARE(cents(vat::vatContained(gross, rate)), expected);
}

void TestVat::vatPerUnit_data()
{
    QTest::addColumn<float>("unitPrice");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("withoutVat");

    QTest::newRow("11,70 at 17") << 11.70f << 17.0 << u"1,70"_s << u"10,00"_s;
    // 1.15 * 17 / 117 = 0.1671 gives 0,17, and the remainder 0.9829 gives 0,98; the two still add
    // up to 1,15.
    QTest::newRow("1,15 at 17") << 1.15f << 17.0 << u"0,17"_s << u"0,98"_s;
    QTest::newRow("zero rate") << 5.0f << 0.0 << u"0,00"_s << u"5,00"_s;
}

void TestVat::vatPerUnit()
{
    QFETCH(float, unitPrice);
    QFETCH(double, rate);
    QFETCH(QString, vat);
    QFETCH(QString, withoutVat);

    // The price is widened from float first, so 1.15f enters the sum as slightly less than 1.15.
    const double price = unitPrice;
    const double perUnit = vat::vatPerUnit(price, rate);
    QCOMPARE(regional::formatNumber(perUnit, u"#,##0.00"), vat);
    QCOMPARE(regional::formatNumber(price - perUnit, u"#,##0.00"), withoutVat);
}

// The summary line of the receipt and the closing report: each line's value is printed
// with two decimals and read back before its VAT is taken, while the total adds the
// unrounded values.
void TestVat::printoutSummary_data()
{
    QTest::addColumn<QList<float>>("quantities");
    QTest::addColumn<QList<float>>("prices");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("total");

    QTest::newRow("2 x 1,15") << QList<float>{2} << QList<float>{1.15f} << u"1,97"_s << u"0,33"_s
                              << u"2,30"_s;
    QTest::newRow("2 x 1,50") << QList<float>{2} << QList<float>{1.50f} << u"2,56"_s << u"0,44"_s
                              << u"3,00"_s;
    // The VAT parts 0.3342 and 1.4530 add up to 1.7872, printed 1,79; 12.30 - 1.7872 = 10.5128,
    // printed 10,51.
    QTest::newRow("two receipts") << QList<float>{2, 1} << QList<float>{1.15f, 10.0f} << u"10,51"_s
                                  << u"1,79"_s << u"12,30"_s;
    QTest::newRow("sale and storno")
        << QList<float>{2, -2} << QList<float>{1.15f, 1.15f} << u"0,00"_s << u"0,00"_s << u"0,00"_s;
}

void TestVat::printoutSummary()
{
    QFETCH(QList<float>, quantities);
    QFETCH(QList<float>, prices);
    QFETCH(QString, net);
    QFETCH(QString, vat);
    QFETCH(QString, total);

    double t = 0;
    double p = 0;
    for (qsizetype i = 0; i < quantities.size(); ++i) {
        const double value = static_cast<double>(quantities[i]) * static_cast<double>(prices[i]);
        // 2 x 1.15f comes to slightly less than 2.30, but the field holds 2,30 and the VAT is
        // taken from that. parseNumber has to accept the field with whatever padding alignAt adds,
        // since its result is used directly.
        const QString valueField =
            regional::alignAt(regional::formatNumber(value, u"######0.00"), u"@@@@@@@@@@");
        p += vat::vatContained(*regional::parseNumber(valueField), 17.0);
        t += value;
    }
    // The net is the difference of the two running sums and is rounded only here, not line by
    // line.
    QCOMPARE(cents(t - p), net);
    QCOMPARE(cents(p), vat);
    QCOMPARE(cents(t), total);
}

void TestVat::priceWithoutVat_data()
{
    QTest::addColumn<float>("priceWithVat");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("expected");

    // 10 / 1.17 = 8.5470085, given with seven significant digits; the rows below show that
    // trailing zeros are dropped.
    QTest::newRow("10 at 17") << 10.0f << 17.0 << u"8,547009"_s;
    QTest::newRow("11,70 at 17") << 11.70f << 17.0 << u"10"_s;
    QTest::newRow("1,15 at 17") << 1.15f << 17.0 << u"0,982906"_s;
    QTest::newRow("100 at 25") << 100.0f << 25.0 << u"80"_s;
    QTest::newRow("negative price") << -11.70f << 17.0 << u"-10"_s;
    QTest::newRow("zero rate") << 11.70f << 0.0 << u"11,7"_s;
}

void TestVat::priceWithoutVat()
{
    QFETCH(float, priceWithVat);
    QFETCH(double, rate);
    QFETCH(QString, expected);

    QCOMPARE(regional::float4Text(vat::priceWithoutVat(priceWithVat, rate)), expected);
}

void TestVat::priceWithVat_data()
{
    QTest::addColumn<float>("priceWithoutVat");
    QTest::addColumn<double>("rate");
    QTest::addColumn<float>("expected");
    QTest::addColumn<QString>("money");

    QTest::newRow("10 at 17") << 10.0f << 17.0 << 11.7f << u"11,70"_s;
    // The VAT and the sum are each rounded to a float: one float step above 10.
    QTest::newRow("8,547009 at 17") << 8.547009f << 17.0 << 10.000001f << u"10,00"_s;
    QTest::newRow("100 at 25") << 100.0f << 25.0 << 125.0f << u"125,00"_s;
    QTest::newRow("zero rate") << 10.0f << 0.0 << 10.0f << u"10,00"_s;
    QTest::newRow("zero price") << 0.0f << 17.0 << 0.0f << u"0,00"_s;
}

void TestVat::priceWithVat()
{
    QFETCH(float, priceWithoutVat);
    QFETCH(double, rate);
    QFETCH(float, expected);
    QFETCH(QString, money);

    const float price = vat::priceWithVat(priceWithoutVat, rate);
    // Compared with == because QCOMPARE treats nearby floats as equal and would accept 10 for
    // 10.000001. Nine digits in the message are enough to tell any two floats apart.
    QVERIFY2(price == expected, qPrintable(QString::number(price, 'g', 9)));
    QCOMPARE(regional::money(static_cast<double>(price)), money);
}

void TestVat::rateOfMinus100()
{
    // Taking VAT out divides by 1 + rate / 100, which is zero at this rate; the caller must get a
    // failure code, not an infinity.
    QCOMPARE(failureCode([] { vat::vatContained(10.0, -100.0); }), FailureCode::DivisionByZero);
    QCOMPARE(failureCode([] { vat::vatPerUnit(10.0, -100.0); }), FailureCode::DivisionByZero);
    QCOMPARE(failureCode([] { vat::priceWithoutVat(10.0f, -100.0); }), FailureCode::DivisionByZero);
    // Adding VAT divides by nothing but 100: the VAT cancels the price.
    QCOMPARE(vat::priceWithVat(10.0f, -100.0), 0.0f);
}

void TestVat::floatOverflow()
{
    // The divisor is 0.001, so the result would be 3e41, above the float limit of about 3.4e38.
    QCOMPARE(failureCode([] { vat::priceWithoutVat(3e38f, -99.9); }), FailureCode::Overflow);
    // Here the VAT alone, 6e38, is too large for a float.
    QCOMPARE(failureCode([] { vat::priceWithVat(3e38f, 200.0); }), FailureCode::Overflow);
    // The VAT of 5.1e37 fits, but the sum of 3.51e38 does not.
    QCOMPARE(failureCode([] { vat::priceWithVat(3e38f, 17.0); }), FailureCode::Overflow);
    // The VAT would be only 1e37, but the rate itself is beyond a float, and that too must be
    // refused.
    QCOMPARE(failureCode([] { vat::priceWithVat(1.0f, 1e39); }), FailureCode::Overflow);
}

QTEST_GUILESS_MAIN(TestVat)
#include "tst_vat.moc"
