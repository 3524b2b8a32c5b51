#include "data/backup.h"

#include "data/connection.h"
#include "data/databasefile.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/partfiles.h"
#include "data/pgdump.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/sqlitelike.h"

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
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <sqlite3.h>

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
    // Without a file on disk, as with :memory: or a file: name, there is no neighbouring folder to
    // use. Otherwise /data/shop.db gives /data/backup.
    if (file.isEmpty() || file.startsWith(u':') || file.startsWith(u"file:"))
        throw Failure(FailureCode::PathNotFound,
                      QStringLiteral("baza nema datoteku pored koje bi stajale kopije; "
                                     "podesite backup/folder"));
    return QFileInfo(file).absoluteDir().filePath(QStringLiteral("backup"));
}

} // namespace

// A folder the program makes for the copies is its user's alone: every copy holds every
// sale.
void makeBackupFolder(const QString &folder)
{
    errno = 0;
    if (QFileInfo(folder).isDir())
        return;
    const QFileInfo leaf(folder);
    if (QDir().mkpath(leaf.absolutePath()) &&
        (QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
         QFileInfo(folder).isDir()))
        return;
    const int error = errno;
    const QString description =
        QStringLiteral("folder za kopije %1 nije moguce napraviti").arg(folder);
    if (error == EACCES || error == EPERM || error == EROFS)
        throw Failure(FailureCode::PermissionDenied, description + u" (nema dozvole za pisanje)");
    if (error == ENOSPC || error == EDQUOT)
        throw Failure(FailureCode::DiskFull, description + u" (disk je pun)");
    throw Failure(FailureCode::PathNotFound, description);
}

QRegularExpression backupCopyName(const QString &baseName, const QString &extension)
{
    return QRegularExpression(QRegularExpression::escape(baseName) +
                              QStringLiteral(R"(-(\d+)-(\d{4}-\d{2}-\d{2}))") +
                              QRegularExpression::escape(extension));
}

namespace {

// The shop id a copy carries, read through SQLite alone and without a lock (a copy is
// never written again); empty for a file that is no copy of a database of this program.
QString shopIdOfCopy(const QString &path)
{
    const std::optional<QStringList> ids =
        readOnlyColumn(QUrl::fromLocalFile(path).toEncoded() + "?immutable=1",
                       "SELECT id FROM zazo_shop", SQLITE_OPEN_NOFOLLOW);
    return ids && !ids->isEmpty() ? ids->constFirst() : QString();
}

// The copies of this shop in the folder, newest first. Files that merely bear such a
// name (another shop's copies, files planted in a shared folder) are not counted, so they
// never push a real copy out.
QList<Copy> copiesIn(const QDir &folder, const QString &baseName, const QString &extension,
                     const std::function<bool(const QString &path)> &isOurs)
{
    const QRegularExpression pattern(u'^' + backupCopyName(baseName, extension).pattern() + u'$');
    QList<Copy> copies;
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch() || QFileInfo(folder.filePath(name)).isSymLink() ||
            !isOurs(folder.filePath(name)))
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

// The cashier reads why a copy failed; the engine's own words are English.
QString reasonCopyFailed(qint32 code)
{
    switch (code) {
    case FailureCode::DatabaseDiskFull:
        return QStringLiteral("na disku nema slobodnog prostora");
    case FailureCode::ReadOnlyDatabase:
        return QStringLiteral("disk ili folder je samo za citanje");
    case FailureCode::CannotOpenDatabase:
        return QStringLiteral("datoteku kopije nije moguce napraviti");
    case FailureCode::DeviceIo:
        return QStringLiteral("disk javlja gresku pri pisanju");
    default:
        return QStringLiteral("baza nije dala kopiju (greska %1)").arg(code);
    }
}

// The failure an SQLite call gave, with the codes the error reporter knows.
Failure sqliteFailure(sqlite3 *handle, int code)
{
    const QString text = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(code));
    return dialect::failureFrom(
        QSqlError(text, text, QSqlError::StatementError, QString::number(code)), Engine::Sqlite);
}

struct SqliteCloser
{
    void operator()(sqlite3 *handle) const { sqlite3_close(handle); }
};

