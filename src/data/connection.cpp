#include "data/connection.h"

#include "data/dialect.h"
#include "data/failure.h"
#include "data/schema.h"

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
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, name);
    if (!db.isValid())
        throw Failure(FailureCode::CannotOpenDatabase,
                      u"Database driver not available: " + settings.driver);
    if (settings.driver == u"QSQLITE") {
        const QFileInfo file(settings.name);
        if (!file.absoluteDir().exists() && !QDir().mkpath(file.absolutePath()))
            throw Failure(FailureCode::PathNotFound,
                          u"Cannot create the folder " + file.absolutePath());
    } else {
        if (!settings.host.isEmpty())
            db.setHostName(settings.host);
        if (settings.port > 0)
            db.setPort(settings.port);
        if (!settings.user.isEmpty())
            db.setUserName(settings.user);
    }
    db.setDatabaseName(settings.name);
    if (!db.open())
        throw dialect::failureFrom(db.lastError(), dialect::engineOf(db));
    makeDurable(db);
    return Schema::ensure(db);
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

} // namespace zazo
