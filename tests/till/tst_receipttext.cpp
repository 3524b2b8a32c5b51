/*
 * Checks the printed receipt line by line: each test builds a receipt in memory, asks it for its
 * text as a list of lines and compares whole lines, column padding included. Nearly every test
 * starts from one sample receipt and changes only the fields it is about. Most look lines up by
 * fixed position, so adding or removing a line in the layout shifts the indexes used throughout.
 * Two tests go on to the encoded bytes, and the last reads the heading back through the
 * application settings.
 */
#include "till/receipttext.h"

#include "data/failure.h"
#include "data/printoutfile.h"
#include "data/settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace zazo;
using printout::SaleLine;

namespace {

// Quantities and prices are stored as 4-byte floats; the till reads them back as such.
SaleLine item(const QString &code, const QString &name, float quantity, float price,
              std::optional<double> rate)
{
    SaleLine line;
    line.code = code;
    line.name = name;
    line.unit = QStringLiteral("kom");
    line.quantity = quantity;
    line.unitPrice = price;
    line.catalogueRate = rate;
    // The line's own rate is 17 in every row, so a test can tell it apart from the catalogue rate
    // by passing 0 or nothing for the latter.
    line.storedRate = 17;
    return line;
}

// The base receipt has one item, 2 x 1,15 = 2,30, and leaves the paid and change texts empty. With
// one item and no paid amount the text has 36 lines, which is what the fixed positions in the
// tests below count on.
ReceiptText mostarReceipt()
{
    ReceiptText receipt;
    receipt.seller.town = QStringLiteral("Mostar");
    receipt.seller.address = QStringLiteral("Kralja Tvrtka 5");
    receipt.seller.vatNumber = QStringLiteral("PDV 227001230006");
    receipt.seller.vatNote = QStringLiteral("Obveznik PDV-a");
    receipt.documentNumber = 7;
    receipt.receiptNumber = 12;
    receipt.date = QDate(2026, 12, 20);
    // The single-digit minute and second show that the time is padded with zeros, as 14:05:09.
    receipt.timeOfDay = QTime(14, 5, 9);
    receipt.operatorName = QStringLiteral("Amra");
    receipt.items = {item(QStringLiteral("1001"), QStringLiteral("Coca-Cola 0,5l"), 2, 1.15f, 17)};
    return receipt;
}

// Forty characters is also the width of an item's first line: code 13, space, name 22, space, unit
// 3.
const QString rule40 = QString(40, u'-');

} // namespace

