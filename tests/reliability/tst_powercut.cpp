#include "data/connection.h"
#include "data/settings.h"
#include "powercutvfs.h"
#include "storedlines.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace zazo;
using zazo::test::PowerCutVfs;

// Power cuts simulated where SQLite talks to the disk: whatever was not yet synced is
// lost, kept or torn. A commit the connection acknowledged survives every cut, and the
// file the next start finds is sound.
class TestPowerCut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acknowledgedCommitsSurvive_data()
    {
        QTest::addColumn<int>("checkpointEvery");
        QTest::newRow("commits") << 0;
        QTest::newRow("commits and checkpoints") << 3;
    }

    void acknowledgedCommitsSurvive()
    {
        QFETCH(int, checkpointEvery);
        const int cuts = 100 * reliability::scale();
        QRandomGenerator random(20261220 + checkpointEvery);

        // The writes and syncs of a whole run, so cuts land anywhere in it.
        const std::uint64_t span = [&] {
            QTemporaryDir dir;
            ProbeRun dry(dir.path());
            dry.commit(commitsPerRun, checkpointEvery);
            return dry.operations();
        }();
        QVERIFY(span > commitsPerRun);

        for (int cut = 0; cut < cuts; ++cut) {
            QTemporaryDir dir;
            QVector<int> acknowledged;
            {
                ProbeRun run(dir.path());
                PowerCutVfs::armCut(1 + random.bounded(quint64(span)));
                acknowledged = run.commit(commitsPerRun, checkpointEvery);
                QVERIFY(PowerCutVfs::cutHappened());
            }
            PowerCutVfs::applyCut(random.generate());

            const QString survivor = u"survivor"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, survivor);
                db.setDatabaseName(dir.filePath(u"shop.db"_s));
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec(u"PRAGMA integrity_check"_s) && query.next());
                QCOMPARE(query.value(0).toString(), u"ok"_s);
                QVERIFY2(query.exec(u"SELECT k FROM probe ORDER BY k"_s),
                         qPrintable(u"cut %1: %2"_s.arg(cut).arg(query.lastError().text())));
                QVector<int> stored;
                while (query.next())
                    stored.append(query.value(0).toInt());
                // Every acknowledged commit is there; at most the one in flight beyond.
                QVERIFY2(stored.size() >= acknowledged.size() &&
                             stored.mid(0, acknowledged.size()) == acknowledged &&
                             stored.size() <= acknowledged.size() + 1,
                         qPrintable(u"cut %1: %2 acknowledged, %3 stored"_s.arg(cut)
                                        .arg(acknowledged.size())
                                        .arg(stored.size())));
            }
            QSqlDatabase::removeDatabase(survivor);
        }
    }

    void injectedFaultsAreReportedAndPass_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("code");
        QTest::newRow("write fails") << int(PowerCutVfs::Operation::Write) << SQLITE_IOERR_WRITE;
        QTest::newRow("disk full") << int(PowerCutVfs::Operation::Write) << SQLITE_FULL;
        QTest::newRow("sync fails") << int(PowerCutVfs::Operation::Sync) << SQLITE_IOERR_FSYNC;
    }

    // A commit that meets a failing disk is not acknowledged and leaves nothing; once the
    // fault is gone the next commit goes through.
    void injectedFaultsAreReportedAndPass()
    {
        QFETCH(int, operation);
        QFETCH(int, code);
        QTemporaryDir dir;
        ProbeRun run(dir.path());
        QCOMPARE(run.commit(2, 0), (QVector<int>{1, 2}));
        PowerCutVfs::injectFault(PowerCutVfs::Operation(operation), 1, code);
        QCOMPARE(run.commit(1, 0), QVector<int>{});
        QVERIFY(PowerCutVfs::faultHappened());
        PowerCutVfs::clearFault();
        QCOMPARE(run.commit(1, 0), QVector<int>{4});
        QCOMPARE(run.storedKeys(), (QVector<int>{1, 2, 4}));
    }

private:
    static constexpr int commitsPerRun = 12;

    // A database opened the way the program opens its own, with one table of numbered
    // rows, each committed on its own.
    class ProbeRun
    {
    public:
        explicit ProbeRun(const QString &folder)
        {
            PowerCutVfs::install(folder);
            ConnectionSettings settings;
            settings.driver = u"QSQLITE"_s;
            settings.name = folder + u"/shop.db"_s;
            Connection::create(settings, name);
            db = QSqlDatabase::database(name);
            QSqlQuery(db).exec(u"CREATE TABLE probe (k INTEGER PRIMARY KEY)"_s);
            base = PowerCutVfs::operations();
        }
        ~ProbeRun()
        {
            db = {};
            Connection::close(name);
        }

        // Commits the next keys one by one; returns those whose commit was acknowledged,
        // and stops at the first that was not.
        QVector<int> commit(int count, int checkpointEvery)
        {
            QVector<int> acknowledged;
            for (int i = 0; i < count; ++i) {
                const int key = ++next;
                if (!db.transaction())
                    break;
                QSqlQuery insert(db);
                insert.prepare(u"INSERT INTO probe (k) VALUES (?)"_s);
                insert.addBindValue(key);
                if (!insert.exec() || !db.commit()) {
                    db.rollback();
                    break;
                }
                acknowledged.append(key);
                if (checkpointEvery > 0 && key % checkpointEvery == 0 &&
                    !QSqlQuery(db).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s))
                    break;
            }
            return acknowledged;
        }

        QVector<int> storedKeys() const
        {
            QVector<int> keys;
            QSqlQuery query(u"SELECT k FROM probe ORDER BY k"_s, db);
            while (query.next())
                keys.append(query.value(0).toInt());
            return keys;
        }

        std::uint64_t operations() const { return PowerCutVfs::operations() - base; }

    private:
        inline static const QString name = u"powercut"_s;
        QSqlDatabase db;
        std::uint64_t base = 0;
        int next = 0;
    };
};

QTEST_GUILESS_MAIN(TestPowerCut)

#include "tst_powercut.moc"
