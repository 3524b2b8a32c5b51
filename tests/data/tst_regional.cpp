/*
 * Pins down how numbers, dates and fixed-width fields are read and written in the regional form,
 * with a decimal comma and points between thousands. Most tests are tables of input and exact
 * expected text, including the refused inputs. Two tests instead run through thousands of values
 * and compare formatNumber with a text built step by step from scaleDecimal. A few join several
 * conversions the way a printed line does, such as the change on a receipt or the price on a
 * label. Infinite values and NaN must raise an overflow failure in each number formatter.
 */
#include "data/failure.h"
#include "data/regional.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;
using namespace zazo;
using namespace zazo::regional;

// Many slots carry the name of the function they test. Inside the class an unqualified parseNumber
// would find the slot, not the function, which is why the bodies write regional:: in spite of the
// using directive.
class TestRegional : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseNumber_data();
    void parseNumber();
    void parseFloat4_data();
    void parseFloat4();
    void formatNumber_data();
    void formatNumber();
    void formatNumberRoundsItsDecimalText_data();
    void formatNumberRoundsItsDecimalText();
    void formatNumberGroupsAndPadsAsTheDecimalText_data();
    void formatNumberGroupsAndPadsAsTheDecimalText();
    void nonFiniteNumbersOverflow_data();
    void nonFiniteNumbersOverflow();
    void alignAt_data();
    void alignAt();
    void changeField_data();
    void changeField();
    void labelPriceLine_data();
    void labelPriceLine();
    void float4Text_data();
    void float4Text();
    void float8Text_data();
    void float8Text();
    void numberText_data();
    void numberText();
    void receiptNumberLines();
    void dateTexts();
    void parseDate_data();
    void parseDate();
    void fields_data();
    void fields();
};

// The comma is the decimal mark and may stand first or last as long as there is a digit beside it.
// Points are accepted only as complete thousands grouping, and spaces only around the number. The
// expected value of a refused text is a filler that the test does not compare.
void TestRegional::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    QTest::newRow("thousands and decimals") << u"1.234,50"_s << true << 1234.5;
    QTest::newRow("spaces and minus") << u"  -12,5 "_s << true << -12.5;
    QTest::newRow("plus") << u"+3"_s << true << 3.0;
    QTest::newRow("zero") << u"0"_s << true << 0.0;
    QTest::newRow("trailing comma") << u"1,"_s << true << 1.0;
    QTest::newRow("leading comma") << u",5"_s << true << 0.5;
    QTest::newRow("signed leading comma") << u"-,5"_s << true << -0.5;
    QTest::newRow("several groups") << u"12.345.678"_s << true << 12345678.0;
    QTest::newRow("grouping without decimals") << u"-1.000"_s << true << -1000.0;
    // This is the form float4Text gives to large numbers, so its output can be read back. The
    // digits it dropped stay lost: 12345678 is written as 1,234568E+07 and returns as 12345680.
    QTest::newRow("float plain text exponent") << u"1,234568E+07"_s << true << 12345680.0;
    QTest::newRow("small exponent") << u"1E-05"_s << true << 1e-5;
    QTest::newRow("lower-case exponent") << u"5e2"_s << true << 500.0;

    // For the grouping to be valid, the first group has one to three digits and each later one
    // exactly three. So 1234.567 fails on its first group, 12.34.567 on its second and 1.234.5 on
    // its last. 1e400 is well formed but too large for a double, and it is refused instead of
    // becoming infinity.
    for (const QString &text :
         {u""_s, u"   "_s, u","_s, u"-"_s, u"+"_s, u"-,"_s, u"abc"_s, u"12a"_s, u"1.5."_s,
          u"1..5"_s, u".5"_s, u"5."_s, u"1,5,3"_s, u"1,,5"_s, u"1,5.3"_s, u"- 5"_s, u"1 000"_s,
          u"--5"_s, u"+-5"_s, u"1E"_s, u"E5"_s, u"1E+"_s, u"1e400"_s, u"0x10"_s, u"1,5 x"_s,
          // A point typed for the decimal comma is no thousands grouping.
          u"2.5"_s, u"0.75"_s, u"1.5"_s, u"12.34.567"_s, u"1234.567"_s, u"1.2345"_s, u"1.234.5"_s,
          u"1.23,5"_s}) {
        QTest::addRow("not a number: \"%s\"", qPrintable(text)) << text << false << 0.0;
    }
}

