/*
 * Runs the report queries against a real test database and compares the printed text of each
 * layout with amounts worked out by hand. Each test starts from a fresh database, adds sales or
 * stock, and passes a layout and its SQL to show, which connects the two and returns the pages.
 * The queries deliver single lines with their VAT split, while the layouts group and sum them, so
 * a wrong figure can come from either side. The same few sales feed most tests, and a change to
 * them shifts the expected texts throughout.
 */
#include "data/connection.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "reports/reportlayouts.h"
#include "reports/reportpainter.h"
#include "reports/reportqueries.h"
#include "testdatabase.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

#include <array>
#include <optional>

using namespace zazo;
using namespace zazo::reports;
using namespace Qt::StringLiterals;

namespace {

// Unprinted stands for a receipt without payment data: its four payment columns are null, not 0.
enum Paid { Cash, Card, Unprinted };

// Inserts one receipt line at a fixed VAT rate of 17 %. The price with VAT is stored for the whole
// line, so a quantity of -1 at 11.70 gives -11.70 and lowers the sums.
void addLine(int brdok, int brblok, int brstavka, QDate date, const QString &code, float quantity,
             float unitPrice, const QString &operatorName, Paid paid)
{
    // Gives 1 for the method that was used, 0 for the other one and null for an unprinted receipt.
    const auto flag = [&](Paid method) {
        return paid == Unprinted ? QVariant() : QVariant(paid == method ? 1 : 0);
    };
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, Kolicina, "
                 u"CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater, Prodavac, IznosGotovina, "
                 u"IznosKartica, IznosCek, IznosVirman) "
                 u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, 17, '', ?, '1', ?, ?, ?, ?)"_s,
                 {brdok, brblok, brstavka, date, code, quantity, unitPrice, unitPrice * quantity,
                  operatorName, flag(Cash), flag(Card), paid == Unprinted ? QVariant() : 0,
                  paid == Unprinted ? QVariant() : 0});
}

const QDate may17(2010, 5, 17);
const QDate may18(2010, 5, 18);

// Two documents. Document 1 (17 May): receipt 1 paid cash by Ana, receipt 2 paid by card by
// Bo with a storno line and a line whose article was deleted, receipt 3 by Ana not yet
// printed. Document 2 (18 May): one card receipt by Ana. A line of 10 May lies outside the
// ranges asked for. 11,70 at 17 % holds 1,70 of VAT; 2,34 holds 0,34; 5,85 holds 0,85.
void addSales()
{
    testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f);
    testdb::addArticle(u"A2"_s, u"Sok"_s, u"lit"_s, 2.34f);
    // The line outside the ranges has its own document number, so a query that let it in would add
    // a whole document to the results and not just change a sum.
    addLine(0, 1, 1, QDate(2010, 5, 10), u"A1"_s, 5, 11.70f, u"Ana"_s, Cash);
    addLine(1, 1, 1, may17, u"A1"_s, 2, 11.70f, u"Ana"_s, Cash);
    addLine(1, 1, 2, may17, u"A2"_s, 1, 2.34f, u"Ana"_s, Cash);
    addLine(1, 2, 1, may17, u"A1"_s, -1, 11.70f, u"Bo"_s, Card);
    // X9 is not among the articles added above, which makes this the line whose article is gone
    // from the catalogue.
    addLine(1, 2, 2, may17, u"X9"_s, 1, 5.85f, u"Bo"_s, Card);
    addLine(1, 3, 1, may17, u"A2"_s, 3, 2.34f, u"Ana"_s, Unprinted);
    addLine(2, 1, 1, may18, u"A1"_s, 1, 11.70f, u"Ana"_s, Card);
}

