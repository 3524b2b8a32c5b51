/*
 * Checks the tax invoice and the receipt copy made from sold lines, from the SQL rows through the
 * laid-out pages to the bytes sent to the printer. The tests write lines with addLine(), whose
 * stored VAT rate may differ from the catalogue's, because the two printouts treat that difference
 * differently: the invoice calculates from the stored rate, the copy from the catalogue's. A
 * receipt is picked by document and receipt number given as text. Expected amounts are written out
 * as formatted text, so rounding and number format are tested along with the sums.
 */
#include "data/connection.h"
#include "data/failure.h"
#include "data/receiptprinter.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "reports/receiptcopy.h"
#include "reports/reportlayouts.h"
#include "reports/reportqueries.h"
#include "testdatabase.h"
#include "till/receiptstore.h"

#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTest>

using namespace zazo;
using namespace zazo::reports;
using namespace Qt::StringLiterals;

namespace {

const QDate may17(2010, 5, 17);

// CijenaSaPDV gets the value of the whole line, not of one piece: 2 pieces at 11,70 store 23,40.
// The rate is a parameter of its own so that it can disagree with the article's.
void addLine(int brdok, int brblok, int brstavka, const QString &code, float quantity,
             float unitPrice, double storedRate)
{
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, Kolicina, "
                 u"CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater, Prodavac) "
                 u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', 'Ana', '1')"_s,
                 {brdok, brblok, brstavka, may17, code, quantity, unitPrice, quantity * unitPrice,
                  storedRate});
}

// Receipt 4/2 was sold at two rates: coffee at 17 %, a book at 0 %, whose catalogue rate has
// since become 17 %, and a line whose article was deleted from the catalogue. Receipt 4/3
// and document 14 hold lines that belong to no invoice of 4/2. 11,70 at 17 % holds 1,70 of
// VAT; 5,85 holds 0,85.
void addTwoRateReceipt()
{
    testdb::addSeller();
    testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f, 17.0f);
    testdb::addArticle(u"B1"_s, u"Knjiga"_s, u"kom"_s, 10.0f, 17.0f);
    addLine(4, 2, 1, u"A1"_s, 2, 11.70f, 17);
    addLine(4, 2, 2, u"B1"_s, 1, 10.0f, 0);
    addLine(4, 2, 3, u"X9"_s, 1, 5.85f, 17);
    // The quantity 9 makes a stray line easy to see: 9 × 11,70 = 105,30 would show in any total
    // that took in receipt 4/3 or document 14.
    addLine(4, 3, 1, u"A1"_s, 9, 11.70f, 17);
    addLine(14, 2, 1, u"A1"_s, 9, 11.70f, 17);
}

// Answers the layout's questions for the buyer's fields, keyed by control name. A control not
// listed gets an empty text.
QString buyerField(const QString &control)
{
    if (control == u"txtNaziv")
        return u"Kupac d.o.o."_s;
    if (control == u"txtAdresa")
        return u"Mostarska 7"_s;
    if (control == u"txtPDVBroj")
        return u"4200000000001"_s;
    return {}; // the town left empty
}

// Connection, source and parameters must all be set before run(), which reads the lines and lays
// out the pages in one go.
PageModel invoiceOf(const QString &document, const QString &receipt)
{
    Report report = reportPorezni(buyerField);
    report.dataControl1().connection = prepareConnection();
    report.dataControl1().source = queries::invoice();
    report.dataControl1().parameters = queries::receiptParameters(document, receipt);
    return report.run();
}

// Splits the first placing of a section into its fields, which texts() joins with " | ". A section
// that is not on the page gives an empty list, which mid() accepts but first() and at() do not.
QStringList parts(const PageModel &model, int page, const QString &section)
{
    const QStringList placings = model.texts(page, section);
    return placings.isEmpty() ? QStringList() : placings.first().split(u" | "_s);
}

// The dashed rule of the receipt copy, as wide as the 40 characters of its column headings.
const QString rule40 = QString(40, u'-');

} // namespace

class TestTaxInvoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { testdb::openFresh(); }

    void receiptIsNamedByItsNumbersAsText_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<bool>("found");
        QTest::newRow("stored") << u"4"_s << u"2"_s << true;
        // The number is matched as text: 04 does not find document 4, although the two are equal
        // as numbers.
        QTest::newRow("document with a leading zero") << u"04"_s << u"2"_s << false;
        QTest::newRow("receipt with a leading zero") << u"4"_s << u"02"_s << false;
        QTest::newRow("no such receipt") << u"4"_s << u"9"_s << false;
        QTest::newRow("both empty") << QString() << QString() << false;
        // 65540 is 65536 + 4, so a number cut down to two bytes would wrongly find document 4.
        QTest::newRow("beyond two bytes") << u"65540"_s << u"2"_s << false;
    }

    void receiptIsNamedByItsNumbersAsText()
    {
        QFETCH(QString, document);
        QFETCH(QString, receipt);
        QFETCH(bool, found);
        addTwoRateReceipt();
        const QVariantList params = queries::receiptParameters(document, receipt);
        // The check gives one record for the whole receipt, while the invoice query below gives
        // one for each of its three lines.
        QCOMPARE(
            RecordSet::open(prepareConnection(), queries::receiptCheck(), params).recordCount(),
            found ? 1 : 0);
        QCOMPARE(RecordSet::open(prepareConnection(), queries::invoice(), params).recordCount(),
                 found ? 3 : 0);
    }

    // The VAT comes from the rate stored on each line; the rate column shows the catalogue's.
    void invoiceRows()
    {
        addTwoRateReceipt();
        RecordSet set = RecordSet::open(prepareConnection(), queries::invoice(),
                                        queries::receiptParameters(u"4"_s, u"2"_s));
        QStringList rows;
        for (; !set.eof(); set.moveNext()) {
            // Reads from the record the set stands on at the time of the call, so it has to be
            // used before moveNext().
            const auto amount = [&](const QString &column) {
                return regional::money(set.float8(column));
            };
            // X9 has no catalogue row, so its name and catalogue rate are null and are shown as a
            // dash, while its amounts still come from the line.
            rows << QStringList{set.text(u"SifArt"_s),
                                set.isNull(u"NazArt"_s) ? u"-"_s : set.text(u"NazArt"_s),
                                set.isNull(u"StopaPDV"_s) ? u"-"_s : amount(u"StopaPDV"_s),
                                amount(u"SaPDV"_s),
                                amount(u"VrPDV"_s),
                                amount(u"CijenaBPDV"_s),
                                amount(u"VrBezPDV"_s),
                                amount(u"IznosPDV"_s),
                                set.text(u"Naziv"_s)}
                        .join(u' ');
        }
        // For A1, 11,70 × 17 / 117 = 1,70 of VAT on one piece leaves 10,00, and two pieces give
        // 20,00 + 3,40 = 23,40. B1 shows the catalogue's 17,00 but no VAT, because its line was
        // stored at 0.
        QCOMPARE(rows, (QStringList{u"A1 Kafa 17,00 23,40 1,70 10,00 20,00 3,40 Radnja Test"_s,
                                    u"B1 Knjiga 17,00 10,00 0,00 10,00 10,00 0,00 Radnja Test"_s,
                                    u"X9 - - 5,85 0,85 5,00 5,00 0,85 Radnja Test"_s}));
    }

    void invoiceLayout()
    {
        addTwoRateReceipt();
        const PageModel model = invoiceOf(u"4"_s, u"2"_s);
        QCOMPARE(model.caption, u"ActiveReport1"_s);
        QCOMPARE(model.pageCount(), 1);
        QCOMPARE(model.sectionNames(0),
                 (QStringList{u"PageHeader"_s, u"Detail"_s, u"Detail"_s, u"Detail"_s,
                              u"ReportFooter"_s, u"PageFooter"_s}));
        // The heading is one placing with a fixed order of fields, so the checks below go by
        // position: the seller from 0, the buyer from 12, the number and delivery date from 16. A
        // field added to the layout shifts them all.
        const QStringList heading = parts(model, 0, u"PageHeader"_s);
        // The seller of the lines with the place and date of issue, the buyer of the window
        // (the town left empty prints nothing), the number and the delivery date.
        QCOMPARE(heading.mid(0, 8),
                 (QStringList{u"Radnja Test"_s, u"Tuzla"_s, u"Glavna 2"_s, u"123456789012"_s,
                              u"PDV obveznik"_s, u"Tuzla"_s, u","_s, u"17.05.2010"_s}));
        QCOMPARE(heading.mid(12, 4),
                 (QStringList{u"Kupac d.o.o."_s, u"Mostarska 7"_s, QString(), u"4200000000001"_s}));
        QCOMPARE(heading.mid(16, 6), (QStringList{u"POREZNI RAČUN Br."_s, u"4"_s, u"/"_s, u"2"_s,
                                                  u"Datum isporuke"_s, u"17.05.2010"_s}));
        // The fields run: code, name, unit, quantity, price without VAT, value without VAT,
        // catalogue rate, VAT, value with VAT. The row of the deleted article keeps its place with
        // name, unit and rate blank.
        QCOMPARE(model.texts(0, u"Detail"_s),
                 (QStringList{u"A1 | Kafa | kom | 2,00 | 10,00 | 20,00 | 17,00 | 3,40 | 23,40"_s,
                              u"B1 | Knjiga | kom | 1,00 | 10,00 | 10,00 | 17,00 | 0,00 | 10,00"_s,
                              u"X9 |  |  | 1,00 | 5,00 | 5,00 |  | 0,85 | 5,85"_s}));
        // The sums of the three rows: 20,00 + 10,00 + 5,00 = 35,00, then 3,40 + 0,00 + 0,85 =
        // 4,25, and together 39,25.
        QCOMPARE(model.texts(0, u"ReportFooter"_s),
                 QStringList{u"UKUPNO: | 35,00 | 4,25 | 39,25 | Vrijednost bez PDV | 35,00 | "
                             u"Iznos PDV 17% | 4,25 | Vrijednost sa PDV | 39,25"_s});
    }

    // A receipt too long for one page repeats the heading, with its number, on the next.
    void longInvoiceRepeatsItsHeading()
    {
        testdb::addSeller();
        testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f, 17.0f);
        // Forty lines fill more than one page and fewer than three. Each is one piece at 11,70, so
        // the total is 468,00.
        for (int line = 1; line <= 40; ++line)
            addLine(5, 1, line, u"A1"_s, 1, 11.70f, 17);
        const PageModel model = invoiceOf(u"5"_s, u"1"_s);
        QCOMPARE(model.pageCount(), 2);
        const QStringList second = parts(model, 1, u"PageHeader"_s);
        QCOMPARE(second.first(), u"Radnja Test"_s);
        QCOMPARE(second.mid(16, 4), (QStringList{u"POREZNI RAČUN Br."_s, u"5"_s, u"/"_s, u"1"_s}));
        // Field 3 of the footer is the total with VAT, after the label, the value without VAT and
        // the VAT. It is on the last page and covers the lines of both.
        QCOMPARE(parts(model, 1, u"ReportFooter"_s).at(3), u"468,00"_s);
    }

    // 2 × 1,50 at 17 %: 3,00 with 0,44 of VAT, 2,56 without. The copy goes to the receipt
    // printer's port, here a file, in Windows-1250 with CR LF after every line.
    void copyOnThePrinterPort()
    {
        testdb::addSeller();
        // The seller's name gets two letters that Latin-1 lacks, so that the conversion to the
        // printer's code page is really exercised.
        testdb::exec(u"UPDATE Prodavac SET Naziv = ? WHERE Sifra = '1'"_s, {u"Radnja Čađo"_s});
        testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.50f, 17.0f);
        addLine(7, 3, 1, u"100"_s, 2, 1.50f, 17);
        const QString port = testdb::tempPath(u"lpt1.prn"_s);
        // The printer port is a setting, read when something is printed, so it must be stored
        // before printOnReceiptPrinter() is called.
        AppSettings::store().setValue(u"printer/port"_s, port);

        ReceiptCopy copy = ReceiptCopy::read(prepareConnection(), u"7"_s, u"3"_s);
        copy.seller = till::readSeller(prepareConnection());
        // A fixed time, so that the line with place, date and time can be compared as text.
        copy.timeOfDay = QTime(14, 5, 9);
        QStringList expected{u"Radnja Čađo"_s,
                             u"Tuzla"_s,
                             u"Glavna 2"_s,
                             u"123456789012"_s,
                             u"PDV obveznik"_s,
                             u"Racun broj  7 / 3 "_s,
                             u"Tuzla, 17.05.2010            14:05:09"_s,
                             u" "_s,
                             rule40,
                             u"Sifra artikla Naziv artikla         j.m."_s,
                             u"%Pdv Izn.pdv. Kolicina Cijena Vrijednost"_s,
                             rule40,
                             u"100           Kruh                   kom"_s,
                             u"17    0,44     2,00     1,50       3,00"_s,
                             rule40,
                             u"               Za platiti (km)      3,00"_s,
                             u" "_s,
                             u" "_s,
                             u"%Pdv   Vr.bez pdv  Izn.pdv.  Vr.sa pdv"_s,
                             rule40,
                             u"17       2,56       0,44         3,00"_s,
                             rule40,
                             u" "_s,
                             u"           HVALA NA POSJETI !       "_s};
        for (int i = 0; i < 6; ++i)
            expected << u" "_s;
        QCOMPARE(copy.printedLines(), expected);
        // text() is the printed lines plus one more line holding an escape sequence. The literal
        // is split because d and 0 are hex digits and would otherwise be read as part of the \x1b
        // escape.
        QCOMPARE(copy.text(), expected + QStringList{u"\x1b"
                                                     u"d0"_s});

        printOnReceiptPrinter(copy.printedLines());
        QFile written(port);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QByteArray text;
        // toLatin1() puts a question mark for each letter it cannot hold, so the seller's name
        // comes out as Radnja ?a?o and is mended in the next step.
        for (const QString &line : expected)
            text += line.toLatin1() + "\r\n";
        // In Windows-1250 the two letters are the bytes C8 and F0. The a between them is written
        // as \x61 because a plain a would be taken as a further digit of \xc8.
        text.replace("Radnja ?a?o", "Radnja \xc8\x61\xf0o");
        // Initialisation and code page 45 (Windows-1250) before, feed and cut after.
        const QByteArray printed = QByteArray("\x1b@\x1bt\x2d") + text +
                                   QByteArray("\x1b"
                                              "d\x04\x1dVB\x00",
                                              7);
        // The cut command ends in a zero byte, so the trailer above is built with its length, 7;
        // as a plain C string it would lose that byte.
        QCOMPARE(written.readAll(), printed);
    }

    // The copy takes each line's VAT at the catalogue's rate and shows the rate of the last
    // line in its summary.
    void copyOfTwoRates()
    {
        addTwoRateReceipt();
        // The lines still store 17 for A1. The copy must nevertheless print 0 for it, which shows
        // that the rate is taken from the catalogue.
        testdb::exec(u"UPDATE Artikal SET StopaPDV = 0 WHERE SifArt = 'A1'"_s);
        // The line of the deleted article has to go, since the copy refuses a receipt that holds
        // one, as the next test checks.
        testdb::exec(u"DELETE FROM Stavke WHERE SifArt = 'X9'"_s);
        ReceiptCopy copy = ReceiptCopy::read(prepareConnection(), u"4"_s, u"2"_s);
        const QStringList lines = copy.printedLines();
        // Each article takes three lines, so the second one moves everything after it down by
        // three: the total stands at 18 instead of 15 and the summary at 23 instead of 20.
        QCOMPARE(lines.at(13), u" 0    0,00     2,00    11,70      23,40"_s);
        // B1 was sold at 0 but is 17 in the catalogue: 10,00 × 17 / 117 = 1,45. That is all the
        // VAT there is, so the summary has 33,40 - 1,45 = 31,95 without VAT.
        QCOMPARE(lines.at(16), u"17    1,45     1,00    10,00      10,00"_s);
        QCOMPARE(lines.at(18), u"               Za platiti (km)     33,40"_s);
        QCOMPARE(lines.at(23), u"17      31,95       1,45        33,40"_s);
    }

    void copyRefusesWhatItCannotPrint_data()
    {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<int>("code");
        // Receipt 4/2 holds the line of X9, whose missing catalogue row gives a null where the
        // copy needs a value. Receipt 4/7 has no lines at all, which is a different failure.
        QTest::newRow("article deleted") << u"2"_s << int(FailureCode::InvalidUseOfNull);
        QTest::newRow("no lines") << u"7"_s << int(FailureCode::NoCurrentRecord);
    }

    void copyRefusesWhatItCannotPrint()
    {
        QFETCH(QString, receipt);
        QFETCH(int, code);
        addTwoRateReceipt();
        try {
            // Reading and laying out stand in one expression, so the test accepts the failure from
            // either step.
            ReceiptCopy::read(prepareConnection(), u"4"_s, receipt).printedLines();
            QFAIL("the copy was made");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
        }
    }
};

ZAZO_DATABASE_TEST_MAIN(TestTaxInvoice, QGuiApplication)
#include "tst_taxinvoice.moc"
