#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "maintenance/stockcounters.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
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

// SQLite shows no waiter to another connection: the recompute's own connection notes
// each time the lock is refused, and waits on as long as its busy timeout says.
std::atomic<bool> sqliteLockRefused = false;
int sqliteBusyTimeoutMs = 0;

int noteRefusalAndWait(void *, int refusals)
{
    sqliteLockRefused = true;
    sqlite3_sleep(1);
    return refusals < sqliteBusyTimeoutMs ? 1 : 0;
}

void noteLockRefusals(const QSqlDatabase &db)
{
    if (testdb::engine() != zazo::Engine::Sqlite)
        return;
    QSqlQuery timeout(db);
    if (timeout.exec(u"PRAGMA busy_timeout"_s) && timeout.next())
        sqliteBusyTimeoutMs = timeout.value(0).toInt();
    sqlite3_busy_handler(*static_cast<sqlite3 *const *>(db.driver()->handle().constData()),
                         noteRefusalAndWait, nullptr);
}

// The recompute's connection is waiting for a lock another connection holds.
bool recomputeWaits()
{
    if (testdb::engine() != zazo::Engine::Postgres)
        return sqliteLockRefused;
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
    std::atomic<bool> recomputeEnded = false;
    bool recomputeWaited = false;
    sqliteLockRefused = false;
    {
        QSqlDatabase till = QSqlDatabase::database(tillName);
        auto line = std::make_unique<zazo::TransactionGuard>(till);
        zazo::execute(till,
                      u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, Odobren) "
                      u"VALUES (1, 2, 1, 'A1', 3, '')"_s);
        zazo::execute(till, u"UPDATE Artikal SET Promet = Promet + 3 WHERE SifArt = 'A1'"_s);

        std::thread recompute([&recomputeFailure, &recomputeEnded] {
            const QString name = u"recompute"_s;
            try {
                zazo::Connection::open(testdb::settings(), name);
                const QSqlDatabase db = QSqlDatabase::database(name);
                noteLockRefusals(db);
                zazo::stock::recomputeSold(db);
            } catch (const zazo::Failure &failure) {
                recomputeFailure = failure.description();
            }
            zazo::Connection::close(name);
            recomputeEnded = true;
        });
        // The till's line stays uncommitted until the recompute waits for it.
        int polls = 0;
        while (!recomputeWaits() && !recomputeEnded && ++polls < 6000)
            QThread::msleep(5);
        recomputeWaited = recomputeWaits();
        line->commit();
        recompute.join();
    }
    zazo::Connection::close(tillName);

    QVERIFY2(!recomputeFailure, qPrintable(recomputeFailure.value_or(QString())));
    QVERIFY2(recomputeWaited, "the recompute did not wait for the till's line");
    QCOMPARE(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = 'A1'"_s).toDouble(), 5.0);
}

ZAZO_DATABASE_TEST_MAIN(TestStockCounters, QCoreApplication)

#include "tst_stockcounters.moc"
