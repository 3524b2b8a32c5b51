#include "data/connection.h"
#include "data/currency.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "till/closingreport.h"
#include "till/receiptstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

const QStringList codes{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s};
constexpr float unitPrice = 1.5f;

// The resident memory of this process in kB.
qint64 residentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

double reportTotal(const ClosingReport &report)
{
    printout::VatSummary summary(11);
    for (const printout::SaleLine &line : report.items)
        summary.add(line);
    return summary.total();
}

} // namespace

// A long day at a busy till, and many of them: receipts entered, corrected, returned and
// cancelled, documents closed. Memory stays flat and every closing adds up to its lines.
class TestSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        for (const QString &code : codes)
            testdb::addArticle(code, u"Artikal "_s + code, u"kom"_s, unitPrice, 17.0f);
    }

    void manyReceiptsAndClosings()
    {
        const int receipts = 1000 * reliability::scale();
        const int receiptsPerDocument = 500;
        const QSqlDatabase db = prepareConnection();
        QRandomGenerator random(2010);
        int document = 1;
        int receipt = 1;
        Currency documentTotal;
        qint64 settledMemory = 0;
        for (int r = 1; r <= receipts; ++r) {
            QString lineNumber = u"1"_s;
            Currency receiptTotal;
            for (int k = 0; k < 3; ++k) {
                till::LineEntry entry;
                entry.document = QString::number(document);
                entry.receipt = QString::number(receipt);
                entry.lineNumber = lineNumber;
                entry.date = u"17.05.2010"_s;
                entry.code = codes.at(random.bounded(int(codes.size())));
                // Now and then a return.
                entry.quantity = float(random.bounded(10) == 0 ? -1 : random.bounded(1, 4));
                entry.unitPrice = unitPrice;
                entry.rate = 17;
                entry.operatorName = u"Ana"_s;
                entry.time = QTime(12, 0);
                const till::WrittenLine written =
                    till::writeLine(db, entry, till::LineWrite::AddQuantity);
                receiptTotal += Currency::fromDouble(till::lineAmount(entry.quantity, unitPrice));
                lineNumber = QString::number(till::nextLineNumber(lineNumber, written));
            }
            if (random.bounded(20) == 0) {
                // Cancelled: the number is used again.
                till::deleteReceiptLines(db, QString::number(document), QString::number(receipt));
            } else {
                documentTotal += receiptTotal;
                ++receipt;
            }
            if (r % receiptsPerDocument == 0 || r == receipts) {
                const till::StoredLines closed = till::closeDocument(db, QString::number(document));
                ClosingReport report;
                report.documentNumber = closed.document;
                report.lastReceiptNumber = closed.lastReceipt;
                report.date = closed.date;
                report.items = closed.items;
                QVERIFY(!report.text().isEmpty());
                QCOMPARE(Currency::fromDouble(reportTotal(report)).toDouble(),
                         documentTotal.toDouble());
                document = till::documentNumber(db);
                receipt = till::receiptNumberAfterStored(db, QString::number(document));
                QCOMPARE(receipt, 1);
                documentTotal = {};
            }
            if (r == receipts / 5)
                settledMemory = residentKilobytes();
        }
        QCOMPARE(reliability::disagreement(db, {}), QString());
#ifndef __SANITIZE_ADDRESS__
        // AddressSanitizer keeps freed memory in quarantine, so resident memory grows there
        // by design; the plain build holds the till to a flat line.
        const qint64 growth = residentKilobytes() - settledMemory;
        QVERIFY2(growth < 8 * 1024, qPrintable(u"memory grew by %1 kB"_s.arg(growth)));
#else
        Q_UNUSED(settledMemory)
#endif
    }
};

ZAZO_DATABASE_TEST_MAIN(TestSoak, QCoreApplication)

#include "tst_soak.moc"