void TestRegional::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    const std::optional<double> value = regional::parseNumber(text);
    // Whether there is a value is settled first, because reading an empty optional is undefined.
    // QCOMPARE leaves the test when the two differ.
    QCOMPARE(value.has_value(), valid);
    if (valid)
        QCOMPARE(*value, expected);
}

void TestRegional::parseFloat4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<float>("expected");

    QTest::newRow("price") << u"1,15"_s << true << 1.15f;
    QTest::newRow("plain text of a float") << u"8,547009"_s << true << 8.547009f;
    QTest::newRow("near the float limit") << u"3,4E38"_s << true << 3.4e38f;
    // 1E39 fits in a double but exceeds the largest float, about 3.4E38, so the range check has to
    // be made for the narrower type.
    QTest::newRow("beyond a float") << u"1E39"_s << false << 0.0f;
    QTest::newRow("letters") << u"abc"_s << false << 0.0f;
}

void TestRegional::parseFloat4()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(float, expected);

    const std::optional<float> value = regional::parseFloat4(text);
    QCOMPARE(value.has_value(), valid);
    // The floats are compared with == because QCOMPARE allows a small difference between floats.
    // The parsed value has to be the very same float as the literal.
    if (valid)
        QVERIFY2(*value == expected, qPrintable(regional::float4Text(*value)));
}

// Patterns use a point for decimals and a comma for grouping, while the result has them the other
// way round. A 0 is a digit that is always written and a # one that may be missing. A number with
// more digits than the pattern is written in full, never cut.
void TestRegional::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    const QString money = moneyPattern.toString();
    const QString total = totalPattern.toString();
    QTest::newRow("money") << 1234.5 << money << u"1.234,50"_s;
    QTest::newRow("money zero") << 0.0 << money << u"0,00"_s;
    QTest::newRow("money negative") << -1234.5 << money << u"-1.234,50"_s;
    QTest::newRow("money millions") << 12345678.9 << money << u"12.345.678,90"_s;
    QTest::newRow("more digits than the pattern")
        << 1234567890.123 << money << u"1.234.567.890,12"_s;
    QTest::newRow("money 1e15") << 1e15 << money << u"1.000.000.000.000.000,00"_s;
    // Rounding gives the number a fourth integer digit, so the thousands point can only be placed
    // after rounding.
    QTest::newRow("carry into a new group") << 999.995 << money << u"1.000,00"_s;
    QTest::newRow("sum of doubles") << 0.1 + 0.2 << money << u"0,30"_s;
    QTest::newRow("total") << 1234567.891 << total << u"1.234.567,89"_s;
    QTest::newRow("total small") << 12.3 << total << u"12,30"_s;
    QTest::newRow("report") << 1234.5 << u"#,##0.00"_s << u"1.234,50"_s;

    // Halves round away from zero on the decimal text, not on the binary value.
    QTest::newRow("1.005") << 1.005 << money << u"1,01"_s;
    // The double nearest to 2.675 lies slightly below it, and rounding the binary value would give
    // 2,67. Its decimal text is exactly 2.675, a half, which rounds away from zero to 2,68.
    QTest::newRow("2.675") << 2.675 << money << u"2,68"_s;
    QTest::newRow("0.125") << 0.125 << money << u"0,13"_s;
    QTest::newRow("-0.125") << -0.125 << money << u"-0,13"_s;
    // Widened to a double, 1.15f is about 1.149999976, so two pieces come to about 2.29999995.
    // Rounding to two decimals hides that noise.
    QTest::newRow("float line amount")
        << 2.0 * static_cast<double>(1.15f) << u"######0.00"_s << u"2,30"_s;
    QTest::newRow("float price") << static_cast<double>(11.7f) << u"####0.00"_s << u"11,70"_s;

    QTest::newRow("whole 17") << 17.0 << u"#0"_s << u"17"_s;
    QTest::newRow("whole half") << 2.5 << u"#0"_s << u"3"_s;
    QTest::newRow("whole negative half") << -2.5 << u"#0"_s << u"-3"_s;
    QTest::newRow("whole below half") << 0.4 << u"#0"_s << u"0"_s;
    // The sign belongs to the rounded result: a negative value that rounds to zero is written
    // without a minus, here and in the cents row below.
    QTest::newRow("negative rounds to zero") << -0.4 << u"#0"_s << u"0"_s;
    QTest::newRow("negative cents round to zero") << -0.001 << u"###0.00"_s << u"0,00"_s;
    QTest::newRow("no grouping") << 12345.678 << u"###0.00"_s << u"12345,68"_s;
    QTest::newRow("negative change") << -2.7 << u"###0.00"_s << u"-2,70"_s;
    QTest::newRow("tiny") << 1e-20 << u"####0.00"_s << u"0,00"_s;
    // With no 0 before the point, a value below one has no integer digit at all and the text
    // starts with the comma. In the next row three zeros force three digits.
    QTest::newRow("no integer digit asked") << 0.5 << u"#.00"_s << u",50"_s;
    QTest::newRow("leading zeros asked") << 5.0 << u"000"_s << u"005"_s;
}

