/*
 * Times one SQL text on the C API of SQLite or libpq, through the handle inside the shop's open Qt
 * connection. Both public functions try the SQLite handle first, then the PostgreSQL one, and end
 * the process when neither fits. Queries on SQLite go through a cache of prepared statements kept
 * between calls; everything else is sent as text each time.
 */
#include "bareengine.h"

#include "data/connection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <memory>

namespace zazo::bench::bare {

namespace {

// Returns null when the driver's handle is of another type, which is how callers find out the
// engine. The pointer is borrowed: the Qt connection still owns it.
template <typename Handle> Handle handleOf(const char *typeName)
{
    const QVariant handle = prepareConnection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    // The variant stores the pointer itself, so data() is the address of a pointer. Only the type
    // name check above makes this cast valid.
    return *static_cast<const Handle *>(handle.data());
}

sqlite3 *sqliteHandle()
{
    return handleOf<sqlite3 *>("sqlite3*");
}

// Qt names the type after libpq's struct behind the PGconn typedef.
PGconn *postgresHandle()
{
    return handleOf<PGconn *>("pg_conn*");
}

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// Prepared once per text and per connection handle: the floor times the stepping alone.
sqlite3_stmt *prepared(sqlite3 *db, const QString &sql)
{
    static sqlite3 *preparedOn = nullptr;
    static QHash<QString, std::shared_ptr<sqlite3_stmt>> statements;
    if (preparedOn != db) {
        // A statement belongs to the connection it was prepared on, so a new handle empties the
        // cache.
        statements.clear();
        preparedOn = db;
    }
    auto found = statements.find(sql);
    if (found != statements.end())
        return found->get();
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement,
                           nullptr) != SQLITE_OK)
        qFatal("cannot prepare %s: %s", text.constData(), sqlite3_errmsg(db));
    // The cache owns the statement and finalizes it on removal; callers get a borrowed pointer and
    // must not finalize it.
    statements.insert(sql, std::shared_ptr<sqlite3_stmt>(statement, StatementDeleter()));
    return statement;
}

double elapsedMilliseconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

Result run(PGconn *db, const QString &sql, ExecStatusType expected)
{
    // PQexec may return null, which PQresultStatus reports as a fatal error, so the check below
    // covers that too.
    Result result(PQexec(db, sql.toUtf8().constData()));
    if (PQresultStatus(result.get()) != expected)
        qFatal("%s failed: %s", qPrintable(sql), PQerrorMessage(db));
    return result;
}

} // namespace

double queryMilliseconds(const QString &sql)
{
    if (sqlite3 *db = sqliteHandle()) {
        sqlite3_stmt *statement = prepared(db, sql);
        QElapsedTimer timer;
        timer.start();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        const double ms = elapsedMilliseconds(timer);
        // Without the reset the cached statement would not start cleanly at its first row on the
        // next call, and would keep its read open.
        sqlite3_reset(statement);
        if (step != SQLITE_DONE)
            qFatal("cannot step %s: %s", qPrintable(sql), sqlite3_errmsg(db));
        return ms;
    }
    if (PGconn *db = postgresHandle()) {
        QElapsedTimer timer;
        timer.start();
        Result rows = run(db, sql, PGRES_TUPLES_OK);
        // Taken before the rows are freed, so PQclear stays out of the time.
        const double ms = elapsedMilliseconds(timer);
        rows.reset();
        return ms;
    }
    qFatal("the shop's connection is neither SQLite nor PostgreSQL: %s",
           prepareConnection().driver()->handle().typeName());
}

double statementMilliseconds(const QString &sql)
{
    QElapsedTimer timer;
    if (sqlite3 *db = sqliteHandle()) {
        const QByteArray text = sql.toUtf8();
        timer.start();
        char *error = nullptr;
        // sqlite3_exec prepares, steps and finalizes in one call, so preparation counts here,
        // unlike in queryMilliseconds.
        if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s failed: %s", text.constData(), error);
        return elapsedMilliseconds(timer);
    }
    if (PGconn *db = postgresHandle()) {
        timer.start();
        run(db, sql, PGRES_COMMAND_OK);
        return elapsedMilliseconds(timer);
    }
    qFatal("the shop's connection is neither SQLite nor PostgreSQL: %s",
           prepareConnection().driver()->handle().typeName());
}

} // namespace zazo::bench::bare
