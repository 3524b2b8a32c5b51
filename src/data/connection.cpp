#include "data/connection.h"

#include "data/databasefile.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/sqlitelike.h"
#include "data/statementdeadline.h"
#include "data/transactionguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

// The TLS settings as libpq's connection options; Qt's driver turns the semicolons
// between them into spaces. A value is quoted the way libpq reads it back.
QString postgresOptions(const ConnectionSettings &settings)
{
    static const QStringList modes{u"disable"_s, u"allow"_s,     u"prefer"_s,
                                   u"require"_s, u"verify-ca"_s, u"verify-full"_s};
    QStringList options;
    if (!settings.sslMode.isEmpty()) {
        if (!modes.contains(settings.sslMode))
            throw Failure(FailureCode::BadFileMode,
                          u"Postavka database/sslmode mora biti jedno od: "_s +
                              modes.join(u", "_s) + u", a ne \""_s + settings.sslMode + u"\"."_s);
        options << u"sslmode="_s + settings.sslMode;
    }
    if (!settings.sslRootCert.isEmpty()) {
        if (settings.sslRootCert.contains(u';'))
            throw Failure(FailureCode::BadFileName,
                          u"Postavka database/sslrootcert ne smije sadrzavati \";\": "_s +
                              settings.sslRootCert);
        options << u"sslrootcert="_s + libpqQuoted(settings.sslRootCert);
    }
    return options.join(u';');
}

// The TLS settings back from a connection's options, as postgresOptions wrote them.
void readPostgresOptions(const QString &options, ConnectionSettings &settings)
{
    static const QRegularExpression mode(uR"((?:^|;)sslmode=([a-z-]+))"_s);
    static const QRegularExpression rootCert(uR"((?:^|;)sslrootcert='((?:[^'\\]|\\.)*)')"_s);
    settings.sslMode = mode.match(options).captured(1);
    static const QRegularExpression escaped(uR"(\\(.))"_s);
    settings.sslRootCert = rootCert.match(options).captured(1).replace(escaped, u"\\1"_s);
}

// A line the till reports as written must survive a crash or a power cut.
void makeDurable(QSqlDatabase &db)
{
    // The journal mode is stored in the file, but the other two settings last only as long as the
    // connection and are given again at each open. FULL matters in WAL mode: with NORMAL, a power
    // cut can lose commits whose log was not yet synced.
    if (dialect::engineOf(db) == Engine::Sqlite) {
        runStatement(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        runStatement(db, QStringLiteral("PRAGMA synchronous=FULL"));
        // Another till or the back office may hold the file for a moment.
        runStatement(db, QStringLiteral("PRAGMA busy_timeout=5000"));
    } else {
        // Belongs to the session, so openDurable has to send it again after a reconnect.
        runStatement(db, QStringLiteral("SET synchronous_commit TO on"));
    }
}

} // namespace

namespace {

// Every SQLite connection of the program compares and orders letters as the queries
// expect: LIKE with Unicode case folding, the Bosnian collation and the text of an order
// key.
void installProgramFunctions(const QSqlDatabase &db)
{
    installUnicodeLike(db);
    installBosnianCollation(db);
    installOrderKeyText(db);
}

enum class WhenMissing { Refuse, Create };

// The topmost of the folders above the file that do not exist yet, or empty.
QString firstMissingFolder(const QString &path)
{
    QString missing;
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder)) {
        missing = folder;
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return missing;
}

// A file that failed to become a shop goes again, with the side files SQLite made and
// the folders made for it.
void removeCreated(const QString &path, const QString &createdFolder)
{
    for (const QStringView suffix : {u"", u"-wal", u"-shm", u"-journal"})
        QFile::remove(path + suffix);
    // Deletes the folder with all its contents, so the caller must pass only a folder that did not
    // exist before this attempt.
    if (!createdFolder.isEmpty())
        QDir(createdFolder).removeRecursively();
}

void refuseForeignSqlite(const QString &path)
{
    const DatabaseFileCheck check = inspectDatabaseFile(path);
    // Foreign, Newer and Unreadable share one code; the text from refusalText tells them apart.
    if (check.kind != DatabaseFileKind::Ours)
        throw Failure(check.kind == DatabaseFileKind::Missing ? FailureCode::FileNotFound
                                                              : FailureCode::UnrecognizedDatabase,
                      refusalText(path, check));
}

