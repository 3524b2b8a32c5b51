#include "data/connection.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTest>

using namespace zazo;

class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { testdb::openFresh(); }

    void createdOnceAndVersioned()
    {
        {
            QSqlDatabase db = prepareConnection();
            QCOMPARE(Schema::version(db), Schema::currentVersion);
        }
        // Opening the same database again finds the tables and creates nothing.
        QVERIFY(!Connection::create(testdb::settings()));
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
    }

    // A database whose version is gone belongs to someone else and is refused untouched;
    // one without any table is where a new shop may be made on the server, while an
    // SQLite file is made new only where there is none.
    void refusesWhatIsNotOurs()
    {
        const auto dropTables = [](const QStringList &tables) {
            {
                QSqlDatabase raw = Connection::add(testdb::settings(), QStringLiteral("raw"));
                QVERIFY(raw.open());
                QSqlQuery q(raw);
                for (const QString &table : tables)
                    QVERIFY(q.exec(u"DROP TABLE " + table));
                raw.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        };
        const auto refusal = [](bool create) -> qint32 {
            try {
                if (create)
                    Connection::create(testdb::settings());
                else
                    Connection::open(testdb::settings());
            } catch (const Failure &failure) {
                return failure.code();
            }
            return 0;
        };
        Connection::close();
        dropTables({QStringLiteral("zazo_schema")});
        QCOMPARE(refusal(false), FailureCode::UnrecognizedDatabase);
        QCOMPARE(refusal(true), FailureCode::UnrecognizedDatabase);
        QVERIFY(!QSqlDatabase::contains(Connection::mainName));

        dropTables(
            {QStringLiteral("Artikal"), QStringLiteral("Stavke"), QStringLiteral("Prodavac")});
        if (testdb::engine() == Engine::Postgres) {
            QCOMPARE(refusal(false), FailureCode::FileNotFound);
            QVERIFY(Connection::create(testdb::settings()));
            QSqlDatabase db = prepareConnection();
            QCOMPARE(Schema::version(db), Schema::currentVersion);
        } else {
            QCOMPARE(refusal(true), FailureCode::UnrecognizedDatabase);
        }
    }

    void typesKeepTheirValues()
    {
        testdb::exec(QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Kolicina, "
                                    "CijenaSaPDV, StopaPDV, Datum, Vrijeme) VALUES "
                                    "(32767, -32768, 1, ?, ?, ?, ?, ?)"),
                     {1.15f, 8.547009f, 0.1 + 0.2, QDate(2010, 5, 17), QTime(23, 59, 58)});
        RecordSet set =
            RecordSet::open(prepareConnection(), QStringLiteral("SELECT * FROM Stavke"));
        QCOMPARE(set.int16(QStringLiteral("BrDok")), 32767);
        QCOMPARE(set.int16(QStringLiteral("BrBlok")), -32768);
        QCOMPARE(set.float4(QStringLiteral("Kolicina")), 1.15f);
        QCOMPARE(set.float4(QStringLiteral("CijenaSaPDV")), 8.547009f);
        QCOMPARE(set.float8(QStringLiteral("StopaPDV")), 0.1 + 0.2);
        QCOMPARE(set.date(QStringLiteral("Datum")), QDate(2010, 5, 17));
        QCOMPARE(set.time(QStringLiteral("Vrijeme")), QTime(23, 59, 58));
        QVERIFY(set.isNull(QStringLiteral("IznosGotovina")));
    }

    void datesCompareInRanges()
    {
        for (int day : {16, 17, 18})
            testdb::exec(QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum) "
                                        "VALUES (1, 1, ?, ?)"),
                         {day, QDate(2010, 5, day)});
        const QString sql = u"SELECT COUNT(*) FROM Stavke WHERE Datum BETWEEN " +
                            dialect::dateLiteral(QDate(2010, 5, 17)) + u" AND " +
                            dialect::dateLiteral(QDate(2010, 5, 18));
        QCOMPARE(testdb::scalar(sql).toInt(), 2);
    }

    void commitsAreDurable()
    {
        QSqlDatabase db = prepareConnection();
        QSqlQuery q(db);
        if (testdb::engine() == Engine::Sqlite) {
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            QCOMPARE(q.value(0).toString().toLower(), QStringLiteral("wal"));
            QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
            QCOMPARE(q.value(0).toInt(), 2); // FULL
        } else {
            QVERIFY(q.exec(QStringLiteral("SHOW synchronous_commit")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("on"));
            QVERIFY(q.exec(QStringLiteral("SHOW fsync")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("on"));
        }
    }

    void demoShopCanSell()
    {
        fillDemoShop(prepareConnection());
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT Naziv FROM Prodavac WHERE Sifra = '1'"))
                     .toString()
                     .isEmpty(),
                 false);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Artikal WHERE SifArt "
                                               "LIKE 'K%'"))
                     .toInt(),
                 2);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Artikal WHERE SifArt IN "
                                               "('1', '2', '3')"))
                     .toInt(),
                 3);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Stavke")).toInt(), 0);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestSchema, QCoreApplication)

#include "tst_schema.moc"
