/*
 * Gives a test program a database of its own and helpers to fill and query it. openFresh() closes
 * the main connection, moves on to a new SQLite file or recreates the PostgreSQL database, and
 * opens it as the main connection, which exec(), scalar() and the fixture rows then use.
 * settings() builds its answer from the same counter and names, so it describes the database
 * opened last. useTemporarySettings() comes first, so that openFresh() stores the connection in
 * the temporary INI file. A failing fixture statement ends the whole program through qFatal.
 */
#include "testdatabase.h"

#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testdb {

namespace {

QTemporaryDir &tempDir()
{
    // Made at the first call and deleted with its content at a normal end of the program, so the
    // INI file, the SQLite files and tempPath() share one folder.
    static QTemporaryDir dir;
    return dir;
}

QString engineName()
{
    const QString name = qEnvironmentVariable("ZAZO_TEST_ENGINE");
    return name.isEmpty() ? QStringLiteral("sqlite") : name;
}

// Numbers the SQLite files: zazo-1.db for the first openFresh(), zazo-2.db for the next.
// PostgreSQL keeps one name and recreates the database.
int freshCount = 0;

QString postgresDatabaseName()
{
    // The process id keeps test programs running side by side on one server apart. Lower case,
    // because PostgreSQL folds the unquoted name in CREATE DATABASE while a connection takes the
    // name literally.
    return u"zazo_t_" + QCoreApplication::applicationName().toLower() + u'_' +
           QString::number(QCoreApplication::applicationPid());
}

zazo::ConnectionSettings postgresServer(const QString &database)
{
    zazo::ConnectionSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.name = database;
    s.host = qEnvironmentVariable("ZAZO_TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("ZAZO_TEST_PG_PORT");
    s.user = qEnvironmentVariable("ZAZO_TEST_PG_USER");
    return s;
}

void recreatePostgresDatabase()
{
    const QString admin = QStringLiteral("zazo_test_admin");
    {
        // A database cannot be dropped through a connection to itself, hence the one named
        // postgres. db and q end with this block, since removeDatabase() needs them gone.
        QSqlDatabase db = zazo::Connection::add(postgresServer(QStringLiteral("postgres")), admin);
        if (!db.open())
            qFatal("cannot reach the PostgreSQL test server: %s",
                   qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        q.exec(u"DROP DATABASE IF EXISTS " + postgresDatabaseName() + u" WITH (FORCE)");
        // A shop's server folds Č, Š and the other letters through a UTF-8 character
        // locale, which a cluster made with --no-locale lacks; the sort order stays C.
        if (!q.exec(u"CREATE DATABASE " + postgresDatabaseName() +
                    u" TEMPLATE template0 LC_CTYPE 'C.UTF-8'"))
            qFatal("cannot create the test database: %s", qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(admin);
}

} // namespace

bool engineAvailable()
{
    if (engineName() == u"postgres")
        return !qEnvironmentVariable("ZAZO_TEST_PG_HOST").isEmpty();
    return true;
}

zazo::Engine engine()
{
    return engineName() == u"postgres" ? zazo::Engine::Postgres : zazo::Engine::Sqlite;
}

void useTemporarySettings()
{
    zazo::AppSettings::initialise(tempDir().filePath(QStringLiteral("zazo-test.ini")));
}

zazo::ConnectionSettings settings()
{
    if (engine() == zazo::Engine::Postgres)
        return postgresServer(postgresDatabaseName());
    zazo::ConnectionSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.name = tempDir().filePath(u"zazo-" + QString::number(freshCount) + u".db");
    return s;
}

QSqlDatabase openFresh()
{
    zazo::Connection::close();
    ++freshCount;
    if (engine() == zazo::Engine::Postgres)
        recreatePostgresDatabase();
    const zazo::ConnectionSettings s = settings();
    zazo::AppSettings::setConnection(s);
    try {
        zazo::Connection::create(s);
    } catch (const zazo::Failure &failure) {
        qFatal("cannot open the test database: %s", failure.what());
    }
    return zazo::prepareConnection();
}

void exec(const QString &sql, const QVariantList &params)
{
    try {
        zazo::execute(zazo::prepareConnection(), sql, params);
    } catch (const zazo::Failure &failure) {
        qFatal("test fixture statement failed: %s\n%s", failure.what(), qPrintable(sql));
    }
}

QVariant scalar(const QString &sql, const QVariantList &params)
{
    try {
        const zazo::RecordSet set = zazo::RecordSet::open(zazo::prepareConnection(), sql, params);
        if (set.recordCount() == 0)
            return {};
        // Gives the first column of the first row; a query without rows gives an invalid QVariant.
        return set.value(set.columns().first());
    } catch (const zazo::Failure &failure) {
        qFatal("test fixture query failed: %s\n%s", failure.what(), qPrintable(sql));
    }
}

void addArticle(const QString &code, const QString &name, const QString &unit, float priceWithVat,
                float rate, std::optional<double> promet)
{
    // The one price goes into both price columns, and a promet of nullopt is stored as NULL.
    const QVariantList values = {
        code,         zazo::codeKey(code), name, unit,
        priceWithVat, priceWithVat,        rate, promet ? QVariant(*promet) : QVariant()};
    // With the order keys and the lookups' marks every writer of Artikal in the program
    // gives a row.
    exec(QStringLiteral("INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt, JedMjere, CijenaSaPDV, "
                        "CijenaBezPDV, StopaPDV, Zaduzenje, Promet, Inventura) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, 0)"),
         values);
    zazo::writeMissingOrderKeys(zazo::prepareConnection());
}

void addSeller()
{
    exec(QStringLiteral("INSERT INTO Prodavac (Sifra, Naziv, Mjesto, Adresa, PDVBroj, NemaPDV) "
                        "VALUES ('1', 'Radnja Test', 'Tuzla', 'Glavna 2', '123456789012', "
                        "'PDV obveznik')"));
}

QString tempPath(const QString &name)
{
    return tempDir().filePath(name);
}

} // namespace testdb
