#include "catalogue/articlelookupmodel.h"
#include "data/articlesearch.h"
#include "data/articlestretches.h"
#include "data/connection.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

using namespace zazo;
using namespace Qt::StringLiterals;

namespace {

// PostgreSQL prepares no DDL: the statements run as plain text.
void ddl(const QString &sql)
{
    QSqlQuery query(prepareConnection());
    if (!query.exec(sql))
        qFatal("%s failed", qPrintable(sql));
}

// A database as the sixth version of the program left it: no trigger that clears the code
// key of a code changed from outside, no index of the rows without a key, no shop id and no
// outbox of fiscal requests.
void downgradeToVersionSix()
{
    ddl(testdb::engine() == Engine::Postgres ? u"DROP TRIGGER artikal_kljuc_sifart ON Artikal"_s
                                             : u"DROP TRIGGER artikal_kljuc_sifart"_s);
    if (testdb::engine() == Engine::Postgres)
        ddl(u"DROP FUNCTION artikal_kljuc_zastario()"_s);
    ddl(u"DROP INDEX artikal_bez_kljuca"_s);
    ddl(u"DROP TABLE zazo_shop"_s);
    ddl(u"DROP TABLE fiscal_outbox"_s);
    ddl(u"UPDATE zazo_schema SET version = 6"_s);
}

// A database as the fifth version of the program left it: on PostgreSQL the order index
// by name led by a term for names left empty.
void downgradeToVersionFive()
{
    downgradeToVersionSix();
    if (testdb::engine() == Engine::Postgres) {
        ddl(u"DROP INDEX artikal_nazart_red"_s);
        ddl(u"CREATE INDEX artikal_nazart_red ON Artikal ((NazArt IS NULL), (CAST(NazArt AS "
            u"TEXT) COLLATE bosanski), (CAST(SifArt AS TEXT) COLLATE bosanski))"_s);
    }
    ddl(u"UPDATE zazo_schema SET version = 5"_s);
}

// A file as the fourth version of the program left it: no map of the lookups' stretches.
void downgradeToVersionFour()
{
    downgradeToVersionFive();
    if (testdb::engine() == Engine::Postgres) {
        ddl(u"DROP TRIGGER artikal_komadi_insert ON Artikal"_s);
        ddl(u"DROP TRIGGER artikal_komadi_update ON Artikal"_s);
        ddl(u"DROP FUNCTION artikal_komadi_novi()"_s);
        ddl(u"DROP FUNCTION artikal_komadi_izmijenjeni()"_s);
    }
    ddl(u"DROP TABLE artikal_komad"_s);
    ddl(u"DROP TABLE artikal_odsjek"_s);
    ddl(u"UPDATE zazo_schema SET version = 4"_s);
}

// A file as the third version of the program left it: lines found by date alone.
void downgradeToVersionThree()
{
    downgradeToVersionFour();
    ddl(u"DROP INDEX stavke_datum_dokument"_s);
    ddl(u"CREATE INDEX stavke_datum ON Stavke (Datum)"_s);
    ddl(u"UPDATE zazo_schema SET version = 3"_s);
}

// A file as the second version of the program left it: no order index for the lookups.
void downgradeToVersionTwo()
{
    downgradeToVersionThree();
    ddl(u"DROP INDEX artikal_sifart_red"_s);
    ddl(u"DROP INDEX artikal_nazart_red"_s);
    if (testdb::engine() == Engine::Sqlite) {
        ddl(u"DROP TRIGGER artikal_red_stale"_s);
        ddl(u"DROP INDEX artikal_red_missing"_s);
        ddl(u"ALTER TABLE Artikal DROP COLUMN SifArtRed"_s);
        ddl(u"ALTER TABLE Artikal DROP COLUMN NazArtRed"_s);
    }
    ddl(u"UPDATE zazo_schema SET version = 2"_s);
}

// A file as the first version of the program left it: no code keys, no lookup index.
void downgradeToVersionOne()
{
    downgradeToVersionTwo();
    if (testdb::engine() == Engine::Sqlite) {
        for (const QString &trigger : {u"insert"_s, u"delete"_s, u"update"_s})
            ddl(u"DROP TRIGGER artikal_trigram_"_s + trigger);
        ddl(u"DROP TABLE artikal_trigram"_s);
    } else {
        ddl(u"DROP INDEX artikal_sifart_trigram"_s);
        ddl(u"DROP INDEX artikal_nazart_trigram"_s);
    }
    ddl(u"DROP INDEX artikal_sifart_kljuc"_s);
    ddl(u"ALTER TABLE Artikal DROP COLUMN SifArtKljuc"_s);
    ddl(u"UPDATE zazo_schema SET version = 1"_s);
}

void addVersionOneArticle(const QString &code)
{
    testdb::exec(u"INSERT INTO Artikal (SifArt, NazArt) VALUES (?, ?)"_s, {code, code});
}

void addLine(int line, const QString &code)
{
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina) "
                 u"VALUES (1, 1, ?, ?, 1)"_s,
                 {line, code});
}

