/*
 * Runs a private PostgreSQL server with the command line tools of its installation. create()
 * prepares the data folder with initdb and goes on to start(); after that the server can be
 * stopped and started again, or frozen and thawed by signals. The tools go through asOwner(),
 * which changes to the postgres account when the test runs as root. Socket, log and data share one
 * temporary folder, so settings() gives that folder as the host.
 */
#include "postgrescluster.h"

#include "data/connection.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The newest PostgreSQL the machine has, or nothing.
QString postgresBinaries()
{
    QStringList versions =
        QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since "9" as text would sort after "16". A folder whose name is no
    // number counts as 0 and is tried last.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    for (auto version = versions.crbegin(); version != versions.crend(); ++version) {
        const QString bin = u"/usr/lib/postgresql/"_s + *version + u"/bin";
        if (QFile::exists(bin + u"/pg_ctl"))
            return bin;
    }
    return {};
}

QString owner()
{
    // This name is both the superuser that initdb creates and the user that settings() connects
    // as.
    return geteuid() == 0 ? u"postgres"_s : qEnvironmentVariable("USER");
}

} // namespace

PostgresCluster::PostgresCluster()
    : m_bin(postgresBinaries())
{}

PostgresCluster::~PostgresCluster()
{
    if (m_created) {
        // A frozen process acts on no stop request until it is continued, so the server is thawed
        // first. The immediate stop skips the final checkpoint, which data about to be deleted
        // does not need.
        thaw();
        asOwner(u"pg_ctl"_s, {u"-D"_s, dataFolder(), u"-m"_s, u"immediate"_s, u"stop"_s});
    }
}

bool PostgresCluster::create()
{
    if (!available() || !m_folder.isValid())
        return false;
    // PostgreSQL refuses to run as root.
    if (geteuid() == 0 && QProcess::execute(u"chown"_s, {u"postgres"_s, m_folder.path()}) != 0)
        return false;
    if (asOwner(u"initdb"_s, {u"-D"_s, dataFolder(), u"-A"_s, u"trust"_s, u"-U"_s, owner(), u"-E"_s,
                              u"UTF8"_s, u"--no-locale"_s}) != 0)
        return false;
    // Set before start(), so that the destructor also tries to stop a server whose start was
    // reported as failed.
    m_created = true;
    return start();
}

bool PostgresCluster::createShop()
{
    if (!create())
        return false;
    testdb::useTemporarySettings();
    zazo::Connection::create(settings());
    testdb::addSeller();
    testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
    testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
    testdb::addArticle(u"K7"_s, u"Ana"_s);
    return true;
}

bool PostgresCluster::start() const
{
    return asOwner(u"pg_ctl"_s,
                   {u"-D"_s, dataFolder(), u"-l"_s, m_folder.filePath(u"log"_s), u"-w"_s, u"-o"_s,
                    u"-k "_s + m_folder.path() + u" -p " + QString::number(port) +
                        u" -c listen_addresses=''",
                    u"start"_s}) == 0;
}

bool PostgresCluster::stop() const
{
    return asOwner(u"pg_ctl"_s, {u"-D"_s, dataFolder(), u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s}) ==
           0;
}

bool PostgresCluster::freeze() const
{
    return signalServer(SIGSTOP);
}

bool PostgresCluster::thaw() const
{
    return signalServer(SIGCONT);
}

// The server's processes: the postmaster named in its pid file, and its children.
bool PostgresCluster::signalServer(int signal) const
{
    QFile pidFile(dataFolder() + u"/postmaster.pid");
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0)
        return false;
    QList<qint64> processes{postmaster};
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(u"/proc/"_s + entry + u"/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const QByteArray line = stat.readAll();
        // After ") " the fields begin with the state, so index 1 is the parent: "12 (a b) S 7 ..."
        // gives "S" and "7".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == postmaster)
            processes << entry.toLongLong();
    }
    // The signal goes to each process even after one has failed, because kill() stands before the
    // && and so runs first.
    bool all = true;
    for (const qint64 process : processes)
        all = ::kill(static_cast<pid_t>(process), signal) == 0 && all;
    return all;
}

zazo::ConnectionSettings PostgresCluster::settings() const
{
    zazo::ConnectionSettings settings;
    settings.driver = u"QPSQL"_s;
    settings.name = u"postgres"_s;
    // libpq takes a host that begins with a slash as the folder of the server's socket.
    settings.host = m_folder.path();
    settings.port = port;
    settings.user = owner();
    return settings;
}

int PostgresCluster::asOwner(const QString &tool, const QStringList &arguments) const
{
    const QString program = m_bin + u'/' + tool;
    if (geteuid() != 0)
        return QProcess::execute(program, arguments);
    return QProcess::execute(u"runuser"_s,
                             QStringList{u"-u"_s, u"postgres"_s, u"--"_s, program} + arguments);
}
