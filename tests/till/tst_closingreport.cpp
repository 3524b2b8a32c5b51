/*
 * Checks the printed closing report of a till document: its lines of text, the VAT summary, the
 * encoded bytes and the heading taken from the settings. Most tests start from one sample
 * document, change the part they are about and compare what text() returns, partly by fixed line
 * positions, so a line added to the report shifts those indexes. A document without items must
 * fail instead of giving a report. The heading test works on a settings file in a temporary
 * directory and has to initialise the settings before reading them.
 */
#include "till/closingreport.h"

#include "data/failure.h"
#include "data/printoutfile.h"
#include "data/settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace zazo;
using printout::SaleLine;

namespace {

// Quantities and prices are stored as 4-byte floats; the till reads them back as such.
SaleLine item(float quantity, float price, double rate)
{
    // Both rates get the same value, so these tests do not depend on which of the two the report
    // uses.
    SaleLine line;
    line.code = QStringLiteral("1001");
    line.quantity = quantity;
    line.unitPrice = price;
    line.catalogueRate = rate;
    line.storedRate = rate;
    return line;
}

// The two items come to 2 × 1,15 + 1 × 10,00 = 12,30 with VAT. Each call builds a new report, so a
// test can change its copy freely.
ClosingReport sarajevoDocument()
{
    ClosingReport report;
    report.seller.town = QStringLiteral("Sarajevo");
    report.seller.address = QStringLiteral("Titova 1");
    // The text says what is expected: the fourth printed line is the heading's tax number, and the
    // seller's own VAT number appears nowhere.
    report.seller.vatNumber = QStringLiteral("not printed");
    report.seller.vatNote = QStringLiteral("Obveznik PDV-a");
    report.documentNumber = 5;
    report.lastReceiptNumber = 2;
    report.date = QDate(2026, 12, 20);
    report.timeOfDay = QTime(21, 0, 0);
    report.items = {item(2, 1.15f, 17), item(1, 10.0f, 17)};
    return report;
}

const QString rule39 = QString(39, u'-');
// Blank lines of the report hold one space and are not empty, which the byte comparison relies on
// too.
const QString spacer = QStringLiteral(" ");

} // namespace

class TestClosingReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Compares the whole report, so order, padding and trailing spaces all count. The summary
    // splits 12,30 at 17 %: 12,30 / 1,17 = 10,51 without VAT and 1,79 of VAT.
    void documentOfTwoReceipts()
    {
        const QStringList expected{
            QStringLiteral("VARMELIN doo"),
            QStringLiteral("Sarajevo"),
            QStringLiteral("Titova 1"),
            QStringLiteral("418093716254"),
            QStringLiteral("Obveznik PDV-a"),
            QStringLiteral("Zakljucak za dokument broj  5 "),
            QStringLiteral("Sarajevo, 20.12.2026            21:00:00"),
            spacer,
            rule39,
            QStringLiteral("Pdv   Iznos(KM)   Iznos(KM)  Iznos(KM)"),
            QStringLiteral(" %     bez pdv      pdv       sa pdv"),
            rule39,
            QStringLiteral("17      10,51       1,79        12,30"),
            rule39,
            spacer,
            QStringLiteral("Racuni 5 1 - 5  2 "),
            spacer,
            spacer,
            spacer,
            spacer,
            spacer,
            spacer,
            spacer,
        };
        QCOMPARE(sarajevoDocument().text(), expected);
    }

    void summaryOfTheDocument_data()
    {
        QTest::addColumn<QList<SaleLine>>("items");
        QTest::addColumn<QString>("summary");

        // A single summary line covers all items at the rate of the last one. The sale and its
        // storno cancel out, leaving 10,00 at rate 0, so nothing is split off as VAT.
        QTest::newRow("storno nets out, last line's rate")
            << QList<SaleLine>{item(2, 1.15f, 17), item(-2, 1.15f, 17), item(1, 10.0f, 0)}
            << QStringLiteral("0       10,00       0,00        10,00");
        // 1,15 − 11,70 = −10,55, and −10,55 / 1,17 rounds to −9,02. The minus sign takes the place
        // of one padding space, so the columns still end at the same positions.
        QTest::newRow("returns outweigh sales")
            << QList<SaleLine>{item(1, 1.15f, 17), item(-1, 11.7f, 17)}
            << QStringLiteral("17      -9,02      -1,53       -10,55");
        // 0.1f is not exactly 0,1, so adding it 300 times also checks that the sum still prints as
        // 30,00.
        QList<SaleLine> many;
        for (int i = 0; i < 300; ++i)
            many << item(1, 0.1f, 17);
        QTest::newRow("many lines, no line per item")
            << many << QStringLiteral("17      25,64       4,36        30,00");
    }

    void summaryOfTheDocument()
    {
        QFETCH(QList<SaleLine>, items);
        QFETCH(QString, summary);
        ClosingReport report = sarajevoDocument();
        report.items = items;
        const QStringList text = report.text();
        // Index 12 is the summary between the two rules. The size stays 23 whether the document
        // has two items or 300.
        QCOMPARE(text.at(12), summary);
        QCOMPARE(text.size(), 23);
    }

    void receiptsLine_data()
    {
        QTest::addColumn<int>("document");
        QTest::addColumn<int>("lastReceipt");
        QTest::addColumn<QString>("expected");
        // The document number stands before both the first receipt, which is 1, and the last, so a
        // single receipt gives a range from 1 to 1.
        QTest::newRow("one receipt") << 1 << 1 << QStringLiteral("Racuni 1 1 - 1  1 ");
        QTest::newRow("busy day") << 312 << 148 << QStringLiteral("Racuni 312 1 - 312  148 ");
    }

    void receiptsLine()
    {
        QFETCH(int, document);
        QFETCH(int, lastReceipt);
        QFETCH(QString, expected);
        ClosingReport report = sarajevoDocument();
        report.documentNumber = document;
        report.lastReceiptNumber = lastReceipt;
        const QStringList text = report.text();
        QCOMPARE(text.at(15), expected);
        // The document number is also in the sixth line, so both places must follow the change.
        QCOMPARE(text.at(5), u"Zakljucak za dokument broj  " + QString::number(document) + u' ');
    }

    void bytesInTheCodePage()
    {
        ClosingReport report = sarajevoDocument();
        // The names are chosen for letters outside ASCII, each of which must become one byte of
        // the code page, such as ž as 9E and Č as C8.
        report.seller.town = QStringLiteral("Goražde");
        report.seller.address = QStringLiteral("Čaršija 12, Đulići");
        report.seller.vatNote = QStringLiteral("Nije obveznik PDV-a, ćevabdžinica");
        const QByteArray bytes = encodePrintout(report.text());
        // The literals are split after some escapes because a hex escape takes in every hex digit
        // that follows: without the break, the "de" after \x9e would become part of it.
        QVERIFY(bytes.startsWith("VARMELIN doo\r\nGora\x9e"
                                 "de\r\n"
                                 "\xc8"
                                 "ar\x9aija 12, \xd0uli\xe6i\r\n418093716254\r\n"
                                 "Nije obveznik PDV-a, \xe6"
                                 "evabd\x9einica\r\n"
                                 "Zakljucak za dokument broj  5 \r\n"
                                 "Gora\x9e"
                                 "de, 20.12.2026            21:00:00\r\n \r\n"));
        QVERIFY(bytes.endsWith("\r\nRacuni 5 1 - 5  2 \r\n \r\n \r\n \r\n \r\n \r\n \r\n \r\n"));
        // Equal counts of line feeds and of CR LF pairs mean that no line feed stands alone. 23 of
        // them for 23 lines means the last line is ended as well.
        QCOMPARE(bytes.count('\n'), 23);
        QCOMPARE(bytes.count("\r\n"), 23);
    }

    void emptySeller()
    {
        ClosingReport report = sarajevoDocument();
        report.seller = {};
        const QStringList text = report.text();
        // Empty seller fields keep their lines, so the positions below do not move, and the date
        // line then starts with its comma. The parentheses around the list keep its commas from
        // splitting the macro's arguments.
        QCOMPARE(text.mid(0, 7), (QStringList{QStringLiteral("VARMELIN doo"), QString(), QString(),
                                              QStringLiteral("418093716254"), QString(),
                                              QStringLiteral("Zakljucak za dokument broj  5 "),
                                              u", 20.12.2026" + QString(12, u' ') + u"21:00:00"}));
    }

    void documentWithoutLinesHasNoReport()
    {
        ClosingReport report = sarajevoDocument();
        report.items.clear();
        // The failure's code is checked as well as its type. The return in the handler ends the
        // test as passed, so QFAIL is reached only when text() throws nothing.
        try {
            report.text();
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
        // The file does not exist yet in the new directory, so the first two comparisons see the
        // default values.
        AppSettings::initialise(path);
        QCOMPARE(ClosingHeading::fromSettings().firm, QStringLiteral("VARMELIN doo"));
        QCOMPARE(ClosingHeading::fromSettings().taxNumber, QStringLiteral("418093716254"));
        AppSettings::store().setValue(QStringLiteral("closing/firm"),
                                      QStringLiteral("Zora d.o.o."));
        AppSettings::store().setValue(QStringLiteral("closing/taxNumber"),
                                      QStringLiteral("4200000000001"));
        // The values have to be on disk before the settings are initialised again from the same
        // path; the comparisons after that check the stored heading.
        AppSettings::store().sync();
        AppSettings::initialise(path);
        QCOMPARE(ClosingHeading::fromSettings().firm, QStringLiteral("Zora d.o.o."));
        QCOMPARE(ClosingHeading::fromSettings().taxNumber, QStringLiteral("4200000000001"));
    }
};

// Creates a core application without a GUI, as text, bytes and settings need no window system.
QTEST_GUILESS_MAIN(TestClosingReport)
#include "tst_closingreport.moc"
