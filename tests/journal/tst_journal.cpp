/*
 * Sells at the till window in this process, as an operator would by typing and clicking, and
 * checks what that leaves in the journal table and the closing report. sellADay makes a fixed
 * history of seven entries, and several tests rely on its exact entry, receipt and line numbers.
 * Checking and exporting are done by the real program in a process of its own, which shares only
 * the database with the test and is judged by its exit status and output. The remaining tests
 * cover the guard against changing entries and a database that gets its journal when it is opened.
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/recordset.h"
#include "data/schema.h"
#include "data/transactionguard.h"
#include "journal/journal.h"
#include "journal/verify.h"
#include "messagecatcher.h"
#include "testdatabase.h"
#include "till/frmzazo.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zazo::FrmMDI;
using zazo::FrmZazo;

namespace {

bool postgres()
{
    return testdb::engine() == zazo::Engine::Postgres;
}

// The kinds of the entries in the order of the chain.
QStringList journalKinds()
{
    // Read in the order of seq, so a comparison with the result checks the order of the entries as
    // well as their kinds.
    QStringList kinds;
    zazo::RecordSet entries = zazo::RecordSet::open(
        zazo::prepareConnection(), u"SELECT kind FROM zazo_journal ORDER BY seq"_s);
    for (; !entries.eof(); entries.moveNext())
        kinds << entries.text(u"kind"_s);
    return kinds;
}

// Gives the bytes as stored, since the hashes are taken over bytes; callers decode them as UTF-8
// only to look for text.
QByteArray entryContents(int seq)
{
    return testdb::scalar(u"SELECT contents FROM zazo_journal WHERE seq = ?"_s, {seq})
        .toByteArray();
}

// The append-only guard taken off the journal, as someone with the database's owner rights
// would before rewriting it.
void dropAppendOnlyGuard()
{
    const QSqlDatabase db = zazo::prepareConnection();
    // PostgreSQL has one trigger for both updates and deletes, and its DROP TRIGGER must name the
    // table. Otherwise there are two triggers, and both must go before an entry can be rewritten
    // or deleted.
    if (postgres()) {
        zazo::runStatement(db, u"DROP TRIGGER zazo_journal_append_only ON zazo_journal"_s);
        return;
    }
    zazo::runStatement(db, u"DROP TRIGGER zazo_journal_no_update"_s);
    zazo::runStatement(db, u"DROP TRIGGER zazo_journal_no_delete"_s);
}

// The output holds standard output first and standard error after it. A test that compares the
// whole of it therefore also requires that nothing was written as an error.
struct Run
{
    int status = -1;
    QString out;
};

// The real program without a display, on the test's database through a settings file.
Run runZazo(const QStringList &arguments)
{
    const QString config = testdb::tempPath(u"verify.ini"_s);
    {
        // QSettings writes its file at the latest when it is destroyed, so this block must end
        // before the program starts and reads it.
        QSettings settings(config, QSettings::IniFormat);
        const zazo::ConnectionSettings connection = testdb::settings();
        settings.setValue(u"database/driver"_s, connection.driver);
        settings.setValue(u"database/name"_s, connection.name);
        settings.setValue(u"database/host"_s, connection.host);
        settings.setValue(u"database/port"_s, connection.port);
        settings.setValue(u"database/user"_s, connection.user);
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform choice goes along with the displays, so the program cannot inherit the one the
    // test itself runs on.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZAZO_PROGRAM), QStringList{u"--config"_s, config} + arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitCode(),
            QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
}

} // namespace

// QTest calls init and cleanup around each test function and around each row of its data, so every
// row sells in a new window on a fresh database and the entry numbers start again from 1.
class TestJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void daysSellingIsJournaled();
    void verifyNamesEachTampering_data();
    void verifyNamesEachTampering();
    void entriesCannotBeChangedThroughTheDatabase();
    void exportChecksWithItsHashes();
    void closingReportEndsWithTheHead_data();
    void closingReportEndsWithTheHead();
    void databaseBeforeTheJournalStartsWithItsClosedDocuments();

private:
    // Needs openTill first, which sets m_till. A missing name or a control of another type ends
    // the whole run, so callers use the result without a check.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        auto *found = qobject_cast<T *>(zazo::findControl(m_till, name));
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // The offscreen platform gives the main window its activation back only when asked, as
    // a desktop does by itself once a message box closes.
    bool focused(QWidget *widget) const
    {
        // Asked for on every call: QTRY_VERIFY repeats the call until it holds, so the activation
        // is requested again at each attempt.
        QApplication::setActiveWindow(m_mdi.get());
        return widget->hasFocus();
    }
    void openTill();
    void type(const QString &name, const QString &text);
    void signIn();
    void enterLine(const QString &code, const QString &quantity);
    void printWith(const QString &option);
    void closeDocument();
    // Document 1: receipt 1 (two lines, one corrected) and receipt 2 printed, a third
    // receipt cancelled, the document closed; document 2: receipt 1 printed.
    void sellADay();

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
    // Not owned here: the till is a child window of m_mdi, and the pointer is of no use once that
    // window is gone.
    FrmZazo *m_till = nullptr;
};

void TestJournal::init()
{
    // The fresh database comes first, since the articles are written into it and the window then
    // works on it.
    testdb::openFresh();
    testdb::addSeller();
    testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
    testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
    testdb::addArticle(u"300"_s, u"Sok"_s, u"kom"_s, 3.1f, 0.0f);
    // The operator is an article too: signIn types 7, and the journal entries then carry the name
    // stored under K7.
    testdb::addArticle(u"K7"_s, u"Ana Anic"_s);
    // The receipt, the closing report and the backups go to the test's own paths; the closing
    // report is read back from there.
    zazo::AppSettings::store().setValue(u"files/receipt"_s, testdb::tempPath(u"racun.txt"_s));
    zazo::AppSettings::store().setValue(u"files/closing"_s, testdb::tempPath(u"zakljucak.txt"_s));
    zazo::AppSettings::store().setValue(u"backup/folder"_s, testdb::tempPath(u"kopije"_s));
    zazo::AppSettings::store().setValue(u"journal/till"_s, u"kasa1"_s);
    // In place before the main window is made, so that messages are caught from the start.
    m_catcher = std::make_unique<MessageCatcher>();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->showMaximized();
    QApplication::setActiveWindow(m_mdi.get());
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

void TestJournal::cleanup()
{
    // The order matters: backup work finishes before the window goes, and objects left to
    // deleteLater are destroyed now, while the catcher still exists, instead of during the next
    // test.
    zazo::backupThreads().waitForDone();
    m_mdi.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher.reset();
    m_till = nullptr;
}

void TestJournal::openTill()
{
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_till = qobject_cast<FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
    QVERIFY(m_till);
}

void TestJournal::type(const QString &name, const QString &text)
{
    auto *box = control<QLineEdit>(name);
    // The keys go to the box only once it really has the focus. Selecting everything first makes
    // the typed text replace what the box held.
    box->setFocus();
    QTRY_VERIFY(focused(box));
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Checks the operator by a direct call instead of a key press. sellADay signs in again before each
// receipt.
void TestJournal::signIn()
{
    auto *code = control<QLineEdit>(u"txtOperater"_s);
    code->clear();
    QTest::keyClicks(code, u"7"_s);
    m_till->checkOperator();
}

void TestJournal::enterLine(const QString &code, const QString &quantity)
{
    type(u"txtSifra"_s, code);
    type(u"txtKolicina"_s, quantity);
}

void TestJournal::printWith(const QString &option)
{
    QTest::mouseClick(control<QRadioButton>(option), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(u"CmdStampa"_s), Qt::LeftButton);
}

void TestJournal::closeDocument()
{
    QTest::mouseClick(control<QPushButton>(u"Command61"_s), Qt::LeftButton);
    // The click brings up a message, and typing has to wait until the operator field has the focus
    // again. That message asks for the letter z in this field before the closing is confirmed, and
    // the word typed here begins with it.
    QTRY_VERIFY(focused(control<QLineEdit>(u"txtOperater"_s)));
    QTest::keyClicks(control<QLineEdit>(u"txtOperater"_s), u"zatvori"_s);
    QTest::mouseClick(control<QPushButton>(u"cmdZakljucak"_s), Qt::LeftButton);
}

void TestJournal::sellADay()
{
    openTill();
    signIn();
    enterLine(u"100"_s, u"2"_s);
    enterLine(u"300"_s, u"1"_s);
    enterLine(u"100"_s, u"3"_s);
    printWith(u"OptKartica"_s);
    signIn();
    enterLine(u"200"_s, u"1"_s);
    printWith(u"OptGotovina"_s);
    signIn();
    enterLine(u"300"_s, u"2"_s);
    // Cancelled with a line already entered, so the cancellation has something to record and the
    // receipt number 3 is used up.
    QTest::mouseClick(control<QPushButton>(u"Commandodust"_s), Qt::LeftButton);
    closeDocument();
    signIn();
    enterLine(u"200"_s, u"4"_s);
    printWith(u"OptGotovina"_s);
    // The whole list is compared, so any other message during the day, such as an error, fails
    // here too.
    QCOMPARE(m_catcher->messages, QStringList{u"Zazo | Ukoliko zelite zakljuciti DAN u polje "
                                              u"operater upisite slovo z i kliknite na POTVRDI "
                                              u"ZAKLJUCIVANJE"_s});
}

void TestJournal::daysSellingIsJournaled()
{
    sellADay();
    // The first entry is not from the selling: a fresh database already has it. The correction
    // comes before its receipt because it is written while the receipt is still being entered.
    QCOMPARE(journalKinds(),
             (QStringList{u"pocetak"_s, u"stavka_ispravljena"_s, u"racun"_s, u"racun"_s,
                          u"racun_otkazan"_s, u"dokument_zakljucen"_s, u"racun"_s}));

    const QString correction = QString::fromUtf8(entryContents(2));
    QVERIFY2(correction.contains(u"\ntill=kasa1\noperator=Ana Anic\n"_s), qPrintable(correction));
    // The line breaks around the expected text pin whole fields: receipt=1 followed by a break
    // cannot match receipt=12.
    QVERIFY2(correction.contains(u"\ndocument=1\nreceipt=1\nline=1\ncode=100\nbefore=2\t"_s),
             qPrintable(correction));
    const QString receipt = QString::fromUtf8(entryContents(3));
    // A line begins with document, receipt and line number, here 1, 1, 1. The line of the
    // cancelled receipt below begins 1, 3, 1 in the same way.
    QVERIFY2(receipt.contains(u"\nkind=racun\ndocument=1\nreceipt=1\nline=1\t1\t1\t"_s),
             qPrintable(receipt));
    QVERIFY2(receipt.contains(u"\nlines=2\n"_s) && receipt.contains(u"\npayment=kartica\n"_s),
             qPrintable(receipt));
    QVERIFY(!receipt.contains(u"fiscal="_s));
    const QString cancelled = QString::fromUtf8(entryContents(5));
    QVERIFY2(cancelled.contains(u"\nreceipt=3\nline=1\t3\t1\t"_s) &&
                 cancelled.contains(u"\nlines=1\n"_s),
             qPrintable(cancelled));
    // Receipt 1 has two lines and receipt 2 has one, which makes 2 receipts and 3 lines; the
    // cancelled receipt counts in neither. Only article 300 has rate 0, sold once at 3.1, so that
    // amount begins with 3.
    const QString closing = QString::fromUtf8(entryContents(6));
    // Each engine gives back the 4-byte amount 3.1 in its own way: as it stores it.
    QVERIFY2(closing.contains(u"\ndocument=1\nreceipts=2\nlines=3\nrate=0\t3."_s),
             qPrintable(closing));
    QVERIFY2(closing.contains(u"\nrate=17\t"_s), qPrintable(closing));

    // All 7 entries are counted, but only the 3 printed receipts are, not the cancelled one.
    const Run run = runZazo({u"--verify"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(u"ispravno: 7 zapisa, od "_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"provjereno 3 računa i 1 zaključenih dokumenata"_s),
             qPrintable(run.out));
}

// Each row gives the statements that tamper, whether they touch the journal and so need its guard
// removed, and the beginning of the complaint expected after the word NEISPRAVNO.
void TestJournal::verifyNamesEachTampering_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("journalRewritten");
    QTest::addColumn<QString>("named");

    // Receipt 1 of document 1 is entry 3, its document's closing entry 6; receipt 1 of
    // document 2 (still open) is entry 7.
    QTest::newRow("line of a printed receipt changed")
        << QStringList{u"UPDATE Stavke SET Kolicina = 1 WHERE BrDok = 2 AND BrBlok = 1"_s} << false
        << u"račun 1 dokumenta 2 ne odgovara zapisu br. 7: stavka 1 je izmijenjena."_s;
    // Document 1 is closed, so its closing entry covers this line too, yet the complaint must
    // begin with the receipt, which names the exact line.
    QTest::newRow("price of a closed receipt's line changed")
        << QStringList{u"UPDATE Stavke SET CijenaSaPDV = 0.5 WHERE BrDok = 1 AND BrBlok = 1 "
                       u"AND BrStavka = 2"_s}
        << false << u"račun 1 dokumenta 1 ne odgovara zapisu br. 3: stavka 2 je izmijenjena."_s;
    QTest::newRow("line of a printed receipt deleted")
        << QStringList{u"DELETE FROM Stavke WHERE BrDok = 1 AND BrBlok = 1 AND BrStavka = 2"_s}
        << false << u"račun 1 dokumenta 1 ne odgovara zapisu br. 3: stavka 2 je obrisana."_s;
    QTest::newRow("every line of a printed receipt deleted")
        << QStringList{u"DELETE FROM Stavke WHERE BrDok = 2"_s} << false
        << u"račun 1 dokumenta 2 ne odgovara zapisu br. 7: sve stavke su obrisane."_s;
    QTest::newRow("line inserted into a printed receipt")
        << QStringList{u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, "
                       u"CijenaJed, CijenaSaPDV, Odobren) VALUES (1, 2, 2, '300', 1, 3.1, 3.1, "
                       u"'1')"_s}
        << false << u"račun 2 dokumenta 1 ne odgovara zapisu br. 4: stavka 2 je dodana."_s;
    // Receipt 5 has no entry of its own to differ from, so it shows only against the closing
    // entry: 3 lines recorded, 4 found.
    QTest::newRow("receipt slipped into a closed document")
        << QStringList{u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, "
                       u"CijenaJed, CijenaSaPDV, Odobren) VALUES (1, 5, 1, '300', 1, 3.1, 3.1, "
                       u"'1')"_s}
        << false
        << u"dokument 1 ne odgovara zapisu br. 6: stavke su izmijenjene nakon zaključenja (u "
           u"zapisu 3, u bazi 4 stavki)."_s;
    // No line is added or removed, so both counts are 3; clearing the closing mark alone must be
    // enough to break the match.
    QTest::newRow("closed document opened again")
        << QStringList{u"UPDATE Stavke SET Odobren = '' WHERE BrDok = 1"_s} << false
        << u"dokument 1 ne odgovara zapisu br. 6: stavke su izmijenjene nakon zaključenja (u "
           u"zapisu 3, u bazi 3 stavki)."_s;
    QTest::newRow("journal entry rewritten")
        << QStringList{u"UPDATE zazo_journal SET contents = ? WHERE seq = 3"_s} << true
        << u"lanac je prekinut kod zapisa br. 3 (račun 1 dokumenta 1, "_s;
    // One deletion shows twice: as a gap in the numbers, and as a printed receipt without an
    // entry.
    QTest::newRow("journal entry dropped")
        << QStringList{u"DELETE FROM zazo_journal WHERE seq = 4"_s} << true
        << u"lanac je prekinut: zapis br. 4 nedostaje (poslije br. 3 slijedi br. 5); račun 2 "
           u"dokumenta 1 nema svoj zapis"_s;
    // Cutting off the end leaves entries 1 to 5 as an unbroken chain. Only the comparison with the
    // sales, where document 1 is still marked closed, can reveal it.
    QTest::newRow("last closing dropped")
        << QStringList{u"DELETE FROM zazo_journal WHERE seq >= 6"_s} << true
        << u"dokument 1 je zaključen, a dnevnik nema zapis o njegovom zaključenju."_s;
}

void TestJournal::verifyNamesEachTampering()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, journalRewritten);
    QFETCH(QString, named);

    sellADay();
    if (journalRewritten)
        dropAppendOnlyGuard();
    // Only the statement with a placeholder takes a parameter. In entry 3 the quantity of article
    // 100 goes from 3 to 1; if that text were not found, the contents would stay the same and the
    // row would fail, as the chain would still hold.
    for (const QString &statement : statements) {
        // A rewritten entry: the quantity of its first line changed, the hash left.
        const QVariantList params =
            statement.contains(u'?')
                ? QVariantList{entryContents(3).replace("\t100\t3\t", "\t100\t1\t")}
                : QVariantList{};
        testdb::exec(statement, params);
    }

    const Run run = runZazo({u"--verify"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.startsWith(u"NEISPRAVNO: "_s + named), qPrintable(run.out));
}

void TestJournal::entriesCannotBeChangedThroughTheDatabase()
{
    for (const QString &statement :
         {u"UPDATE zazo_journal SET kind = 'x'"_s, u"DELETE FROM zazo_journal"_s}) {
        // A plain query, because here a refused statement is the expected result. The entry of the
        // fresh database gives both statements a row to act on.
        QSqlQuery query(zazo::prepareConnection());
        QVERIFY2(!query.exec(statement), qPrintable(statement));
    }
    QCOMPARE(journalKinds(), QStringList{u"pocetak"_s});
}

void TestJournal::exportChecksWithItsHashes()
{
    sellADay();
    const QString file = testdb::tempPath(u"dnevnik.jsonl"_s);
    const QString today = QDate::currentDate().toString(u"dd.MM.yyyy"_s);
    // The same day at both ends must still give all the entries, so both limits are inclusive.
    Run run = runZazo({u"--export-journal"_s, file, u"--from"_s, today, u"--to"_s, today});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Izvezeno zapisa dnevnika: 7\n"_s);

    // What the README shows an auditor: each hash is SHA-256 of the one before it and the
    // entry's bytes.
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // The first entry has none before it; its previous field must be this block of 32 zero bytes,
    // as long as a SHA-256 hash.
    QByteArray previous(32, '\0');
    int entries = 0;
    while (!exported.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(exported.readLine()).object();
        QCOMPARE(entry.value(u"seq"_s).toInt(), ++entries);
        QCOMPARE(QByteArray::fromHex(entry.value(u"previous"_s).toString().toLatin1()), previous);
        // The hash is computed from these decoded bytes; the text field is only their readable
        // form and is checked against them.
        const QByteArray contents =
            QByteArray::fromBase64(entry.value(u"contents"_s).toString().toLatin1());
        QCOMPARE(entry.value(u"text"_s).toString(), QString::fromUtf8(contents));
        // Carries the hash computed here, not the one read from the file, into the next round, so
        // each entry is tied to everything before it.
        previous =
            QCryptographicHash::hash(QByteArray(previous + contents), QCryptographicHash::Sha256);
        QCOMPARE(entry.value(u"hash"_s).toString(), QString::fromLatin1(previous.toHex()));
    }
    QCOMPARE(entries, 7);
    // Ties the file to the database: the last hash computed must be the head of the journal, so no
    // entry is left out at the end.
    QCOMPARE(QString::fromLatin1(previous.toHex()),
             zazo::journal::headHash(zazo::prepareConnection()));

    const QString tomorrow = QDate::currentDate().addDays(1).toString(u"dd.MM.yyyy"_s);
    run = runZazo({u"--export-journal"_s, file, u"--from"_s, tomorrow});
    QCOMPARE(run.out, u"Izvezeno zapisa dnevnika: 0\n"_s);
    // A date that does not exist must be refused with a failing status, not read as another day or
    // as no limit.
    run = runZazo({u"--export-journal"_s, file, u"--to"_s, u"32.01.2027"_s});
    QCOMPARE(run.status, 1);
}

// An invalid QVariant stands for a setting that is absent, which is a different case from one set
// to false.
void TestJournal::closingReportEndsWithTheHead_data()
{
    QTest::addColumn<QVariant>("printHead");
    QTest::newRow("a shop from before the journal") << QVariant();
    QTest::newRow("off") << QVariant(false);
    QTest::newRow("a new shop") << QVariant(true);
}

void TestJournal::closingReportEndsWithTheHead()
{
    QFETCH(QVariant, printHead);
    if (printHead.isValid())
        zazo::AppSettings::store().setValue(u"journal/printHead"_s, printHead);
    else
        zazo::AppSettings::store().remove(u"journal/printHead"_s);
    openTill();
    signIn();
    enterLine(u"100"_s, u"1"_s);
    printWith(u"OptGotovina"_s);
    closeDocument();
    // Removed before the first check, since a failing check leaves the function at once and would
    // leave the setting behind for later tests.
    zazo::AppSettings::store().remove(u"journal/printHead"_s);

    QFile report(testdb::tempPath(u"zakljucak.txt"_s));
    QVERIFY(report.open(QIODevice::ReadOnly));
    QStringList printed = QString::fromLatin1(report.readAll()).split(u"\r\n"_s);
    // Blank lines at the end are dropped so that the last one left is the last with text.
    while (!printed.isEmpty() && printed.constLast().trimmed().isEmpty())
        printed.removeLast();
    // Read after the closing, with nothing journaled since, so the printed head must already
    // include the entry of the closing itself. The report shows the first 16 of its 64 hex digits.
    const QString head = zazo::journal::headHash(zazo::prepareConnection());
    QCOMPARE(head.size(), 64);
    if (printHead.toBool())
        QCOMPARE(printed.constLast(), u"Dnevnik: "_s + head.left(16));
    else
        QVERIFY2(printed.constLast().startsWith(u"Racuni"_s), qPrintable(printed.constLast()));
}

void TestJournal::databaseBeforeTheJournalStartsWithItsClosedDocuments()
{
    // A database of the layout before the journal, with a closed document and an open one.
    zazo::runStatement(zazo::prepareConnection(), u"DROP TABLE zazo_journal"_s);
    // The recorded version has to go back along with the table, so that opening the database
    // brings it up to date and makes the journal again.
    testdb::exec(u"UPDATE zazo_schema SET version = 9"_s);
    // Document 1 has two receipts of one line each, marked closed; document 2 has one line without
    // the mark.
    for (const auto &[document, receipt, code, odobren] :
         {std::tuple{1, 1, u"100"_s, u"1"_s}, std::tuple{1, 2, u"200"_s, u"1"_s},
          std::tuple{2, 1, u"300"_s, u""_s}})
        testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, CijenaJed, "
                     u"CijenaSaPDV, StopaPDV, Odobren) VALUES (?, ?, 1, ?, 2, 1.5, 3, 17, ?)"_s,
                     {document, receipt, code, odobren});
    // The window goes before the connection it works on is closed. Opening again is what upgrades
    // the database, as the version check below shows.
    m_mdi.reset();
    zazo::Connection::close();
    zazo::Connection::open(testdb::settings());

    QSqlDatabase db = zazo::prepareConnection();
    QCOMPARE(zazo::Schema::version(db), zazo::Schema::currentVersion);
    const QString start = QString::fromUtf8(entryContents(1));
    // Only the closed document is recorded, as document 1 followed by 2; the open document 2 is
    // not listed.
    QVERIFY2(start.contains(u"\nkind=pocetak\ndocuments=1\nclosed=1\t2\t"_s), qPrintable(start));
    QCOMPARE(runZazo({u"--verify"_s}).status, 0);

    // The old receipts have no entries of their own, so the change is reported for the whole
    // document, against the first entry.
    testdb::exec(u"UPDATE Stavke SET Kolicina = 1 WHERE BrDok = 1 AND BrBlok = 2"_s);
    const Run run = runZazo({u"--verify"_s});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.startsWith(u"NEISPRAVNO: dokument 1 ne odgovara zapisu br. 1: "_s),
             qPrintable(run.out));
}

ZAZO_DATABASE_TEST_MAIN(TestJournal, QApplication)

#include "tst_journal.moc"
