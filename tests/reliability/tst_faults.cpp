/*
 * Makes one resource at a time fail under a running till window: the SQLite file locked, read-only
 * or full, the printout path, the printer port. The three database cases share a course: article
 * 100 is stored, the fault is set, article 200 is refused, the fault is lifted and article 200 is
 * entered again, so two lines must be stored. The printout and printer cases bypass the window,
 * call the writing functions directly and catch the Failure these throw. Messages shown by the
 * window gather in the catcher, where expectRefused checks and clears them.
 */
#include "app/errortable.h"
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/printoutfile.h"
#include "data/receiptprinter.h"
#include "data/recordset.h"
#include "messagecatcher.h"
#include "testdatabase.h"
#include "till/frmzazo.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

const QString holderName = u"holder"_s;

// The lines of the till's document; the filler of a full database goes elsewhere.
int storedLines()
{
    return testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = 1"_s).toInt();
}

// Fills the database up to its page limit, with rows large and then as small as a line.
void fillUp(const QSqlDatabase &db)
{
    // Runs on through the three sizes, so no two filler rows share a BrBlok.
    int filler = 0;
    // The insert loop ends only by a Failure. When a row of 4000 characters no longer fits, partly
    // used pages may still take one of 400, and after that one of 1; stopping earlier could leave
    // room for the till's line.
    for (const int size : {4000, 400, 1}) {
        try {
            for (;;)
                execute(
                    db,
                    u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Operater) VALUES (99, ?, 1, ?)"_s,
                    {++filler, QString(size, u'x')});
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::DatabaseDiskFull);
        }
    }
}

// A statement that fails or gives no row yields an empty string, which matches none of the values
// expected below.
QString setting(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return {};
    return query.value(0).toString();
}

// The message the error reporter shows for a failure with this code.
QString reporterMessage(qint32 code, const QString &description = {})
{
    const ErrorMessage message = errorMessageFor(code, description);
    // The same "title | text" form in which the catcher keeps messages, so the two can be
    // compared.
    return message.title + u" | " + message.text;
}

} // namespace

