#include "data/backup.h"

#include "data/connection.h"
#include "data/failure.h"
#include "data/partfiles.h"
#include "data/settings.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <optional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

using namespace zazo;

namespace {

// Clears away what an earlier run left but does not create the folder. copyHoldsTheData needs it
// missing, to see that nothing is made on PostgreSQL; tests that put files there first call mkpath
// themselves.
QString folderFor(const char *test)
{
    const QString folder = testdb::tempPath(QStringLiteral("backups-") + QLatin1StringView(test));
    QDir(folder).removeRecursively();
    return folder;
}

// Sorted by name, so a test can compare the whole list at once and a stray part file fails the
// comparison too.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The folder must already exist. A failure ends the program, because QVERIFY in a helper would
// only return from the helper and let the test go on without its file.
void touch(const QString &path, const QDateTime &modified = QDateTime::currentDateTime())
{
    // The time can only be set while the file is open, so both steps stand in one condition.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setFileTime(modified, QFileDevice::FileModificationTime))
        qFatal("cannot make %s", qPrintable(path));
}

// The number of a process that has ended.
qint64 endedProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    if (!process.waitForStarted())
        qFatal("cannot start true");
    // Read before the wait: QProcess gives 0 as the number once the process has finished.
    const qint64 pid = process.processId();
    // Waiting also collects the ended child, so the system no longer lists its number as a
    // process.
    process.waitForFinished();
    return pid;
}

