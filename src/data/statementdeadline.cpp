#include "data/statementdeadline.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/enginehandle.h"
#include "data/recordset.h"
#include "data/transactionguard.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

using Clock = std::chrono::steady_clock;

// The server's own timeout answers first where it can (a statement waiting for a lock);
// the cut is for a server that cannot answer at all.
constexpr std::chrono::milliseconds graceAfterServerTimeout{1000};

// The driver of a connection (one per connection, kept while it is opened again) → the
// bound of its statements in seconds.
struct Bounds
{
    std::mutex mutex;
    QHash<const QSqlDriver *, int> seconds;
};

Bounds &bounds()
{
    static Bounds instance;
    return instance;
}

int boundOf(const QSqlDriver *driver)
{
    Bounds &all = bounds();
    const std::lock_guard lock(all.mutex);
    return all.seconds.value(driver, 0);
}

void setServerTimeout(const QSqlDatabase &db, int seconds)
{
    runStatement(db, u"SET statement_timeout TO " + QString::number(seconds * 1000));
}

// The one thread that watches the statements under a deadline and cuts the connection of
// one whose deadline passed.
class Watchdog
{
public:
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::uint64_t watch(int socket, Clock::time_point deadline)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        const std::uint64_t ticket = ++m_lastTicket;
        m_watches.emplace(ticket, Watch{socket, deadline, false});
        // The watching thread sleeps until the earliest deadline it knows; a later one, as
        // each new statement's is, needs no waking.
        if (deadline < m_wakeAt)
            m_changed.notify_all();
        return ticket;
    }

    void release(std::uint64_t ticket)
    {
        const std::lock_guard lock(m_mutex);
        m_watches.erase(ticket);
    }

    bool cut(std::uint64_t ticket)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_watches.find(ticket);
        return found != m_watches.end() && found->second.cut;
    }

private:
    struct Watch
    {
        int socket;
        Clock::time_point deadline;
        bool cut;
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (auto &[ticket, watch] : m_watches) {
                if (watch.cut)
                    continue;
                if (watch.deadline <= now) {
                    // The statement is still waiting (its watch would be gone otherwise),
                    // so the socket is still that connection's own.
                    ::shutdown(watch.socket, SHUT_RDWR);
                    watch.cut = true;
                } else {
                    next = std::min(next, watch.deadline);
                }
            }
            m_wakeAt = next;
            if (next == Clock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::uint64_t, Watch> m_watches;
    std::uint64_t m_lastTicket = 0;
    Clock::time_point m_wakeAt = Clock::time_point::max();
    bool m_stopping = false;
    std::thread m_thread;
};

Watchdog &watchdog()
{
    static Watchdog instance;
    return instance;
}

int socketOf(const QSqlDriver *driver)
{
    if (!driver->isOpen())
        return -1;
    PGconn *connection = engineHandle<PGconn *>(driver, {"PGconn*", "pg_conn*"});
    return connection ? PQsocket(connection) : -1;
}

} // namespace

void boundStatements(const QSqlDatabase &db, int seconds)
{
    if (dialect::engineOf(db) != Engine::Postgres)
        return;
    setServerTimeout(db, seconds);
    Bounds &all = bounds();
    const std::lock_guard lock(all.mutex);
    all.seconds.insert(db.driver(), seconds);
}

void rebindStatements(const QSqlDatabase &db)
{
    const int seconds = boundOf(db.driver());
    if (seconds > 0)
        setServerTimeout(db, seconds);
}

void forgetStatementBound(const QString &connectionName)
{
    const QSqlDriver *driver = QSqlDatabase::database(connectionName, false).driver();
    Bounds &all = bounds();
    const std::lock_guard lock(all.mutex);
    all.seconds.remove(driver);
}

StatementDeadline::StatementDeadline(const QSqlDatabase &db)
    : StatementDeadline(db.driver())
{}

StatementDeadline::StatementDeadline(const QSqlDriver *driver)
{
    if (!driver)
        return;
    const int seconds = boundOf(driver);
    if (seconds <= 0)
        return;
    const int socket = socketOf(driver);
    if (socket < 0)
        return;
    m_ticket = watchdog().watch(socket, Clock::now() + std::chrono::seconds(seconds) +
                                            graceAfterServerTimeout);
}

StatementDeadline::~StatementDeadline()
{
    if (m_ticket != 0)
        watchdog().release(m_ticket);
}

bool StatementDeadline::passed() const
{
    return m_ticket != 0 && watchdog().cut(m_ticket);
}

Failure serverAwayFailure(const QSqlDatabase &db, const QString &detail)
{
    QString server = db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName();
    if (db.port() > 0)
        server += u':' + QString::number(db.port());
    return Failure(FailureCode::CannotOpenDatabase,
                   u"Server baze podataka " + server +
                       u" ne odgovara. Ova radnja nije potvrđena; stavke koje je kasa ranije "
                       u"potvrdila ostaju sačuvane. Kad se server vrati, ponovite radnju.\n\n"
                       u"Tehnički podaci: " +
                       detail);
}

} // namespace zazo

namespace zazo {

namespace {

// The user whose rights the program writes with.
QString effectiveUserName()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    return qEnvironmentVariable("USERNAME");
}

// SQLite says only that the database is read-only; the cashier needs to know which file,
// and for whom, to have it put right.
Failure readOnlyFailure(const QSqlDatabase &db, const QString &detail)
{
    const QFileInfo file(db.databaseName());
    const QString user = effectiveUserName();
    const QString where = !file.isWritable()                             ? u"datoteka"_s
                          : !QFileInfo(file.absolutePath()).isWritable() ? u"njena fascikla"_s
                                                                         : u"disk"_s;
    return Failure(FailureCode::ReadOnlyDatabase,
                   u"Baza podataka " + QDir::toNativeSeparators(file.absoluteFilePath()) +
                       u" je samo za čitanje za korisnika „" + user + u"“ (" + where +
                       u" ne dozvoljava upis), pa kasa u nju ne može ništa upisati. Neka "
                       u"administrator tom korisniku dozvoli upis u datoteku i njenu "
                       u"fasciklu.\n\nTehnički podaci: " +
                       detail);
}

} // namespace

void requireOpen(const QSqlDatabase &db)
{
    if (openAgainIfClosed(db))
        return;
    if (dialect::engineOf(db) == Engine::Postgres)
        throw serverAwayFailure(db, db.lastError().text());
    throw Failure(FailureCode::CannotOpenDatabase, QStringLiteral("The database is not open"));
}

Failure statementFailure(const QSqlDatabase &db, const QSqlError &error,
                         const StatementDeadline &deadline)
{
    const Engine engine = dialect::engineOf(db);
    const Failure failure = dialect::failureFrom(error, engine);
    if (engine == Engine::Sqlite && failure.code() == FailureCode::ReadOnlyDatabase)
        return readOnlyFailure(db, failure.description());
    if (deadline.passed()) {
        forgetKeptStatements(db.connectionName());
        QSqlDatabase handle = db;
        handle.close();
        return serverAwayFailure(db, failure.description());
    }
    if (reopenIfLost(db, error))
        return serverAwayFailure(db, failure.description());
    // The server's own statement timeout: it answered, but not in time (a lock held long
    // by another writer, a server swamped). The connection stands, and so does its code.
    if (error.nativeErrorCode() == u"57014")
        return Failure(failure.code(), serverAwayFailure(db, failure.description()).description());
    return failure;
}

} // namespace zazo