void TestRegional::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    QCOMPARE(regional::formatNumber(value, pattern), expected);
}

// Most values are formatted straight from the binary; every one of them must give what
// rounding its 15-digit decimal text gives, also next to halves and at the edge of where
// the short way is taken.
void TestRegional::formatNumberRoundsItsDecimalText_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");

    QTest::newRow("thousandths, halves of a cent") << -100.0 << 0.001 << 2;
    // Each row yields 20000 values. This one climbs by 200 in all, from 999999000 to just under
    // 999999200, and the next one starts 50 below a billion and ends about 50 above it.
    QTest::newRow("cents of large amounts") << 999999000.0 << 0.01 << 2;
    QTest::newRow("around a billion") << 1e9 - 50.0 << 0.005 << 2;
    // The first value sits 1e-12 above half a cent. The step is 1e-10 more than a cent, so the
    // distance from the nearest half grows slowly to about 2e-6 by the last value. The next row
    // mirrors this below zero.
    QTest::newRow("just off halves") << 0.005 + 1e-12 << 0.0100000001 << 2;
    QTest::newRow("negative just off halves") << -0.005 - 1e-12 << -0.0100000001 << 2;
    QTest::newRow("sums of tenths") << 0.0 << 0.1 << 2;
    // Steps of 0.25 are exact in binary, so every fourth value is a true half for a pattern
    // without decimals. The run goes from -1000 up to nearly 4000.
    QTest::newRow("whole numbers") << -1000.0 << 0.25 << 0;
    QTest::newRow("three decimals") << 0.0 << 0.0005 << 3;
}

void TestRegional::formatNumberRoundsItsDecimalText()
{
    QFETCH(double, first);
    QFETCH(double, step);
    QFETCH(int, decimals);

    const QString pattern = decimals > 0 ? u"###0."_s + QString(decimals, u'0') : u"#0"_s;
    double value = first;
    // The value is built by repeated addition on purpose: the small binary errors pile up as they
    // would in a sum of amounts.
    for (int i = 0; i < 20000; ++i, value += step) {
        // scaleDecimal gives the sign and the digits of the rounded value with the decimal mark
        // left out. The expected text is put together from these alone, without using
        // formatNumber.
        const ScaledDecimal rounded = scaleDecimal(value, decimals, Rounding::HalfAwayFromZero);
        std::string digits = rounded.digits;
        const auto places = static_cast<std::size_t>(decimals);
        // Small values have fewer digits than decimals, so zeros go in front until one integer
        // digit is there. With two decimals 0.05 has the digits "5", which become "005" and split
        // into "0" and "05", giving 0,05.
        if (digits.size() <= places)
            digits.insert(0, places + 1 - digits.size(), '0');
        QString expected = QString::fromStdString(digits.substr(0, digits.size() - places));
        if (decimals > 0)
            expected += u',' + QString::fromStdString(digits.substr(digits.size() - places));
        if (rounded.negative)
            expected.prepend(u'-');
        QCOMPARE(regional::formatNumber(value, pattern), expected);
    }
}

