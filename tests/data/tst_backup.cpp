#include "data/backup.h"

#include "data/failure.h"
#include "data/partfiles.h"
#include "data/settings.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

#include <optional>

using namespace zazo;

namespace {

QString folderFor(const char *test)
{
    const QString folder = testdb::tempPath(QStringLiteral("backups-") + QLatin1StringView(test));
    QDir(folder).removeRecursively();
    return folder;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void touch(const QString &path, const QDateTime &modified = QDateTime::currentDateTime())
{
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
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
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
        const BackupResult result = backupAfterClosing(db, 42, QDate(2026, 12, 20), {folder, 30});

        if (testdb::engine() == Engine::Postgres) {
            QVERIFY(!result.written);
            QVERIFY(result.message.contains(u"pg_dump"));
            QVERIFY(!QFileInfo::exists(folder));
            return;
        }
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

    void defaultFolderIsBesideTheDatabase()
    {
        QSqlDatabase db = testdb::openFresh();
        if (testdb::engine() == Engine::Postgres)
            QSKIP("PostgreSQL databases have no file");
        const QString expected =
            QFileInfo(db.databaseName()).absoluteDir().filePath(QStringLiteral("backup"));
        QDir(expected).removeRecursively();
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

        const BackupSettings keepThree{folder, 3};
        // Closings out of order, and the number starting again in a new year.
        backupAfterClosing(db, 120, QDate(2025, 12, 30), keepThree);
        backupAfterClosing(db, 2, QDate(2026, 1, 3), keepThree);
        backupAfterClosing(db, 121, QDate(2025, 12, 31), keepThree);
        backupAfterClosing(db, 1, QDate(2026, 1, 2), keepThree);
        const BackupResult last = backupAfterClosing(db, 3, QDate(2026, 1, 3), keepThree);
        QCOMPARE(last.removed.size(), 1);

        const QString base = QFileInfo(db.databaseName()).completeBaseName();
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
        const QString mine = partfiles::partFileFor(earlier);
        const QString suffix = QStringLiteral("-%1.part").arg(QCoreApplication::applicationPid());
        QVERIFY(mine.endsWith(suffix));
        const auto ofProcess = [&](qint64 pid) -> QString {
            return mine.left(mine.size() - suffix.size()) + QStringLiteral("-%1.part").arg(pid);
        };
        const QString killed = ofProcess(endedProcess());
        const QString running = ofProcess(1);
        const QString elsewhereFresh = earlier + QStringLiteral(".othertill-77.part");
        const QString elsewhereOld = earlier + QStringLiteral(".othertill-78.part");
        const QString killedJournal = killed + QStringLiteral("-journal");
        const QString notABackup = QDir(folder).filePath(QStringLiteral("notes.txt.till-9.part"));
        for (const QString &file :
             {killed, killedJournal, mine, running, elsewhereFresh, notABackup})
            touch(file);
        touch(elsewhereOld, QDateTime::currentDateTime().addDays(-2));

        backupAfterClosing(db, 5, QDate(2026, 1, 5), {folder, 30});
        for (const QString &gone : {killed, killedJournal, mine, elsewhereOld})
            QVERIFY2(!QFile::exists(gone), qPrintable(gone));
        for (const QString &kept : {running, elsewhereFresh, notABackup})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
        QVERIFY(
            QFile::exists(QDir(folder).filePath(base + QStringLiteral("-000005-2026-01-05.db"))));
    }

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
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Artikal")).toInt(), 1);
    }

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
            QCOMPARE(BackupSettings::fromSettings().keep, expected);
        } catch (const Failure &failure) {
            QCOMPARE(expected, -1);
            QCOMPARE(failure.code(), FailureCode::BadFileMode);
        }
        AppSettings::store().remove(QStringLiteral("backup/keep"));
    }
};

ZAZO_DATABASE_TEST_MAIN(TestBackup, QCoreApplication)
#include "tst_backup.moc"