// On the server an empty database is where a new shop goes; one with tables of its own
// belongs to someone else.
void refuseForeignPostgres(const QSqlDatabase &db, const ConnectionSettings &settings,
                           WhenMissing whenMissing)
{
    // Listing tables needs an open connection, so this check runs after the open, while an SQLite
    // file is inspected before it.
    const QStringList tables = db.tables();
    const QString where = u"Baza podataka „" + settings.name + u"“ na serveru " +
                          (settings.host.isEmpty() ? QStringLiteral("localhost") : settings.host);
    if (tables.isEmpty()) {
        if (whenMissing == WhenMissing::Create)
            return;
        throw Failure(FailureCode::FileNotFound,
                      where + u" je prazna: u njoj još nema prodavnice.");
    }
    // One table of this name is enough here; its version is not read.
    for (const QString &table : tables)
        if (table.compare(u"zazo_schema", Qt::CaseInsensitive) == 0)
            return;
    throw Failure(FailureCode::UnrecognizedDatabase,
                  where +
                      u" nije baza programa Zazo. Program je ne mijenja.\n\nTehnički "
                      u"podaci: tabele bez verzije sheme Zazo: " +
                      tables.join(QStringLiteral(", ")));
}

bool openShop(const ConnectionSettings &settings, const QString &name, WhenMissing whenMissing,
              OutsideKeys outsideKeys)
{
    Connection::close(name);
    const bool sqlite = settings.driver == u"QSQLITE";
    bool makingFile = false;
    QString createdFolder;
    if (sqlite) {
        makingFile = whenMissing == WhenMissing::Create && !QFileInfo::exists(settings.name);
        if (!makingFile) {
            refuseForeignSqlite(settings.name);
        } else {
            const QString reason = reasonCannotCreate(settings.name);
            if (!reason.isEmpty())
                throw Failure(FailureCode::PermissionDenied,
                              cannotCreateText(settings.name, reason));
            createdFolder = firstMissingFolder(settings.name);
            const QString folder = QFileInfo(settings.name).absolutePath();
            if (!createdFolder.isEmpty() && !QDir().mkpath(folder))
                throw Failure(FailureCode::PermissionDenied,
                              cannotCreateText(settings.name,
                                               u"fascikla " + folder + u" se ne može napraviti"));
        }
    }
    try {
        QSqlDatabase db = Connection::add(settings, name);
        if (!db.open()) {
            const Failure failure = dialect::failureFrom(db.lastError(), dialect::engineOf(db));
            if (makingFile)
                throw Failure(FailureCode::PermissionDenied,
                              cannotCreateText(settings.name, failure.description()));
            throw failure;
        }
        if (sqlite)
            installProgramFunctions(db);
        else
            refuseForeignPostgres(db, settings, whenMissing);
        makeDurable(db);
        const bool created = Schema::ensure(db, outsideKeys);
        // The windows wait for the main connection's statements; a worker's reports may
        // run long, and a server that stops answering holds only the worker.
        if (name == Connection::mainName)
            boundStatements(db, settings.statementTimeout);
        return created;
    } catch (...) {
        Connection::close(name);
        if (makingFile)
            removeCreated(settings.name, createdFolder);
        throw;
    }
}

// The connection timeout a connection was made with, kept in its libpq options.
int connectTimeoutOf(const QSqlDatabase &db, int fallback)
{
    static const QRegularExpression option(QStringLiteral("connect_timeout=(\\d+)"));
    const QRegularExpressionMatch match = option.match(db.connectOptions());
    return match.hasMatch() ? match.captured(1).toInt() : fallback;
}

} // namespace

QString libpqQuoted(const QString &value)
{
    QString quoted = value;
    quoted.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
    return u'\'' + quoted + u'\'';
}

void Connection::open(const ConnectionSettings &settings, const QString &name,
                      OutsideKeys outsideKeys)
{
    openShop(settings, name, WhenMissing::Refuse, outsideKeys);
}

bool Connection::create(const ConnectionSettings &settings, const QString &name,
                        OutsideKeys outsideKeys)
{
    return openShop(settings, name, WhenMissing::Create, outsideKeys);
}