// SQLite's online backup into a new file, a few pages at a time with a pause after each
// step, inside one read transaction of the source: the copy is a snapshot of the file, and
// the tills' lines are written meanwhile (the file is in WAL mode) without meeting the
// copy's reading and writing all at once. The live file is reached through the source
// connection only. Throws Failure.
void copyInSteps(sqlite3 *source, const QString &path)
{
    constexpr int pagesPerStep = 64;
    constexpr int pauseMs = 2;
    constexpr int stepsPerSync = 16;
    // A step that finds the source or the copy locked is tried again, this long at most.
    constexpr int busyMs = 5000;
    sqlite3 *opened = nullptr;
    const int openCode =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &opened,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    const std::unique_ptr<sqlite3, SqliteCloser> copy(opened);
    if (openCode != SQLITE_OK)
        throw sqliteFailure(copy.get(), openCode);
    // A copy cut short is removed, never used: it needs no journal of its own.
    sqlite3_exec(copy.get(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    const auto run = [](sqlite3 *handle, const char *sql) {
        const int code = sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
        if (code != SQLITE_OK)
            throw sqliteFailure(handle, code);
    };
    // The read transaction holds one snapshot of the source for the whole copy: without it
    // each line a till commits would start the copy over.
    run(source, "BEGIN");
    try {
        run(source, "SELECT COUNT(*) FROM sqlite_schema");
        sqlite3_backup *backup = sqlite3_backup_init(copy.get(), "main", source, "main");
        if (!backup)
            throw sqliteFailure(copy.get(), sqlite3_errcode(copy.get()));
        sqlite3_file *copyFile = nullptr;
        sqlite3_file_control(copy.get(), "main", SQLITE_FCNTL_FILE_POINTER, &copyFile);
        int code = SQLITE_OK;
        int busy = 0;
        for (int step = 1; code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED;
             ++step) {
            code = sqlite3_backup_step(backup, pagesPerStep);
            if (code == SQLITE_DONE)
                break;
            // The copy's written pages go to the disk a few MB at a time: left to pile up,
            // they would all be written out ahead of the next till's commit.
            if (step % stepsPerSync == 0 && copyFile && copyFile->pMethods)
                copyFile->pMethods->xSync(copyFile, SQLITE_SYNC_NORMAL);
            busy = code == SQLITE_OK ? 0 : busy + pauseMs;
            if (busy > busyMs)
                break;
            QThread::msleep(pauseMs);
        }
        const int finished = sqlite3_backup_finish(backup);
        if (code != SQLITE_DONE)
            throw sqliteFailure(copy.get(), code);
        if (finished != SQLITE_OK)
            throw sqliteFailure(copy.get(), finished);
    } catch (const Failure &) {
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    run(source, "COMMIT");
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
        // With 0 the pruning would start at the first copy and delete the new one as well. An
        // empty setting leaves the default of the struct.
        if (!ok || s.keep < 1)
            throw Failure(FailureCode::BadFileMode,
                          QStringLiteral("postavka backup/keep mora biti cijeli broj veci od "
                                         "0, a ne \"%1\"")
                              .arg(keep));
    }
    return s;
}

BackupResult backupAfterClosing(const QSqlDatabase &db, int documentNumber, const QDate &date,
                                const BackupSettings &settings)
{
    if (dialect::engineOf(db) == Engine::Postgres && !settings.folder.isEmpty())
        return dumpPostgresAfterClosing(settingsOf(db), documentNumber, date, settings);
    if (dialect::engineOf(db) == Engine::Postgres) {
        BackupResult result;
        result.message = QStringLiteral("baza je na PostgreSQL serveru; njene kopije pravi "
                                        "server (pg_dump, osnovne kopije)");
        return result;
    }

    const QString folderPath = backupFolder(db, settings);
    makeBackupFolder(folderPath);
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
    const QString extension = QStringLiteral(".db");
    partfiles::removeStaleParts(folderPath, backupCopyName(baseName, extension));
    const QString shopId = Schema::shopId(db);
    // The part file is made empty and private first (the copy fills an empty file), so the
    // copy is never readable by other users of the machine.
    partfiles::PartFile partial(target);
    if (!partial.isOpen() || !partial.close())
        throw Failure(FailureCode::CannotOpenDatabase,
                      QStringLiteral("kopija %1 nije upisana: %2")
                          .arg(target, reasonCopyFailed(FailureCode::CannotOpenDatabase)));
    try {
        copyInSteps(sqliteHandle(db), partial.path());
    } catch (const Failure &failure) {
        throw Failure(failure.code(), QStringLiteral("kopija %1 nije upisana: %2")
                                          .arg(target, reasonCopyFailed(failure.code())));
    }
    if (!partial.renameOverTarget())
        throw Failure(FailureCode::PermissionDenied,
                      QStringLiteral("ranija kopija %1 se ne moze zamijeniti").arg(target));
    return keepNewestCopies(
        target, baseName, extension, settings.keep,
        [&shopId](const QString &path) { return shopIdOfCopy(path) == shopId; });
}

BackupResult keepNewestCopies(const QString &target, const QString &baseName,
                              const QString &extension, int keep,
                              const std::function<bool(const QString &path)> &isOurs)
{
    BackupResult result;
    result.written = true;
    result.file = target;
    const QString folderPath = QFileInfo(target).absolutePath();
    const QDir folder(folderPath);
    const QString name = QFileInfo(target).fileName();
    const QList<Copy> copies = copiesIn(folder, baseName, extension, isOurs);
    QStringList stuck;
    for (qsizetype i = keep; i < copies.size(); ++i) {
        // The copy just made stays whatever its date: it is the one the closing is safe in.
        if (copies[i].name == name)
            continue;
        if (QFile::remove(folder.filePath(copies[i].name)))
            result.removed.append(folder.filePath(copies[i].name));
        else
            stuck.append(copies[i].name);
    }
    if (!stuck.isEmpty())
        throw Failure(FailureCode::PermissionDenied,
                      QStringLiteral("kopija %1 je upisana, ali se starije kopije ne mogu "
                                     "obrisati iz %2: %3")
                          .arg(target, folderPath, stuck.join(QStringLiteral(", "))));
    result.message = QStringLiteral("kopija upisana: %1").arg(target);
    return result;
}

QThreadPool &backupThreads()
{
    // One thread makes copies run one after another. The pool is never deleted, so it is still
    // there for the post routine, which runs as the application object goes.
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
    if (dialect::engineOf(db) == Engine::Postgres && !postgresDumpWanted())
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
            // Alongside, not inspected: reading the file's header would close a descriptor
            // of the database in this process, and the till's locks on it would go with it.
            Connection::openAlongside(source, name);
            backupAfterClosing(QSqlDatabase::database(name, false), documentNumber, date, settings);
        } catch (const Failure &caught) {
            failure = caught;
        }
        Connection::close(name);
        report(failure);
    });
}

} // namespace zazo
