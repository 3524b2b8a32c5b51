#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "messagecatcher.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "till/frmzazo.h"
#include "till/receiptstore.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

const QString otherTill = u"till2"_s;

till::LineEntry entryFor(int document, int receipt, int line, const QString &code,
                         const QString &tillName)
{
    till::LineEntry entry;
    entry.document = QString::number(document);
    entry.receipt = QString::number(receipt);
    entry.lineNumber = QString::number(line);
    entry.date = u"17.05.2010"_s;
    entry.code = code;
    entry.quantity = 1.0f;
    entry.unitPrice = 1.5f;
    entry.rate = 17;
    entry.operatorName = tillName;
    entry.time = QTime(12, 0);
    // Line 1 starts the receipt; the later lines go into the receipt it started.
    entry.receiptOwned = line != 1;
    return entry;
}

till::WrittenLine write(const QSqlDatabase &db, const till::LineEntry &entry)
{
    return till::writeLine(db, entry, till::LineWrite::AddQuantity);
}

QString filedUnder(const till::WrittenLine &written)
{
    return u"%1/%2 #%3"_s.arg(written.document).arg(written.receipt).arg(written.lineNumber);
}

} // namespace

class TestMultiTill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        testdb::addSeller();
        for (const QString &code : {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s})
            testdb::addArticle(code, u"Artikal "_s + code, u"kom"_s, 1.5f, 17.0f);
        testdb::addArticle(u"K7"_s, u"Ana"_s);
        for (int t = 0; t < 4; ++t)
            reliability::addWriterOperator(u"till"_s + QString::number(t));
        Connection::open(testdb::settings(), otherTill);
    }

    void cleanup() { Connection::close(otherTill); }

    // On one till the line goes exactly where the till's numbering put it.
    void singleTillKeepsTheNumbersShown()
    {
        const QSqlDatabase db = prepareConnection();
        QCOMPARE(filedUnder(write(db, entryFor(1, 1, 1, u"A1"_s, u"t"_s))), u"1/1 #1"_s);
        QCOMPARE(filedUnder(write(db, entryFor(1, 1, 2, u"A2"_s, u"t"_s))), u"1/1 #2"_s);
        // Receipts 1, 2 and 5 stored: the gap stays, the number shown is used.
        testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, "
                     u"CijenaSaPDV, Operater) VALUES (1, 5, 1, 'A1', 0, 0, 't')"_s);
        QCOMPARE(till::receiptNumberAfterStored(db, u"1"_s), 6);
        QCOMPARE(filedUnder(write(db, entryFor(1, 3, 1, u"A3"_s, u"t"_s))), u"1/3 #1"_s);
        QCOMPARE(filedUnder(write(db, entryFor(1, 6, 1, u"A3"_s, u"t"_s))), u"1/6 #1"_s);
    }

    // Both tills opened on receipt 1: the one that writes first keeps it, the other
    // moves on, and each goes on in its own receipt.
    void receiptTakenByAnotherTillMovesOn()
    {
        const QSqlDatabase here = prepareConnection();
        const QSqlDatabase there = QSqlDatabase::database(otherTill, false);
        QCOMPARE(filedUnder(write(there, entryFor(1, 1, 1, u"A1"_s, otherTill))), u"1/1 #1"_s);
        QCOMPARE(filedUnder(write(here, entryFor(1, 1, 1, u"A2"_s, u"t"_s))), u"1/2 #1"_s);
        QCOMPARE(filedUnder(write(here, entryFor(1, 2, 2, u"A1"_s, u"t"_s))), u"1/2 #2"_s);
        QCOMPARE(filedUnder(write(there, entryFor(1, 1, 2, u"A2"_s, otherTill))), u"1/1 #2"_s);
        // The first till prints receipt 1 and shows 2, which the second till holds.
        QCOMPARE(filedUnder(write(there, entryFor(1, 2, 1, u"A3"_s, otherTill))), u"1/3 #1"_s);
        // A till still showing a later line number, whose own lines of the receipt are gone,
        // starts the receipt it moves on to from line 1.
        till::LineEntry stale = entryFor(1, 3, 5, u"A4"_s, u"t"_s);
        stale.receiptOwned = false;
        QCOMPARE(filedUnder(write(here, stale)), u"1/4 #1"_s);
        QCOMPARE(reliability::disagreement(here, {}), QString());
    }

    // Another till closed the document while this one had a receipt open: the receipt's
    // lines went into that closing, so a further line is refused, not slipped in after
    // it; the next receipt starts in the new document.
    void documentClosedByAnotherTill()
    {
        const QSqlDatabase here = prepareConnection();
        const QSqlDatabase there = QSqlDatabase::database(otherTill, false);
        write(here, entryFor(1, 1, 1, u"A1"_s, u"t"_s));
        write(there, entryFor(1, 2, 1, u"A2"_s, otherTill));
        QCOMPARE(till::closeDocument(there, u"1"_s).items.size(), 2);
        try {
            write(here, entryFor(1, 1, 2, u"A3"_s, u"t"_s));
            QFAIL("a line was written into a closed document");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), till::documentClosedElsewhere);
        }
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE SifArt = 'A3'"_s).toInt(), 0);
        QCOMPARE(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = 'A3'"_s).toDouble(),
                 0.0);
        // Closing it here as well prints no second report of it.
        QVERIFY(till::closeDocument(here, u"1"_s).items.isEmpty());
        QCOMPARE(filedUnder(write(here, entryFor(1, 2, 1, u"A3"_s, u"t"_s))), u"2/1 #1"_s);
        QCOMPARE(filedUnder(write(there, entryFor(1, 3, 1, u"A4"_s, otherTill))), u"2/2 #1"_s);
    }

    // The till window shows the number its line was filed under.
    void tillShowsTheReceiptItWroteInto()
    {
        MessageCatcher catcher;
        auto mdi = std::make_unique<FrmMDI>();
        mdi->showMaximized();
        mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
        auto *tillWindow = qobject_cast<FrmZazo *>(mdi->childWindow(u"frmZazo"_s));
        QVERIFY(tillWindow);
        const auto box = [tillWindow](const QString &name) {
            return qobject_cast<QLineEdit *>(findControl(tillWindow, name));
        };
        QCOMPARE(box(u"txtBrblok"_s)->text(), u"1"_s);
        write(QSqlDatabase::database(otherTill, false), entryFor(1, 1, 1, u"A1"_s, otherTill));

        QTest::keyClicks(box(u"txtOperater"_s), u"7"_s);
        tillWindow->checkOperator();
        box(u"txtSifra"_s)->setText(u"A2"_s);
        tillWindow->lookUpArticle();
        tillWindow->setLineQuantity();
        QCOMPARE(box(u"txtBrdok"_s)->text(), u"1"_s);
        QCOMPARE(box(u"txtBrblok"_s)->text(), u"2"_s);
        QCOMPARE(box(u"txtBrstavka"_s)->text(), u"2"_s);
        QCOMPARE(testdb::scalar(u"SELECT BrBlok FROM Stavke WHERE SifArt = 'A2'"_s).toInt(), 2);
        QCOMPARE(catcher.messages, QStringList());
        mdi.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Several till processes enter receipts at once on the same database.
    void concurrentTills()
    {
        const int tills = 4;
        const int receipts = 40 * reliability::scale();
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int t = 0; t < tills; ++t) {
            writers.push_back(std::make_unique<QProcess>());
            reliability::startWriter(*writers.back(), testdb::settings(),
                                     u"till"_s + QString::number(t), receipts, 3, quint32(t + 1));
        }
        reliability::Reports reports;
        for (const auto &writer : writers) {
            QVERIFY(writer->waitForFinished(120000));
            QCOMPARE(writer->exitCode(), 0);
            QCOMPARE(writer->readAllStandardError(), QByteArray());
            reports.add(writer->readAllStandardOutput());
        }
        QCOMPARE(int(reports.printed.size()), tills * receipts);
        QCOMPARE(reliability::disagreement(prepareConnection(), reports), QString());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), reports.lineCount());
    }

    // Documents closed over and over while the tills write: each line is in a closing
    // or after it, never left open inside a closed document.
    void closingWhileTillsWrite()
    {
        const int tills = 3;
        std::vector<std::unique_ptr<QProcess>> writers;
        for (int t = 0; t < tills; ++t) {
            writers.push_back(std::make_unique<QProcess>());
            reliability::startWriter(*writers.back(), testdb::settings(),
                                     u"till"_s + QString::number(t), 30 * reliability::scale(), 3,
                                     quint32(t + 10));
        }
        const QSqlDatabase closer = QSqlDatabase::database(otherTill, false);
        int closings = 0;
        int firstClosed = 0;
        const auto running = [&writers] {
            return std::any_of(writers.begin(), writers.end(), [](const auto &writer) {
                return writer->state() != QProcess::NotRunning;
            });
        };
        // The first closing waits for the tills' first lines, so even a slow machine closes
        // while they write.
        QTRY_VERIFY_WITH_TIMEOUT(
            testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt() > 0 || !running(), 30000);
        while (running()) {
            try {
                const int document = till::documentNumber(closer);
                if (!till::closeDocument(closer, QString::number(document)).items.isEmpty()) {
                    if (closings == 0)
                        firstClosed = document;
                    ++closings;
                }
            } catch (const Failure &failure) {
                // Nothing stored yet.
                QVERIFY2(failure.code() == FailureCode::NoCurrentRecord,
                         qPrintable(failure.description()));
            }
            for (const auto &writer : writers)
                writer->waitForFinished(5);
        }
        reliability::Reports reports;
        for (const auto &writer : writers) {
            QCOMPARE(writer->exitCode(), 0);
            QCOMPARE(writer->readAllStandardError(), QByteArray());
            reports.add(writer->readAllStandardOutput());
        }
        QVERIFY(closings >= 1);
        // The tills wrote on after a closing, into the documents after it.
        QVERIFY(testdb::scalar(u"SELECT MAX(BrDok) FROM Stavke"_s).toInt() > firstClosed);
        QCOMPARE(reliability::disagreement(prepareConnection(), reports), QString());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM (SELECT BrDok FROM Stavke GROUP BY BrDok "
                                u"HAVING MIN(Odobren) <> MAX(Odobren)) mixed"_s)
                     .toInt(),
                 0);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestMultiTill, QApplication)

#include "tst_multitill.moc"
