#include "data/backup.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/partfiles.h"
#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>

namespace zazo {

namespace {

struct Copy
{
    QString name;
    QDate date;
    qint64 documentNumber = 0;
};

QString backupFolder(const QSqlDatabase &db, const BackupSettings &settings)
{
    if (!settings.folder.isEmpty())
        return QFileInfo(settings.folder).absoluteFilePath();
    const QString file = db.databaseName();
    if (file.isEmpty() || file.startsWith(u':') || file.startsWith(u"file:"))
        throw Failure(FailureCode::PathNotFound,
                      QStringLiteral("The database has no file to put backups beside; set "
                                     "backup/folder"));
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("backup"));
}

void makeFolder(const QString &folder)
{
    errno = 0;
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return;
    const int error = errno;
    const QString description = QStringLiteral("Cannot create the backup folder ") + folder;
    if (error == EACCES || error == EPERM || error == EROFS)
        throw Failure(FailureCode::PermissionDenied, description);
    if (error == ENOSPC || error == EDQUOT)
        throw Failure(FailureCode::DiskFull, description);
    throw Failure(FailureCode::PathNotFound, description);
}

// "<database name>-<document number>-<yyyy-MM-dd>.db", without anchors.
QRegularExpression copyName(const QString &baseName)
{
    return QRegularExpression(QRegularExpression::escape(baseName) +
                              QStringLiteral(R"(-(\d+)-(\d{4}-\d{2}-\d{2})\.db)"));
}

QList<Copy> copiesIn(const QDir &folder, const QString &baseName)
{
    const QRegularExpression pattern(u'^' + copyName(baseName).pattern() + u'$');
    QList<Copy> copies;
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QDate date = QDate::fromString(match.captured(2), Qt::ISODate);
        if (date.isValid())
            copies.append({name, date, match.captured(1).toLongLong()});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return a.date != b.date ? a.date > b.date : a.documentNumber > b.documentNumber;
    });
    return copies;
}

} // namespace

BackupSettings BackupSettings::fromSettings()
{
    BackupSettings s;
    QSettings &store = AppSettings::store();
    s.folder = store.value(QStringLiteral("backup/folder")).toString().trimmed();
    const QString keep = store.value(QStringLiteral("backup/keep")).toString().trimmed();
    if (!keep.isEmpty()) {
        bool ok = false;
        s.keep = keep.toInt(&ok);
        if (!ok || s.keep < 1)
            throw Failure(FailureCode::BadFileMode,
                          QStringLiteral("The setting backup/keep must be a whole number "
                                         "above 0, not \"%1\"")
                              .arg(keep));
    }
    return s;
}

BackupResult backupAfterClosing(const QSqlDatabase &db, int documentNumber, const QDate &date,
                                const BackupSettings &settings)
{
    BackupResult result;
    if (dialect::engineOf(db) == Engine::Postgres) {
        result.message = QStringLiteral("The database is on a PostgreSQL server; the server's "
                                        "own backups (pg_dump, base backups) keep it safe.");
        return result;
    }

    const QString folderPath = backupFolder(db, settings);
    makeFolder(folderPath);
    const QDir folder(folderPath);
    const QString baseName = QFileInfo(db.databaseName()).completeBaseName();
    const QString name = QStringLiteral("%1-%2-%3.db")
                             .arg(baseName)
                             .arg(documentNumber, 6, 10, QChar(u'0'))
                             .arg(date.toString(Qt::ISODate));
    const QString target = folder.filePath(name);
    // The copy is made under a temporary name, so a copy cut short never passes for a
    // whole one, and a closing repeated on the same day replaces its earlier copy. The name
    // is this process's own, as another till may be backing up the same database; copies
    // cut short by a kill are removed here, the next time.
    partfiles::removeStaleParts(folderPath, copyName(baseName));
    const QString partial = partfiles::partFileFor(target);
    QFile::remove(partial);
    QSqlQuery vacuum(db);
    vacuum.prepare(QStringLiteral("VACUUM INTO ?"));
    vacuum.addBindValue(QDir::toNativeSeparators(partial));
    if (!vacuum.exec()) {
        QFile::remove(partial);
        const Failure failure = dialect::failureFrom(vacuum.lastError(), Engine::Sqlite);
        throw Failure(
            failure.code(),
            QStringLiteral("The backup %1 was not written: %2").arg(target, failure.description()));
    }
    if (QFile::exists(target) && !QFile::remove(target)) {
        QFile::remove(partial);
        throw Failure(FailureCode::PermissionDenied,
                      QStringLiteral("The earlier backup %1 cannot be replaced").arg(target));
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw Failure(FailureCode::DeviceIo,
                      QStringLiteral("The backup %1 cannot be renamed into place").arg(target));
    }
    result.written = true;
    result.file = target;

    const QList<Copy> copies = copiesIn(folder, baseName);
    QStringList stuck;
    for (qsizetype i = settings.keep; i < copies.size(); ++i) {
        if (QFile::remove(folder.filePath(copies[i].name)))
            result.removed.append(folder.filePath(copies[i].name));
        else
            stuck.append(copies[i].name);
    }
    if (!stuck.isEmpty())
        throw Failure(FailureCode::PermissionDenied,
                      QStringLiteral("The backup %1 was written, but older copies cannot be "
                                     "removed from %2: %3")
                          .arg(target, folderPath, stuck.join(QStringLiteral(", "))));
    result.message = QStringLiteral("Backup written: %1").arg(target);
    return result;
}

QThreadPool &backupThreads()
{
    static QThreadPool *threads = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        // A copy under way is finished before the program ends.
        qAddPostRoutine([] { backupThreads().waitForDone(); });
        return pool;
    }();
    return *threads;
}

void startBackupAfterClosing(const QSqlDatabase &db, int documentNumber, const QDate &date,
                             QObject *receiver,
                             std::function<void(const std::optional<Failure> &)> finished)
{
    if (dialect::engineOf(db) == Engine::Postgres)
        return;
    const auto report = [receiver, finished](std::optional<Failure> failure) {
        QMetaObject::invokeMethod(
            receiver, [finished, failure] { finished(failure); }, Qt::QueuedConnection);
    };
    BackupSettings settings;
    try {
        settings = BackupSettings::fromSettings();
    } catch (const Failure &failure) {
        report(failure);
        return;
    }
    const ConnectionSettings source = settingsOf(db);
    backupThreads().start([source, documentNumber, date, settings, report] {
        // A connection belongs to the thread that opened it: this one lives and ends here.
        const QString name = QStringLiteral("zazo_backup_%1")
                                 .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        std::optional<Failure> failure;
        try {
            Connection::open(source, name);
            backupAfterClosing(QSqlDatabase::database(name, false), documentNumber, date, settings);
        } catch (const Failure &caught) {
            failure = caught;
        }
        Connection::close(name);
        report(failure);
    });
}

} // namespace zazo
