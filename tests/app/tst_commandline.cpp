/*
 * Checks the command line from the outside, by starting the built program in a throwaway folder
 * and judging its exit status, its two output streams and the files left behind. Most tests go
 * through one helper that gives the child process a private environment without a display; two
 * parse cases call the parser directly, and one test starts its own process with an offscreen
 * platform. The refusal tests build a fixture first, take a listing of the folder, run the
 * program, then compare a second listing with the first. The man page test reads the source and
 * built pages without running anything.
 */
#include "app/commandline.h"
#include "data/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The real program, started without a display: anything that reached for a window
// system would fail instead of answering.
struct Run
{
    int status = -1;
    // The two streams stay apart because the tests care which one is used: help must leave `err`
    // empty, while refusals are looked for in `err`.
    QString out;
    QString err;
};

// Runs the program to its end with `folder` as its working directory, home and place for settings,
// so that nothing on the developer's machine influences the result. It also means that stray files
// the program writes there show up in folderState().
Run runZazo(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well: a value such as offscreen inherited from the test run would
    // let a window open without a display and hide the very mistake these tests look for.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"ZAZO_CONFIG"_s, folder + u"/zazo.ini"_s);
    environment.insert(u"HOME"_s, folder);
    environment.insert(u"XDG_CONFIG_HOME"_s, folder + u"/config"_s);
    environment.insert(u"XDG_DATA_HOME"_s, folder + u"/data"_s);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(ZAZO_PROGRAM), arguments);
    // A program that waits for something, such as a box nobody answers, is killed after 60000 ms
    // instead of holding up the whole test run.
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Makes the SQLite file at `path` by running the statements in order on a connection of its own.
void makeSqlite(const QString &path, const QStringList &statements)
{
    const QString name = u"fixture"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &statement : statements)
            QVERIFY2(q.exec(statement), qPrintable(statement));
        // Closing the last connection also lets SQLite fold a write-ahead log back into the main
        // file, so a WAL fixture is complete before the folder is listed.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// What the folder holds, each file with a digest of its bytes.