QStringList lineCodes()
{
    QStringList codes;
    QSqlQuery query(prepareConnection());
    query.exec(u"SELECT SifArt FROM Stavke ORDER BY BrStavka"_s);
    while (query.next())
        codes << query.value(0).toString();
    return codes;
}

} // namespace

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

    // Each shop's database gets an id of its own when it is made or migrated, and keeps it.
    void shopIdIsMadeOnce()
    {
        const QString made = Schema::shopId(prepareConnection());
        QCOMPARE(made.size(), 36);
        Connection::open(testdb::settings());
        QCOMPARE(Schema::shopId(prepareConnection()), made);
        downgradeToVersionSix();
        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        const QString migrated = Schema::shopId(db);
        QCOMPARE(migrated.size(), 36);
        QVERIFY(migrated != made);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM zazo_shop"_s).toInt(), 1);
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

        dropTables({QStringLiteral("Artikal"), QStringLiteral("Stavke"), QStringLiteral("Prodavac"),
                    QStringLiteral("artikal_odsjek"), QStringLiteral("artikal_komad"),
                    QStringLiteral("zazo_shop"), QStringLiteral("fiscal_outbox"),
                    QStringLiteral("zazo_journal"), QStringLiteral("zazo_manager_pin"),
                    QStringLiteral("zazo_operator")});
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

    void migrationRefusesCodesDifferingInCase_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("named");
        // PostgreSQL's citext in a UTF-8 locale already keeps "ČAJ1" and "čaj1" one code.
        if (testdb::engine() == Engine::Sqlite)
            QTest::newRow("č") << QStringList{u"ČAJ1"_s, u"A1"_s, u"čaj1"_s} << u"ČAJ1 i čaj1"_s;
        // Final sigma folds to sigma, which lower() leaves alone.
        QTest::newRow("final sigma") << QStringList{u"ΣA"_s, u"ςa"_s} << u"ΣA i ςa"_s;
    }

    // Codes that would become one article stop the migration, with a message naming them,
    // and the file stays as the first version left it; once the shop has mended them the
    // migration runs.
    void migrationRefusesCodesDifferingInCase()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, named);
        downgradeToVersionOne();
        for (const QString &code : codes)
            addVersionOneArticle(code);
        addLine(1, codes.last());

        try {
            Connection::open(testdb::settings());
            QFAIL("the migration ran over codes differing only in case");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::UnrecognizedDatabase);
            QVERIFY2(failure.description().contains(named), qPrintable(failure.description()));
            QVERIFY(failure.description().contains(u"Baza nije mijenjana"_s));
        }
        // The program left the file; a bare connection shows it as it was.
        const QString bare = u"inspect"_s;
        {
            QSqlDatabase db = Connection::add(testdb::settings(), bare);
            QVERIFY(db.open());
            QCOMPARE(Schema::version(db), 1);
            QSqlQuery query(db);
            QVERIFY(!query.exec(u"SELECT SifArtKljuc FROM Artikal"_s));
            QVERIFY(query.exec(u"SELECT COUNT(*) FROM Artikal"_s) && query.next());
            QCOMPARE(query.value(0).toInt(), codes.size());
            QVERIFY(query.exec(u"SELECT SifArt FROM Stavke"_s) && query.next());
            QCOMPARE(query.value(0).toString(), codes.last());
            QVERIFY(query.prepare(u"DELETE FROM Artikal WHERE SifArt || '' = ?"_s));
            query.addBindValue(codes.last());
            QVERIFY(query.exec());
        }
        QSqlDatabase::removeDatabase(bare);

        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        QCOMPARE(
            testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE SifArtKljuc IS NULL"_s).toInt(), 0);
        // The line now carries the remaining article's spelling.
        QCOMPARE(lineCodes(), QStringList{codes.first()});
    }

    // Lines typed in another case than the catalogue's take its spelling; lines of an
    // article no longer in the catalogue keep theirs.
    void migrationSpellsLinesAsTheCatalogue()
    {
        downgradeToVersionOne();
        addVersionOneArticle(u"AB1"_s);
        addVersionOneArticle(u"ŠEĆER"_s);
        const QStringList typed = {u"ab1"_s, u"Ab1"_s, u"šećer"_s, u"ŠEĆER"_s, u"x9"_s};
        for (qsizetype i = 0; i < typed.size(); ++i)
            addLine(static_cast<int>(i + 1), typed.at(i));

        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        QCOMPARE(lineCodes(), (QStringList{u"AB1"_s, u"AB1"_s, u"ŠEĆER"_s, u"ŠEĆER"_s, u"x9"_s}));
        QCOMPARE(testdb::scalar(u"SELECT SifArt FROM Artikal WHERE SifArtKljuc = ?"_s, {u"šećer"_s})
                     .toString(),
                 u"ŠEĆER"_s);
    }

    // A file of the second version gets the lookup's order index; on SQLite every article
    // gets its order keys.
    void migrationAddsTheOrderIndex()
    {
        downgradeToVersionTwo();
        testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES "
                     u"('Č1', 'č1', 'Čaj'), ('Ž2', 'ž2', NULL)"_s);

        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        const QString indexes =
            testdb::engine() == Engine::Sqlite
                ? u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                  u"'artikal\\_%\\_red' ESCAPE '\\'"_s
                : u"SELECT COUNT(*) FROM pg_indexes WHERE indexname LIKE 'artikal\\_%\\_red'"_s;
        QCOMPARE(testdb::scalar(indexes).toInt(), 2);
        if (testdb::engine() == Engine::Sqlite)
            QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE SifArtRed IS NULL OR "
                                    u"(NazArtRed IS NULL) <> (NazArt IS NULL)"_s)
                         .toInt(),
                     0);
    }

    // A file of the third version keeps its lines and finds a range's documents along
    // the date and document index from then on.
    void migrationIndexesLinesByDateAndDocument()
    {
        for (int line = 1; line <= 3; ++line)
            testdb::exec(
                u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum) VALUES (?, 1, 1, ?)"_s,
                {10 - line, QDate(2010, 5, 15 + line)});
        downgradeToVersionThree();

        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        const QString indexes = testdb::engine() == Engine::Sqlite
                                    ? u"SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      u"tbl_name = 'Stavke' AND name LIKE 'stavke_datum%'"_s
                                    : u"SELECT indexname FROM pg_indexes WHERE tablename = "
                                      u"'stavke' AND indexname LIKE 'stavke_datum%'"_s;
        QStringList found;
        QSqlQuery query(db);
        QVERIFY(query.exec(indexes));
        while (query.next())
            found << query.value(0).toString();
        QCOMPARE(found, QStringList{u"stavke_datum_dokument"_s});
        QCOMPARE(testdb::scalar(u"SELECT MIN(BrDok) FROM Stavke WHERE Datum >= "_s +
                                dialect::dateLiteral(QDate(2010, 5, 17)))
                     .toInt(),
                 7);
    }

    // A file of the fourth version gets the lookups' map: its articles' pieces are marked
    // in the stretches of both orders, and articles written from then on too.
    void migrationMapsTheStretches()
    {
        testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES "
                     u"('X1', 'x1', 'Sok'), ('Y2', 'y2', NULL)"_s);
        zazo::writeMissingOrderKeys(prepareConnection());
        downgradeToVersionFour();

        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        testdb::addArticle(u"Z3"_s, u"Voda"_s);
        const QString marked = u"SELECT COUNT(*) FROM artikal_komad WHERE Kolona = ? AND "
                               u"Komad = ?"_s;
        QCOMPARE(testdb::scalar(marked, {0, u"y2"_s}).toInt(), 1);
        QCOMPARE(testdb::scalar(marked, {1, u"so"_s}).toInt(), 1);
        QCOMPARE(testdb::scalar(marked, {1, u"k"_s}).toInt(), 1);
        QCOMPARE(testdb::scalar(marked, {1, u"od"_s}).toInt(), 1);
        QCOMPARE(testdb::scalar(marked, {0, u"z"_s}).toInt(), 1);
        QCOMPARE(testdb::scalar(u"SELECT SUM(Broj) FROM artikal_odsjek"_s).toInt(), 3 + 2);
    }

    // A database of the fifth version gets an order index by name that PostgreSQL walks
    // without sorting, and the lookup lists as before: articles without a name last.
    void migrationWalksTheOrderByName()
    {
        testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES "
                     u"('X1', 'x1', 'Sok'), ('Y2', 'y2', NULL), ('Z3', 'z3', 'Čaj')"_s);
        zazo::writeMissingOrderKeys(prepareConnection());
        downgradeToVersionFive();

        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        ArticleLookupModel lookup;
        QVERIFY(lookup.filter(db, ArticleLookupModel::Filter::ByName, QString()));
        QCOMPARE((QStringList{lookup.code(0), lookup.code(1), lookup.code(2)}),
                 (QStringList{u"Z3"_s, u"X1"_s, u"Y2"_s}));
        if (testdb::engine() != Engine::Postgres)
            return;
        // The planner kept off every other way, as a small table would not need it.
        const QStringList settings{u"enable_seqscan"_s, u"enable_bitmapscan"_s, u"enable_sort"_s};
        for (const QString &setting : settings)
            ddl(u"SET "_s + setting + u" = off"_s);
        // PostgreSQL prepares no EXPLAIN: a walk from the beginning, which has no values.
        const StretchRead read = stretchRead(Engine::Postgres, ArticleOrder::ByName, {});
        QSqlQuery plan(db);
        QVERIFY(plan.exec(u"EXPLAIN SELECT SifArt, NazArt FROM Artikal WHERE "_s + read.within.sql +
                          u" ORDER BY "_s + read.orderBy.join(u", "_s) + u" LIMIT 200"_s));
        QString lines;
        while (plan.next())
            lines += plan.value(0).toString() + u'\n';
        QVERIFY2(lines.contains(u"Index Scan using artikal_nazart_red"_s) &&
                     !lines.contains(u"Sort"_s),
                 qPrintable(lines));
        for (const QString &setting : settings)
            ddl(u"RESET "_s + setting);
    }

    // A database of the sixth version gets the trigger: a code changed by another program
    // loses its key, one written together with its key keeps it.
    void migrationClearsTheKeyOfAChangedCode()
    {
        testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES ('X1', 'x1', "
                     u"'Sok'), ('Y2', 'y2', 'Čaj')"_s);
        downgradeToVersionSix();
        Connection::open(testdb::settings());
        QSqlDatabase db = prepareConnection();
        QCOMPARE(Schema::version(db), Schema::currentVersion);
        ddl(u"UPDATE Artikal SET SifArt = 'X9' WHERE SifArt = 'X1'"_s);
        ddl(u"UPDATE Artikal SET SifArt = 'Y3', SifArtKljuc = 'y3' WHERE SifArt = 'Y2'"_s);
        QVERIFY(testdb::scalar(u"SELECT SifArtKljuc FROM Artikal WHERE SifArt = 'X9'"_s).isNull());
        QCOMPARE(
            testdb::scalar(u"SELECT SifArtKljuc FROM Artikal WHERE SifArt = 'Y3'"_s).toString(),
            u"y3"_s);
    }

    // The stock sqlite3 shell reads the file and adds a row by hand; the program gives
    // that row its code key and order keys the next time it opens the file.
    void shellRepairsTheFile()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("the file of the embedded database only");
        const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
        if (shell.isEmpty())
            QSKIP("no sqlite3 shell installed");
        testdb::addArticle(u"Č1"_s, u"Čaj"_s);
        const QString file = testdb::settings().name;
        prepareConnection().close();
        QProcess sqlite;
        sqlite.start(shell, {file, u"INSERT INTO Artikal (SifArt, NazArt) VALUES ('Ž2', 'Žito'); "
                                   u"UPDATE Artikal SET NazArt = 'Čaj zeleni' WHERE SifArt = 'Č1'; "
                                   u"PRAGMA integrity_check;"_s});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(sqlite.exitCode(), 0);
        QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("ok"));

        Connection::open(testdb::settings());
        QCOMPARE(testdb::scalar(u"SELECT NazArt FROM Artikal WHERE SifArtKljuc = ?"_s, {u"ž2"_s})
                     .toString(),
                 u"Žito"_s);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM artikal_trigram WHERE artikal_trigram "
                                u"MATCH ?"_s,
                                {u"\"zelen\""_s})
                     .toInt(),
                 1);
        // The name changed by hand has the key of its new spelling.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE NazArtRed = ?"_s,
                                {zazo::bosnianOrderKey(u"Čaj zeleni")})
                     .toInt(),
                 1);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE SifArtRed IS NULL"_s).toInt(),
                 0);
        // And its pieces are in the lookups' map.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM artikal_komad WHERE Kolona = 1 AND "
                                u"Komad = ?"_s,
                                {u"ži"_s})
                     .toInt(),
                 1);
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
