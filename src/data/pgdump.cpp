#include "data/pgdump.h"

#include "data/connection.h"
#include "data/failure.h"
#include "data/partfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <unistd.h>

namespace zazo {

namespace {

// A dump of a shop's database takes seconds to minutes; one that has not ended in an hour
// is held up by the server and is given up.
constexpr int longestDumpMs = 60 * 60 * 1000;

// libpq's connection string, its values quoted as libpq reads them.
QString connectionString(const ConnectionSettings &source)
{
    QStringList parts{u"dbname=" + libpqQuoted(source.name)};
    if (!source.host.isEmpty())
        parts << u"host=" + libpqQuoted(source.host);
    if (source.port > 0)
        parts << u"port=" + QString::number(source.port);
    if (!source.user.isEmpty())
        parts << u"user=" + libpqQuoted(source.user);
    if (!source.sslMode.isEmpty())
        parts << u"sslmode=" + libpqQuoted(source.sslMode);
    if (!source.sslRootCert.isEmpty())
        parts << u"sslrootcert=" + libpqQuoted(source.sslRootCert);
    // A server that stops answering ends the dump instead of holding the backup thread.
    parts << u"connect_timeout=" + QString::number(source.connectTimeout)
          << QStringLiteral("keepalives=1")
          << u"tcp_user_timeout=" + QString::number(source.statementTimeout * 1000);
    return parts.join(u' ');
}

// A dump this user made with pg_dump: a file planted under such a name in a shared folder
// by someone else, or of another kind, never counts among the copies kept.
bool isDumpOfOurs(const QString &path)
{
    QFile file(path);
    return QFileInfo(path).ownerId() == ::geteuid() && file.open(QIODevice::ReadOnly) &&
           file.read(5) == "PGDMP";
}

Failure dumpFailed(const QString &target, const QString &reason)
{
    return Failure(FailureCode::DeviceIo,
                   QStringLiteral("kopija %1 nije upisana: %2").arg(target, reason));
}

} // namespace

bool postgresDumpWanted()
{
    return !AppSettings::store()
                .value(QStringLiteral("backup/folder"))
                .toString()
                .trimmed()
                .isEmpty();
}

BackupResult dumpPostgresAfterClosing(const ConnectionSettings &source, int documentNumber,
                                      const QDate &date, const BackupSettings &settings)
{
    const QString folderPath = QFileInfo(settings.folder).absoluteFilePath();
    makeBackupFolder(folderPath);
    const QString extension = QStringLiteral(".dump");
    const QString target = QDir(folderPath)
                               .filePath(QStringLiteral("%1-%2-%3%4")
                                             .arg(source.name)
                                             .arg(documentNumber, 6, 10, QChar(u'0'))
                                             .arg(date.toString(Qt::ISODate), extension));
    // As the SQLite copies: written under this process's own temporary name, so a dump cut
    // short never passes for a whole one.
    partfiles::removeStaleParts(folderPath, backupCopyName(source.name, extension));
    // Made empty and private first, so the dump is never readable by other users.
    partfiles::PartFile partial(target);
    if (!partial.isOpen() || !partial.close())
        throw dumpFailed(target, QStringLiteral("datoteku kopije nije moguce napraviti"));

    QProcess dump;
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start(QStringLiteral("pg_dump"),
               {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                u"--file=" + partial.path(), u"--dbname=" + connectionString(source)});
    if (!dump.waitForStarted())
        throw dumpFailed(target, QStringLiteral("program pg_dump nije pronađen (paket "
                                                "postgresql-client)"));
    if (!dump.waitForFinished(longestDumpMs)) {
        dump.kill();
        dump.waitForFinished();
        throw dumpFailed(target, QStringLiteral("pg_dump nije završio za sat vremena"));
    }
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
        throw dumpFailed(target, u"pg_dump javlja grešku: " +
                                     QString::fromLocal8Bit(dump.readAllStandardError()).trimmed());
    if (!partial.renameOverTarget())
        throw dumpFailed(target, QStringLiteral("ranija kopija se ne moze zamijeniti"));
    return keepNewestCopies(target, source.name, extension, settings.keep, isDumpOfOurs);
}

} // namespace zazo