// The columns beside the pattern spell out what it should mean, so the test does not parse
// patterns itself. A wrong entry in these columns would look like a fault in formatNumber.
void TestRegional::formatNumberGroupsAndPadsAsTheDecimalText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<int>("minIntegerDigits");
    QTest::addColumn<int>("decimals");

    QTest::newRow("report") << u"#,##0.00"_s << true << 1 << 2;
    QTest::newRow("total") << totalPattern.toString() << true << 1 << 2;
    QTest::newRow("grouped whole") << u"#,##0"_s << true << 1 << 0;
    QTest::newRow("no integer digit") << u"#.00"_s << false << 0 << 2;
    QTest::newRow("grouped, no integer digit") << u"#,###.000"_s << true << 0 << 3;
    // Forced zeros are grouped like other digits: 12.3 in this pattern is written 0.000.012,3.
    QTest::newRow("padded and grouped") << u"0,000,000.0"_s << true << 7 << 1;
    QTest::newRow("padded beyond the short way")
        << QString(30, u'0') + u".00"_s << false << 30 << 2;
    QTest::newRow("six decimals") << u"#,##0.000000"_s << true << 1 << 6;
}

// Values from 1e-7 to 1e12, both signs, formatted as their decimal text rounded gives:
// integer digits grouped by three and padded to the pattern's least number.
void TestRegional::formatNumberGroupsAndPadsAsTheDecimalText()
{
    QFETCH(QString, pattern);
    QFETCH(bool, grouped);
    QFETCH(int, minIntegerDigits);
    QFETCH(int, decimals);

    const auto places = static_cast<std::size_t>(decimals);
    for (int i = 0; i < 19000; ++i) {
        // Each value is about 0.23 percent larger in size than the one before, which spreads the
        // 19000 values evenly over the powers of ten. Odd steps are negative, so both signs meet
        // every magnitude.
        const double value = (i % 2 ? -1.0 : 1.0) * std::pow(10.0, i / 1000.0 - 7.0) * 1.2345;
        const ScaledDecimal rounded = scaleDecimal(value, decimals, Rounding::HalfAwayFromZero);
        std::string digits = rounded.digits;
        if (digits.size() <= places)
            digits.insert(0, places + 1 - digits.size(), '0');
        std::string whole = digits.substr(0, digits.size() - places);
        // All leading zeros go first, also when the integer part is nothing but zeros:
        // find_first_not_of then returns npos and the whole string is erased. The next step puts
        // back as many as the pattern demands, which may be none.
        whole.erase(0, whole.find_first_not_of('0'));
        if (whole.size() < static_cast<std::size_t>(minIntegerDigits))
            whole.insert(0, static_cast<std::size_t>(minIntegerDigits) - whole.size(), '0');
        QString expected = rounded.negative ? u"-"_s : QString();
        for (std::size_t k = 0; k < whole.size(); ++k) {
            // A point goes before a digit when the count of digits from there to the end is a
            // multiple of three. For 1234567 that is at k = 1 with six left and at k = 4 with
            // three left, giving 1.234.567. The test on k keeps a point from leading the number.
            if (grouped && k > 0 && (whole.size() - k) % 3 == 0)
                expected += u'.';
            expected += QLatin1Char(whole[k]);
        }
        if (decimals > 0)
            expected += u',' + QString::fromStdString(digits.substr(digits.size() - places));
        QCOMPARE(regional::formatNumber(value, pattern), expected);
    }
}

void TestRegional::nonFiniteNumbersOverflow_data()
{
    QTest::addColumn<double>("value");

    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
}

void TestRegional::nonFiniteNumbersOverflow()
{
    QFETCH(double, value);

    // True only when the call throws a Failure with the Overflow code. A call that returns
    // normally, or fails with another code, gives false and so fails the QVERIFY.
    const auto overflows = [](auto convert) {
        try {
            convert();
        } catch (const Failure &failure) {
            return failure.code() == FailureCode::Overflow;
        }
        return false;
    };
    QVERIFY(overflows([&] { regional::formatNumber(value, moneyPattern); }));
    QVERIFY(overflows([&] { regional::float8Text(value); }));
    // Narrowing to float keeps infinity infinite and NaN a NaN, so the same three rows serve the
    // float formatter too.
    QVERIFY(overflows([&] { regional::float4Text(static_cast<float>(value)); }));
    QVERIFY(overflows([&] { regional::numberText(value); }));
}

