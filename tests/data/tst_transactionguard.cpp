#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/transactionguard.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

class TestTransactionGuard : public QObject
{
    Q_OBJECT

private:
    static int lineCount() { return testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(); }

    static void writeLine(const QSqlDatabase &db, int line)
    {
        execute(db,
                u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, Odobren) "
                u"VALUES (1, 1, ?, 'A', 1, '')"_s,
                {line});
    }

    // Waits for the writers' lock a moment only, so a refusal comes at once.
    static void waitBrieflyForLock(const QSqlDatabase &db)
    {
        runStatement(db, testdb::engine() == Engine::Sqlite ? u"PRAGMA busy_timeout=50"_s
                                                            : u"SET lock_timeout TO '50ms'"_s);
    }

private Q_SLOTS:
    void init() { testdb::openFresh(); }
    void cleanup() { Connection::close(u"other till"_s); }

    // While another till holds the writers' lock, a guard that cannot get it fails at its
    // start and writes nothing; once the lock is free the next guard takes it and writes.
    void lockHeldByAnotherTill()
    {
        const QSqlDatabase db = prepareConnection();
        waitBrieflyForLock(db);
        const QSqlDatabase other = Connection::openAlongside(testdb::settings(), u"other till"_s);
        {
            TransactionGuard holding(other);
            writeLine(other, 1);
            bool started = false;
            try {
                TransactionGuard waiting(db);
                started = true;
                writeLine(db, 2);
                waiting.commit();
            } catch (const Failure &) {
            }
            QVERIFY(!started);
            holding.commit();
        }
        QCOMPARE(lineCount(), 1);

        TransactionGuard next(db);
        writeLine(db, 2);
        next.commit();
        QCOMPARE(lineCount(), 2);
    }

    // A series left without its commit, as when the code after its writes throws, leaves
    // nothing: its writes, the undoable steps' too, are gone and the writers' lock is free.
    void destroyedWithoutCommitLeavesNothing()
    {
        const QSqlDatabase db = prepareConnection();
        {
            TransactionGuard transaction(db);
            writeLine(db, 1);
            transaction.runUndoable([&] { writeLine(db, 2); });
        }
        QCOMPARE(lineCount(), 0);

        const QSqlDatabase other = Connection::openAlongside(testdb::settings(), u"other till"_s);
        waitBrieflyForLock(other);
        TransactionGuard next(other);
        writeLine(other, 3);
        next.commit();
        QCOMPARE(lineCount(), 1);
    }

    // A step that fails is undone alone: the steps before and after it are committed, also
    // when the first step's savepoint came with the transaction's start.
    void failedStepUndoneAlone_data()
    {
        QTest::addColumn<TransactionGuard::FirstStep>("first");
        QTest::addColumn<int>("failing");
        using enum TransactionGuard::FirstStep;
        QTest::newRow("own savepoint, second step fails") << OwnSavepoint << 1;
        QTest::newRow("own savepoint, first step fails") << OwnSavepoint << 0;
        QTest::newRow("savepoint at start, second step fails") << SavepointAtStart << 1;
        QTest::newRow("savepoint at start, first step fails") << SavepointAtStart << 0;
    }

    void failedStepUndoneAlone()
    {
        QFETCH(TransactionGuard::FirstStep, first);
        QFETCH(int, failing);
        const QSqlDatabase db = prepareConnection();
        writeLine(db, 1);
        TransactionGuard transaction(db, first);
        // What a series reads before its first step stays readable after that step's undo.
        QCOMPARE(lineCount(), 1);
        int written = 0;
        for (int step = 0; step < 3; ++step) {
            const int line = 10 * (step + 1);
            try {
                transaction.runUndoable([&] {
                    writeLine(db, line);
                    if (step == failing)
                        writeLine(db, 1); // the line key is taken
                });
                written += line;
            } catch (const Failure &) {
                QCOMPARE(step, failing);
            }
        }
        transaction.commit();
        QCOMPARE(testdb::scalar(u"SELECT SUM(BrStavka) FROM Stavke"_s).toInt(), 1 + written);
        QCOMPARE(written, failing == 0 ? 50 : 40);
    }

    // A step run with the earlier ones sets no savepoint while one stands: its failure
    // undoes it together with the steps since that savepoint. After a failed step none
    // stands, and it sets its own, so its undo never reaches a write before the steps.
    void stepWithEarlierUndoneBackToSavepoint_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<bool>("secondFails");
        QTest::addColumn<int>("written");
        QTest::newRow("both kept") << false << false << 35;
        QTest::newRow("second fails: the first undone with it") << false << true << 5;
        QTest::newRow("first fails: the second kept") << true << false << 25;
        QTest::newRow("both fail") << true << true << 5;
    }

    void stepWithEarlierUndoneBackToSavepoint()
    {
        QFETCH(bool, firstFails);
        QFETCH(bool, secondFails);
        QFETCH(int, written);
        const QSqlDatabase db = prepareConnection();
        writeLine(db, 1);
        TransactionGuard transaction(db);
        writeLine(db, 5);
        const auto step = [&](int line, bool fails) {
            writeLine(db, line);
            if (fails)
                writeLine(db, 1); // the line key is taken
        };
        try {
            transaction.runUndoable([&] { step(10, firstFails); });
        } catch (const Failure &) {
            QVERIFY(firstFails);
        }
        try {
            transaction.runUndoableWithEarlier([&] { step(20, secondFails); });
        } catch (const Failure &) {
            QVERIFY(secondFails);
        }
        transaction.commit();
        QCOMPARE(testdb::scalar(u"SELECT SUM(BrStavka) FROM Stavke"_s).toInt(), 1 + written);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestTransactionGuard, QCoreApplication)

#include "tst_transactionguard.moc"