QSqlDatabase Connection::add(const ConnectionSettings &settings, const QString &name)
{
    // Settings at fault are refused before the connection is registered.
    const QString options = settings.driver == u"QPSQL"_s ? postgresOptions(settings) : QString();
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
    // A server that takes the connection and never answers, and a network that goes away
    // without a word, end a wait within seconds: libpq's connection timeout, and TCP
    // keepalives and unacknowledged data given up after the statement timeout.
    if (settings.driver == u"QPSQL") {
        const int idle = std::max(1, settings.statementTimeout / 2);
        const QString timeouts =
            QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;"
                           "keepalives_interval=1;keepalives_count=%3;"
                           "tcp_user_timeout=%4")
                .arg(std::max(1, settings.connectTimeout))
                .arg(idle)
                .arg(std::max(1, settings.statementTimeout - idle))
                .arg(settings.statementTimeout * 1000);
        db.setConnectOptions(options.isEmpty() ? timeouts : timeouts + u';' + options);
    }
    return db;
}

ConnectionSettings Connection::settingsOf(const QSqlDatabase &db)
{
    ConnectionSettings settings;
    settings.driver = db.driverName();
    settings.name = db.databaseName();
    settings.host = db.hostName();
    settings.port = std::max(0, db.port());
    settings.user = db.userName();
    readPostgresOptions(db.connectOptions(), settings);
    settings.connectTimeout = connectTimeoutOf(db, settings.connectTimeout);
    return settings;
}

QSqlDatabase Connection::openAlongside(const ConnectionSettings &settings, const QString &name)
{
    QSqlDatabase db = add(settings, name);
    if (!db.open())
        throw dialect::failureFrom(db.lastError(), dialect::engineOf(db));
    if (dialect::engineOf(db) == Engine::Sqlite)
        installProgramFunctions(db);
    makeDurable(db);
    return db;
}

void Connection::close(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    forgetKeptStatements(name);
    forgetStatementBound(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

ThreadConnection::ThreadConnection(const QSqlDatabase &db)
    : m_name(u"zazo-thread-" +
             QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16))
{
    // Opened alongside, not inspected: reading the file's header here would close a file
    // descriptor of the database in this process, and POSIX drops every lock the process
    // holds on the file with it, the main connection's too. Another process could then
    // take the database for its own alone and delete its write-ahead log under this one.
    try {
        Connection::openAlongside(settingsOf(db), m_name);
    } catch (...) {
        Connection::close(m_name);
        throw;
    }
}

ThreadConnection::~ThreadConnection()
{
    Connection::close(m_name);
}

QSqlDatabase ThreadConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

QSqlDatabase prepareConnection()
{
    return QSqlDatabase::database(Connection::mainName, false);
}

ConnectionSettings settingsOf(const QSqlDatabase &db)
{
    return Connection::settingsOf(db);
}

namespace {

bool openDurable(QSqlDatabase handle)
{
    try {
        if (!handle.open())
            return false;
        makeDurable(handle);
        rebindStatements(handle);
        return true;
    } catch (const Failure &) {
        // Still away: the next operation tries again.
        handle.close();
        return false;
    }
}

} // namespace

// libpq reports a lost server in its message texts rather than in an SQL state.
bool connectionLost(const QSqlError &error)
{
    // PostgreSQL's class 08 holds connection exceptions, and 57P covers shutdowns such as 57P01. A
    // cancelled query is 57014 and does not match, so its connection is kept.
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

bool reopenIfLost(const QSqlDatabase &db, const QSqlError &error)
{
    if (dialect::engineOf(db) != Engine::Postgres || !connectionLost(error))
        return false;
    forgetKeptStatements(db.connectionName());
    QSqlDatabase handle = db;
    handle.close();
    // The result is dropped on purpose: true from reopenIfLost means that the server was lost, not
    // that it is back. If this attempt fails, openAgainIfClosed tries again before a later
    // statement.
    openDurable(handle);
    return true;
}

bool openAgainIfClosed(const QSqlDatabase &db)
{
    if (db.isOpen())
        return true;
    // A closed SQLite connection is not reopened and gives false.
    return db.isValid() && dialect::engineOf(db) == Engine::Postgres && openDurable(db);
}

} // namespace zazo