// The number of @ signs is the width of the field. Text is set to the right unless the pattern
// starts with "!", which takes no place itself: "!@@@@" makes a field of four. Text longer than
// the field is kept whole, so an amount never loses digits.
void TestRegional::alignAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("right") << u"2,70"_s << u"@@@@@@@"_s << u"   2,70"_s;
    QTest::newRow("exact width") << u"1234,50"_s << u"@@@@@@@"_s << u"1234,50"_s;
    QTest::newRow("longer kept whole") << u"12345,00"_s << u"@@@@@@@"_s << u"12345,00"_s;
    QTest::newRow("empty") << QString() << u"@@@"_s << u"   "_s;
    QTest::newRow("left") << u"17"_s << u"!@@@@"_s << u"17  "_s;
    QTest::newRow("left longer kept whole") << u"12345"_s << u"!@@@"_s << u"12345"_s;
}

void TestRegional::alignAt()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    QCOMPARE(regional::alignAt(text, pattern), expected);
}

void TestRegional::changeField_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("expected");

    QTest::newRow("change") << u"5"_s << u"2,30"_s << u"   2,70"_s;
    QTest::newRow("paid too little") << u"2"_s << u"2,30"_s << u"  -0,30"_s;
    QTest::newRow("total with thousands") << u"2000"_s << u"1.234,50"_s << u" 765,50"_s;
    // 100000 less 0,50 is 99999,50, eight characters for a field of seven. The line gets longer
    // rather than showing a wrong amount.
    QTest::newRow("wider than the field") << u"100000"_s << u"0,50"_s << u"99999,50"_s;
}

void TestRegional::changeField()
{
    QFETCH(QString, paid);
    QFETCH(QString, total);
    QFETCH(QString, expected);

    // The optionals are read without a check, so the texts in the rows must be valid numbers. Paid
    // and total are read from text, and the difference is then formatted and aligned, which joins
    // three of the functions tested above.
    const double change = *regional::parseNumber(paid) - *regional::parseNumber(total);
    QCOMPARE(regional::alignAt(regional::formatNumber(change, u"###0.00"), u"@@@@@@@"), expected);
}

void TestRegional::labelPriceLine_data()
{
    QTest::addColumn<float>("price");
    QTest::addColumn<QString>("expected");

    QTest::newRow("11,7") << 11.7f << u"Cijena Sa PDV   11,70"_s;
    QTest::newRow("zero") << 0.0f << u"Cijena Sa PDV    0,00"_s;
    QTest::newRow("1234,5") << 1234.5f << u"Cijena Sa PDV 1234,50"_s;
    // 10000,00 fills all eight places, so nothing separates it from the words before it. One digit
    // more makes the line longer, and the amount still stays whole.
    QTest::newRow("10000") << 10000.0f << u"Cijena Sa PDV10000,00"_s;
    QTest::newRow("100000") << 100000.0f << u"Cijena Sa PDV100000,00"_s;
}

void TestRegional::labelPriceLine()
{
    QFETCH(float, price);
    QFETCH(QString, expected);

    // The price is a float and is widened for formatNumber. 11.7f becomes about 11.6999998, which
    // two decimals bring back to 11,70.
    const QString field = regional::alignAt(
        regional::formatNumber(static_cast<double>(price), u"####0.00"), u"@@@@@@@@");
    QCOMPARE(u"Cijena Sa PDV"_s + field, expected);
}

