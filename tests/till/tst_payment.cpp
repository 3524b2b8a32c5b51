/*
 * Table-driven check of the text shown for the change at the till: amount paid minus receipt
 * total. Amounts go in as typed, with a decimal comma and optional thousands dots. Each row of the
 * data function runs the test function once.
 */
#include "till/payment.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPayment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeText_data();
    void changeText();
};

void TestPayment::changeText_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("change"); // empty: no change shown

    // 50 - 37,40 = 12,60, padded on the left to seven characters.
    QTest::newRow("change due") << u"50"_s << u"37,40"_s << u"  12,60"_s;
    QTest::newRow("too little paid") << u"30"_s << u"37,40"_s << u"  -7,40"_s;
    QTest::newRow("total with thousands") << u"2000"_s << u"1.234,50"_s << u" 765,50"_s;
    QTest::newRow("paid with thousands") << u"2.000"_s << u"1.234,50"_s << u" 765,50"_s;
    QTest::newRow("exact amount") << u"37,40"_s << u"37,40"_s << u"   0,00"_s;
    // 123456 - 0,50 needs nine characters: the text grows past seven and isn't cut.
    QTest::newRow("longer than the field") << u"123456"_s << u"0,5"_s << u"123455,50"_s;
    // A negative total is money owed back: 0 - (-2,50) = 2,50.
    QTest::newRow("storno receipt") << u"0"_s << u"-2,50"_s << u"   2,50"_s;
    QTest::newRow("comma typed last") << u"50,"_s << u"37,40"_s << u"  12,60"_s;
    QTest::newRow("lone comma") << u","_s << u"37,40"_s << QString();
    QTest::newRow("lone minus") << u"-"_s << u"37,40"_s << QString();
    QTest::newRow("letters") << u"5a"_s << u"37,40"_s << QString();
    QTest::newRow("nothing paid") << QString() << u"37,40"_s << QString();
    QTest::newRow("no total") << u"50"_s << QString() << QString();
}

void TestPayment::changeText()
{
    QFETCH(QString, paid);
    QFETCH(QString, total);
    QFETCH(QString, change);

    // A missing result and an empty text both compare equal to an empty expectation.
    QCOMPARE(zazo::till::changeText(paid, total).value_or(QString()), change);
}

QTEST_APPLESS_MAIN(TestPayment)

#include "tst_payment.moc"
