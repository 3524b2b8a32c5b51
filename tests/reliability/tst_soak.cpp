#include "data/connection.h"
#include "data/currency.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "data/settings.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "till/salelines.h"
#include "till/tillsession.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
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

double reportTotal(const QList<printout::SaleLine> &items)
{
    printout::VatSummary summary(11);
    for (const printout::SaleLine &line : items)
        summary.add(line);
    return summary.total();
}

} // namespace

// A long day at a busy till, and many of them, through the till session: receipts
// entered, returned, cancelled and printed, documents closed. Memory stays flat and every closing
// adds up to its lines.
class TestSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        for (const QString &code : codes)
            testdb::addArticle(code, u"Artikal "_s + code, u"kom"_s, unitPrice, 17.0f);
        testdb::addArticle(u"K7"_s, u"Ana"_s);
    }

    void manyReceiptsAndClosings()
    {
        const int receipts = 1000 * reliability::scale();
        const int receiptsPerDocument = 500;
        const QSqlDatabase db = prepareConnection();
        AppSettings::store().setValue(u"files/receipt"_s, testdb::tempPath(u"racun.txt"_s));
        AppSettings::store().setValue(u"files/closing"_s, testdb::tempPath(u"zakljucak.txt"_s));
        QRandomGenerator random(2010);
        till::Session session(db);
        session.findNumbers();
        const QString price = regional::money(unitPrice);
        Currency documentTotal;
        qint64 settledMemory = 0;
        for (int r = 1; r <= receipts; ++r) {
            QCOMPARE(session.signIn(u"7"_s), till::SignIn::Accepted);
            for (int k = 0; k < 3; ++k) {
                const QString code = codes.at(random.bounded(int(codes.size())));
                session.lookUp(code);
                // Now and then a return.
                const int quantity = random.bounded(10) == 0 ? -1 : random.bounded(1, 4);
                session.enterLine(code, QString::number(quantity), price,
                                  till::LineWrite::AddQuantity);
            }
            if (random.bounded(20) == 0) {
                // Cancelled: the number is used again.
                const int receipt = session.numbers().receipt;
                session.cancelReceipt();
                QCOMPARE(session.numbers().receipt, receipt);
            } else {
                documentTotal += session.runningTotal().value();
                session.dropZeroLines();
                session.markPayment(PaymentMethod::Cash);
                try {
                    session.printReceipt({});
                } catch (const Failure &failure) {
                    // A return that took back all that was sold leaves no line to print.
                    QCOMPARE(failure.code(), FailureCode::NoCurrentRecord);
                    session.cancelReceipt();
                }
            }
            if (r % receiptsPerDocument == 0 || r == receipts) {
                const till::Session::Closing closed = session.closeDocument();
                QVERIFY(closed.document);
                QVERIFY(!closed.reportFailure);
                QCOMPARE(Currency::fromDouble(reportTotal(closed.items)).toDouble(),
                         documentTotal.toDouble());
                session.moveToNextDocument();
                QCOMPARE(session.numbers().receipt, 1);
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