// A float is written with at most seven significant digits and no trailing zeros. Numbers that
// need more than seven integer digits, or lie below 0,0001 after rounding, take the exponent form
// with a sign and at least two exponent digits.
void TestRegional::float4Text_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("price without VAT") << 8.547009f << u"8,547009"_s;
    QTest::newRow("whole") << 10.0f << u"10"_s;
    QTest::newRow("half") << 1.5f << u"1,5"_s;
    QTest::newRow("negative") << -3.0f << u"-3"_s;
    QTest::newRow("tenth") << 0.1f << u"0,1"_s;
    QTest::newRow("price") << 1.15f << u"1,15"_s;
    QTest::newRow("three decimals") << 123.456f << u"123,456"_s;
    QTest::newRow("zero") << 0.0f << u"0"_s;
    // Negative zero compares equal to zero and must not show a minus.
    QTest::newRow("negative zero") << -0.0f << u"0"_s;
    QTest::newRow("seven digits") << 9999999.0f << u"9999999"_s;
    QTest::newRow("eight digits") << 12345678.0f << u"1,234568E+07"_s;
    QTest::newRow("1e7") << 1e7f << u"1E+07"_s;
    // 0,0001 as a float lies just below it; rounded to 7 digits it is written plainly.
    QTest::newRow("0,0001") << 0.0001f << u"0,0001"_s;
    QTest::newRow("0,00001") << 0.00001f << u"1E-05"_s;
    QTest::newRow("small with digits") << 0.000012345f << u"1,2345E-05"_s;
    QTest::newRow("large") << 1e38f << u"1E+38"_s;
}

void TestRegional::float4Text()
{
    QFETCH(float, value);
    QFETCH(QString, expected);

    QCOMPARE(regional::float4Text(value), expected);
}

// The same rules as for floats, but with fifteen significant digits. This hides the error in 0.1 +
// 0.2, which a double holds as about 0.30000000000000004.
void TestRegional::float8Text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sum of doubles") << 0.1 + 0.2 << u"0,3"_s;
    QTest::newRow("negative") << -2.5 << u"-2,5"_s;
    QTest::newRow("third") << 1.0 / 3.0 << u"0,333333333333333"_s;
    QTest::newRow("fifteen digits") << 999999999999999.0 << u"999999999999999"_s;
    QTest::newRow("rounded to fifteen") << 123456789012345.6 << u"123456789012346"_s;
    QTest::newRow("1e15") << 1e15 << u"1E+15"_s;
    // The choice between plain and exponent form is made on the rounded number. The value is below
    // 1e15 and would have fifteen integer digits, but rounding to fifteen digits lifts it to 1e15.
    QTest::newRow("rounds up to 1e15") << 999999999999999.9 << u"1E+15"_s;
    QTest::newRow("1e100") << 1e100 << u"1E+100"_s;
    QTest::newRow("0,0001") << 0.0001 << u"0,0001"_s;
    QTest::newRow("0,00001") << 0.00001 << u"1E-05"_s;
    QTest::newRow("1e-100") << 1e-100 << u"1E-100"_s;
    // A 4-byte float widened to 8 bytes shows its binary noise: float columns want
    // float4Text.
    QTest::newRow("widened float") << static_cast<double>(1.15f) << u"1,14999997615814"_s;
}

void TestRegional::float8Text()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(regional::float8Text(value), expected);
}

// The first character is the place of the sign, a space for zero and positive numbers, and one
// space always follows the number. So 5 is three characters wide, and so is -5.
void TestRegional::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("positive") << 5.0 << u" 5 "_s;
    QTest::newRow("negative") << -5.0 << u"-5 "_s;
    QTest::newRow("fraction") << 2.5 << u" 2,5 "_s;
    QTest::newRow("zero") << 0.0 << u" 0 "_s;
    QTest::newRow("negative zero") << -0.0 << u" 0 "_s;
    QTest::newRow("largest receipt number") << 32767.0 << u" 32767 "_s;
}

void TestRegional::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(regional::numberText(value), expected);
}

// The spaces in these lines come from numberText, not from the words around it. "Racun broj " ends
// in a space and " 7 " starts with one, hence the two spaces. Trimming the numbers would change
// the printed lines.
void TestRegional::receiptNumberLines()
{
    QCOMPARE(u"Racun broj "_s + regional::numberText(7) + u'/' + regional::numberText(12),
             u"Racun broj  7 / 12 "_s);
    QCOMPARE(u"Racuni"_s + regional::numberText(5) + u'1' + u" -" + regional::numberText(5) +
                 regional::numberText(2),
             u"Racuni 5 1 - 5  2 "_s);
}