QStringList folderState(const QString &folder)
{
    QStringList state;
    // Hidden entries count too, and QDir sorts by name by default, so two listings of an unchanged
    // folder compare equal. Subfolders are listed by name only; their contents are not visited.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : entries) {
        QFile file(QDir(folder).filePath(entry));
        QString line = entry;
        // A folder cannot be opened this way and keeps just its name. An empty file does open and
        // gets the digest of no bytes, so it still differs from a folder of the same name.
        if (file.open(QIODevice::ReadOnly))
            line += u' ' +
                    QString::fromLatin1(
                        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        state << line;
    }
    return state;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("help") << u"--help"_s << u"Upotreba: zazo [opcije]"_s;
        QTest::newRow("short help") << u"-h"_s << u"--new-shop"_s;
        // Adjacent literals are joined by the compiler, and the closing empty one is there to
        // carry the _s suffix, which cannot be attached to the macro name.
        QTest::newRow("version") << u"--version"_s << u"zazo " ZAZO_VERSION ""_s;
    }

    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const Run run = runZazo({option}, folder.path());
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(expected), qPrintable(run.out));
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    }

    void toolkitOptionsAreLeftToQt()
    {
        // The first element stands for the program name, as in argv. The toolkit options come with
        // a separate value (-geometry, -platform) and without one (-reverse), mixed between the
        // program's own; --database placed after them proves that their values were not mistaken
        // for something else.
        const zazo::CommandLine line = zazo::parseCommandLine(
            {u"zazo"_s, u"--demo"_s, u"-geometry"_s, u"1280x720+0+0"_s, u"-platform"_s,
             u"offscreen"_s, u"--database"_s, u"demo.db"_s, u"-reverse"_s});
        QCOMPARE(line.action, zazo::CommandLine::Action::Run);
        QVERIFY(line.demo);
        QCOMPARE(line.database, u"demo.db"_s);
    }

    void wrongOptionsAreRefused()
    {
        QTemporaryDir folder;
        const Run unknown = runZazo({u"--databse"_s, u"x.db"_s}, folder.path());
        QCOMPARE(unknown.status, 1);
        QVERIFY2(unknown.err.contains(u"nepoznata opcija --databse"_s), qPrintable(unknown.err));
        const Run shortOne = runZazo({u"-q"_s}, folder.path());
        QCOMPARE(shortOne.status, 1);
        // The line break in the expected text pins the end of the message: the option is named as
        // exactly -q, with nothing after it.
        QVERIFY2(shortOne.err.contains(u"nepoznata opcija -q\n"_s), qPrintable(shortOne.err));
        const zazo::CommandLine missingValue = zazo::parseCommandLine({u"zazo"_s, u"--database"_s});
        QCOMPARE(missingValue.action, zazo::CommandLine::Action::Error);
        QVERIFY(missingValue.output.contains(u"nedostaje vrijednost"_s));
    }

    // The man page reads in Bosnian; the page in the source stands as it is, the built one
    // names the version.
    void manPage()
    {
        QFile source(QStringLiteral(ZAZO_MAN_SOURCE));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(source.readAll());
        QVERIFY(!page.contains(u'@'));
        QStringList headings;
        for (const QString &line : page.split(u'\n')) {
            // Cuts the four characters of ".SH " and drops the quotes, so a heading of two words
            // written as .SH "EXIT STATUS" becomes EXIT STATUS and can match the list below.
            if (line.startsWith(u".SH "_s))
                headings << line.mid(4).remove(u'"');
        }
        QCOMPARE(headings.mid(0, 4),
                 (QStringList{u"IME"_s, u"UPOTREBA"_s, u"OPIS"_s, u"OPCIJE"_s}));
        for (const QString &english : {u"NAME"_s, u"SYNOPSIS"_s, u"DESCRIPTION"_s, u"OPTIONS"_s,
                                       u"FILES"_s, u"ENVIRONMENT"_s, u"EXIT STATUS"_s})
            QVERIFY2(!headings.contains(english), qPrintable(english));
        QFile built(QStringLiteral(ZAZO_MAN_BUILT));
        QVERIFY(built.open(QIODevice::ReadOnly));
        // Only the first line is read, so the version has to stand in the page's title line. The
        // comparison is on raw bytes, hence the letter č spelled as its UTF-8 pair c4 8d.
        QVERIFY(
            built.readLine().contains("\"zazo " ZAZO_VERSION "\" \"Korisni\xc4\x8dke naredbe\""));
    }

    // Each refusal names the file, exits with a failure and leaves the folder as it was.
    void refusedDatabases_data()
    {
        QTest::addColumn<QStringList>("fixture");  // SQL making the file; empty: no SQLite file
        QTest::addColumn<QByteArray>("plainFile"); // bytes of a file that is not SQLite
        QTest::addColumn<QString>("path");         // relative to the test folder
        QTest::addColumn<bool>("newShop");
        QTest::addColumn<QString>("message");

        QTest::newRow("missing file") << QStringList() << QByteArray() << u"zazo.db"_s << false
                                      << u"Baza podataka nije pronađena:"_s;
        QTest::newRow("missing folder")
            << QStringList() << QByteArray() << u"nema/ni/ovoga/zazo.db"_s << false
            << u"dodajte --new-shop"_s;
        QTest::newRow("foreign SQLite file")
            << QStringList{u"CREATE TABLE kupci (ime TEXT)"_s,
                           u"INSERT INTO kupci VALUES ('Ana')"_s}
            << QByteArray() << u"zazo.db"_s << false << u"nije baza programa Zazo"_s;
        // The journal mode is stored in the file itself, so whoever opens it later may create -wal
        // and -shm files beside it; any left over would change the folder listing. With --new-shop
        // given, this row also shows that an existing file is not replaced.
        QTest::newRow("foreign file in WAL mode")
            << QStringList{u"PRAGMA journal_mode=WAL"_s, u"CREATE TABLE kupci (ime TEXT)"_s}
            << QByteArray() << u"zazo.db"_s << true << u"tabele: kupci"_s;
        QTest::newRow("Artikal without schema version")
            << QStringList{u"CREATE TABLE Artikal (SifArt TEXT, NazArt TEXT)"_s} << QByteArray()
            << u"zazo.db"_s << true << u"bez verzije sheme Zazo"_s;
        QTest::newRow("newer version")
            << QStringList{u"CREATE TABLE zazo_schema (version INTEGER)"_s,
                           u"INSERT INTO zazo_schema VALUES (9999)"_s}
            << QByteArray() << u"zazo.db"_s << false << u"novija verzija programa"_s;
        QTest::newRow("not SQLite") << QStringList() << QByteArray("Sifra;Naziv\r\n1;Kafa\r\n")
                                    << u"zazo.db"_s << true << u"nije SQLite baza"_s;
        // QByteArray("") is empty but not null, unlike the QByteArray() of the other rows. That
        // difference makes the test create a file of zero bytes here and no file at all for
        // "missing file".
        QTest::newRow("empty file")
            << QStringList() << QByteArray("") << u"zazo.db"_s << true << u"prazna datoteka"_s;
    }

    void refusedDatabases()
    {
        QFETCH(QStringList, fixture);
        QFETCH(QByteArray, plainFile);
        QFETCH(QString, path);
        QFETCH(bool, newShop);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString file = folder.filePath(path);
        // SQL statements win over plain bytes; with neither, the path is left without a file. The
        // inner scope closes `plain`, which flushes its bytes to disk before the listing below
        // reads them.
        if (!fixture.isEmpty()) {
            makeSqlite(file, fixture);
        } else if (!plainFile.isNull()) {
            QFile plain(file);
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write(plainFile);
        }
        // Taken after the fixture is complete and before the program starts, so any difference
        // later is the program's doing.
        const QStringList before = folderState(folder.path());

        QStringList arguments{u"--database"_s, file};
        if (newShop)
            arguments << u"--new-shop"_s;
        const Run run = runZazo(arguments, folder.path());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(file)), qPrintable(run.err));
        QCOMPARE(folderState(folder.path()), before);
    }

    // With a display, the refusal waits in its box (the start-up's tests answer it) where
    // without one it only ends the program.
    void refusalWithADisplayWaitsInItsBox()
    {
        QTemporaryDir folder;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ZAZO_CONFIG"_s, folder.filePath(u"zazo.ini"_s));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        program.setProcessEnvironment(environment);
        // The database path is the folder itself, which exists but cannot be a database, so the
        // refusal needs no fixture.
        program.start(QStringLiteral(ZAZO_PROGRAM), {u"--database"_s, folder.path()});
        QVERIFY(program.waitForStarted());
        QString said;
        // The condition is evaluated again until it holds or times out, and each pass appends what
        // has arrived since. A message split over several reads is therefore still found.
        QTRY_VERIFY((said += QString::fromUtf8(program.readAllStandardError()))
                        .contains(u"nije baza programa Zazo"_s));
        // Gives a program that merely prints and exits time to do so; qWait keeps events running,
        // so the process state is up to date when it is read.
        QTest::qWait(300);
        // Noted before the kill and checked after it, so the child process is gone even when the
        // check fails.
        const bool waiting = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY2(waiting, qPrintable(said));
    }

    void newShopIsNotMadeWhereNothingCanBeWritten()
    {
        QTemporaryDir folder;
        // Root writes anywhere it has permissions for; nobody writes under /proc.
        QString locked = u"/proc/self/zazo-trgovina"_s;
        if (geteuid() != 0) {
            locked = folder.filePath(u"zakljucano"_s);
            QVERIFY(QDir().mkdir(locked));
            // Read and execute without write: the folder can be entered, but nothing can be
            // created in it.
            QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        }
        // The database would need a new folder, `nova`, on the way; the last check makes sure that
        // not even this is left behind.
        const QString file = locked + u"/nova/zazo.db"_s;
        const Run run = runZazo({u"--database"_s, file, u"--new-shop"_s}, folder.path());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"Nova prodavnica ne može se napraviti kao "_s + file),
                 qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(locked + u"/nova"_s));
    }

    // The headless import makes a database only when asked to.
    void importMakesNoDatabaseUnasked()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"prodavnica.db"_s);
        const Run run =
            runZazo({u"--database"_s, file, u"--import-mdb"_s, u"stara.mdb"_s}, folder.path());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"nije pronađena"_s), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(file));
    }
};

// The guiless main creates only a QCoreApplication, so the test itself runs without a display too.
// The include below brings in the moc output, needed because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
