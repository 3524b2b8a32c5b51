#pragma once

#include "data/schema.h"
#include "data/settings.h"

#include <QSqlDatabase>

class QSqlError;

namespace zazo {

// The program keeps one database connection, opened at start from the settings.
// Every working window asks for it when it loads.
class Connection
{
public:
    static inline const QString mainName = QStringLiteral("zazo");

    // Opens a database of this program under the given name, makes it durable and
    // migrates an older layout. A database that is not there (an SQLite file that does
    // not exist, a PostgreSQL database without tables) is never created here: that is
    // FailureCode::FileNotFound. A file or database of another program, or of a newer
    // version, is refused untouched with FailureCode::UnrecognizedDatabase. Throws
    // Failure with a Bosnian description for these and the driver's for the rest.
    static void open(const ConnectionSettings &settings, const QString &name = mainName,
                     OutsideKeys outsideKeys = OutsideKeys::WriteNow);
    // As open, but a database that is not there is made now (an SQLite file with its
    // folder). Returns true when it was made now. A file that cannot be made is
    // FailureCode::PermissionDenied, and leaves nothing behind.
    static bool create(const ConnectionSettings &settings, const QString &name = mainName,
                       OutsideKeys outsideKeys = OutsideKeys::WriteNow);
    static void close(const QString &name = mainName);
    // Adds a connection under the given name with the settings' driver, database, host,
    // port and user, not yet opened. Throws Failure when the driver is missing.
    static QSqlDatabase add(const ConnectionSettings &settings, const QString &name);
    // The settings an open connection was made with.
    static ConnectionSettings settingsOf(const QSqlDatabase &db);
    // Opens a further connection to a database the program already uses, for work on
    // another thread (a connection serves only the thread that opened it): the engine's
    // functions and waiting rules as on the main one, no schema step. Call it on the thread
    // that uses the connection, and close it there. Throws Failure.
    static QSqlDatabase openAlongside(const ConnectionSettings &settings, const QString &name);
};

// A connection of a worker thread to the database of db (the same driver, file or server
// and user), opened under a name of its own when made and closed when dropped: a Qt
// connection serves only the thread that opened it. Made and dropped on the worker.
class ThreadConnection
{
public:
    explicit ThreadConnection(const QSqlDatabase &db);
    ~ThreadConnection();
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;

    QSqlDatabase database() const;

private:
    QString m_name;
};

// A value of a libpq connection string or option, quoted as libpq reads it back: within
// single quotes, a backslash and a quote each behind a backslash.
QString libpqQuoted(const QString &value);

// The connection that working windows use for all their record sets.
QSqlDatabase prepareConnection();

// Where a connection leads, for work on a thread of its own that opens its own connection
// to the same database (a connection belongs to the thread that opened it).
ConnectionSettings settingsOf(const QSqlDatabase &db);

// After a failed statement: when the failure was the PostgreSQL server going away (a
// restart, a dropped network), opens the connection again so that the next operation
// works, and returns true. The failed statement is not run again, since a write whose
// answer was lost may have committed; the caller reports it as CannotOpenDatabase.
bool reopenIfLost(const QSqlDatabase &db, const QSqlError &error);
// Whether the error says that the server or the connection to it was lost.
bool connectionLost(const QSqlError &error);
// Before a statement: a PostgreSQL connection left closed by a lost server is opened
// again. Returns whether the connection is open.
bool openAgainIfClosed(const QSqlDatabase &db);

} // namespace zazo
