#include "data/connection.h"

#include "data/dialect.h"
#include "data/failure.h"
#include "data/schema.h"
#include "data/sqlitelike.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace zazo {

namespace {

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
}

// A line the till reports as written must survive a crash or a power cut.
void makeDurable(QSqlDatabase &db)
{
    if (dialect::engineOf(db) == Engine::Sqlite) {
        run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        run(db, QStringLiteral("PRAGMA synchronous=FULL"));
        // Another till or the back office may hold the file for a moment.
        run(db, QStringLiteral("PRAGMA busy_timeout=5000"));
    } else {
        run(db, QStringLiteral("SET synchronous_commit TO on"));
    }
}

} // namespace

bool Connection::open(const ConnectionSettings &settings, const QString &name)
{
    close(name);
    if (settings.driver == u"QSQLITE") {
        const QFileInfo file(settings.name);
        if (!file.absoluteDir().exists() && !QDir().mkpath(file.absolutePath()))
            throw Failure(FailureCode::PathNotFound,
                          u"Cannot create the folder " + file.absolutePath());
    }
    QSqlDatabase db = add(settings, name);
    if (!db.open())
        throw dialect::failureFrom(db.lastError(), dialect::engineOf(db));
    if (dialect::engineOf(db) == Engine::Sqlite) {
        installUnicodeLike(db);
        installBosnianCollation(db);
    }
    makeDurable(db);
    return Schema::ensure(db);
}

QSqlDatabase Connection::add(const ConnectionSettings &settings, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
    if (!db.isValid())
        throw Failure(FailureCode::CannotOpenDatabase,
                      u"Database driver not available: " + settings.driver);
    if (!settings.host.isEmpty())
        db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    if (!settings.user.isEmpty())
        db.setUserName(settings.user);
    db.setDatabaseName(settings.name);
    return db;
}

void Connection::close(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase prepareConnection()
{
    return QSqlDatabase::database(Connection::mainName, false);
}

namespace {

// libpq reports a lost server in its message texts rather than in an SQL state.
bool connectionLost(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    if (error.type() == QSqlError::ConnectionError || state.startsWith(u"08") ||
        state.startsWith(u"57P"))
        return true;
    const QString text = error.text();
    for (const QStringView sign :
         {u"server closed the connection", u"no connection to the server",
          u"connection to server was lost", u"could not send data", u"terminating connection"})
        if (text.contains(sign, Qt::CaseInsensitive))
            return true;
    return false;
}

bool openDurable(QSqlDatabase handle)
{
    try {
        if (!handle.open())
            return false;
        makeDurable(handle);
        return true;
    } catch (const Failure &) {
        // Still away: the next operation tries again.
        handle.close();
        return false;
    }
}

} // namespace

bool reopenIfLost(const QSqlDatabase &db, const QSqlError &error)
{
    if (dialect::engineOf(db) != Engine::Postgres || !connectionLost(error))
        return false;
    QSqlDatabase handle = db;
    handle.close();
    openDurable(handle);
    return true;
}

bool openAgainIfClosed(const QSqlDatabase &db)
{
    if (db.isOpen())
        return true;
    return db.isValid() && dialect::engineOf(db) == Engine::Postgres && openDurable(db);
}

} // namespace zazo
