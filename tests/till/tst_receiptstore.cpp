/*
 * Exercises the storage of receipt lines against a real database: writing and merging lines,
 * deleting them, reading them for the grid and the printout, and closing a document. Two tables
 * are watched together, since each line written to Stavke also moves Promet of its article in
 * Artikal, and corrections add entries to the journal. Tests of writing go through
 * till::writeLine, while those of printing and closing insert their rows directly. Every test
 * starts from a fresh database with article 100 in it.
 */
#include "till/receiptstore.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "journal/journal.h"
#include "journal/verify.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// Builds an entry for document 1, receipt 1 with the numbers and the date as text. A test that
// needs another receipt changes the returned entry before writing it.
till::LineEntry entryFor(const QString &code, float quantity, float price, const QString &line)
{
    till::LineEntry entry;
    entry.document = u"1"_s;
    entry.receipt = u"1"_s;
    entry.lineNumber = line;
    entry.date = u"17.05.2010"_s;
    entry.code = code;
    entry.quantity = quantity;
    entry.unitPrice = price;
    entry.rate = 17;
    entry.operatorName = u"Ana"_s;
    entry.time = QTime(14, 5, 9);
    // Line 1 starts the receipt; the later lines go into the receipt it started.
    entry.receiptOwned = line != u"1"_s;
    return entry;
}

// Returned as a QVariant so that a Promet still Null can be told from one that is 0.
QVariant promet(const QString &code)
{
    return testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = ?"_s, {code});
}

int lineCount()
{
    return testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt();
}

// Inserts straight into Stavke, past till::writeLine, so lines are not merged and Promet does not
// move. This lets a test set up zero quantities, rates that differ from the catalogue and rows out
// of key order.
void addLine(int document, int receipt, int line, const QString &code, float quantity, float price,
             double rate = 17)
{
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, Kolicina, "
                 u"CijenaJed, CijenaSaPDV, StopaPDV, Odobren) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                 u"'')"_s,
                 {document, receipt, line, QDate(2010, 5, 17), code, quantity, price,
                  quantity * price, rate});
}

// "document/receipt/line code" of the lines, in key order, for a condition on Stavke.
QStringList linesWhere(const QString &condition)
{
    // The condition becomes part of the SQL text as it stands, so it has to be a complete SQL
    // expression with its values written in.
    QStringList lines;
    RecordSet set = RecordSet::open(prepareConnection(),
                                    u"SELECT BrDok, BrBlok, BrStavka, SifArt FROM Stavke WHERE "_s +
                                        condition + u" ORDER BY BrDok, BrBlok, BrStavka");
    for (; !set.eof(); set.moveNext())
        lines << QString::number(set.int16(u"BrDok"_s)) + u'/' +
                     QString::number(set.int16(u"BrBlok"_s)) + u'/' +
                     QString::number(set.int16(u"BrStavka"_s)) + u' ' + set.text(u"SifArt"_s);
    return lines;
}

} // namespace

class TestReceiptStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, so no rows carry over from one test to the
    // next. Article 100 starts with Promet Null, which the first write and the failed write are
    // checked against.
    void init()
    {
        testdb::openFresh();
        testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f, std::nullopt);
    }

    void runningTotalIsFixedPoint()
    {
        till::RunningTotal total;
        // 0.1 has no exact binary form, so a plain float sum of ten such amounts could drift; the
        // total has to read exactly 1,00.
        for (int i = 0; i < 10; ++i)
            total.add(till::lineAmount(1.0f, 0.1f));
        QCOMPARE(total.text(), u"1,00"_s);
        total.add(till::lineAmount(3.0f, 1.15f));
        // Subtracting a negative amount adds it: 1.00 + 3.45 + 1230.00 = 1234.45.
        total.subtract(till::lineAmount(-1230.0f, 1.0f));
        QCOMPARE(total.text(), u"1.234,45"_s);
        total.reset();
        QCOMPARE(total.text(), u"0,00"_s);
    }

    void addingToALineAccumulates()
    {
        const QSqlDatabase db = prepareConnection();
        till::WrittenLine first = till::writeLine(db, entryFor(u"100"_s, 1.0f, 1.15f, u"1"_s),
                                                  till::LineWrite::AddQuantity);
        QVERIFY(!first.updatedExisting);
        QCOMPARE(promet(u"100"_s).toDouble(), 1.0); // a Null Promet becomes the quantity
        till::WrittenLine second = till::writeLine(db, entryFor(u"100"_s, 2.0f, 1.15f, u"2"_s),
                                                   till::LineWrite::AddQuantity);
        QVERIFY(second.updatedExisting);
        QCOMPARE(second.lineNumber, 1);
        // Adding replaces nothing, so the replaced amount is 0; setting a quantity reports the
        // amount the row held before, as the next test shows.
        QCOMPARE(second.replacedAmount, 0.0f);
        QCOMPARE(till::nextLineNumber(u"2"_s, second), 2);

        const RecordSet line = RecordSet::open(db, u"SELECT * FROM Stavke"_s);
        QCOMPARE(line.recordCount(), 1);
        QCOMPARE(line.float4(u"Kolicina"_s), 3.0f);
        // The amount is accumulated like the quantity, 1.15 + 2.30 = 3.45. The expected value is
        // worked out in float as well, in the same steps.
        QCOMPARE(line.float4(u"CijenaSaPDV"_s), 1.15f + 2.0f * 1.15f);
        QCOMPARE(line.date(u"Datum"_s), QDate(2010, 5, 17));
        QCOMPARE(line.time(u"Vrijeme"_s), QTime(14, 5, 9));
        QCOMPARE(promet(u"100"_s).toDouble(), 3.0);
    }

    void settingALineMovesPrometByTheChange()
    {
        const QSqlDatabase db = prepareConnection();
        till::writeLine(db, entryFor(u"100"_s, 4.0f, 1.15f, u"1"_s), till::LineWrite::SetQuantity);
        const till::WrittenLine corrected = till::writeLine(
            db, entryFor(u"100"_s, -1.0f, 1.15f, u"2"_s), till::LineWrite::SetQuantity);
        QVERIFY(corrected.updatedExisting);
        QCOMPARE(corrected.replacedAmount, 4.0f * 1.15f);
        // Going from 4 to -1 is a change of -5, so Promet goes from 4 to -1. Adding the new
        // quantity without taking off the old one would give 3.
        QCOMPARE(promet(u"100"_s).toDouble(), -1.0);
        QVERIFY(!corrected.turnoverFailure);
    }

    // A line that cannot be read back is kept as a row of its own; the transaction goes on
    // after the failed step on both engines.
    void unreadableLineIsWrittenAsNewRow()
    {
        // Quantity and amount are Null here, so there is no old value to work out a change from.
        testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, CijenaJed, "
                     u"CijenaSaPDV) VALUES (1, 1, 1, '100', NULL, 1.15, NULL)"_s);
        const till::WrittenLine written =
            till::writeLine(prepareConnection(), entryFor(u"100"_s, 2.0f, 1.15f, u"2"_s),
                            till::LineWrite::SetQuantity);
        QVERIFY(!written.updatedExisting);
        QCOMPARE(written.lineNumber, 2);
        QCOMPARE(lineCount(), 2);
        // With no old quantity to take off, Promet moves by the full 2 of the new row.
        QCOMPARE(promet(u"100"_s).toDouble(), 2.0);
    }

    // The article's Promet moves before its line is written: a correction whose write
    // fails is kept as a row of its own, and its Promet moves by that row's quantity only,
    // the correction's move undone with it. No correction is journaled.
    void failedCorrectionKeptAsNewRow()
    {
        const QSqlDatabase db = prepareConnection();
        till::writeLine(db, entryFor(u"100"_s, 4.0f, 1.15f, u"1"_s), till::LineWrite::SetQuantity);
        const int entries = testdb::scalar(u"SELECT COUNT(*) FROM zazo_journal"_s).toInt();
        // The trigger refuses updates of Stavke only. Inserts into it and updates of Artikal still
        // work, so the correction fails after Promet has moved, and the fallback insert can
        // succeed. PostgreSQL needs a separate function for the trigger to call.
        if (testdb::engine() == Engine::Sqlite) {
            runStatement(db, u"CREATE TRIGGER refuse_update BEFORE UPDATE ON Stavke BEGIN "
                             u"SELECT RAISE(ABORT, 'refused'); END"_s);
        } else {
            runStatement(db, u"CREATE FUNCTION refuse_update() RETURNS trigger LANGUAGE plpgsql "
                             u"AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$"_s);
            runStatement(db, u"CREATE TRIGGER refuse_update BEFORE UPDATE ON Stavke FOR EACH ROW "
                             u"EXECUTE FUNCTION refuse_update()"_s);
        }
        const till::WrittenLine written = till::writeLine(
            db, entryFor(u"100"_s, 1.0f, 1.15f, u"2"_s), till::LineWrite::SetQuantity);
        QVERIFY(!written.updatedExisting);
        QVERIFY(!written.turnoverFailure);
        QCOMPARE(written.lineNumber, 2);
        // Cell 2 of a grid row is the quantity, here that of the new row alone.
        QCOMPARE(written.gridRow.cells.value(2), u"1"_s);
        QCOMPARE(testdb::scalar(u"SELECT SUM(Kolicina) FROM Stavke"_s).toDouble(), 5.0);
        // 4 + 1 = 5, the same as the sum of the stored quantities. Had the correction's move from
        // 4 to 1 stayed in place, Promet would be 4 - 3 + 1 = 2.
        QCOMPARE(promet(u"100"_s).toDouble(), 5.0);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM zazo_journal"_s).toInt(), entries);
    }

    // A correction's journal entry chains onto the head read with the line's filing.
    void correctionJournaledAfterHead()
    {
        const QSqlDatabase db = prepareConnection();
        till::writeLine(db, entryFor(u"100"_s, 4.0f, 1.15f, u"1"_s), till::LineWrite::SetQuantity);
        const journal::Head before = journal::readHead(db);
        till::writeLine(db, entryFor(u"100"_s, 2.0f, 1.15f, u"2"_s), till::LineWrite::SetQuantity);
        till::writeLine(db, entryFor(u"100"_s, 1.0f, 1.15f, u"2"_s), till::LineWrite::AddQuantity);
        // Both later writes land on the existing row, one setting and one adding, and each counts
        // as a correction with one entry.
        QCOMPARE(journal::readHead(db).seq, before.seq + 2);
        const journal::Verdict verdict = journal::verify(db);
        QVERIFY2(verdict.sound, qPrintable(verdict.text));
    }

    void failedWriteStoresNothing()
    {
        try {
            // 32768 is one more than a signed two-byte integer can hold.
            till::writeLine(prepareConnection(), entryFor(u"100"_s, 2.0f, 1.15f, u"32768"_s),
                            till::LineWrite::SetQuantity);
            QFAIL("the line number does not fit two bytes");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::Overflow);
        }
        QCOMPARE(lineCount(), 0);
        // Promet is still Null, not 0, so no part of the failed write was kept.
        QVERIFY(promet(u"100"_s).isNull());
    }

    void lineOfUnknownArticleStaysWritten()
    {
        const till::WrittenLine written =
            till::writeLine(prepareConnection(), entryFor(u"999"_s, 1.0f, 2.0f, u"1"_s),
                            till::LineWrite::SetQuantity);
        // Article 999 is not in the catalogue, so there is no Promet to move. That is reported in
        // the result instead of thrown, and the line stays.
        QVERIFY(written.turnoverFailure);
        QCOMPARE(lineCount(), 1);
    }

    void deletingAReceiptPutsPrometBack()
    {
        const QSqlDatabase db = prepareConnection();
        testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f);
        till::writeLine(db, entryFor(u"100"_s, 2.0f, 1.15f, u"1"_s), till::LineWrite::SetQuantity);
        till::writeLine(db, entryFor(u"200"_s, -1.0f, 2.5f, u"2"_s), till::LineWrite::SetQuantity);
        till::writeLine(db, entryFor(u"999"_s, 1.0f, 1.0f, u"3"_s), till::LineWrite::SetQuantity);
        // Same article and line number but another receipt, so this becomes a row of its own and
        // must outlive the deletion.
        till::LineEntry otherReceipt = entryFor(u"100"_s, 5.0f, 1.15f, u"1"_s);
        otherReceipt.receipt = u"2"_s;
        till::writeLine(db, otherReceipt, till::LineWrite::SetQuantity);

        // The line of unknown article 999 has no Promet to put back, yet it is deleted and counted
        // with the others.
        QCOMPARE(till::deleteReceiptLines(db, u"1"_s, u"1"_s), 3);
        QCOMPARE(lineCount(), 1);
        // Promet stood at 2 + 5 = 7, and only the 2 of the deleted receipt is taken off.
        QCOMPARE(promet(u"100"_s).toDouble(), 5.0);
        // Putting back a negative line raises Promet: -1 + 1 = 0.
        QCOMPARE(promet(u"200"_s).toDouble(), 0.0);
        QCOMPARE(till::deleteReceiptLines(db, u"1"_s, u"1"_s), 0);
    }

    void gridRowsNewestFirst()
    {
        const QSqlDatabase db = prepareConnection();
        till::writeLine(db, entryFor(u"100"_s, 2.5f, 1.15f, u"1"_s), till::LineWrite::SetQuantity);
        till::writeLine(db, entryFor(u"999"_s, -3.0f, 1234.5f, u"2"_s),
                        till::LineWrite::SetQuantity);
        const std::vector<till::GridRow> rows = till::receiptGridRows(db, u"1"_s, u"1"_s);
        QCOMPARE(rows.size(), size_t(2));
        // The cells are code, name, quantity, unit price and amount, in the number format with
        // decimal comma. An article missing from the catalogue leaves the name empty.
        QCOMPARE(rows[0].cells,
                 (QStringList{u"999"_s, QString(), u"-3"_s, u"1.234,50"_s, u"-3.703,50"_s}));
        // 2.5 × 1.15 = 2.875, shown rounded to two decimals.
        QCOMPARE(rows[1].cells, (QStringList{u"100"_s, u"Kruh"_s, u"2,5"_s, u"1,15"_s, u"2,88"_s}));
        // The number 01 is not taken as 1, so no lines are found.
        QVERIFY(till::receiptGridRows(db, u"01"_s, u"1"_s).empty());
    }

    // Dropping zero lines, marking the payment and reading for the receipt touch only the
    // receipt being printed.
    void printingTouchesOnlyItsReceipt()
    {
        const QSqlDatabase db = prepareConnection();
        addLine(1, 1, 1, u"100"_s, 2.0f, 1.15f);
        addLine(1, 1, 2, u"999"_s, 3.0f, 2.0f, 19);
        addLine(1, 1, 3, u"200"_s, 0.0f, 2.5f);
        // This zero line belongs to another receipt of the same document, and the next row to the
        // same receipt number in another document; neither may be touched.
        addLine(1, 2, 1, u"100"_s, 0.0f, 1.15f);
        addLine(2, 1, 1, u"100"_s, 1.0f, 1.15f);

        QCOMPARE(till::deleteZeroLines(db, u"1"_s, u"1"_s), 1);
        QCOMPARE(linesWhere(u"Kolicina = 0"_s), QStringList{u"1/2/1 100"_s});
        QCOMPARE(till::markPaymentMethod(db, u"1"_s, u"1"_s, PaymentMethod::Cheque), 2);
        // Marking sets the chosen method to 1 and the others to 0, whereas lines not yet marked
        // keep Null.
        QCOMPARE(linesWhere(u"IznosCek = 1 AND IznosGotovina = 0 AND IznosKartica = 0 AND "
                            u"IznosVirman = 0"_s),
                 (QStringList{u"1/1/1 100"_s, u"1/1/2 999"_s}));
        QCOMPARE(linesWhere(u"IznosCek IS NULL"_s), (QStringList{u"1/2/1 100"_s, u"2/1/1 100"_s}));

        const till::StoredLines stored = till::receiptLines(db, u"1"_s, u"1"_s);
        QCOMPARE(stored.document, 1);
        QCOMPARE(stored.firstReceipt, 1);
        QCOMPARE(stored.date, QDate(2010, 5, 17));
        QCOMPARE(stored.items.size(), 2);
        QCOMPARE(stored.items[0].name, u"Kruh"_s);
        QCOMPARE(stored.items[0].rate(), 17.0);
        // The price was stored as a float, so the expected value is the float widened to double,
        // which differs slightly from 1.15.
        QCOMPARE(stored.items[0].unitPrice, double(1.15f));
        // An article gone from the catalogue prints with the rate its line was entered at.
        QCOMPARE(stored.items[1].code, u"999"_s);
        QCOMPARE(stored.items[1].name, QString());
        QVERIFY(!stored.items[1].catalogueRate);
        QCOMPARE(stored.items[1].rate(), 19.0);
        QVERIFY(till::receiptLines(db, u"01"_s, u"1"_s).items.isEmpty());
    }

    void closingMarksOnlyItsDocument()
    {
        const QSqlDatabase db = prepareConnection();
        // The rows go in out of key order, so that the order of the items returned below has to
        // come from the query and not from insertion.
        addLine(1, 2, 1, u"100"_s, 1.0f, 1.15f);
        addLine(1, 1, 2, u"200"_s, 1.0f, 2.5f);
        addLine(1, 1, 1, u"100"_s, 2.0f, 1.15f);
        addLine(2, 1, 1, u"100"_s, 1.0f, 1.15f);

        // As with receipts, 01 does not match document 1, and a close that finds no lines marks
        // none.
        QVERIFY(till::closeDocument(db, u"01"_s).items.isEmpty());
        QCOMPARE(linesWhere(u"Odobren = '1'"_s), QStringList());

        const till::StoredLines closed = till::closeDocument(db, u"1"_s);
        QCOMPARE(closed.items.size(), 3);
        QCOMPARE(closed.items[0].quantity, 2.0);
        QCOMPARE(closed.items[1].code, u"200"_s);
        QCOMPARE(closed.document, 1);
        QCOMPARE(closed.firstReceipt, 1);
        QCOMPARE(closed.lastReceipt, 2);
        QCOMPARE(linesWhere(u"Odobren = '1'"_s),
                 (QStringList{u"1/1/1 100"_s, u"1/1/2 200"_s, u"1/2/1 100"_s}));
        QCOMPARE(linesWhere(u"Odobren <> '1'"_s), QStringList{u"2/1/1 100"_s});
        // Document 1 is now closed and document 2 still has an unmarked line, so the number given
        // is 2.
        QCOMPARE(till::documentNumber(db), 2);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestReceiptStore, QCoreApplication)

#include "tst_receiptstore.moc"
