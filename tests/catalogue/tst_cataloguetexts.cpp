/*
 * Checks pure text functions: price conversion with and without VAT, the lines of a shelf label,
 * and the pattern for a LIKE search. Each test except labelLines() takes its input and expected
 * output from the _data() function of the same name. Unreadable or impossible prices must throw
 * zazo::Failure with a given code instead of returning text. The tests share no state and may run
 * in any order.
 */
#include "catalogue/articleprices.h"
#include "catalogue/shelflabel.h"
#include "data/articlesearch.h"
#include "data/failure.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The texts article maintenance computes without a database: the two price fields, the
// shelf label and the lookup's LIKE pattern.
class TestCatalogueTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prices_data();
    void prices();
    void unreadablePrices_data();
    void unreadablePrices();
    void labelPriceLine_data();
    void labelPriceLine();
    void labelLines();
    void containsPattern_data();
    void containsPattern();
};

void TestCatalogueTexts::prices_data()
{
    QTest::addColumn<bool>("fromWithoutVat");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("expected");

    // 10 × 1.17 = 11.7, shown with two decimals because this is the price with VAT.
    QTest::newRow("10 at 17 % with VAT") << true << u"10"_s << u"17"_s << u"11,70"_s;
    QTest::newRow("thousands grouped") << true << u"1000"_s << u"17"_s << u"1.170,00"_s;
    QTest::newRow("no VAT") << true << u"2,5"_s << u"0"_s << u"2,50"_s;
    QTest::newRow("11,70 without VAT") << false << u"11,70"_s << u"17"_s << u"10"_s;
    // 10 / 1.17 = 8.5470085…, kept to seven significant digits. The price without VAT is not cut
    // to two decimals, and a whole result such as 10 gets none.
    QTest::newRow("10 without VAT") << false << u"10"_s << u"17"_s << u"8,547009"_s;
    // The point groups thousands, so the price is 1170 and 1170 / 1.17 = 1000.
    QTest::newRow("price with a point read as thousands")
        << false << u"1.170"_s << u"17"_s << u"1000"_s;
}

void TestCatalogueTexts::prices()
{
    QFETCH(bool, fromWithoutVat);
    QFETCH(QString, price);
    QFETCH(QString, rate);
    QFETCH(QString, expected);
    QCOMPARE(fromWithoutVat ? zazo::prices::withVatText(price, rate)
                            : zazo::prices::withoutVatText(price, rate),
             expected);
}

void TestCatalogueTexts::unreadablePrices_data()
{
    QTest::addColumn<bool>("fromWithoutVat");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("code");

    QTest::newRow("two commas in the price") << true << u"1,,5"_s << u"17"_s << 13;
    QTest::newRow("signs in the rate") << false << u"10"_s << u"1+7"_s << 13;
    // A rate of -100 makes the divisor 1 + rate / 100 zero, so the price cannot be computed.
    QTest::newRow("rate of -100") << false << u"10"_s << u"-100"_s << 11;
    // The largest 4-byte float is about 3.4E+38, so 1E+39 is readable as a number but out of
    // range.
    QTest::newRow("beyond a 4-byte float") << true << u"1E+39"_s << u"17"_s << 6;
}

void TestCatalogueTexts::unreadablePrices()
{
    QFETCH(bool, fromWithoutVat);
    QFETCH(QString, price);
    QFETCH(QString, rate);
    QFETCH(int, code);
    try {
        fromWithoutVat ? zazo::prices::withVatText(price, rate)
                       : zazo::prices::withoutVatText(price, rate);
        // Reached only if the call returned normally; a thrown Failure goes to the handler below.
        QFAIL("the texts were read as numbers");
    } catch (const zazo::Failure &failure) {
        QCOMPARE(failure.code(), code);
    }
}

void TestCatalogueTexts::labelPriceLine_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("line");

    // 11.7f widened to double is about 11.6999998, and the label must still show 11,70.
    QTest::newRow("11,7") << double(11.7f) << u"Cijena Sa PDV   11,70"_s;
    QTest::newRow("1234,5") << 1234.5 << u"Cijena Sa PDV 1234,50"_s;
    QTest::newRow("0") << 0.0 << u"Cijena Sa PDV    0,00"_s;
    // The price is right-aligned in eight characters after the caption. 10000,00 fills them
    // exactly and leaves no space; the longer 123456,00 below pushes the line wider instead of
    // being cut.
    QTest::newRow("10000") << 10000.0 << u"Cijena Sa PDV10000,00"_s;
    QTest::newRow("longer than the field") << 123456.0 << u"Cijena Sa PDV123456,00"_s;
}

void TestCatalogueTexts::labelPriceLine()
{
    QFETCH(double, price);
    QFETCH(QString, line);
    QCOMPARE(zazo::shelfLabelLines(u"1"_s, u"kom"_s, u"x"_s, price).at(5), line);
}

void TestCatalogueTexts::labelLines()
{
    const QString rule(35, u'-');
    const QStringList lines =
        zazo::shelfLabelLines(u"1234567890123"_s, u"kom"_s, u"Čokolada šumska"_s, 2.5);
    QCOMPARE(lines, (QStringList{rule, u"1234567890123  kom"_s, QString(), u"Čokolada šumska"_s,
                                 QString(), u"Cijena Sa PDV    2,50"_s, rule}));
    // 13 characters of code, two spaces and three of unit make 18.
    QCOMPARE(lines.at(1).size(), 18);
}

void TestCatalogueTexts::containsPattern_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("pattern");

    // An empty fragment gives %%, which matches any text, so an empty search restricts nothing.
    QTest::newRow("empty") << QString() << u"%%"_s;
    QTest::newRow("apostrophe") << u"O'B"_s << u"%O'B%"_s;
    // Each wildcard gets a backslash in front so that LIKE compares it as an ordinary character.
    // The C++ literal doubles that backslash, so the pattern itself reads %10\%\_%.
    QTest::newRow("wildcards taken literally") << u"10%_"_s << u"%10\\%\\_%"_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"%a\\\\b%"_s;
}

void TestCatalogueTexts::containsPattern()
{
    QFETCH(QString, fragment);
    QFETCH(QString, pattern);
    QCOMPARE(zazo::containsPattern(fragment), pattern);
}

QTEST_APPLESS_MAIN(TestCatalogueTexts)
#include "tst_cataloguetexts.moc"