// Faults of the database, the files and the printer: the cashier gets the error
// reporter's message, no stored line is lost, and the till works on once the fault is gone.
class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        testdb::addSeller();
        testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
        testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
        testdb::addArticle(u"K7"_s, u"Ana"_s);
        // Set up before the main window, so it is already there while the till opens.
        m_catcher = std::make_unique<MessageCatcher>();
        m_mdi = std::make_unique<FrmMDI>();
        m_mdi->showMaximized();
        m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
        m_till = qobject_cast<FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
        QVERIFY(m_till);
        QTest::keyClicks(box(u"txtOperater"_s), u"7"_s);
        m_till->checkOperator();
    }

    void cleanup()
    {
        m_mdi.reset();
        // No event loop runs between tests, so objects waiting for deletion are destroyed here by
        // hand, before the catcher and the next test's database replace what they were used with.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_catcher.reset();
        // Also reached when a check fails midway, so an exclusive lock does not outlast its test.
        Connection::close(holderName);
    }

    // What covers a power cut: SQLite's journal synced in full on every commit, and
    // PostgreSQL acknowledging a commit only once it is on disk.
    void durabilitySettingsInForce()
    {
        const QSqlDatabase db = prepareConnection();
        if (testdb::engine() == Engine::Sqlite) {
            QCOMPARE(setting(db, u"PRAGMA journal_mode"_s), u"wal"_s);
            // With a write-ahead log, 1 (NORMAL) would sync only at checkpoints, and a power cut
            // could take the latest commits.
            QCOMPARE(setting(db, u"PRAGMA synchronous"_s), u"2"_s); // FULL
        } else {
            QCOMPARE(setting(db, u"SHOW synchronous_commit"_s), u"on"_s);
            QCOMPARE(setting(db, u"SHOW fsync"_s), u"on"_s);
        }
    }

    void databaseLockedByAnotherProgram()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("a fault of the SQLite file");
        enterLine(u"100"_s);
        QSqlDatabase holder = openSecondConnection();
        // In WAL mode this lock stops other writers but not readers: the till still finds article
        // 200 and the stored lines can be counted, while the insert fails. The transaction belongs
        // to the connection, so it outlives this temporary query.
        QSqlQuery(holder).exec(u"BEGIN EXCLUSIVE"_s);
        enterLine(u"200"_s);
        expectRefused(FailureCode::DatabaseLocked);
        QSqlQuery(holder).exec(u"ROLLBACK"_s);
        enterLine(u"200"_s);
        QCOMPARE(storedLines(), 2);
    }

    void databaseReadOnly()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("a fault of the SQLite file");
        enterLine(u"100"_s);
        QSqlQuery(prepareConnection()).exec(u"PRAGMA query_only = ON"_s);
        enterLine(u"200"_s);
        expectRefused(FailureCode::ReadOnlyDatabase);
        QSqlQuery(prepareConnection()).exec(u"PRAGMA query_only = OFF"_s);
        enterLine(u"200"_s);
        QCOMPARE(storedLines(), 2);
    }

    // The file may not grow: as a disk that is full.
    void databaseFull()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("a fault of the SQLite file");
        enterLine(u"100"_s);
        const QSqlDatabase db = prepareConnection();
        const QString pages = setting(db, u"PRAGMA page_count"_s);
        // The limit becomes the present size, for example 40 for a file of 40 pages. Free space
        // inside those pages is still usable, which is why fillUp must follow.
        QSqlQuery(db).exec(u"PRAGMA max_page_count = "_s + pages);
        fillUp(db);
        enterLine(u"200"_s);
        expectRefused(FailureCode::DatabaseDiskFull);
        QSqlQuery(db).exec(u"PRAGMA max_page_count = 1073741823"_s);
        enterLine(u"200"_s);
        QCOMPARE(storedLines(), 2);
    }

    void printoutCannotBeWritten_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint32>("code");
        QTest::newRow("a device") << u"/dev/full"_s << FailureCode::UnsafePrintoutFile;
        QTest::newRow("folder missing")
            << testdb::tempPath(u"no-such-folder/TEST_PARAGON.TXT"_s) << FailureCode::PathNotFound;
        // Not even root may create a file in /sys.
        QTest::newRow("folder not writable")
            << u"/sys/TEST_PARAGON.TXT"_s << FailureCode::PermissionDenied;
    }

    void printoutCannotBeWritten()
    {
        QFETCH(QString, path);
        QFETCH(qint32, code);
        try {
            writePrintoutFile(path, {u"ZAZO"_s}, u"files/receipt"_s);
            QFAIL("the printout was reported written");
        } catch (const Failure &failure) {
            // Both sides get the description that was caught, so a difference can only come from
            // the code.
            QCOMPARE(reporterMessage(failure.code(), failure.description()),
                     reporterMessage(code, failure.description()));
        }
        const QString good = testdb::tempPath(u"TEST_PARAGON.TXT"_s);
        writePrintoutFile(good, {u"ZAZO"_s}, u"files/receipt"_s);
        QVERIFY(QFile::exists(good));
    }

    void printerMissing()
    {
        try {
            sendToPrinter(u"/dev/usb/zazo-no-printer"_s, QByteArray("ZAZO\r\n"));
            QFAIL("the missing printer was reported printed on");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::DeviceUnavailable);
            QCOMPARE(errorMessageFor(failure.code(), {}).text,
                     u"Podesite putanju do uredjaja koji nedostaje."_s);
        }
        const QString port = testdb::tempPath(u"printer"_s);
        sendToPrinter(port, QByteArray("ZAZO\r\n"));
        QVERIFY(QFile::exists(port));
    }

private:
    QLineEdit *box(const QString &name) const
    {
        return qobject_cast<QLineEdit *>(findControl(m_till, name));
    }

    static QSqlDatabase openSecondConnection()
    {
        Connection::open(testdb::settings(), holderName);
        QSqlDatabase holder = QSqlDatabase::database(holderName, false);
        // The timeout belongs to the connection: the holder gives up at once if it cannot get the
        // lock, and the till's own waiting time is unchanged.
        QSqlQuery(holder).exec(u"PRAGMA busy_timeout = 0"_s);
        return holder;
    }

    // Keeps the cashier's order: the lookup must take the code first, and setLineQuantity then
    // writes the line.
    void enterLine(const QString &code)
    {
        box(u"txtSifra"_s)->setText(code);
        m_till->lookUpArticle();
        m_till->setLineQuantity();
    }

    // The line was refused with the reporter's message; the receipt on the screen is
    // what is stored.
    void expectRefused(qint32 code)
    {
        // Waits with events running, since the message may appear only after the call that caused
        // it has returned.
        QTRY_COMPARE(m_catcher->messages.size(), 1);
        // The expected text is built without a description, so just its first line is compared,
        // and as a prefix; details after it may differ.
        QVERIFY2(m_catcher->messages.first().startsWith(reporterMessage(code).section(u'\n', 0, 0)),
                 qPrintable(m_catcher->messages.first()));
        m_catcher->messages.clear();
        // The one line is article 100, so a caller must have stored exactly one line before the
        // fault.
        QCOMPARE(storedLines(), 1);
    }

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
    // Belongs to the main window, so it is valid only from init until cleanup resets m_mdi.
    FrmZazo *m_till = nullptr;
};

ZAZO_DATABASE_TEST_MAIN(TestFaults, QApplication)

#include "tst_faults.moc"
