#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "maintenance/stockcounters.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

// The recompute of the sold quantities while a till writes a line: the till's line and
// its Promet are written in one guarded transaction that the test holds open, and the
// recompute starts on a connection of its own in the meantime.
class TestStockCounters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void recomputeDuringATillsLineKeepsTheLine();
};

void TestStockCounters::init()
{
    testdb::openFresh();
    testdb::addArticle(u"A1"_s, u"Sok"_s, u"kom"_s, 1.0f, 17.0f, 2.0);
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, Odobren) "
                 u"VALUES (1, 1, 1, 'A1', 2, '')"_s);
}

namespace {

// The recompute's connection is waiting for a lock another connection holds. SQLite
// shows no waiter; there the write lock serialises the two whichever comes first.
bool recomputeWaits()
{
    if (testdb::engine() != zazo::Engine::Postgres)
        return true;
    return testdb::scalar(u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                          u"current_database() AND wait_event_type = 'Lock'"_s)
               .toInt() > 0;
}

} // namespace

void TestStockCounters::recomputeDuringATillsLineKeepsTheLine()
{
    const QString tillName = u"till"_s;
    zazo::Connection::open(testdb::settings(), tillName);
    std::optional<QString> recomputeFailure;
    {
        QSqlDatabase till = QSqlDatabase::database(tillName);
        auto line = std::make_unique<zazo::TransactionGuard>(till);
        zazo::execute(till,
                      u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, Odobren) "
                      u"VALUES (1, 2, 1, 'A1', 3, '')"_s);
        zazo::execute(till, u"UPDATE Artikal SET Promet = Promet + 3 WHERE SifArt = 'A1'"_s);

        std::thread recompute([&recomputeFailure] {
            const QString name = u"recompute"_s;
            try {
                zazo::Connection::open(testdb::settings(), name);
                zazo::stock::recomputeSold(QSqlDatabase::database(name));
            } catch (const zazo::Failure &failure) {
                recomputeFailure = failure.description();
            }
            zazo::Connection::close(name);
        });
        int polls = 0;
        while (!recomputeWaits() && ++polls < 6000)
            QThread::msleep(5);
        line->commit();
        recompute.join();
    }
    zazo::Connection::close(tillName);

    QVERIFY2(!recomputeFailure, qPrintable(recomputeFailure.value_or(QString())));
    QCOMPARE(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = 'A1'"_s).toDouble(), 5.0);
}

ZAZO_DATABASE_TEST_MAIN(TestStockCounters, QCoreApplication)

#include "tst_stockcounters.moc"