// Each name() with a name_data() beside it runs once per row of that table. The class is declared
// in a .cpp file, so the moc output has to be included after it, at the end.
class TestReceiptText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeReceipt()
    {
        // Prices include the tax, so it is taken out of the total: 2,30 x 17 / 117 = 0,33, leaving
        // 1,97 without it. The paid text "5" comes out as 5,00. This is the full 37-line layout,
        // the one to consult when an index elsewhere needs explaining.
        ReceiptText receipt = mostarReceipt();
        receipt.paidText = QStringLiteral("5");
        receipt.changeText = QStringLiteral("2,70");
        receipt.payment = PaymentMethod::Card;
        const QStringList expected{
            QStringLiteral("Dodarez ud avidizovizad KORVEL dd"),
            QStringLiteral(" "),
            QStringLiteral("       MOTEL ZAVLIC"),
            QStringLiteral("Mostar"),
            QStringLiteral("Kralja Tvrtka 5"),
            QStringLiteral("PDV 227001230006"),
            QStringLiteral("Obveznik PDV-a"),
            QStringLiteral("Racun broj  7 / 12 "),
            QStringLiteral("Mostar, 20.12.2026            14:05:09"),
            QStringLiteral(" "),
            rule40,
            QStringLiteral("Sifra artikla Naziv artikla         j.m."),
            QStringLiteral("%Pdv Izn.pdv. Kolicina Cijena Vrijednost(KM)"),
            rule40,
            QStringLiteral("1001          Coca-Cola 0,5l         kom"),
            QStringLiteral("17    0,33     2,00     1,15       2,30"),
            rule40,
            QStringLiteral("               Za platiti (KM)      2,30"),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral("%Pdv   Vr.bez pdv  Izn.pdv.  Vr.sa pdv"),
            rule40,
            QStringLiteral("17       1,97       0,33         2,30"),
            rule40,
            QStringLiteral(" "),
            QStringLiteral("Uplata(KM)   5,00     Kusur(KM)   2,70"),
            QStringLiteral(" "),
            QStringLiteral("Operater: Amra - Zazo.1"),
            QStringLiteral(" "),
            QStringLiteral("Nacin placanja: Kartica"),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral("           HVALA NA POSJETI !       "),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral(" "),
            QStringLiteral(" "),
        };
        QCOMPARE(receipt.text(), expected);
    }

    void bytesInTheCodePage()
    {
        // The letters outside ASCII are spread over the town, address, operator and item name, so
        // every kind of field passes through the encoder.
        ReceiptText receipt = mostarReceipt();
        receipt.seller.town = QStringLiteral("Čapljina");
        receipt.seller.address = QStringLiteral("Đure Đakovića 3, ćošak");
        receipt.operatorName = QStringLiteral("Šemsa Žujo");
        receipt.items.front().name = QStringLiteral("Žvakaće šećer");
        const QByteArray bytes = encodePrintout(receipt.text());
        // Each such letter becomes a single byte. The literals are split after some escapes
        // because a hex escape takes in every hex digit that follows: "\xc8apljina" would swallow
        // the "a" as well.
        QVERIFY(bytes.startsWith("Dodarez ud avidizovizad KORVEL dd\r\n \r\n       MOTEL ZAVLIC\r\n"
                                 "\xc8"
                                 "apljina\r\n"
                                 "\xd0ure \xd0"
                                 "akovi\xe6"
                                 "a 3, \xe6o\x9a"
                                 "ak\r\n"));
        QVERIFY(bytes.contains("\r\n\xc8"
                               "apljina, 20.12.2026            14:05:09\r\n"));
        // The name has 13 characters and still fills its 22 columns, so padding counts characters,
        // and one byte per character keeps the unit in its column.
        QVERIFY(bytes.contains("\r\n1001          \x8evaka\xe6"
                               "e \x9a"
                               "e\xe6"
                               "er          kom\r\n"));
        QVERIFY(bytes.contains("\r\nOperater: \x8a"
                               "emsa \x8eujo - Zazo.1\r\n"));
        QVERIFY(bytes.endsWith("\r\n           HVALA NA POSJETI !       \r\n \r\n \r\n \r\n \r\n"));
        // Both counts equal the number of lines: every line, the last included, ends in CR LF, and
        // no line feed stands without its carriage return.
        QCOMPARE(bytes.count("\r\n"), receipt.text().size());
        QCOMPARE(bytes.count('\n'), receipt.text().size());
    }

    void itemLines_data()
    {
        QTest::addColumn<SaleLine>("line");
        QTest::addColumn<QStringList>("expected");

        // The code has 14 digits and loses its last one; the name stops at "s lje". Both are cut
        // rather than allowed to push the unit out of its column.
        QTest::newRow("name cut to 22, code to 13")
            << item(QStringLiteral("38700000012345"),
                    QStringLiteral("Cokoladni desert s ljesnjacima"), 1, 2.5f, 17)
            << QStringList{QStringLiteral("3870000001234 Cokoladni desert s lje kom"),
                           QStringLiteral("17    0,36     1,00     2,50       2,50")};
        // A negative quantity carries its sign into the tax and the value: -11,70 x 17 / 117 =
        // -1,70. The unit price stays positive.
        QTest::newRow("storno") << item(QStringLiteral("2002"), QStringLiteral("Kafa"), -1, 11.7f,
                                        17)
                                << QStringList{
                                       QStringLiteral("2002          Kafa                   kom"),
                                       QStringLiteral("17   -1,70    -1,00    11,70     -11,70")};
        // A catalogue rate of 0 is a real rate, not a missing one. Treating it as absent would
        // bring in the line's own 17 and print a tax of 0,22 here.
        QTest::newRow("zero rate")
            << item(QStringLiteral("3003"), QStringLiteral("Marka"), 3, 0.5f, 0)
            << QStringList{QStringLiteral("3003          Marka                  kom"),
                           QStringLiteral(" 0    0,00     3,00     0,50       1,50")};
        QTest::newRow("zero quantity kept by the End key")
            << item(QStringLiteral("3003"), QStringLiteral("Marka"), 0, 0.5f, 0)
            << QStringList{QStringLiteral("3003          Marka                  kom"),
                           QStringLiteral(" 0    0,00     0,00     0,50       0,00")};
        // With no catalogue rate the line's own 17 is used: 11,70 x 17 / 117 = 1,70. The missing
        // name and unit still take up their columns, so the first line is the code and 36 spaces.
        SaleLine gone = item(QStringLiteral("4004"), QString(), 1, 11.7f, std::nullopt);
        gone.unit.clear();
        QTest::newRow("article gone: the line's own rate")
            << gone
            << QStringList{u"4004" + QString(36, u' '),
                           QStringLiteral("17    1,70     1,00    11,70      11,70")};
    }

    void itemLines()
    {
        QFETCH(SaleLine, line);
        QFETCH(QStringList, expected);
        ReceiptText receipt = mostarReceipt();
        receipt.items = {line};
        QCOMPARE(receipt.text().mid(14, 2), expected);
        QCOMPARE(receipt.text().at(16), rule40);
    }

    void totals_data()
    {
        QTest::addColumn<QList<SaleLine>>("items");
        QTest::addColumn<QString>("toPay");
        QTest::addColumn<QString>("summary");

        const SaleLine chocolate =
            item(QStringLiteral("1001"), QStringLiteral("Milka"), 2, 1.15f, 17);
        // Placed second, this untaxed item sets the printed rate to 0, yet the tax column still
        // holds the 0,33 of the first item: 12,30 - 0,33 = 11,97.
        const SaleLine stamp = item(QStringLiteral("3003"), QStringLiteral("Marka"), 1, 10.0f, 0);
        const SaleLine half = item(QStringLiteral("5005"), QStringLiteral("Sir"), 0.5f, 1.15f, 17);
        SaleLine returned = chocolate;
        returned.quantity = -2;

        // The summary's rate is that of the last line, whatever the others were.
        QTest::newRow("rate of the last line")
            << QList<SaleLine>{chocolate, stamp} << QStringLiteral("     12,30")
            << QStringLiteral("0       11,97       0,33        12,30");
        // Each line is worth just under 0,575 and prints as 0,57, which would add up to 1,14. The
        // total is summed from the unrounded values and gives 1,15; the tax likewise gives 0,17,
        // not 2 x 0,08.
        QTest::newRow("total before the cents of each line")
            << QList<SaleLine>{half, half} << QStringLiteral("      1,15")
            << QStringLiteral("17       0,98       0,17         1,15");
        QTest::newRow("storno cancels the sale")
            << QList<SaleLine>{chocolate, returned} << QStringLiteral("      0,00")
            << QStringLiteral("17       0,00       0,00         0,00");
    }

    void totals()
    {
        QFETCH(QList<SaleLine>, items);
        QFETCH(QString, toPay);
        QFETCH(QString, summary);
        ReceiptText receipt = mostarReceipt();
        receipt.items = items;
        const QStringList text = receipt.text();
        // Every item takes three lines, its two text lines and a rule, so everything below the
        // items moves down by three for each one. With one item the total is at 17 and the summary
        // at 22.
        QCOMPARE(text.at(14 + 3 * items.size()), u"               Za platiti (KM)" + toPay);
        QCOMPARE(text.at(19 + 3 * items.size()), summary);
    }

    // The counterpart of the total above: 1.15f is slightly less than 1,15, so half of it falls
    // below 0,575 and rounds down to 0,57. Values a customer adds up by hand can therefore differ
    // from the total by a cent.
    void halfCentLinesPrintTheirOwnRoundedValue()
    {
        ReceiptText receipt = mostarReceipt();
        const SaleLine half = item(QStringLiteral("5005"), QStringLiteral("Sir"), 0.5f, 1.15f, 17);
        receipt.items = {half, half};
        const QStringList text = receipt.text();
        QCOMPARE(text.at(15), QStringLiteral("17    0,08     0,50     1,15       0,57"));
        // The second item's amounts are three lines further on and must match the first's, so no
        // rounding difference is carried from one line to the next.
        QCOMPARE(text.at(18), text.at(15));
    }

    void paidAndChange_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        // The point is read as a thousands separator, so "1.000" is one thousand and not one. At
        // 1000,00 the amount fills its seven columns and touches the label.
        QTest::newRow("thousands point")
            << QStringLiteral("1.000") << QStringLiteral("997,70")
            << QStringLiteral("Uplata(KM)1000,00     Kusur(KM) 997,70");
        // An empty change text leaves seven spaces rather than 0,00, and the line is still printed
        // because a paid amount is there.
        QTest::newRow("no change yet") << QStringLiteral("5,5") << QString()
                                       << QStringLiteral("Uplata(KM)   5,50     Kusur(KM)       ");
        // Text that does not parse as a number is printed as typed, aligned right in the same
        // seven columns.
        QTest::newRow("not a number") << QStringLiteral("pet") << QStringLiteral("-")
                                      << QStringLiteral("Uplata(KM)    pet     Kusur(KM)      -");
    }

    void paidAndChange()
    {
        QFETCH(QString, paid);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        ReceiptText receipt = mostarReceipt();
        receipt.paidText = paid;
        receipt.changeText = change;
        QCOMPARE(receipt.text().at(25), expected);
    }

    void withoutPaidAmountTwoSpacersBeforeTheOperator()
    {
        const QStringList text = mostarReceipt().text();
        // Only the paid line itself drops out. The blank lines on both sides of it stay and now
        // meet, which brings 37 lines down to 36 and the operator from 27 to 26.
        QCOMPARE(text.mid(23, 4), (QStringList{rule40, QStringLiteral(" "), QStringLiteral(" "),
                                               QStringLiteral("Operater: Amra - Zazo.1")}));
        QCOMPARE(text.size(), 36);
    }

    void paymentWords_data()
    {
        QTest::addColumn<PaymentMethod>("method");
        QTest::addColumn<QString>("line");
        QTest::newRow("cash") << PaymentMethod::Cash << QStringLiteral("Nacin placanja: Gotovina");
        QTest::newRow("card") << PaymentMethod::Card << QStringLiteral("Nacin placanja: Kartica");
        QTest::newRow("cheque") << PaymentMethod::Cheque << QStringLiteral("Nacin placanja: Cek");
        QTest::newRow("transfer") << PaymentMethod::Transfer
                                  << QStringLiteral("Nacin placanja: Virman");
    }

    void paymentWords()
    {
        QFETCH(PaymentMethod, method);
        QFETCH(QString, line);
        ReceiptText receipt = mostarReceipt();
        receipt.payment = method;
        // Position 28 holds only while no paid amount is set; with one, the payment line is at 29.
        QCOMPARE(receipt.text().at(28), line);
    }

    void emptySellerAndNoDate()
    {
        ReceiptText receipt = mostarReceipt();
        receipt.seller = {};
        receipt.date = {};
        receipt.operatorName.clear();
        const QStringList text = receipt.text();
        // Empty seller fields keep their four lines, so nothing below them moves. They are truly
        // empty, unlike the spacer lines, which hold one space. Without a date the comma and the
        // time remain, with the date's ten columns missing from between them.
        QCOMPARE(text.mid(3, 6), (QStringList{QString(), QString(), QString(), QString(),
                                              QStringLiteral("Racun broj  7 / 12 "),
                                              u"," + QString(13, u' ') + u"14:05:09"}));
        QCOMPARE(text.at(26), QStringLiteral("Operater:  - Zazo.1"));
        // An empty line still gets its line ending when encoded.
        QCOMPARE(encodePrintout(text.mid(3, 2)), QByteArray("\r\n\r\n"));
    }

    void noItemsIsNoCurrentRecord()
    {
        ReceiptText receipt = mostarReceipt();
        receipt.items.clear();
        // The return in the handler is what passes the test; reaching the end means that text()
        // accepted a receipt without items. An exception of another type is not caught here and
        // fails the test too.
        try {
            receipt.text();
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::NoCurrentRecord);
            return;
        }
        QFAIL("no failure");
    }

    void headingFromSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.ini"));
        // The settings file does not exist yet, so the first two comparisons see the built-in
        // heading.
        AppSettings::initialise(path);
        QCOMPARE(ReceiptHeading::fromSettings().firm,
                 QStringLiteral("Dodarez ud avidizovizad KORVEL dd"));
        QCOMPARE(ReceiptHeading::fromSettings().outlet, QStringLiteral("       MOTEL ZAVLIC"));
        AppSettings::store().setValue(QStringLiteral("receipt/firm"),
                                      QStringLiteral("Pekara Zora"));
        AppSettings::store().setValue(QStringLiteral("receipt/outlet"), QStringLiteral("  Bihać"));
        // The values are written out and the settings opened again on the same path, so the last
        // comparisons read what reached the file. The leading spaces, which position the outlet on
        // paper, and the letter ć must both survive that trip.
        AppSettings::store().sync();
        AppSettings::initialise(path);
        QCOMPARE(ReceiptHeading::fromSettings().firm, QStringLiteral("Pekara Zora"));
        QCOMPARE(ReceiptHeading::fromSettings().outlet, QStringLiteral("  Bihać"));
    }
};

// The tests need no window system, so the guiless main runs them with a core application only.
QTEST_GUILESS_MAIN(TestReceiptText)
#include "tst_receipttext.moc"