void TestRegional::dateTexts()
{
    const QDate may17(2010, 5, 17);
    QCOMPARE(dateText(may17), u"17.05.2010"_s);
    QCOMPARE(dateText(QDate(2024, 1, 3)), u"03.01.2024"_s);
    // An invalid date gives an empty text, in both date forms, and so does an invalid time below.
    // Midnight is a valid time and must be written out as 00:00:00.
    QCOMPARE(dateText(QDate()), QString());
    QCOMPARE(reportDateText(may17), u"2010 05 17"_s);
    QCOMPARE(reportDateText(QDate()), QString());
    QCOMPARE(timeText(QTime(14, 5, 9)), u"14:05:09"_s);
    QCOMPARE(timeText(QTime(0, 0)), u"00:00:00"_s);
    QCOMPARE(timeText(QTime()), QString());
}

// Day and month may have one or two digits, and the year two or four. Two-digit years up to 29
// belong to the 2000s and those from 30 on to the 1900s, so 1.5.29 is in 2029 and 1.5.30 in 1930.
void TestRegional::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("full") << u"17.05.2010"_s << QDate(2010, 5, 17);
    QTest::newRow("short day and month") << u"1.5.2010"_s << QDate(2010, 5, 1);
    QTest::newRow("spaces around") << u" 1.5.2010 "_s << QDate(2010, 5, 1);
    QTest::newRow("leap day") << u"29.02.2024"_s << QDate(2024, 2, 29);
    QTest::newRow("two-digit year 10") << u"1.5.10"_s << QDate(2010, 5, 1);
    QTest::newRow("two-digit year 29") << u"1.5.29"_s << QDate(2029, 5, 1);
    QTest::newRow("two-digit year 30") << u"1.5.30"_s << QDate(1930, 5, 1);
    QTest::newRow("two-digit year 99") << u"1.5.99"_s << QDate(1999, 5, 1);
    QTest::newRow("two-digit year 00") << u"1.5.00"_s << QDate(2000, 5, 1);

    // The text must be a real calendar day, so 29.02.2023 is refused. Spaces are allowed around
    // the date but not inside it, and neither another separator nor a point at the end is taken.
    // The invalid QDate in these rows stands for "no value" in the test.
    for (const QString &text :
         {u""_s, u"17.05"_s, u"17/05/2010"_s, u"17-05-2010"_s, u"17.05.2010."_s, u"31.02.2024"_s,
          u"29.02.2023"_s, u"17.13.2010"_s, u"0.5.2010"_s, u"17.05.201"_s, u"17.05.20100"_s,
          u"017.05.2010"_s, u"a.5.2010"_s, u"+1.5.2010"_s, u"1.5.0050"_s, u"1. 5.2010"_s}) {
        QTest::addRow("not a date: \"%s\"", qPrintable(text)) << text << QDate();
    }
}

void TestRegional::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);

    const std::optional<QDate> date = regional::parseDate(text);
    QCOMPARE(date.has_value(), expected.isValid());
    if (date)
        QCOMPARE(*date, expected);
}

// These fields have exactly the given width, unlike alignAt, which lets long text run over. Both
// kinds keep the beginning of a text that is too long: "abcdef" in three places is "abc" also when
// set to the right. They differ only in the side on which short text is padded.
void TestRegional::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("right");

    QTest::newRow("padded") << u"abc"_s << 5 << u"abc  "_s << u"  abc"_s;
    QTest::newRow("cut") << u"abcdef"_s << 3 << u"abc"_s << u"abc"_s;
    QTest::newRow("exact") << u"abc"_s << 3 << u"abc"_s << u"abc"_s;
    QTest::newRow("empty text") << QString() << 2 << u"  "_s << u"  "_s;
    QTest::newRow("zero width") << u"abc"_s << 0 << QString() << QString();
    QTest::newRow("article name of 30")
        << u"Sok od jabuke 1 l tetrapak bio"_s << 22 << u"Sok od jabuke 1 l tetr"_s
        << u"Sok od jabuke 1 l tetr"_s;
}

void TestRegional::fields()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, fixed);
    QFETCH(QString, right);

    QCOMPARE(fixedField(text, width), fixed);
    QCOMPARE(rightField(text, width), right);
}

// Only text, numbers and dates are handled, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestRegional)
#include "tst_regional.moc"