// Whether another process finds this one holding SQLite's shared lock on the file (the
// range of bytes after SQLite's pending byte). Without it, the last connection of another
// process that closes takes the file as its own alone and deletes the write-ahead log.
bool sharedLockHeld(const QString &path)
{
    const QByteArray file = path.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(file.constData(), O_RDONLY);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000000 + 2;
        probe.l_len = 510;
        const bool held = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        _exit(held ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyHoldsTheData()
    {
        QSqlDatabase db = testdb::openFresh();
        testdb::addArticle(QStringLiteral("1001"), QStringLiteral("Šećer 1 kg"));
        const QString folder = folderFor("copy");
        if (testdb::engine() == Engine::Postgres) {
            // Without a backup folder a server's database is left to its own backups.
            const BackupResult result = backupAfterClosing(db, 42, QDate(2026, 12, 20), {{}, 30});
            QVERIFY(!result.written);
            QVERIFY(result.message.contains(u"pg_dump"));
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
        const BackupResult result = backupAfterClosing(db, 42, QDate(2026, 12, 20), {folder, 30});
        QVERIFY(result.written);
        const QString name = QFileInfo(db.databaseName()).completeBaseName() +
                             QStringLiteral("-000042-2026-12-20.db");
        QCOMPARE(QFileInfo(result.file).fileName(), name);
        QCOMPARE(filesIn(folder), QStringList{name});
        {
            QSqlDatabase copy =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-copy"));
            copy.setDatabaseName(result.file);
            QVERIFY(copy.open());
            QSqlQuery query(copy);
            QVERIFY(query.exec(QStringLiteral("SELECT NazArt FROM Artikal WHERE SifArt = '1001'")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Šećer 1 kg"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup-copy"));
    }

    // The copy after a closing and a worker's connection open the file beside the till's own
    // connection: the till keeps its lock on the file through them.
    void tillKeepsItsLockThroughTheCopy()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("PostgreSQL databases have no file");
        testdb::addArticle(QStringLiteral("1001"), QStringLiteral("Šećer 1 kg"));
        QVERIFY(sharedLockHeld(db.databaseName()));

        AppSettings::store().setValue(QStringLiteral("backup/folder"), folderFor("lock"));
        QObject receiver;
        bool copied = false;
        startBackupAfterClosing(db, 3, QDate(2026, 12, 20), &receiver,
                                [&](const std::optional<Failure> &failure) {
                                    QVERIFY(!failure);
                                    copied = true;
                                });
        QTRY_VERIFY(copied);
        QVERIFY(sharedLockHeld(db.databaseName()));

        const std::unique_ptr<QThread> worker(
            QThread::create([&db] { const ThreadConnection alongside(db); }));
        worker->start();
        QVERIFY(worker->wait(60000));
        QVERIFY(sharedLockHeld(db.databaseName()));
        AppSettings::store().remove(QStringLiteral("backup/folder"));
    }

    void defaultFolderIsBesideTheDatabase()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("PostgreSQL databases have no file");
        const QString expected =
            QFileInfo(db.databaseName()).absoluteDir().filePath(QStringLiteral("backup"));
        // Copies from an earlier run would otherwise still be lying in this folder, which is not
        // one from folderFor.
        QDir(expected).removeRecursively();
        // An empty folder in the settings asks for the default one.
        const BackupResult result = backupAfterClosing(db, 7, QDate(2026, 1, 2), {{}, 30});
        QCOMPARE(QFileInfo(result.file).absolutePath(), expected);
        QVERIFY(QFileInfo::exists(result.file));
    }

    void rotationKeepsTheNewest()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        const QString folder = folderFor("rotation");
        QVERIFY(QDir().mkpath(folder));
        // Someone else's file in the folder is never touched.
        QFile other(QDir(folder).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        // Three copies may stay. The file notes.txt does not count towards them.
        const BackupSettings keepThree{folder, 3};
        // Closings out of order, and the number starting again in a new year.
        backupAfterClosing(db, 120, QDate(2025, 12, 30), keepThree);
        backupAfterClosing(db, 2, QDate(2026, 1, 3), keepThree);
        backupAfterClosing(db, 121, QDate(2025, 12, 31), keepThree);
        backupAfterClosing(db, 1, QDate(2026, 1, 2), keepThree);
        // The fourth closing already pushed out 120 of 30 December, so this one removes just 121
        // of 31 December. Ordering by number alone would have kept 120 and 121, and ordering by
        // time of writing would have kept 121 instead of 2; the date decides first.
        const BackupResult last = backupAfterClosing(db, 3, QDate(2026, 1, 3), keepThree);
        QCOMPARE(last.removed.size(), 1);

        const QString base = QFileInfo(db.databaseName()).completeBaseName();
        // In the order filesIn gives, which puts notes.txt first as long as the database's name
        // sorts after it.
        const QStringList expected = {QStringLiteral("notes.txt"),
                                      base + QStringLiteral("-000001-2026-01-02.db"),
                                      base + QStringLiteral("-000002-2026-01-03.db"),
                                      base + QStringLiteral("-000003-2026-01-03.db")};
        QCOMPARE(filesIn(folder), expected);

        // The same closing again replaces its copy.
        backupAfterClosing(db, 3, QDate(2026, 1, 3), keepThree);
        QCOMPARE(filesIn(folder), expected);
    }

    // The copy after a closing runs in the background while the till goes on selling: the
    // lines written meanwhile go in, the copy is finished while they still come (it reads one
    // state of the database and is not started over by each of them), and it is whole.
    void backgroundCopyIsOneStateWhileLinesAreWritten()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        // Enough of a file for a copy of many steps.
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Operater) VALUES (1, ?, ?, ?)")));
        for (int n = 0; n < 60000; ++n) {
            insert.addBindValue(n / 1000);
            insert.addBindValue(n % 1000);
            insert.addBindValue(QString(200, QChar(u'a' + n % 26)));
            QVERIFY(insert.exec());
        }
        QVERIFY(db.commit());
        const int before = testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Artikal")).toInt();
        const QString folder = folderFor("background");
        AppSettings::store().setValue(QStringLiteral("backup/folder"), folder);
        QObject receiver;
        bool done = false;
        std::optional<Failure> failed;
        startBackupAfterClosing(db, 9, QDate(2026, 2, 3), &receiver,
                                [&](const std::optional<Failure> &failure) {
                                    failed = failure;
                                    done = true;
                                });
        int written = 0;
        for (; !done && written < 3000; ++written) {
            testdb::addArticle(QStringLiteral("N%1").arg(written), QStringLiteral("Nova"));
            QCoreApplication::processEvents();
        }
        QVERIFY2(done, "the copy was not finished while the lines came");
        AppSettings::store().remove(QStringLiteral("backup/folder"));
        QVERIFY2(!failed, failed ? qPrintable(failed->description()) : "");
        QVERIFY(written > 0);
        const QString file = QDir(folder).filePath(QFileInfo(db.databaseName()).completeBaseName() +
                                                   QStringLiteral("-000009-2026-02-03.db"));
        {
            QSqlDatabase copy =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup-copy"));
            copy.setDatabaseName(file);
            QVERIFY(copy.open());
            QSqlQuery query(copy);
            QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM Artikal")) && query.next());
            const int copied = query.value(0).toInt();
            QVERIFY2(copied >= before && copied <= before + written,
                     qPrintable(QString::number(copied)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("backup-copy"));
    }

    // Two closings on one day: the later one (the higher document number) is the newer
    // copy. And whatever the dates, the copy just made is never the one removed.
    void copiesOfOneDay()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        const QString folder = folderFor("oneday");
        const QString base = QFileInfo(db.databaseName()).completeBaseName();
        const BackupSettings keepOne{folder, 1};
        backupAfterClosing(db, 5, QDate(2026, 3, 4), keepOne);
        const BackupResult later = backupAfterClosing(db, 6, QDate(2026, 3, 4), keepOne);
        QCOMPARE(filesIn(folder), QStringList{base + QStringLiteral("-000006-2026-03-04.db")});
        QCOMPARE(later.removed, QStringList{QDir(folder).filePath(
                                    base + QStringLiteral("-000005-2026-03-04.db"))});

        // A closing of an earlier day backed up late stays beside the newest copy.
        const BackupResult late = backupAfterClosing(db, 4, QDate(2026, 3, 3), keepOne);
        QVERIFY(late.removed.isEmpty());
        QCOMPARE(filesIn(folder), (QStringList{base + QStringLiteral("-000004-2026-03-03.db"),
                                               base + QStringLiteral("-000006-2026-03-04.db")}));
    }

    // A shared backup folder holds files the till did not make under names of its copies:
    // short files planted with dates far ahead, and another shop's copies of a database of
    // the same name. None of them counts against the copies kept, none is removed, and
    // the copies of this shop are kept as many as set.
    void strangersFilesAreNotCounted()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        const QString folder = folderFor("strangers");
        QVERIFY(QDir().mkpath(folder));
        const QString base = QFileInfo(db.databaseName()).completeBaseName();
        QStringList strangers;
        for (int day = 1; day <= 3; ++day) {
            const QString planted =
                QDir(folder).filePath(base + QStringLiteral("-00009%1-2099-12-0%1.db").arg(day));
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("planted!");
            strangers << planted;
        }
        // Another shop: a database of this program with an id of its own.
        const QString otherShop =
            QDir(folder).filePath(base + QStringLiteral("-000099-2099-01-01.db"));
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-shop"));
            other.setDatabaseName(otherShop);
            QVERIFY(other.open());
            QSqlQuery query(other);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE zazo_shop (id TEXT NOT NULL)")));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO zazo_shop (id) VALUES ('drugi')")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-shop"));
        strangers << otherShop;

        const BackupSettings keepTwo{folder, 2};
        backupAfterClosing(db, 1, QDate(2026, 5, 1), keepTwo);
        backupAfterClosing(db, 2, QDate(2026, 5, 2), keepTwo);
        const BackupResult last = backupAfterClosing(db, 3, QDate(2026, 5, 3), keepTwo);
        QVERIFY(last.written);
        QCOMPARE(last.removed, QStringList{QDir(folder).filePath(
                                   base + QStringLiteral("-000001-2026-05-01.db"))});
        for (const QString &stranger : strangers)
            QVERIFY2(QFile::exists(stranger), qPrintable(stranger));
        for (const QString &kept :
             {QStringLiteral("-000002-2026-05-02.db"), QStringLiteral("-000003-2026-05-03.db")})
            QVERIFY(QFile::exists(QDir(folder).filePath(base + kept)));
    }

    // Every copy holds every sale: other users of the machine read none of them.
    void copiesArePrivate()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        const QString folder = folderFor("private") + QStringLiteral("/kopije");
        const mode_t oldMask = ::umask(022);
        const BackupResult result = backupAfterClosing(db, 8, QDate(2026, 6, 1), {folder, 30});
        ::umask(oldMask);
        const auto mode = [](const QString &path) {
            struct stat status = {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? int(status.st_mode & 07777)
                       : -1;
        };
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(result.file), 0600);
    }

    // A till killed in the middle of a backup leaves its part files; the next backup
    // removes them, and leaves those of backups still running and others' files alone.
    void backupCutShortIsRemovedNextTime()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        const QString folder = folderFor("stale");
        QVERIFY(QDir().mkpath(folder));
        const QString base = QFileInfo(db.databaseName()).completeBaseName();
        const QString earlier =
            QDir(folder).filePath(base + QStringLiteral("-000004-2026-01-04.db"));
        const QString prefix = partfiles::partNamePrefix(earlier);
        const QString ownPid = QStringLiteral("-%1-").arg(QCoreApplication::applicationPid());
        QVERIFY(prefix.endsWith(ownPid));
        const auto ofProcess = [&](qint64 pid) -> QString {
            return prefix.left(prefix.size() - ownPid.size()) +
                   QStringLiteral("-%1-Ab12Cd.part").arg(pid);
        };
        const QString mine = ofProcess(QCoreApplication::applicationPid());
        const qint64 ended = endedProcess();
        const QString killed = ofProcess(ended);
        // Tills of before the random part named them without it.
        const QString killedEarlier =
            prefix.left(prefix.size() - ownPid.size()) + QStringLiteral("-%1.part").arg(ended);
        const QString running = ofProcess(1);
        const QString elsewhereFresh = earlier + QStringLiteral(".othertill-77.part");
        const QString elsewhereOld = earlier + QStringLiteral(".othertill-78.part");
        const QString killedJournal = killed + QStringLiteral("-journal");
        const QString notABackup = QDir(folder).filePath(QStringLiteral("notes.txt.till-9.part"));
        for (const QString &file :
             {killed, killedEarlier, killedJournal, mine, running, elsewhereFresh, notABackup})
            touch(file);
        touch(elsewhereOld, QDateTime::currentDateTime().addDays(-2));

        backupAfterClosing(db, 5, QDate(2026, 1, 5), {folder, 30});
        for (const QString &gone : {killed, killedEarlier, killedJournal, mine, elsewhereOld})
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
        for (const QString &kept : {running, elsewhereFresh, notABackup})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
        QVERIFY(
            QFile::exists(QDir(folder).filePath(base + QStringLiteral("-000005-2026-01-05.db"))));
    }

    // The failure must name the path that could not be made, and must leave the open database
    // usable.
    void unwritableFolderFailsCleanly()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("nothing is copied on PostgreSQL");
        // A folder under a plain file cannot be made, whoever runs the test.
        const QString blocker = testdb::tempPath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        try {
            backupAfterClosing(db, 5, QDate(2026, 3, 4), {blocker + QStringLiteral("/backup"), 30});
            QFAIL("a backup was written");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::PathNotFound);
            QVERIFY(failure.description().contains(blocker));
        }
        // The till goes on with the next sale.
        testdb::addArticle(QStringLiteral("2002"), QStringLiteral("Hljeb"));
        // The database was fresh, so the one article is the one added after the failure.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Artikal")).toInt(), 1);
    }

    // With a backup folder, a server's database is dumped by pg_dump after each closing and
    // the newest dumps kept; the newest one, restored with pg_restore into an empty
    // database as the README says, is the shop as it was at the closing.
    void postgresDumpRestores()
    {
        if (testdb::engine() != Engine::Postgres)
            QSKIP("an SQLite shop is copied, not dumped");
        QSqlDatabase db = testdb::openFresh();
        testdb::addArticle(QStringLiteral("1001"), QStringLiteral("Šećer 1 kg"));
        const QString folder = folderFor("dump");
        for (int document = 1; document <= 3; ++document) {
            testdb::exec(QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, "
                                        "Kolicina) VALUES (?, 1, 1, '1001', 2)"),
                         {document});
            const BackupResult result =
                backupAfterClosing(db, document, QDate(2026, 12, 20 + document), {folder, 2});
            QVERIFY(result.written);
        }
        const QString base = db.databaseName();
        QCOMPARE(filesIn(folder), (QStringList{base + QStringLiteral("-000002-2026-12-22.dump"),
                                               base + QStringLiteral("-000003-2026-12-23.dump")}));

        ConnectionSettings restored = testdb::settings();
        restored.name = base + QStringLiteral("_obnova");
        {
            ConnectionSettings server = restored;
            server.name = QStringLiteral("postgres");
            QSqlDatabase admin = Connection::add(server, QStringLiteral("dump-admin"));
            QVERIFY(admin.open());
            QSqlQuery query(admin);
            query.exec(u"DROP DATABASE IF EXISTS " + restored.name + u" WITH (FORCE)");
            QVERIFY(query.exec(u"CREATE DATABASE " + restored.name +
                               u" TEMPLATE template0 LC_CTYPE 'C.UTF-8'"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dump-admin"));
        QProcess restore;
        restore.setProcessChannelMode(QProcess::MergedChannels);
        restore.start(QStringLiteral("pg_restore"),
                      {QStringLiteral("--no-owner"), QStringLiteral("--host=") + restored.host,
                       QStringLiteral("--port=") + QString::number(restored.port),
                       QStringLiteral("--username=") + restored.user,
                       QStringLiteral("--dbname=") + restored.name,
                       QDir(folder).filePath(filesIn(folder).constLast())});
        QVERIFY(restore.waitForFinished(60000));
        QVERIFY2(restore.exitCode() == 0, restore.readAll().constData());

        Connection::open(restored, QStringLiteral("restored"));
        {
            QSqlQuery query(QSqlDatabase::database(QStringLiteral("restored")));
            QVERIFY(query.exec(QStringLiteral("SELECT NazArt FROM Artikal WHERE SifArt = '1001'")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("Šećer 1 kg"));
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*), SUM(Kolicina) FROM Stavke")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 3);
            QCOMPARE(query.value(1).toDouble(), 6.0);
        }
        Connection::close(QStringLiteral("restored"));
    }

    // An expected value of -1 marks a setting that must be refused; the other rows give the number
    // of copies to keep.
    void keepSettingMustBePositive_data()
    {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<int>("expected");
        QTest::newRow("default") << QString() << 30;
        QTest::newRow("seven") << QStringLiteral("7") << 7;
        QTest::newRow("zero") << QStringLiteral("0") << -1;
        QTest::newRow("text") << QStringLiteral("many") << -1;
    }

    void keepSettingMustBePositive()
    {
        QFETCH(QString, keep);
        QFETCH(int, expected);
        AppSettings::store().setValue(QStringLiteral("backup/keep"), keep);
        try {
            // A refused setting that is accepted after all fails here, since no valid number
            // equals -1. The other way round, a Failure on a good setting fails the first check in
            // the handler.
            QCOMPARE(BackupSettings::fromSettings().keep, expected);
        } catch (const Failure &failure) {
            QCOMPARE(expected, -1);
            QCOMPARE(failure.code(), FailureCode::BadFileMode);
        }
        // The settings store is shared by the tests, so the key must not stay behind for later
        // ones.
        AppSettings::store().remove(QStringLiteral("backup/keep"));
    }
};

ZAZO_DATABASE_TEST_MAIN(TestBackup, QCoreApplication)
#include "tst_backup.moc"