// Stock: Kafa 10 taken in, 3 sold, 6 counted; Sok 20 in, 4 sold, 16 counted.
void addStock()
{
    // With 3 sold out of 10, 7 pieces should remain, and the 6 counted leave a difference of -1.
    // For Sok the count agrees: 20 - 4 = 16.
    testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f, 17.0f, 3.0);
    testdb::addArticle(u"A2"_s, u"Sok"_s, u"lit"_s, 2.34f, 17.0f, 4.0);
    testdb::exec(u"UPDATE Artikal SET Zaduzenje = 10, Inventura = 6 WHERE SifArt = 'A1'"_s);
    testdb::exec(u"UPDATE Artikal SET Zaduzenje = 20, Inventura = 16 WHERE SifArt = 'A2'"_s);
}

// Stands in for the date boxes of the calling form; a control other than DatOd gets the end date.
// The texts differ from the dates given to the queries, so the headings show whether they print
// what was typed.
QString dateTexts(const QString &control)
{
    return control == u"DatOd" ? u"1.5.2010"_s : u"31.05.2010"_s;
}

// Takes the report by value, so the caller's layout keeps its own data control and can be a
// constant. Connection and source must be set before run, which reads the rows through them.
PageModel show(Report report, const QString &sql)
{
    report.dataControl1().connection = prepareConnection();
    report.dataControl1().source = sql;
    return report.run();
}

} // namespace

class TestReportLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no test sees the rows of
    // another.
    void init() { testdb::openFresh(); }

    void vatColumnsOfTheQueries()
    {
        addSales();
        RecordSet set =
            RecordSet::open(prepareConnection(), queries::paymentMethodTurnover(may17, may17));
        QCOMPARE(set.recordCount(), 5);
        // Rows of equal sort keys come in the engine's order: find them by receipt and
        // quantity, which differ on every line of a receipt here.
        const auto moveTo = [&](int brblok, double quantity) {
            // Leaves the record set on the line it finds, and the checks after each call read from
            // there. Comparing the quantities exactly works because they are small whole numbers,
            // which floating point holds without error.
            for (set.moveFirst(); !set.eof(); set.moveNext()) {
                if (set.int16(u"BrBlok"_s) == brblok && set.float8(u"Kolicina"_s) == quantity)
                    return;
            }
            QFAIL("no such line");
        };
        // Two pieces at 11.70: VrPDV is the VAT of one piece, 11.70 × 17 / 117 = 1.70, and
        // IznosPDV that of the line, 3.40. The net 23.40 - 3.40 = 20.00 falls wholly on cash, so
        // the card share is 0,00 and not null.
        moveTo(1, 2);
        QCOMPARE(regional::money(set.float8(u"VrPDV"_s)), u"1,70"_s);
        QCOMPARE(regional::money(set.float8(u"vrbezpdv"_s)), u"20,00"_s);
        QCOMPARE(regional::money(set.float8(u"IznosPDV"_s)), u"3,40"_s);
        QCOMPARE(regional::money(set.float8(u"GVrBezPDV"_s)), u"20,00"_s);
        QCOMPARE(regional::money(set.float8(u"KVrBezPDV"_s)), u"0,00"_s);
        QCOMPARE(regional::money(set.float8(u"VUBezPDV"_s)), u"20,00"_s);
        QCOMPARE(set.text(u"NazArt"_s), u"Kafa"_s);
        moveTo(2, 1);
        // The article was deleted from the catalogue: the line stays, without a name.
        QVERIFY(set.isNull(u"NazArt"_s));
        QCOMPARE(regional::money(set.float8(u"KVrBezPDV"_s)), u"5,00"_s);
        // The net value itself is still there: 7.02 - 1.02 = 6.00.
        moveTo(3, 3);
        // The receipt not yet printed has no payment flags, so no split either.
        QVERIFY(set.isNull(u"GVrBezPDV"_s));
        QVERIFY(set.isNull(u"VUBezPDV"_s));
        QCOMPARE(regional::money(set.float8(u"VrBezPDV"_s)), u"6,00"_s);
    }

    void dateRanges_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("lines");
        // Document 1 has five lines on 17 May, and the next day adds one. With the start after the
        // end, the result is empty and raises no error.
        QTest::newRow("one day") << may17 << may17 << 5;
        QTest::newRow("both ends included") << may17 << may18 << 6;
        QTest::newRow("start after end") << may18 << may17 << 0;
    }

    void dateRanges()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, lines);
        addSales();
        // The five queries differ in order and columns but not in their lines: each returns the
        // single receipt lines, and grouping is left to the layout.
        for (const QString &sql :
             {queries::paymentMethodTurnover(from, to), queries::operatorTurnover(from, to),
              queries::dailyTurnover(from, to), queries::receiptTurnover(from, to),
              queries::articleTurnover(from, to)})
            QCOMPARE(RecordSet::open(prepareConnection(), sql).recordCount(), lines);
    }

    void dailyTurnoverOneLinePerDocument()
    {
        addSales();
        const PageModel model =
            show(reportDokument(dateTexts), queries::dailyTurnover(may17, may18));
        QCOMPARE(model.caption, u"Izvještaj po dokumentima"_s);
        QCOMPARE(model.texts(0, u"ReportHeader"_s),
                 QStringList({u"Dnevnik prometa po datumu dokumenta | 1.5.2010 | 31.05.2010"_s}));
        // Document 1 adds up over its five lines: net 20 + 2 - 10 + 5 + 6 = 23, VAT 3.91, together
        // 26.91.
        QCOMPARE(
            model.texts(0, u"GFBrdok"_s),
            QStringList({u"17.05.2010 | Ukupno za dokument broj: | 1 | 23,00 | 3,91 | 26,91"_s,
                         u"18.05.2010 | Ukupno za dokument broj: | 2 | 10,00 | 1,70 | 11,70"_s}));
        QCOMPARE(model.texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupno za sve dokumente | 33,00 | 5,61 | 38,61"_s}));
        // The lines still feed the sums although the layout does not print them.
        QVERIFY(!model.sectionNames(0).contains(u"Detail"_s));
    }

    void operatorTurnoverPerOperatorWithinDocument()
    {
        addSales();
        const PageModel model =
            show(reportDokument1(dateTexts), queries::operatorTurnover(may17, may18));
        // Ana's 32,76 joins receipts 1 and 3 (23.40 + 2.34 + 7.02), with Bo's receipt between
        // them, so the query has to sort by operator within the document. Her sale in document 2
        // gets a line of its own.
        QCOMPARE(model.texts(0, u"GFK"_s),
                 QStringList({u"Operater | Ana | 32,76"_s, u"Operater | Bo | -5,85"_s,
                              u"Operater | Ana | 11,70"_s}));
        // mid(2) leaves out the first two sections, so that the list begins with the operator
        // lines.
        QCOMPARE(model.sectionNames(0).mid(2),
                 QStringList({u"GFK"_s, u"GFK"_s, u"GFBrdok"_s, u"GFK"_s, u"GFBrdok"_s,
                              u"ReportFooter"_s}));
        QCOMPARE(model.texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupno za sve dokumente | 33,00 | 5,61 | 38,61"_s}));
    }

    void paymentMethodTurnoverLeavesUnprintedReceiptsOutOfTheSplit()
    {
        addSales();
        const PageModel model =
            show(activeReport1(dateTexts), queries::paymentMethodTurnover(may17, may18));
        QCOMPARE(model.caption, u"ActiveReport1"_s);
        // Ana's net of 22,00 leaves out the 6.00 of the unprinted receipt, while her VAT of 4,76
        // and her 32,76 include it. The columns of her line therefore do not add up, by exactly
        // those 6.00.
        QCOMPARE(
            model.texts(0, u"GFK"_s),
            QStringList({u"Operater | Ana | 22,00 | 0,00 | 0,00 | 0,00 | 22,00 | 4,76 | 32,76"_s,
                         u"Operater | Bo | 0,00 | -5,00 | 0,00 | 0,00 | -5,00 | -0,85 | -5,85"_s,
                         u"Operater | Ana | 0,00 | 10,00 | 0,00 | 0,00 | 10,00 | 1,70 | 11,70"_s}));
        QCOMPARE(
            model.texts(0, u"GFBrdok"_s),
            QStringList(
                {u"17.05.2010 | Zbir za dok. br: | 1 | 22,00 | -5,00 | 0,00 | 0,00 | 17,00 | 3,91 | 26,91"_s,
                 u"18.05.2010 | Zbir za dok. br: | 2 | 0,00 | 10,00 | 0,00 | 0,00 | 10,00 | 1,70 | 11,70"_s}));
        // The footer's "ukupno" column totals every line, the unprinted receipt included.
        QCOMPARE(model.texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupno za sve dokumente | 22,00 | 5,00 | 0,00 | 0,00 | 33,00 | "
                              u"5,61 | 38,61"_s}));
    }

    void receiptTurnoverPrintsEveryLine()
    {
        addSales();
        const PageModel model =
            show(reportKomplet(dateTexts), queries::receiptTurnover(may17, may17));
        // The deleted article leaves an empty name between the bars, while its code and amounts
        // still print.
        QCOMPARE(model.texts(0, u"Detail"_s),
                 QStringList({u"1 | 1 | 1 | A1 | Kafa | 2,00 | 20,00 | 3,40 | 23,40"_s,
                              u"1 | 1 | 2 | A2 | Sok | 1,00 | 2,00 | 0,34 | 2,34"_s,
                              u"1 | 2 | 1 | A1 | Kafa | -1,00 | -10,00 | -1,70 | -11,70"_s,
                              u"1 | 2 | 2 | X9 |  | 1,00 | 5,00 | 0,85 | 5,85"_s,
                              u"1 | 3 | 1 | A2 | Sok | 3,00 | 6,00 | 1,02 | 7,02"_s}));
        QCOMPARE(model.texts(0, u"GFBrblok"_s),
                 QStringList({u"Ukupno za račun broj: | 1 | 22,00 | 3,74 | 25,74"_s,
                              u"Ukupno za račun broj: | 2 | -5,00 | -0,85 | -5,85"_s,
                              u"Ukupno za račun broj: | 3 | 6,00 | 1,02 | 7,02"_s}));
        QCOMPARE(model.texts(0, u"GFBrdok"_s),
                 QStringList({u"Dana: | 17.05.2010 | Ukupno za dokument broj | 1 | 23,00 | 3,91 | "
                              u"26,91"_s}));
        QCOMPARE(model.texts(0, u"ReportHeader"_s),
                 QStringList({u"Dnevnik prometa za period | 1.5.2010 | 31.05.2010"_s}));
    }

    void articleTurnoverOneLinePerArticle()
    {
        addSales();
        const PageModel model =
            show(reportArtikal(dateTexts), queries::articleTurnover(may17, may18));
        QCOMPARE(model.caption, u"Izvještaj po Artiklima"_s);
        // Kafa nets the returned piece over both days: 2 - 1 + 1 = 2 pieces and 20 - 10 + 10 =
        // 20.00. The deleted article forms a group of its own without a name, so the lines still
        // add up to the total.
        QCOMPARE(
            model.texts(0, u"GFArtikal"_s),
            QStringList({u"Kafa | 2,00 | 20,00 | 3,40 | 23,40"_s,
                         u"Sok | 4,00 | 8,00 | 1,36 | 9,36"_s, u" | 1,00 | 5,00 | 0,85 | 5,85"_s}));
        QCOMPARE(model.texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupno: | 33,00 | 5,61 | 38,61"_s}));
    }

    void stockAndInventory()
    {
        addStock();
        const PageModel stock = show(reportZalihe(), queries::stock());
        QCOMPARE(stock.caption, u"Pregled Zaliha"_s);
        // The value is what remains times the price: 7 × 11.70 = 81.90 and 16 × 2.34 = 37.44,
        // together 119.34.
        QCOMPARE(stock.texts(0, u"Detail"_s),
                 QStringList({u"A1 | Kafa | kom | 10,00 | 3,00 | 7,00 | 11,70 | 81,90"_s,
                              u"A2 | Sok | lit | 20,00 | 4,00 | 16,00 | 2,34 | 37,44"_s}));
        QCOMPARE(stock.texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupna vrijednost zaliha | 119,34"_s}));

        const PageModel inventory = show(reportInventura(dateTexts), queries::inventory());
        // Pairs of quantity and value: expected, counted, and counted less expected. For Kafa 6 -
        // 7 = -1 piece, worth -11.70, so a shortage prints as negative.
        QCOMPARE(inventory.texts(0, u"GFArtikal"_s),
                 QStringList(
                     {u"A1 | Kafa | kom | 11,70 | 7,00 | 81,90 | 6,00 | 70,20 | -1,00 | -11,70"_s,
                      u"A2 | Sok | lit | 2,34 | 16,00 | 37,44 | 16,00 | 37,44 | 0,00 | 0,00"_s}));
        QCOMPARE(inventory.texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupno | 119,34 | 107,64 | -11,70"_s}));
    }

    void articleListIsTheCountSheet()
    {
        addStock();
        const PageModel model = show(reportSpisak(), queries::articleList());
        QCOMPARE(model.caption, u"Inventurni popis"_s);
        QCOMPARE(model.texts(0, u"Detail"_s), QStringList({u"A1 | Kafa"_s, u"A2 | Sok"_s}));
    }

    void everyLayoutWritesAPdf()
    {
        addSales();
        const QDate from = may17;
        const QDate to = may18;
        const std::pair<Report, QString> layouts[] = {
            {reportSpisak(), queries::articleList()},
            {reportArtikal(dateTexts), queries::articleTurnover(from, to)},
            {reportZalihe(), queries::stock()},
            {reportDokument(dateTexts), queries::dailyTurnover(from, to)},
            {reportDokument1(dateTexts), queries::operatorTurnover(from, to)},
            {reportKomplet(dateTexts), queries::receiptTurnover(from, to)},
            {reportInventura(dateTexts), queries::inventory()},
            {activeReport1(dateTexts), queries::paymentMethodTurnover(from, to)}};
        for (const auto &[report, sql] : layouts) {
            // The report name goes into the path, so each layout writes a file of its own.
            const QString path = testdb::tempPath(report.name() + u".pdf");
            writePdf(path, show(report, sql));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A PDF file begins with these five bytes. The size check after it is only a rough
            // floor against a file with next to no content.
            QVERIFY2(file.read(5) == "%PDF-", qPrintable(report.name()));
            QVERIFY(file.size() > 1000);
        }
    }

    void longReportBreaksIntoPages()
    {
        testdb::addArticle(u"A1"_s, u"Kafa"_s, u"kom"_s, 11.70f);
        // Each line goes on a receipt of its own, so every one also prints a receipt footer and
        // the report grows past one page.
        for (int line = 1; line <= 80; ++line)
            addLine(1, static_cast<short>(line), 1, may17, u"A1"_s, 1, 11.70f, u"Ana"_s, Cash);
        const PageModel model =
            show(reportKomplet(dateTexts), queries::receiptTurnover(may17, may17));
        QVERIFY(model.pageCount() > 1);
        for (int page = 0; page < model.pageCount(); ++page)
            QCOMPARE(model.sectionNames(page).count(u"PageHeader"_s), 1);
        // The sums run on across page breaks: 80 lines of 10.00 net give 800,00 on the last page,
        // not just the part printed there.
        QCOMPARE(model.texts(model.pageCount() - 1, u"ReportFooter"_s),
                 QStringList({u"Ukupno za sve dokumente | 800,00 | 136,00 | 936,00"_s}));
    }
};

// QGuiApplication supplies the fonts needed for drawing the PDF pages; no widgets are used here.
ZAZO_DATABASE_TEST_MAIN(TestReportLayouts, QGuiApplication)
#include "tst_reportlayouts.moc"
