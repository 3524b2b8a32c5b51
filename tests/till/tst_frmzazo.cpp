/*
 * Drives the till window as a cashier does, with keys and clicks inside the main window, and
 * compares its controls, the rows in Stavke, the Promet of the articles and the bytes of the
 * printouts. init() gives every data row a fresh database with the same articles, its own output
 * files and a new main window. A test then calls openTill(), which the helpers that reach for a
 * control depend on. Message boxes are answered and recorded meanwhile by a MessageCatcher.
 * cleanup() first waits for the backup threads, which work on the database that the next test
 * replaces.
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/printoutfile.h"
#include "data/receiptprinter.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "messagecatcher.h"
#include "networkprinter.h"
#include "testdatabase.h"
#include "till/closingreport.h"
#include "till/frmzazo.h"
#include "till/receipttext.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using zazo::FrmMDI;
using zazo::FrmZazo;

// Lets the two enumerations be columns of test data, which QtTest stores and fetches by their meta
// type.
Q_DECLARE_METATYPE(zazo::PaymentMethod)
Q_DECLARE_METATYPE(zazo::CashDrawer)

namespace {

// Answers every message box the till shows with OK and keeps "title | text".

// A loopback port bound for the whole run and never listened on: a printer there refuses,
// and no other test running beside this one can take the port meanwhile.
QString refusingPrinterPort()
{
    // Port 0 lets the system choose a free port, and localPort() tells which one it was. The
    // socket is made at the first call and never deleted, so the address is the same in each test.
    static QTcpSocket *const refusing = [] {
        auto *socket = new QTcpSocket;
        if (!socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
            qFatal("no loopback port");
        return socket;
    }();
    return u"tcp://127.0.0.1:"_s + QString::number(refusing->localPort());
}

// One line per stored row of the receipt: code, quantity, amount and line number.
QStringList storedLines(int document = 1, int receipt = 1)
{
    QStringList lines;
    const zazo::RecordSet set = zazo::RecordSet::open(
        zazo::prepareConnection(),
        u"SELECT SifArt, Kolicina, CijenaSaPDV, BrStavka FROM Stavke WHERE BrDok = ? AND "
        u"BrBlok = ? ORDER BY BrStavka"_s,
        {document, receipt});
    for (zazo::RecordSet rows = set; !rows.eof(); rows.moveNext())
        lines << rows.text(u"SifArt"_s) + u' ' +
                     zazo::regional::float4Text(rows.float4(u"Kolicina"_s)) + u' ' +
                     zazo::regional::float4Text(rows.float4(u"CijenaSaPDV"_s)) + u" #" +
                     QString::number(rows.int16(u"BrStavka"_s));
    return lines;
}

// The name the second till's connection is registered under. cleanup() closes it by this name,
// also when a test has stopped halfway.
const QString secondTill = u"till2"_s;

double promet(const QString &code)
{
    // An article that is not in Artikal reads as 0 too, since scalar() then gives an invalid
    // QVariant.
    return testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = ?"_s, {code}).toDouble();
}

void addStoredLine(int document, int receipt, int line, const QString &code, float quantity,
                   const QString &odobren = {})
{
    // Writes the row past the till, so Promet stays as it was. The unit price is 1, which makes
    // the amount equal to the quantity. An odobren of "1" makes it a line of a closed document;
    // without it the line counts as open.
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, CijenaJed, "
                 u"CijenaSaPDV, Odobren) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"_s,
                 {document, receipt, line, code, quantity, quantity, odobren});
}

// Receipt printing and closing.

QString receiptFile()
{
    return testdb::tempPath(u"racun.txt"_s);
}

QString closingFile()
{
    return testdb::tempPath(u"zakljucak.txt"_s);
}

QString backupFolder()
{
    return testdb::tempPath(u"kopije"_s);
}

// Keeps the backup thread busy until let go, so that the backup a closing starts waits in
// its queue while the test goes on at the till.
class HeldBackups
{
public:
    HeldBackups()
    {
        // One waiting task for each thread the pool may run, so a backup queued later finds no
        // thread free. The tasks use this object's semaphore, so it has to outlive them, which the
        // destructor sees to through letGo().
        for (int i = 0; i < m_threads; ++i)
            zazo::backupThreads().start([this] { m_gate.acquire(); });
    }
    ~HeldBackups() { letGo(); }

    // The backups run to their end and their outcome reaches the window.
    void letGo()
    {
        // Releases only what has not been released yet: with 4 threads the first call releases 4,
        // and the destructor's call after it 4 - 4 = 0.
        m_gate.release(m_threads - m_released);
        m_released = m_threads;
        // Waits for the held tasks and for the backups queued behind them. A backup's outcome
        // comes to the window as a posted event, so those are delivered before the test looks at
        // its messages.
        zazo::backupThreads().waitForDone();
        QCoreApplication::sendPostedEvents();
    }

private:
    const int m_threads = zazo::backupThreads().maxThreadCount();
    int m_released = 0;
    QSemaphore m_gate;
};

// A file in a "folder" that is a plain file, which therefore cannot be written.
QString unwritablePath(const QString &fileName)
{
    // A plain file where the folder should be stops root as well, which a folder without write
    // permission would not.
    const QString notAFolder = testdb::tempPath(u"nije-mapa"_s);
    QFile plain(notAFolder);
    if (!plain.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(notAFolder));
    return notAFolder + u'/' + fileName;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a printout that was not written shows up in
    // the caller's comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList printoutLines(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1250");
    const QString text = decoder.decode(bytes);
    QStringList lines = text.split(u"\r\n"_s);
    // A printout ends with a line break, so the split leaves an empty piece behind the last line:
    // "a\r\nb\r\n" gives "a", "b" and "". Dropping it leaves the real lines, and empty input
    // becomes an empty list.
    lines.removeLast();
    return lines;
}

// The time of day a printout was written, from the end of its place, date and time line.
QTime printedTime(const QByteArray &bytes, int line)
{
    const QStringList lines = printoutLines(bytes);
    // line counts from 0. A printout that is too short, or other text at the end of that line,
    // gives an invalid QTime.
    return lines.size() > line ? QTime::fromString(lines[line].right(8), u"HH:mm:ss"_s) : QTime();
}

zazo::printout::SaleLine saleLine(const QString &code, const QString &name, const QString &unit,
                                  float quantity, float price)
{
    zazo::printout::SaleLine line;
    line.code = code;
    line.name = name;
    line.unit = unit;
    line.quantity = quantity;
    line.unitPrice = price;
    // 17 is the rate init() gives its articles, so both rates of an expected line match what the
    // till reads.
    line.catalogueRate = 17.0;
    line.storedRate = 17.0;
    return line;
}

// "IznosGotovina IznosKartica IznosCek IznosVirman" of every line of the receipt.
QStringList paymentFlags(int document, int receipt)
{
    QStringList flags;
    zazo::RecordSet rows = zazo::RecordSet::open(
        zazo::prepareConnection(),
        u"SELECT IznosGotovina, IznosKartica, IznosCek, IznosVirman FROM Stavke WHERE BrDok = ? "
        u"AND BrBlok = ? ORDER BY BrStavka"_s,
        {document, receipt});
    for (; !rows.eof(); rows.moveNext()) {
        QStringList line;
        // NULL is shown as "-", which tells a line never marked with a payment, "- - - -", from
        // one marked as paid in cash, "1 0 0 0".
        for (const QString &column :
             {u"IznosGotovina"_s, u"IznosKartica"_s, u"IznosCek"_s, u"IznosVirman"_s})
            line << (rows.isNull(column) ? u"-"_s : QString::number(rows.int16(column)));
        flags << line.join(u' ');
    }
    return flags;
}

void setSetting(const QString &key, const QVariant &value)
{
    zazo::AppSettings::store().setValue(key, value);
}

} // namespace

// QtTest runs each private slot as a test, once for each row of the slot of the same name ending
// in _data, with init() before and cleanup() after each row. m_till only points to a window that
// m_mdi manages, so it must not be used once the till has been left, until openTill() sets it
// again.
class TestFrmZazo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithItsControls_data();
    void opensWithItsControls();
    void startUpState();
    void sellerRowMissing();
    void numbering_data();
    void numbering();

    void signIn_data();
    void signIn();

    void wholeSale();
    void sameCodeTypedAgainReplacesQuantity();
    void correctionFromGrid();
    void storno();
    void quantityLimits_data();
    void quantityLimits();
    void missingCodeOrArticle();
    void gridWidensForScrollBar_data();
    void gridWidensForScrollBar();

    void cancelDiscardsReceiptAndKeepsNumber();
    void leavingTheTillDiscardsReceipt();
    void leavingAfterAFailedPrintoutAsks_data();
    void leavingAfterAFailedPrintoutAsks();
    void lineThatCannotBeStoredIsReported();
    void lineStaysWhenPrometCannotMove();
    void prometMatchesStoredLinesAfterASession();

    void printReceipt_data();
    void printReceipt();
    void endKeyPrintsAlone();
    void printWithoutLines_data();
    void printWithoutLines();
    void unwritableReceiptFileKeepsTheReceipt();
    void lastReceiptOfADocumentPrintsAndTheNextIsRefused();
    void receiptPrinterOutput_data();
    void receiptPrinterOutput();
    void closeDocument_data();
    void closeDocument();
    void closeDocumentWithoutLines();
    void closingSaysWhatItDid_data();
    void closingSaysWhatItDid();
    void closingOnAFailingDatabaseIsReported();
    void unwritableClosingReportStillCloses();
    void printoutFileThatIsAPipe();
    void failedBackupLeavesTheDocumentClosed();

    void anotherTillsPrintedReceiptStays_data();
    void anotherTillsPrintedReceiptStays();
    void ownReceiptAfterAnotherTillStartsTheNextDocument();

private:
    FrmZazo *openTill();
    // Finds a control of the open till by name. A missing control, or one of another type, ends
    // the program, so callers use the result without a check; m_till has to be set by openTill()
    // first.
    template <typename T = QWidget> T *control(const QString &name) const
    {
        auto *found = qobject_cast<T *>(zazo::findControl(m_till, name));
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QLineEdit *edit(const QString &name) const { return control<QLineEdit>(name); }
    QString labelText(const QString &name) const { return control<QLabel>(name)->text(); }
    QStringList gridRow(int row) const;
    bool focused(const QString &name) const;
    void signInAs(const QString &code);
    void typeCode(const QString &code);
    void typeQuantity(const QString &quantity);
    void enterLine(const QString &code, const QString &quantity);
    void printWith(const QString &option);
    void printPaidReceiptUnwritably(const QString &option);
    // A second till on its own connection, signed in as Bojan and standing on the numbers
    // it finds now.
    std::unique_ptr<zazo::till::Session> openSecondTill();
    void closeWith(const QString &word);

    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
    FrmZazo *m_till = nullptr;
};

void TestFrmZazo::init()
{
    // The database and its rows stand before any window is made, because the till reads the seller
    // and its numbers as it opens.
    testdb::openFresh();
    testdb::addSeller();
    testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
    testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
    // No Promet at all, so that wholeSale() can check how a first sale starts from NULL.
    testdb::addArticle(u"300"_s, u"Cokolada"_s, u"kom"_s, 10.0f, 17.0f, std::nullopt);
    // Operators are rows of Artikal as well, with a K before the code they type: 7 signs in K7,
    // and AB signs in KAB.
    testdb::addArticle(u"K7"_s, u"Ana Anic"_s);
    testdb::addArticle(u"KAB"_s, u"Bojan Begic"_s);
    for (const QString &file : {receiptFile(), closingFile()})
        QFile::remove(file);
    QDir(backupFolder()).removeRecursively();
    // The settings file is shared by the whole run, so what one test sets would steer the next:
    // receiptPrinterOutput() sets receipt/output and two printer keys, closingSaysWhatItDid()
    // closing/output too. Removing "receipt" and "printer" takes every key of those groups.
    zazo::AppSettings::store().remove(u"receipt"_s);
    zazo::AppSettings::store().remove(u"printer"_s);
    zazo::AppSettings::store().remove(u"closing/output"_s);
    setSetting(u"files/receipt"_s, receiptFile());
    setSetting(u"files/closing"_s, closingFile());
    setSetting(u"backup/folder"_s, backupFolder());
    // Made before the window, so that a box shown while the window comes up is answered as well.
    m_catcher = std::make_unique<MessageCatcher>();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->showMaximized();
    QApplication::setActiveWindow(m_mdi.get());
    // Key presses and focus checks need an active window, so no test starts before the main window
    // is one.
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

void TestFrmZazo::cleanup()
{
    // A backup still copying the database must not see the next test's fresh file.
    zazo::backupThreads().waitForDone();
    // The window goes before the catcher, so that a box shown as it closes is still answered.
    // Objects that asked for deletion later are deleted here and not in the middle of the next
    // test.
    m_mdi.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher.reset();
    m_till = nullptr;
    zazo::Connection::close(secondTill);
}

FrmZazo *TestFrmZazo::openTill()
{
    // Opens the till through its menu entry. The result is null when no such window came up, which
    // the tests check before they use m_till. After the till has been left, a new call picks up
    // the new window.
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_till = qobject_cast<FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
    return m_till;
}

QStringList TestFrmZazo::gridRow(int row) const
{
    const auto *grid = control<QTableWidget>(u"MSFlexGrid1"_s);
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return cells;
}

// The offscreen platform gives the main window its activation back only when asked, as a
// desktop does by itself once a message box closes.
bool TestFrmZazo::focused(const QString &name) const
{
    QApplication::setActiveWindow(m_mdi.get());
    return control(name)->hasFocus();
}

void TestFrmZazo::signInAs(const QString &code)
{
    // The box is emptied first, so a code left from an earlier sign-in does not mix with the new
    // one. The check is called directly, so no key press or change of focus is needed to start it.
    QLineEdit *operatorCode = edit(u"txtOperater"_s);
    operatorCode->clear();
    QTest::keyClicks(operatorCode, code);
    m_till->checkOperator();
}

void TestFrmZazo::typeCode(const QString &code)
{
    // The focus is set here because the till puts it elsewhere between lines: after a new line it
    // stands in txtOperater. The selected old text is replaced by the first key, so with an empty
    // code the box keeps what it held.
    QLineEdit *sifra = edit(u"txtSifra"_s);
    sifra->setFocus();
    QTRY_VERIFY(focused(u"txtSifra"_s));
    sifra->selectAll();
    QTest::keyClicks(sifra, code);
    QTest::keyClick(sifra, Qt::Key_Return);
}

void TestFrmZazo::typeQuantity(const QString &quantity)
{
    QLineEdit *kolicina = edit(u"txtKolicina"_s);
    // The focus is awaited and not set, which also checks that the till moved on to the quantity
    // by itself, after a code or after a click in the grid.
    QTRY_VERIFY(focused(u"txtKolicina"_s));
    kolicina->selectAll();
    QTest::keyClicks(kolicina, quantity);
    QTest::keyClick(kolicina, Qt::Key_Return);
}

void TestFrmZazo::enterLine(const QString &code, const QString &quantity)
{
    typeCode(code);
    typeQuantity(quantity);
}

void TestFrmZazo::opensWithItsControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("Command10") << u"Command10"_s << u"Operater ?"_s
                               << u"Klikni za upis sifre misom."_s;
    // An empty last column demands that the control has no tool tip.
    QTest::newRow("Frame1") << u"Frame1"_s << u"Dokument"_s << QString();
    QTest::newRow("Frame2") << u"Frame2"_s << u"Izbor Artikla po NAZIVU I SIFRI"_s << QString();
    QTest::newRow("cmdArtikal") << u"cmdArtikal"_s << u"?"_s
                                << u"Klikni za izbor Artikla po Sifri ili Nazivu"_s;
    QTest::newRow("Label17") << u"Label17"_s << u"jed. mj."_s << QString();
    QTest::newRow("Commandkol") << u"Commandkol"_s << u"Količina ?"_s
                                << u"Klikni za upis kolicine misom."_s;
    QTest::newRow("cmdSnimi") << u"cmdSnimi"_s << u"&Upiši količinu"_s << QString();
    QTest::newRow("cmdOdustani") << u"cmdOdustani"_s << u"&Odustani od upisa"_s << QString();
    QTest::newRow("Commandodust")
        << u"Commandodust"_s << u"Odustani od računa"_s
        << u"Odustani od izdavanja racuna. Upisane stavke će biti brisani sa racuna."_s;
    QTest::newRow("CmdStampa") << u"CmdStampa"_s << u"Štampaj racuna"_s << u"Štampanje racuna."_s;
    QTest::newRow("Frame4") << u"Frame4"_s << u"Način plaćanja"_s << QString();
    QTest::newRow("OptCek") << u"OptCek"_s << u"Ček"_s << QString();
    QTest::newRow("Label4") << u"Label4"_s << u"UPLATA"_s << QString();
    QTest::newRow("Label14") << u"Label14"_s << u"KUSUR"_s << QString();
    QTest::newRow("Command61") << u"Command61"_s << u"Zaključi DAN"_s
                               << u"Zakljuci dokument za kraj radnog dana."_s;
    QTest::newRow("cmdZakljucak") << u"cmdZakljucak"_s
                                  << u"KLIKNI DA POTVRDIŠ  ZAKLJUČIVANJE DOKUMENTA"_s
                                  << u"zakljucak se radi na kraju dana ili smjene. prvo kliknite "
                                     u"na slovo Z, a zatim na dugme Zakljucak dokumenta"_s;
}

void TestFrmZazo::opensWithItsControls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);

    QVERIFY(openTill());
    QWidget *found = control(name);
    // The caption is read by the kind of control: the text of a button, the title of a group box,
    // otherwise the text of a label. A control of any other kind ends the program in
    // control<QLabel>().
    if (auto *button = qobject_cast<QAbstractButton *>(found))
        QCOMPARE(button->text(), caption);
    else if (auto *box = qobject_cast<QGroupBox *>(found))
        QCOMPARE(box->title(), caption);
    else
        QCOMPARE(control<QLabel>(name)->text(), caption);
    QCOMPARE(found->toolTip(), toolTip);
}

void TestFrmZazo::startUpState()
{
    const QDate openedOn = QDate::currentDate();
    QVERIFY(openTill());
    QCOMPARE(m_till->windowTitle(), u"Zazo"_s);
    for (const QString &name :
         {u"txtOperater"_s, u"labelOperater"_s, u"txtDatum"_s, u"txtBrdok"_s, u"txtBrblok"_s,
          u"txtBrstavka"_s, u"Label8"_s, u"Label9"_s, u"txtSifra"_s, u"Label7"_s, u"Label11"_s,
          u"txtKolicina"_s, u"OptGotovina"_s, u"OptKartica"_s, u"OptVirman"_s, u"txtUplata"_s,
          u"txtKusur"_s, u"Frame3"_s})
        QVERIFY2(zazo::findControl(m_till, name), qPrintable(name));
    // The buttons run from Command0 to Command54 without a gap. The two looked at below, 11 and
    // 54, have to lie on the board Frame40 and not directly on the window.
    for (int k = 0; k <= 54; ++k)
        QVERIFY(zazo::findControl(m_till, u"Command"_s + QString::number(k)));
    QWidget *board = control(u"Frame40"_s);
    QCOMPARE(control(u"Command11"_s)->parentWidget(), board);
    QCOMPARE(control(u"Command54"_s)->parentWidget(), board);
    // Positions are given in twips and turned into pixels by the program's own function, so the
    // check holds whatever the screen's resolution is.
    QCOMPARE(board->geometry(), zazo::twipsToPixels(board, QRect(60, 4350, 20490, 6000)));

    auto *grid = control<QTableWidget>(u"MSFlexGrid1"_s);
    QCOMPARE(grid->geometry(), zazo::twipsToPixels(grid, QRect(30, 1170, 6400, 2685)));
    // The heading is a row of its own, so an empty receipt has one row and a receipt of n lines
    // has n + 1. The row counts in the other tests follow from this.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(gridRow(0), (QStringList{u"Šifra art."_s, u"Naziv art."_s, u"Kol."_s, u"Cij+PDV"_s,
                                      u"Vrijednost"_s}));
    QCOMPARE(grid->columnWidth(1), zazo::twipsToPixelsX(2900, grid));
    QVERIFY(grid->toolTip().startsWith(u"Za izmjenu kolcine kliknuti na stavku"_s));

    QCOMPARE(control<QPushButton>(u"Command59"_s)->text(), u"AKTIVNA JE PRODAJA"_s);
    QCOMPARE(control<QPushButton>(u"Command60"_s)->text(), u"storno "_s);
    QCOMPARE(m_till->saleSign(), u"+"_s);
    QCOMPARE(m_till->boardCategory(), u"a"_s);
    QCOMPARE(m_till->operatorFlag(), QString());
    // The day the till opened on, which is yesterday once midnight has passed.
    const QString date = edit(u"txtDatum"_s)->text();
    QVERIFY2(date == openedOn.toString(u"dd.MM.yyyy") ||
                 date == QDate::currentDate().toString(u"dd.MM.yyyy"),
             qPrintable(date));
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"1"_s);
    QCOMPARE(labelText(u"Label11"_s), u"0"_s);
    QCOMPARE(labelText(u"Label7"_s), u"0"_s);
    QVERIFY(!control(u"Label7"_s)->isEnabled());
    QVERIFY(!control(u"Label8"_s)->isEnabled());
    QVERIFY(!control(u"cmdSnimi"_s)->isEnabled());
    QVERIFY(!control(u"txtKusur"_s)->isEnabled());
    QVERIFY(control(u"cmdZakljucak"_s)->isHidden());
    QVERIFY(control<QRadioButton>(u"OptGotovina"_s)->isChecked());
    QCOMPARE(edit(u"txtOperater"_s)->echoMode(), QLineEdit::Password);
    QCOMPARE(edit(u"txtOperater"_s)->maxLength(), 13);
    QCOMPARE(edit(u"txtKolicina"_s)->maxLength(), 8);
    QCOMPARE(m_till->sellerDetails().town, u"Tuzla"_s);
    QCOMPARE(m_till->sellerDetails().vatNote, u"PDV obveznik"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::sellerRowMissing()
{
    // init() has added the seller, so the row has to go before the till opens and reads it. The
    // message is the same one that an unknown article code gives, and the till stays usable with
    // empty seller details.
    testdb::exec(u"DELETE FROM Prodavac"_s);
    QVERIFY(openTill());
    QCOMPARE(m_catcher->messages, QStringList{u"TERVAL | Niste unijeli artikal!"_s});
    QCOMPARE(m_till->sellerDetails().town, QString());
}

void TestFrmZazo::numbering_data()
{
    QTest::addColumn<QList<QStringList>>("stored"); // document, receipt, Odobren
    QTest::addColumn<QStringList>("numbers");

    QTest::newRow("empty Stavke") << QList<QStringList>{} << QStringList{u"1"_s, u"1"_s, u"1"_s};
    QTest::newRow("open document continued") << QList<QStringList>{{u"6"_s, u"3"_s, u"1"_s},
                                                                   {u"7"_s, u"1"_s, QString()},
                                                                   {u"7"_s, u"2"_s, QString()}}
                                             << QStringList{u"7"_s, u"3"_s, u"1"_s};
    // The lines of document 7 are all closed, so the till starts document 7 + 1 = 8 at receipt 1.
    QTest::newRow("closed document followed")
        << QList<QStringList>{{u"7"_s, u"1"_s, u"1"_s}, {u"7"_s, u"4"_s, u"1"_s}}
        << QStringList{u"8"_s, u"1"_s, u"1"_s};
    // With receipts 1, 2 and 5 stored the next is 5 + 1 = 6; the free number 3 is not used.
    QTest::newRow("gaps not filled") << QList<QStringList>{{u"7"_s, u"1"_s, QString()},
                                                           {u"7"_s, u"2"_s, QString()},
                                                           {u"7"_s, u"5"_s, QString()}}
                                     << QStringList{u"7"_s, u"6"_s, u"1"_s};
}

void TestFrmZazo::numbering()
{
    QFETCH(QList<QStringList>, stored);
    QFETCH(QStringList, numbers);

    // Each entry becomes one line with line number 1, since only the document, the receipt and the
    // closing mark matter for the numbers.
    for (const QStringList &line : stored)
        addStoredLine(line[0].toInt(), line[1].toInt(), 1, u"100"_s, 1.0f, line[2]);
    QVERIFY(openTill());
    QCOMPARE((QStringList{edit(u"txtBrdok"_s)->text(), edit(u"txtBrblok"_s)->text(),
                          edit(u"txtBrstavka"_s)->text()}),
             numbers);
    for (const QString &box : {u"txtDatum"_s, u"txtBrdok"_s, u"txtBrblok"_s, u"txtBrstavka"_s})
        QVERIFY2(!edit(box)->isEnabled(), qPrintable(box));
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 1);
}

void TestFrmZazo::signIn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");

    QTest::newRow("known code") << u"7"_s << u"Ana Anic"_s;
    // The case of the typed letters does not matter: ab finds the operator stored as KAB.
    QTest::newRow("lower-case code") << u"ab"_s << u"Bojan Begic"_s;
    QTest::newRow("unknown code") << u"99"_s << QString();
    QTest::newRow("empty code") << QString() << QString();
}

void TestFrmZazo::signIn()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);

    QVERIFY(openTill());
    signInAs(typed);
    QCOMPARE(labelText(u"labelOperater"_s), name);
    // A row with a name expects the sign-in to succeed: the flag becomes "1", and the typed code
    // stays in the box. A row without one expects the opposite: the box is emptied, the flag stays
    // empty and the focus returns for another try.
    if (!name.isEmpty()) {
        QCOMPARE(m_till->operatorFlag(), u"1"_s);
        QCOMPARE(edit(u"txtOperater"_s)->text(), typed);
        QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
        return;
    }
    QCOMPARE(m_catcher->messages, QStringList{u"Zazo | NISTE OVLASTENI ZA RAD U PROGRAMU"_s});
    QCOMPARE(m_till->operatorFlag(), QString());
    QCOMPARE(edit(u"txtOperater"_s)->text(), QString());
    QCOMPARE(m_till->boardCategory(), u"a"_s);
    QTRY_VERIFY(focused(u"txtOperater"_s));
}

void TestFrmZazo::wholeSale()
{
    QVERIFY(openTill());
    signInAs(u"7"_s);
    // Enter moves on from the operator code to the article code.
    QTest::keyClick(edit(u"txtOperater"_s), Qt::Key_Return);
    QTRY_VERIFY(focused(u"txtSifra"_s));
    enterLine(u"100"_s, u"2"_s);
    QCOMPARE(labelText(u"Label11"_s), u"2,30"_s);
    // After a new line the focus goes back to the operator box and the quantity to 1, so the next
    // line begins with a click or a change of focus, which typeCode() does.
    QTRY_VERIFY(focused(u"txtOperater"_s));
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"1"_s);
    enterLine(u"200"_s, u"1"_s);
    enterLine(u"300"_s, u"3"_s);

    QCOMPARE(storedLines(), (QStringList{u"100 2 2,3 #1"_s, u"200 1 2,5 #2"_s, u"300 3 30 #3"_s}));
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"4"_s);
    // 2,30 + 2,50 + 30,00 = 34,80.
    QCOMPARE(labelText(u"Label11"_s), u"34,80"_s);
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 4);
    QCOMPARE(gridRow(1), (QStringList{u"300"_s, u"Cokolada"_s, u"3"_s, u"10,00"_s, u"30,00"_s}));
    QCOMPARE(gridRow(3), (QStringList{u"100"_s, u"Kruh"_s, u"2"_s, u"1,15"_s, u"2,30"_s}));
    QCOMPARE(promet(u"100"_s), 2.0);
    QCOMPARE(promet(u"200"_s), 1.0);
    QCOMPARE(promet(u"300"_s), 3.0); // a Null Promet becomes the quantity

    const zazo::RecordSet line = zazo::RecordSet::open(
        zazo::prepareConnection(), u"SELECT * FROM Stavke WHERE SifArt = '100'"_s);
    QCOMPARE(line.text(u"Operater"_s), u"Ana Anic"_s);
    QCOMPARE(line.text(u"Prodavac"_s), u"1"_s);
    QCOMPARE(line.text(u"Odobren"_s), QString());
    // The price is held in single precision and has to be compared with 1.15f, as the double 1.15
    // is another number. The rate is a double.
    QCOMPARE(line.float4(u"CijenaJed"_s), 1.15f);
    QCOMPARE(line.float8(u"StopaPDV"_s), 17.0);
    QCOMPARE(line.date(u"Datum"_s), QDate::currentDate());
    QVERIFY(line.time(u"Vrijeme"_s).isValid());
    // The payment columns stay NULL while the receipt is being entered; the print button fills
    // them in.
    QVERIFY(line.isNull(u"IznosGotovina"_s));
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::sameCodeTypedAgainReplacesQuantity()
{
    QVERIFY(openTill());
    enterLine(u"200"_s, u"1"_s);
    enterLine(u"100"_s, u"3"_s);
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"3"_s);
    // A code already on the receipt corrects its line and adds no new one. 200 goes from 1 to 2,
    // so its amount is 2 x 2,5 = 5, the total 5 + 3,45 = 8,45, and Promet ends at 2 and not at 1 +
    // 2 = 3.
    enterLine(u"200"_s, u"2"_s);

    QCOMPARE(storedLines(), (QStringList{u"200 2 5 #1"_s, u"100 3 3,45 #2"_s}));
    QCOMPARE(labelText(u"Label11"_s), u"8,45"_s);
    QCOMPARE(promet(u"200"_s), 2.0);
    // A correction leaves the quantity ready to be corrected again.
    QTRY_VERIFY(focused(u"txtKolicina"_s));
    QCOMPARE(edit(u"txtKolicina"_s)->selectedText(), u"1"_s);

    // Correcting an earlier line does not hand its successor's number to the next line.
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"3"_s);
    enterLine(u"300"_s, u"1"_s);
    QCOMPARE(storedLines(), (QStringList{u"200 2 5 #1"_s, u"100 3 3,45 #2"_s, u"300 1 10 #3"_s}));
    // 8,45 and the new line's 10,00.
    QCOMPARE(labelText(u"Label11"_s), u"18,45"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::correctionFromGrid()
{
    QVERIFY(openTill());
    enterLine(u"100"_s, u"1"_s);
    enterLine(u"200"_s, u"1"_s);
    auto *grid = control<QTableWidget>(u"MSFlexGrid1"_s);

    // A click on the heading must not disturb the form: the boxes show article 200 afterwards, the
    // newest line, which stands in the row below the heading.
    const QRect heading = grid->visualItemRect(grid->item(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, heading.center());
    QCOMPARE(edit(u"txtSifra"_s)->text(), u"200"_s);
    QCOMPARE(labelText(u"Label7"_s), u"2,50"_s);

    // Row 2 is the first line entered, Kruh, since newer lines stand above it. The rectangle
    // serves for a second click later, because a correction leaves the row in its place.
    const QRect kruh = grid->visualItemRect(grid->item(2, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, kruh.center());
    QCOMPARE(edit(u"txtSifra"_s)->text(), u"100"_s);
    QCOMPARE(labelText(u"Label8"_s), u"Kruh"_s);
    QCOMPARE(labelText(u"Label7"_s), u"1,15"_s);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"1"_s);
    typeQuantity(u"5"_s);
    QCOMPARE(storedLines(), (QStringList{u"100 5 5,75 #1"_s, u"200 1 2,5 #2"_s}));
    QCOMPARE(labelText(u"Label11"_s), u"8,25"_s);
    QCOMPARE(gridRow(2), (QStringList{u"100"_s, u"Kruh"_s, u"5"_s, u"1,15"_s, u"5,75"_s}));
    QCOMPARE(promet(u"100"_s), 5.0);

    // 0 keeps the line, at amount 0, until the receipt is printed.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, kruh.center());
    typeQuantity(u"0"_s);
    QCOMPARE(storedLines(), (QStringList{u"100 0 0 #1"_s, u"200 1 2,5 #2"_s}));
    // Only the other line's 2,50 is left in the total, and Promet has gone back from 5 to 0.
    QCOMPARE(labelText(u"Label11"_s), u"2,50"_s);
    QCOMPARE(promet(u"100"_s), 0.0);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::storno()
{
    QVERIFY(openTill());
    auto *sale = control<QPushButton>(u"Command59"_s);
    auto *storno = control<QPushButton>(u"Command60"_s);
    QTest::mouseClick(storno, Qt::LeftButton);
    QCOMPARE(m_till->saleSign(), u"-"_s);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"-1"_s);
    QCOMPARE(storno->text(), u"AKTIVAN JE STORNO "_s);
    QCOMPARE(sale->text(), u"PRODAJA"_s);
    // A second press while storno is already active must not turn the sign round again: -1 stays
    // -1.
    QTest::mouseClick(storno, Qt::LeftButton);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"-1"_s);

    typeCode(u"200"_s);
    // Enter is pressed alone, because typeQuantity() would overwrite the -1 that storno mode has
    // put in the box.
    QTest::keyClick(edit(u"txtKolicina"_s), Qt::Key_Return);
    QCOMPARE(labelText(u"Label11"_s), u"-2,50"_s);
    // Storno mode holds for the next line too.
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"-1"_s);
    typeCode(u"100"_s);
    QTest::keyClick(edit(u"txtKolicina"_s), Qt::Key_Return);
    QCOMPARE(storedLines(), (QStringList{u"200 -1 -2,5 #1"_s, u"100 -1 -1,15 #2"_s}));
    // -2,50 - 1,15 = -3,65. Promet follows the sign too: one returned piece of 200 takes it from 0
    // to -1.
    QCOMPARE(labelText(u"Label11"_s), u"-3,65"_s);
    QCOMPARE(promet(u"200"_s), -1.0);

    // Going back to sale takes the sign away and writes the number anew, without the closing zero:
    // "-1,50" becomes "1,5".
    edit(u"txtKolicina"_s)->setText(u"-1,50"_s);
    QTest::mouseClick(sale, Qt::LeftButton);
    QCOMPARE(m_till->saleSign(), u"+"_s);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u"1,5"_s);
    QCOMPARE(sale->text(), u"AKTIVNA JE PRODAJA"_s);
    // In capitals now, while the till opens with "storno " in small letters; startUpState() checks
    // that first form.
    QCOMPARE(storno->text(), u"STORNO "_s);
    // A box without a number only switches the mode.
    edit(u"txtKolicina"_s)->setText(u","_s);
    QTest::mouseClick(storno, Qt::LeftButton);
    QCOMPARE(edit(u"txtKolicina"_s)->text(), u","_s);
    QCOMPARE(m_till->saleSign(), u"-"_s);
}

void TestFrmZazo::quantityLimits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("boxAfter");

    // 888 is the highest quantity taken: this row stores a line, and 888,5 in the next is refused.
    QTest::newRow("888 accepted") << u"888"_s << QString() << u"1"_s;
    QTest::newRow("888,5 refused")
        << u"888,5"_s << u"Zazo | Niste kolicinu ispravno unijeli"_s << u"1"_s;
    // The box lets a second comma through, so this text is refused only when the quantity is read
    // on Enter.
    QTest::newRow("not a number") << u"1,5,"_s << u"Zazo | Niste kolicinu ispravno unijeli"_s
                                  << u"1"_s;
    // The x never reaches the box, so 2 is what Enter stores.
    QTest::newRow("letters are not typed") << u"x2"_s << QString() << u"1"_s;
    // The box stays empty here, while a refused number is set back to 1.
    QTest::newRow("empty") << QString() << u"Zazo | UNESITE KOLICINU"_s << QString();
}

void TestFrmZazo::quantityLimits()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, boxAfter);

    QVERIFY(openTill());
    typeCode(u"100"_s);
    QLineEdit *kolicina = edit(u"txtKolicina"_s);
    QTRY_VERIFY(focused(u"txtKolicina"_s));
    kolicina->selectAll();
    // The old text is deleted by a key of its own, since in the row with nothing to type no key
    // would replace the selection and the 1 would stay.
    QTest::keyClick(kolicina, Qt::Key_Backspace);
    QTest::keyClicks(kolicina, typed);
    QTest::keyClick(kolicina, Qt::Key_Return);

    QCOMPARE(kolicina->text(), boxAfter);
    if (message.isEmpty()) {
        QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
        QCOMPARE(storedLines().size(), 1);
        return;
    }
    QCOMPARE(m_catcher->messages, QStringList{message});
    // A refused quantity leaves no trace: no row is stored and Promet does not move. The focus
    // goes back to the operator box, as after a stored line.
    QCOMPARE(storedLines(), QStringList());
    QCOMPARE(promet(u"100"_s), 0.0);
    QTRY_VERIFY(focused(u"txtOperater"_s));
}

void TestFrmZazo::missingCodeOrArticle()
{
    QVERIFY(openTill());
    // The box is still empty after opening, so typing nothing and pressing Enter hands the till an
    // empty code.
    typeCode(QString());
    QCOMPARE(m_catcher->messages, QStringList{u"Zazo | UNESITE SIFRU ARTIKLA"_s});
    QTRY_VERIFY(focused(u"txtOperater"_s));

    m_catcher->messages.clear();
    typeCode(u"999"_s);
    QCOMPARE(m_catcher->messages, QStringList{u"TERVAL | Niste unijeli artikal!"_s});
    QCOMPARE(edit(u"txtSifra"_s)->text(), QString());
    QTRY_VERIFY(focused(u"txtOperater"_s));

    m_catcher->messages.clear();
    // The lookup opens over the till; closing it without a pick still enables writing.
    QString lookupShown;
    // The click that opens the lookup returns only once the lookup is closed. The closing is
    // therefore queued before the click and runs inside the lookup's own event loop.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *lookup = QApplication::activeModalWidget()) {
            lookupShown = lookup->objectName();
            lookup->close();
        }
    });
    QTest::mouseClick(control<QPushButton>(u"cmdArtikal"_s), Qt::LeftButton);
    QCOMPARE(lookupShown, u"FrmSifart1"_s);
    QVERIFY(control(u"cmdSnimi"_s)->isEnabled());
    // The button is enabled, but no article was picked, so the press is answered with a message
    // and stores nothing.
    QTest::mouseClick(control<QPushButton>(u"cmdSnimi"_s), Qt::LeftButton);
    QCOMPARE(m_catcher->messages, QStringList{u"Zazo | UNESITE SIFRU ARTIKLA"_s});
    QCOMPARE(storedLines(), QStringList());
}

void TestFrmZazo::gridWidensForScrollBar_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("width");

    QTest::newRow("8 lines") << 8 << 6400;
    // With the heading, nine lines make ten rows and bring the scroll bar, for which the grid
    // grows by 280 twips, from 6400 to 6680.
    QTest::newRow("9 lines") << 9 << 6680;
}

void TestFrmZazo::gridWidensForScrollBar()
{
    QFETCH(int, lines);
    QFETCH(int, width);

    QVERIFY(openTill());
    // The till's own receipt: its first line entered, the others stored after it.
    enterLine(u"100"_s, u"1"_s);
    for (int line = 2; line <= lines; ++line)
        addStoredLine(1, 1, line, u"200"_s, 1.0f);
    // Rows written past the till do not show by themselves, so the grid is read again from Stavke.
    m_till->reloadReceiptGrid();
    auto *grid = control<QTableWidget>(u"MSFlexGrid1"_s);
    QCOMPARE(grid->rowCount(), lines + 1);
    QCOMPARE(grid->width(), zazo::twipsToPixelsX(width, grid));
}

void TestFrmZazo::cancelDiscardsReceiptAndKeepsNumber()
{
    // Receipt 1 of the same document is there to show that cancelling removes the lines of the
    // till's own receipt 2 and no others.
    addStoredLine(3, 1, 1, u"300"_s, 1.0f);
    QVERIFY(openTill());
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    enterLine(u"200"_s, u"1"_s);
    // Corrects the line from 2 to 4, so the cancelling has to take back 4: taking back 2 or 6
    // would leave Promet at 2 or -2.
    enterLine(u"100"_s, u"4"_s);
    QCOMPARE(promet(u"100"_s), 4.0);

    QTest::mouseClick(control<QPushButton>(u"Commandodust"_s), Qt::LeftButton);
    QCOMPARE(storedLines(3, 2), QStringList());
    QCOMPARE(storedLines(3, 1), QStringList{u"300 1 1 #1"_s});
    QCOMPARE(promet(u"100"_s), 0.0);
    QCOMPARE(promet(u"200"_s), 0.0);
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"1"_s);
    QCOMPARE(edit(u"txtOperater"_s)->text(), QString());
    QCOMPARE(edit(u"txtSifra"_s)->text(), QString());
    // After a cancelled receipt the total is blank, while a till just opened shows "0".
    QCOMPARE(labelText(u"Label11"_s), QString());
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 1);
    QVERIFY(!control(u"cmdSnimi"_s)->isEnabled());
    QTRY_VERIFY(focused(u"txtOperater"_s));

    // The next receipt takes the same number and starts from line 1 and a zero total.
    enterLine(u"200"_s, u"1"_s);
    QCOMPARE(storedLines(3, 2), QStringList{u"200 1 2,5 #1"_s});
    QCOMPARE(labelText(u"Label11"_s), u"2,50"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::leavingTheTillDiscardsReceipt()
{
    QVERIFY(openTill());
    enterLine(u"100"_s, u"2"_s);
    enterLine(u"300"_s, u"1"_s);
    // Opening the articles closes the till. A receipt that was never sent to print is discarded
    // without a question, and its quantities leave Promet with it.
    m_mdi->findChild<QAction *>(u"mnuArtikli"_s)->trigger();
    QVERIFY(!m_mdi->childWindow(u"frmZazo"_s));
    QCOMPARE(storedLines(), QStringList());
    QCOMPARE(promet(u"100"_s), 0.0);
    QCOMPARE(promet(u"300"_s), 0.0);

    QVERIFY(openTill());
    // The discarded receipt has used no number, so the reopened till stands on receipt 1 again.
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);
    enterLine(u"200"_s, u"1"_s);
    // Closing the whole program is leaving the till as well and has to discard the receipt in the
    // same way.
    m_mdi->close();
    QCOMPARE(storedLines(), QStringList());
    QCOMPARE(promet(u"200"_s), 0.0);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::leavingAfterAFailedPrintoutAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<double>("sold");

    QTest::newRow("Da: the lines go") << u"Da"_s << QStringList() << 0.0;
    // The line and its quantity in Promet stay or go together, so Promet is 2 where the line is
    // kept and 0 where it is deleted.
    QTest::newRow("Ne: the lines stay") << u"Ne"_s << QStringList{u"100 2 2,3 #1"_s} << 2.0;
}

// The customer may have paid a receipt whose printout failed: the cashier is asked before
// leaving the till discards it.
void TestFrmZazo::leavingAfterAFailedPrintoutAsks()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, kept);
    QFETCH(double, sold);

    printPaidReceiptUnwritably(u"OptGotovina"_s);
    QCOMPARE(m_catcher->messages.size(), 1);

    // The catcher would answer the question with its own choice, so it goes first and the queued
    // call below presses the button of the data row. No box may come up after this that nobody
    // answers.
    m_catcher.reset();
    QString asked;
    // Queued before the till is left, because the question blocks that call until a button is
    // pressed.
    QTimer::singleShot(0, this, [&asked, answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        asked = box->windowTitle() + u" | " + box->text();
        QStringList buttons;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            // The button is found by its caption and not by its place. The count checked
            // afterwards makes sure that the cashier has just these two ways out.
            buttons << button->text();
            if (button->text() == answer)
                chosen = button;
        }
        QCOMPARE(buttons.size(), 2);
        QVERIFY(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
    });
    // The window closes with either answer; the answer decides only what becomes of the stored
    // lines.
    m_mdi->findChild<QAction *>(u"mnuArtikli"_s)->trigger();
    QVERIFY(!m_mdi->childWindow(u"frmZazo"_s));
    QCOMPARE(asked, u"TERVAL | Racun je naplacen, ali nije odstampan. Ako napustite kasu, "
                    u"njegove stavke ce biti obrisane. Obrisati stavke racuna?"_s);
    QCOMPARE(storedLines(), kept);
    QCOMPARE(promet(u"100"_s), sold);
}

void TestFrmZazo::lineThatCannotBeStoredIsReported()
{
    QVERIFY(openTill());
    enterLine(u"100"_s, u"1"_s);
    // A line number beyond two bytes cannot be stored, as a new row either.
    m_till->session().moveTo({1, 1, 32768});
    enterLine(u"200"_s, u"2"_s);
    // The highest line number two bytes hold is 32767, so 32768 fails. The failure has to leave
    // everything as it was: one stored line, the heading and one row in the grid, the total and
    // the Promet of 200.
    QCOMPARE(m_catcher->messages, QStringList{u"Unexpected Error | Error: 6\r\nOverflow"_s});
    QCOMPARE(storedLines(), QStringList{u"100 1 1,15 #1"_s});
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 2);
    QCOMPARE(labelText(u"Label11"_s), u"1,15"_s);
    QCOMPARE(promet(u"200"_s), 0.0);
    QTRY_VERIFY(focused(u"txtOperater"_s));
}

void TestFrmZazo::lineStaysWhenPrometCannotMove()
{
    QVERIFY(openTill());
    // The till looks the article up when its code is entered. Deleting it before the quantity lets
    // the line be stored from what the till already holds, while the change of Promet finds no
    // row.
    typeCode(u"200"_s);
    testdb::exec(u"DELETE FROM Artikal WHERE SifArt = '200'"_s);
    typeQuantity(u"2"_s);
    QCOMPARE(m_catcher->messages,
             QStringList{u"Zazo | Artikal sa tim nazivom ne nalazi se u bazi podataka"_s});
    // The line keeps its amount of 2 x 2,5 = 5 and counts in the total, although the message has
    // reported the missing article.
    QCOMPARE(storedLines(), QStringList{u"200 2 5 #1"_s});
    QCOMPARE(labelText(u"Label11"_s), u"5,00"_s);
    // The article is gone from the catalogue, so its line has no name.
    QCOMPARE(gridRow(1), (QStringList{u"200"_s, QString(), u"2"_s, u"2,50"_s, u"5,00"_s}));
}

void TestFrmZazo::prometMatchesStoredLinesAfterASession()
{
    QVERIFY(openTill());
    enterLine(u"100"_s, u"3"_s);
    enterLine(u"200"_s, u"2,5"_s);
    // Corrects the line from 3 to 1 and leaves 1 in the quantity box, which the next call adds: 1
    // + 1 = 2.
    enterLine(u"100"_s, u"1"_s);
    m_till->addToLine(); // an article button adds to the line it finds
    enterLine(u"300"_s, u"4"_s);
    QTest::mouseClick(control<QPushButton>(u"Command60"_s), Qt::LeftButton);
    // In storno mode too a typed quantity replaces the line's own: 200 goes from 2,5 to -1, not to
    // 1,5.
    enterLine(u"200"_s, u"-1"_s);
    QTest::mouseClick(control<QPushButton>(u"Command59"_s), Qt::LeftButton);
    // A receipt left as stored (printing comes later), then one that is cancelled.
    m_till->session().moveTo({1, 2, 1});
    // The 7 of article 100 and the 1 of article 300 go back out of Promet with the cancelling. The
    // 2 entered after it stay, so 300 ends at 4 + 2 = 6.
    enterLine(u"100"_s, u"7"_s);
    enterLine(u"300"_s, u"1"_s);
    QTest::mouseClick(control<QPushButton>(u"Commandodust"_s), Qt::LeftButton);
    enterLine(u"300"_s, u"2"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));

    // Lists each article whose Promet differs from the sum of its stored quantities. A NULL Promet
    // and an article without lines count as 0, and codes that begin with K, the operators, are
    // left out.
    const zazo::RecordSet drift = zazo::RecordSet::open(
        zazo::prepareConnection(),
        u"SELECT a.SifArt FROM Artikal a WHERE a.SifArt NOT LIKE 'K%' AND "
        u"COALESCE(a.Promet, 0) <> (SELECT COALESCE(SUM(s.Kolicina), 0) FROM Stavke s "
        u"WHERE s.SifArt = a.SifArt)"_s);
    QCOMPARE(drift.recordCount(), 0);
    QCOMPARE(promet(u"100"_s), 2.0);
    QCOMPARE(promet(u"200"_s), -1.0);
    QCOMPARE(promet(u"300"_s), 6.0);
}

void TestFrmZazo::printWith(const QString &option)
{
    // The payment is chosen before the press, since the print button marks the lines with the
    // option checked at that moment.
    QTest::mouseClick(control<QRadioButton>(option), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(u"CmdStampa"_s), Qt::LeftButton);
}

// A receipt of one line, paid 5, printed to a receipt file that cannot be written.
void TestFrmZazo::printPaidReceiptUnwritably(const QString &option)
{
    // Set before the till prints; a test that wants to print again sets a writable path
    // afterwards. The receipt is 2 x 1,15 = 2,30, so the 5 in txtUplata cover it.
    setSetting(u"files/receipt"_s, unwritablePath(u"racun.txt"_s));

    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    edit(u"txtUplata"_s)->setText(u"5"_s);
    printWith(option);
}

void TestFrmZazo::printReceipt_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<zazo::PaymentMethod>("method");
    QTest::addColumn<QString>("flags");

    // The flags are in the order of paymentFlags(). The chosen one is 1, and the other three are
    // written as 0 and do not stay NULL.
    QTest::newRow("cash") << u"OptGotovina"_s << zazo::PaymentMethod::Cash << u"1 0 0 0"_s;
    QTest::newRow("card") << u"OptKartica"_s << zazo::PaymentMethod::Card << u"0 1 0 0"_s;
    QTest::newRow("cheque") << u"OptCek"_s << zazo::PaymentMethod::Cheque << u"0 0 1 0"_s;
    QTest::newRow("transfer") << u"OptVirman"_s << zazo::PaymentMethod::Transfer << u"0 0 0 1"_s;
}

void TestFrmZazo::printReceipt()
{
    QFETCH(QString, option);
    QFETCH(zazo::PaymentMethod, method);
    QFETCH(QString, flags);

    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    enterLine(u"300"_s, u"0"_s); // a line to be dropped
    enterLine(u"200"_s, u"1"_s);
    edit(u"txtUplata"_s)->setText(u"10"_s);
    // 10 - 4,80 = 5,20, with the spaces before it. Both boxes are filled directly, and the
    // printout has to carry their texts unchanged.
    edit(u"txtKusur"_s)->setText(u"   5,20"_s);
    // One second earlier, to leave room for a printout that shows whole seconds.
    const QTime before = QTime::currentTime().addSecs(-1);
    printWith(option);

    const QByteArray bytes = fileBytes(receiptFile());
    const QTime printed = printedTime(bytes, 8);
    QVERIFY(printed >= QTime(before.hour(), before.minute(), before.second()));
    zazo::ReceiptText expected;
    expected.seller = m_till->sellerDetails();
    expected.documentNumber = 1;
    expected.receiptNumber = 1;
    expected.date = QDate::currentDate();
    expected.timeOfDay = printed;
    expected.operatorName = u"Ana Anic"_s;
    expected.payment = method;
    expected.paidText = u"10"_s;
    expected.changeText = u"   5,20"_s;
    // Article 300 is missing because its quantity is 0: the print button drops such lines before
    // printing.
    expected.items = {saleLine(u"100"_s, u"Kruh"_s, u"kom"_s, 2.0f, 1.15f),
                      saleLine(u"200"_s, u"Mlijeko"_s, u"l"_s, 1.0f, 2.5f)};
    QCOMPARE(bytes, zazo::encodePrintout(expected.text()));

    QCOMPARE(storedLines(), (QStringList{u"100 2 2,3 #1"_s, u"200 1 2,5 #3"_s}));
    QCOMPARE(paymentFlags(1, 1), (QStringList{flags, flags}));
    QCOMPARE(promet(u"300"_s), 0.0);
    // The next receipt: number + 1, line 1, nobody signed in, sale mode, cash.
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"1"_s);
    QCOMPARE(labelText(u"labelOperater"_s), QString());
    QCOMPARE(edit(u"txtOperater"_s)->text(), QString());
    QCOMPARE(labelText(u"Label11"_s), QString());
    QCOMPARE(edit(u"txtUplata"_s)->text(), QString());
    QCOMPARE(edit(u"txtKusur"_s)->text(), QString());
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 1);
    QVERIFY(control<QRadioButton>(u"OptGotovina"_s)->isChecked());
    QCOMPARE(m_till->saleSign(), u"+"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));

    // The next receipt is a receipt of its own, from a zero total.
    enterLine(u"200"_s, u"1"_s);
    // Receipt 1 has moved nothing into the new one: line numbers start from 1 and the total is
    // this line's 2,50 alone.
    QCOMPARE(storedLines(1, 2), QStringList{u"200 1 2,5 #1"_s});
    QCOMPARE(labelText(u"Label11"_s), u"2,50"_s);
}

void TestFrmZazo::endKeyPrintsAlone()
{
    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"1"_s);
    enterLine(u"300"_s, u"0"_s);
    QTest::mouseClick(control<QRadioButton>(u"OptKartica"_s), Qt::LeftButton);
    QLineEdit *sifra = edit(u"txtSifra"_s);
    sifra->setFocus();
    QTRY_VERIFY(focused(u"txtSifra"_s));
    // The End key prints without the other steps of the print button, so the test looks for what
    // that button would have changed.
    QTest::keyClick(sifra, Qt::Key_End);

    const QStringList printed = printoutLines(fileBytes(receiptFile()));
    // The line with quantity 0 is printed here. The chosen card stands on the paper as well,
    // although the rows in Stavke get no payment flag.
    QVERIFY(printed.contains(u"300           Cokolada               kom"_s));
    QVERIFY(printed.contains(u"Nacin placanja: Kartica"_s));
    // Zero lines and empty payment flags stay; only the receipt number moves on.
    QCOMPARE(storedLines(), (QStringList{u"100 1 1,15 #1"_s, u"300 0 0 #2"_s}));
    QCOMPARE(paymentFlags(1, 1), (QStringList{u"- - - -"_s, u"- - - -"_s}));
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    QCOMPARE(labelText(u"labelOperater"_s), u"Ana Anic"_s);
    QVERIFY(control<QRadioButton>(u"OptKartica"_s)->isChecked());
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
}

void TestFrmZazo::printWithoutLines_data()
{
    QTest::addColumn<QString>("quantity"); // of the one line entered; empty for none
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("cleared"); // the window made ready for the next customer

    // Without any line the window is made ready for a new customer: the operator is signed out and
    // cash is chosen again.
    QTest::newRow("nothing entered")
        << QString()
        << u"TERVAL | Niste unijeli sifru artikla i kolicinu,  ili niste podatke snimili"_s << true;
    // The zero line is dropped first, and only then is nothing left to print. Operator and payment
    // stay as the cashier left them, and the line is gone from Stavke.
    QTest::newRow("only a zero line") << u"0"_s << u"TERVAL | Niste unijeli artikal!"_s << false;
}

void TestFrmZazo::printWithoutLines()
{
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QFETCH(bool, cleared);

    QVERIFY(openTill());
    signInAs(u"7"_s);
    if (!quantity.isEmpty())
        enterLine(u"100"_s, quantity);
    printWith(u"OptVirman"_s);
    QCOMPARE(m_catcher->messages, QStringList{message});
    QVERIFY(!QFile::exists(receiptFile()));
    QCOMPARE(storedLines(), QStringList());
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 1);
    // printWith() chose the transfer, so cash being checked shows that the window was reset. The
    // operator's name is expected to go or stay along with it.
    QCOMPARE(control<QRadioButton>(u"OptGotovina"_s)->isChecked(), cleared);
    QCOMPARE(labelText(u"labelOperater"_s).isEmpty(), cleared);
}

void TestFrmZazo::unwritableReceiptFileKeepsTheReceipt()
{
    printPaidReceiptUnwritably(u"OptKartica"_s);
    QCOMPARE(m_catcher->messages.size(), 1);
    QVERIFY2(m_catcher->messages[0].startsWith(u"Unexpected Error | Error: 76\r\n"_s),
             qPrintable(m_catcher->messages[0]));
    // Nothing moved on: the receipt, its operator and its payment wait to be printed again.
    QCOMPARE(storedLines(), QStringList{u"100 2 2,3 #1"_s});
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);
    QCOMPARE(labelText(u"labelOperater"_s), u"Ana Anic"_s);
    QCOMPARE(labelText(u"Label11"_s), u"2,30"_s);
    QCOMPARE(edit(u"txtUplata"_s)->text(), u"5"_s);
    QVERIFY(control<QRadioButton>(u"OptKartica"_s)->isChecked());
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 2);

    m_catcher->messages.clear();
    // The path is read when the receipt is printed, so the corrected setting takes effect with the
    // till still open and the receipt still on it.
    setSetting(u"files/receipt"_s, receiptFile());
    printWith(u"OptKartica"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(m_catcher->messages.join(u"; ")));
    QVERIFY(printoutLines(fileBytes(receiptFile())).contains(u"Operater: Ana Anic - Zazo.1"_s));
    QCOMPARE(paymentFlags(1, 1), QStringList{u"0 1 0 0"_s});
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
}

// The last receipt number a document can hold prints as any other; the till then takes no
// line until the day is closed, so no later sale merges into a printed receipt.
void TestFrmZazo::lastReceiptOfADocumentPrintsAndTheNextIsRefused()
{
    QVERIFY(openTill());
    // 32767 is the highest number two bytes hold. The till is moved there directly, as printing
    // its way to that receipt would take far too long.
    m_till->session().moveTo({1, 32767, 1});
    enterLine(u"100"_s, u"1"_s);
    printWith(u"OptGotovina"_s);
    // The full document is no matter for a message yet; it comes only with the next line that
    // someone tries to enter.
    QCOMPARE(m_catcher->messages, QStringList());
    QVERIFY(QFile::exists(receiptFile()));
    QCOMPARE(storedLines(1, 32767), QStringList{u"100 1 1,15 #1"_s});
    signInAs(u"7"_s);
    enterLine(u"200"_s, u"2"_s);
    QCOMPARE(m_catcher->messages,
             QStringList{u"TERVAL | Dokument 1 je pun: ima 32767 racuna. Zakljucite dan, pa "
                         u"nastavite prodaju na novom dokumentu."_s});
    // Counts over all documents and receipts, so the refused line cannot have gone into another
    // one either.
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 1);
    QCOMPARE(promet(u"200"_s), 0.0);
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 1);
}

void TestFrmZazo::receiptPrinterOutput_data()
{
    QTest::addColumn<QString>("port"); // "tcp" for a loopback printer, "refused" for none
    QTest::addColumn<QString>("option");
    QTest::addColumn<zazo::CashDrawer>("drawer");
    QTest::addColumn<QString>("message");

    // printer/drawer is on in each row, so the payment decides: cash opens the drawer, and a card
    // keeps it shut.
    QTest::newRow("file port, cash opens the drawer")
        << u"file"_s << u"OptGotovina"_s << zazo::CashDrawer::Open << QString();
    QTest::newRow("network printer, card")
        << u"tcp"_s << u"OptKartica"_s << zazo::CashDrawer::Keep << QString();
    // The drawer value is not looked at in this row, since the test returns before it compares any
    // bytes.
    QTest::newRow("printer that refuses")
        << u"refused"_s << u"OptGotovina"_s << zazo::CashDrawer::Open
        << u"TERVAL | Stampac na mrezi ne prima vezu: provjerite adresu i port stampaca u "
           u"postavkama (printer/port)."_s;
}

void TestFrmZazo::receiptPrinterOutput()
{
    QFETCH(QString, port);
    QFETCH(QString, option);
    QFETCH(zazo::CashDrawer, drawer);
    QFETCH(QString, message);

    // Filled only for the network row. It is declared out here so that the printer lives until its
    // bytes have been read at the end.
    std::optional<NetworkPrinter> printer;
    const QString portFile = testdb::tempPath(u"lp0"_s);
    // The same path serves each row, and a file left there would be read as output of this one.
    QFile::remove(portFile);
    if (port == u"file") {
        setSetting(u"printer/port"_s, portFile);
    } else if (port == u"tcp") {
        setSetting(u"printer/port"_s, printer.emplace().port());
    } else {
        setSetting(u"printer/port"_s, refusingPrinterPort());
    }
    setSetting(u"receipt/output"_s, u"printer"_s);
    setSetting(u"printer/drawer"_s, true);

    QVERIFY(openTill());
    enterLine(u"100"_s, u"1"_s);
    printWith(option);
    QCOMPARE(m_catcher->messages, message.isEmpty() ? QStringList() : QStringList{message});

    // The receipt file is written and the till moves on whatever the printer does.
    const QStringList receipt = printoutLines(fileBytes(receiptFile()));
    QVERIFY(!receipt.isEmpty());
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    if (port == u"refused")
        return;
    QByteArray received;
    if (port == u"file") {
        received = fileBytes(portFile);
    } else {
        received = printer->received();
        // The till ends a printout with a status request, which receiptPrinterBytes() does not
        // include. Its presence is checked, and then it is cut off to compare the rest.
        QVERIFY(received.endsWith(NetworkPrinter::statusRequest));
        received.chop(NetworkPrinter::statusRequest.size());
    }
    QCOMPARE(received, zazo::receiptPrinterBytes(
                           receipt, zazo::ReceiptPrinterSettings::fromSettings(), drawer));
}

void TestFrmZazo::closeWith(const QString &word)
{
    // The first button only invites: it shows the second one and empties the operator box for the
    // word. The second decides by the word and is hidden again whether the document was closed or
    // not. Both buttons can leave messages, and the invitation is the first of them.
    QTest::mouseClick(control<QPushButton>(u"Command61"_s), Qt::LeftButton);
    QVERIFY(!control(u"cmdZakljucak"_s)->isHidden());
    QCOMPARE(edit(u"txtOperater"_s)->text(), QString());
    QTRY_VERIFY(focused(u"txtOperater"_s));
    QTest::keyClicks(edit(u"txtOperater"_s), word);
    QTest::mouseClick(control<QPushButton>(u"cmdZakljucak"_s), Qt::LeftButton);
    QVERIFY(control(u"cmdZakljucak"_s)->isHidden());
}

void TestFrmZazo::closeDocument_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("closes");

    // Only the first letter counts, and it has to be a small z: "z" alone is enough, while
    // "Zatvori" and "az" close nothing.
    QTest::newRow("zatvori") << u"zatvori"_s << true;
    QTest::newRow("z") << u"z"_s << true;
    QTest::newRow("upper-case Z") << u"Zatvori"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("z not first") << u"az"_s << false;
}

void TestFrmZazo::closeDocument()
{
    QFETCH(QString, word);
    QFETCH(bool, closes);

    // A closed document 4 makes the till start at document 5, and its line must come out of the
    // closing of document 5 unchanged.
    addStoredLine(4, 1, 1, u"200"_s, 1.0f, u"1"_s);
    QVERIFY(openTill());
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"5"_s);
    enterLine(u"100"_s, u"2"_s);
    printWith(u"OptGotovina"_s);
    enterLine(u"300"_s, u"1"_s);
    printWith(u"OptKartica"_s);
    enterLine(u"200"_s, u"1"_s); // entered, not printed: closed with the rest
    m_catcher->messages.clear();
    const QTime before = QTime::currentTime().addSecs(-1);
    // Made before the closing, so that its backup cannot start yet. If a check fails on the way,
    // the destructor still lets the threads go.
    HeldBackups backups;
    closeWith(word);

    // Counts the lines of document 5 that are not closed. Without COALESCE a NULL Odobren would
    // compare as unknown and such a line would be missed.
    const auto open = [] {
        return testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = 5 AND "
                              u"COALESCE(Odobren, '') <> '1'"_s)
            .toInt();
    };
    const QString invitation =
        u"Zazo | Ukoliko zelite zakljuciti DAN u polje operater upisite slovo z i kliknite na "
        u"POTVRDI ZAKLJUCIVANJE"_s;
    if (!closes) {
        QCOMPARE(m_catcher->messages,
                 (QStringList{invitation,
                              u"TERVAL | Dokument nije zakljucen! Ukoliko zelite zakljuciti "
                              u"dokument ponovno kliknite na dugme Zakljuci dokument pa u polju "
                              u"Operater upisite slovo z ili rijec koja pocinje sa z a zatim "
                              u"potvrdite zakljucivanje. "_s}));
        // One line on each of the receipts 1, 2 and 3. The last is still on the screen, so the
        // grid has the heading and one row.
        QCOMPARE(open(), 3);
        QVERIFY(!QFile::exists(closingFile()));
        QCOMPARE(edit(u"txtBrdok"_s)->text(), u"5"_s);
        QCOMPARE(edit(u"txtBrblok"_s)->text(), u"3"_s);
        QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 2);
        return;
    }
    QCOMPARE(m_catcher->messages, QStringList{invitation});
    QCOMPARE(open(), 0);
    // The three lines of document 5 and the one of document 4 that was closed from the start.
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE Odobren = '1'"_s).toInt(), 4);

    const QByteArray bytes = fileBytes(closingFile());
    const QTime printed = printedTime(bytes, 6);
    QVERIFY(printed >= QTime(before.hour(), before.minute(), before.second()));
    zazo::ClosingReport expected;
    expected.seller = m_till->sellerDetails();
    expected.documentNumber = 5;
    // Receipt 3 counts as the last one although it was never printed.
    expected.lastReceiptNumber = 3;
    expected.date = QDate::currentDate();
    expected.timeOfDay = printed;
    expected.items = {saleLine(u"100"_s, u"Kruh"_s, u"kom"_s, 2.0f, 1.15f),
                      saleLine(u"300"_s, u"Cokolada"_s, u"kom"_s, 1.0f, 10.0f),
                      saleLine(u"200"_s, u"Mlijeko"_s, u"l"_s, 1.0f, 2.5f)};
    QCOMPARE(bytes, zazo::encodePrintout(expected.text()));
    QVERIFY(printoutLines(bytes).contains(u"Racuni 5 1 - 5  3 "_s));

    // The till stands on the next document, from a zero total.
    QCOMPARE((QStringList{edit(u"txtBrdok"_s)->text(), edit(u"txtBrblok"_s)->text(),
                          edit(u"txtBrstavka"_s)->text()}),
             (QStringList{u"6"_s, u"1"_s, u"1"_s}));
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 1);
    QCOMPARE(labelText(u"Label11"_s), QString());
    QCOMPARE(edit(u"txtOperater"_s)->text(), QString());
    QTRY_VERIFY(focused(u"txtOperater"_s));
    // Selling goes on at once: this line is stored in document 6 while the backup of the closing
    // is still held back.
    enterLine(u"100"_s, u"1"_s);
    QCOMPARE(storedLines(6, 1), QStringList{u"100 1 1,15 #1"_s});
    QCOMPARE(labelText(u"Label11"_s), u"1,15"_s);

    // The line went in while the backup still waited to run; once it has run, the
    // database is copied into the backup folder, by pg_dump on PostgreSQL.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files), QStringList());
    backups.letGo();
    const QStringList copies = QDir(backupFolder()).entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    // The name of the copy carries the number of the closed document with six digits: 5 becomes
    // 000005.
    QVERIFY2(copies[0].contains(u"-000005-"_s), qPrintable(copies[0]));
    QVERIFY2(copies[0].endsWith(testdb::engine() == zazo::Engine::Sqlite ? u".db"_s : u".dump"_s),
             qPrintable(copies[0]));
}

void TestFrmZazo::closeDocumentWithoutLines()
{
    QVERIFY(openTill());
    // The word is right, but document 1 has no lines. It is not closed, so the number stays at 1
    // and no report is written.
    closeWith(u"z"_s);
    QCOMPARE(m_catcher->messages.last(), u"TERVAL | Stampa nije moguca - nema tog dokumenta"_s);
    QVERIFY(!QFile::exists(closingFile()));
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"1"_s);
    // init() has removed the folder, so its absence shows that no copy was made.
    QVERIFY(!QDir(backupFolder()).exists());
}

void TestFrmZazo::closingSaysWhatItDid_data()
{
    QTest::addColumn<QString>("receiptOutput"); // receipt/output at the closing
    QTest::addColumn<QString>("closingOutput"); // closing/output, empty for none
    QTest::addColumn<bool>("printed");          // a loopback printer, else a refusing port
    QTest::addColumn<QString>("whereTo");
    QTest::addColumn<QString>("message");

    // Where nothing is to be printed the port refuses, so a printout sent there would show.
    QTest::newRow("file") << u"file"_s << QString() << false << QString() << QString();
    // closing/output is not set here, so the closing report follows receipt/output to the printer.
    QTest::newRow("receipts on the printer")
        << u"printer"_s << QString() << true << u" i na štampaču računa"_s << QString();
    // closing/output goes before receipt/output: here it sends the report to the printer although
    // receipts go to the file, and in the next row it does the reverse.
    QTest::newRow("closing alone on the printer")
        << u"file"_s << u"printer"_s << true << u" i na štampaču računa"_s << QString();
    QTest::newRow("receipts on the printer, closing in its file")
        << u"printer"_s << u"file"_s << false << QString() << QString();
    // The refusal is told twice, in a message box and in the status line. The document counts as
    // closed all the same.
    QTest::newRow("printer that refuses")
        << u"printer"_s << QString() << false << u"; štampač računa ga nije odštampao"_s
        << u"TERVAL | Stampac na mrezi ne prima vezu: provjerite adresu i port stampaca u "
           u"postavkama (printer/port)."_s;
}

// The status line of the main window tells the cashier what was closed and where its
// report went; a closing report on the receipt printer is the one of the file.
void TestFrmZazo::closingSaysWhatItDid()
{
    QFETCH(QString, receiptOutput);
    QFETCH(QString, closingOutput);
    QFETCH(bool, printed);
    QFETCH(QString, whereTo);
    QFETCH(QString, message);

    std::optional<NetworkPrinter> printer;
    if (printed) {
        setSetting(u"printer/port"_s, printer.emplace().port());
    } else {
        setSetting(u"printer/port"_s, refusingPrinterPort());
    }
    // Starts the till on document 5, the number named in the status line. The closed line's amount
    // must not enter the sum there.
    addStoredLine(4, 1, 1, u"200"_s, 1.0f, u"1"_s);
    QVERIFY(openTill());
    enterLine(u"100"_s, u"2"_s);
    printWith(u"OptGotovina"_s);
    enterLine(u"300"_s, u"1"_s);
    printWith(u"OptKartica"_s);
    // Set only after both receipts have been printed, so that they go to the file. The loopback
    // printer takes a single connection, which has to be left for the closing report.
    setSetting(u"receipt/output"_s, receiptOutput);
    if (!closingOutput.isEmpty())
        setSetting(u"closing/output"_s, closingOutput);
    m_catcher->messages.clear();
    HeldBackups backups;
    closeWith(u"zatvori"_s);
    // Let go before the checks, so that a message from the backup would be in the record and in
    // the comparison below.
    backups.letGo();

    // The first message is the invitation to type the word, so the comparison starts at the
    // second.
    QCOMPARE(m_catcher->messages.mid(1), message.isEmpty() ? QStringList() : QStringList{message});
    // 2 x 1,15 + 1 x 10,00 = 12,30 over the two receipts.
    QCOMPARE(m_mdi->statusBar()->currentMessage(),
             u"Dokument 5 zaključen: 2 računa, ukupno 12,30 KM; zaključak je u datoteci "_s +
                 closingFile() + whereTo + u'.');
    const QStringList report = printoutLines(fileBytes(closingFile()));
    QVERIFY(report.contains(u"Zakljucak za dokument broj  5 "_s));
    if (!printer)
        return;
    QByteArray received = printer->received();
    QVERIFY(received.endsWith(NetworkPrinter::statusRequest));
    received.chop(NetworkPrinter::statusRequest.size());
    QCOMPARE(received,
             zazo::receiptPrinterBytes(report, zazo::ReceiptPrinterSettings::fromSettings()));
}

// A database that fails is reported as such, never as a document that is not there, and
// the till stays on its document.
void TestFrmZazo::closingOnAFailingDatabaseIsReported()
{
    QVERIFY(openTill());
    enterLine(u"100"_s, u"1"_s);
    // Sent unprepared: PostgreSQL prepares no DROP.
    QVERIFY(QSqlQuery(zazo::prepareConnection()).exec(u"DROP TABLE Stavke"_s));
    closeWith(u"z"_s);
    // The invitation, and then the error of the database. A document merely without lines would
    // have brought another text in second place.
    QCOMPARE(m_catcher->messages.size(), 2);
    QVERIFY2(m_catcher->messages.last().startsWith(u"Unexpected Error | Error: "_s),
             qPrintable(m_catcher->messages.last()));
    QVERIFY(!QFile::exists(closingFile()));
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"1"_s);
    // The heading and the entered line are still on the screen, since a failed closing clears
    // nothing.
    QCOMPARE(control<QTableWidget>(u"MSFlexGrid1"_s)->rowCount(), 2);
}

void TestFrmZazo::unwritableClosingReportStillCloses()
{
    setSetting(u"files/closing"_s, unwritablePath(u"zakljucak.txt"_s));

    QVERIFY(openTill());
    enterLine(u"100"_s, u"1"_s);
    printWith(u"OptGotovina"_s);
    m_catcher->messages.clear();
    closeWith(u"z"_s);
    QCOMPARE(m_catcher->messages.size(), 2);
    // The invitation comes first, then the error from writing the report. The line is marked as
    // closed all the same, and the till moves on to document 2.
    QVERIFY2(m_catcher->messages[1].startsWith(u"Unexpected Error | Error: 76\r\n"_s),
             qPrintable(m_catcher->messages[1]));
    QCOMPARE(testdb::scalar(u"SELECT Odobren FROM Stavke"_s).toString(), u"1"_s);
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"2"_s);
}

// A FIFO named as the receipt and closing files has no reader: opened, it would hold the
// till for good. The till refuses it at once, in words naming the setting, keeps the
// receipt for printing again, and still closes the day.
void TestFrmZazo::printoutFileThatIsAPipe()
{
    const QString pipe = testdb::tempPath(u"cijev"_s);
    // mkfifo() fails on a name that is already taken, so anything under it is removed first.
    QFile::remove(pipe);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    setSetting(u"files/receipt"_s, pipe);
    setSetting(u"files/closing"_s, pipe);

    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    printWith(u"OptGotovina"_s);
    // The receipt and the closing report are refused in the same words. %1 takes the name of the
    // setting, which is the only difference.
    const QString refused = u"TERVAL | "_s + pipe +
                            u" nije obicna datoteka (nego uredjaj, cijev ili folder): u postavci "
                            u"%1 navedite obicnu datoteku; stampac se podesava u postavci "
                            u"printer/port."_s;
    QCOMPARE(m_catcher->messages, QStringList{refused.arg(u"files/receipt"_s)});
    // The refused receipt keeps its line and its number, so it can be printed again once the
    // setting is changed.
    QCOMPARE(storedLines(), QStringList{u"100 2 2,3 #1"_s});
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);

    m_catcher->messages.clear();
    closeWith(u"z"_s);
    // Searched for among the messages, as the invitation of the closing is recorded too.
    QVERIFY(m_catcher->messages.contains(refused.arg(u"files/closing"_s)));
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"2"_s);
    QFile::remove(pipe);
}

void TestFrmZazo::failedBackupLeavesTheDocumentClosed()
{
    if (testdb::engine() != zazo::Engine::Sqlite)
        QSKIP("PostgreSQL is backed up by its server");
    // The folder would have to be made inside a plain file, which fails, so the backup stops
    // before any copying.
    const QString folder = unwritablePath(u"kopije"_s);
    setSetting(u"backup/folder"_s, folder);

    QVERIFY(openTill());
    enterLine(u"100"_s, u"1"_s);
    printWith(u"OptGotovina"_s);
    m_catcher->messages.clear();
    // Holds the backup back, so that the test can look at the till before and after the failure.
    HeldBackups backups;
    closeWith(u"z"_s);
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"2"_s);
    enterLine(u"100"_s, u"1"_s);
    QCOMPARE(storedLines(2, 1), QStringList{u"100 1 1,15 #1"_s});
    // Only the invitation so far, since the backup has not run and so could not fail yet.
    QCOMPARE(m_catcher->messages.size(), 1);

    // The failure is reported when the backup fails; the closing and the new line stay.
    backups.letGo();
    QCOMPARE(m_catcher->messages.size(), 2);
    QCOMPARE(m_catcher->messages[1],
             u"Zazo | Dokument je zakljucen, ali kopija baze nije napravljena: folder za "
             u"kopije "_s +
                 QFileInfo(folder).absoluteFilePath() + u" nije moguce napraviti"_s);
    // Asked for document 1 alone, because document 2 already has an open line of its own.
    QCOMPARE(testdb::scalar(u"SELECT Odobren FROM Stavke WHERE BrDok = 1"_s).toString(), u"1"_s);
    QVERIFY(QFile::exists(closingFile()));
    QCOMPARE(storedLines(2, 1), QStringList{u"100 1 1,15 #1"_s});
}

std::unique_ptr<zazo::till::Session> TestFrmZazo::openSecondTill()
{
    // The second till is a session without a window, on its own connection to the same database.
    // The session has to end before that connection is closed. A refused sign-in gives null, which
    // the callers check.
    zazo::Connection::open(testdb::settings(), secondTill);
    auto other = std::make_unique<zazo::till::Session>(QSqlDatabase::database(secondTill));
    // Comes before any sale of the session, as it fixes the document and receipt that the session
    // believes it stands on from here.
    other->findNumbers();
    other->readSeller();
    if (other->signIn(u"AB"_s) != zazo::till::SignIn::Accepted)
        return nullptr;
    return other;
}

void TestFrmZazo::anotherTillsPrintedReceiptStays_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("Odustani od računa") << u"Commandodust"_s << QStringList();
    QTest::newRow("leaving the till") << u"mnuArtikli"_s << QStringList();
    // Printing finds no line that this till has entered, so the cashier gets the message for an
    // empty receipt and the other till's lines are not printed again.
    QTest::newRow("Štampaj racuna")
        << u"CmdStampa"_s
        << QStringList{
               u"TERVAL | Niste unijeli sifru artikla i kolicinu,  ili niste podatke snimili"_s};
}

// This till shows receipt 1/1 and sells nothing; another till sells and prints 1/1. What
// this till's cashier does next leaves the other till's receipt as it was printed.
void TestFrmZazo::anotherTillsPrintedReceiptStays()
{
    QFETCH(QString, step);
    QFETCH(QStringList, messages);

    QVERIFY(openTill());
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);
    {
        // The session ends with this block, before its connection is closed right after it.
        const std::unique_ptr<zazo::till::Session> other = openSecondTill();
        QVERIFY(other);
        for (const QString &code : {u"100"_s, u"200"_s}) {
            const QString price = zazo::regional::money(other->lookUp(code).priceWithVat);
            other->enterLine(code, u"2"_s, price, zazo::till::LineWrite::SetQuantity);
        }
        // Marked before printing, as the session's printout does not stand for a payment here: the
        // flags "1 0 0 0" checked at the end come from this call.
        other->markPayment(zazo::PaymentMethod::Cash);
        other->printReceipt({});
    }
    zazo::Connection::close(secondTill);
    const QStringList printed{u"100 2 2,3 #1"_s, u"200 2 5 #2"_s};
    QCOMPARE(storedLines(1, 1), printed);

    // One step is a menu entry of the main window, the others are buttons of the till.
    if (step == u"mnuArtikli")
        m_mdi->findChild<QAction *>(step)->trigger();
    else
        QTest::mouseClick(control<QPushButton>(step), Qt::LeftButton);
    QCOMPARE(m_catcher->messages, messages);
    // The lines, their payment flags and both Promet values have to be as the other till left
    // them. Discarding that receipt would have taken Promet back to 0.
    QCOMPARE(storedLines(1, 1), printed);
    QCOMPARE(paymentFlags(1, 1), (QStringList{u"1 0 0 0"_s, u"1 0 0 0"_s}));
    QCOMPARE(promet(u"100"_s), 2.0);
    QCOMPARE(promet(u"200"_s), 2.0);
}

// This till closes the document; before its next line another till sells and prints the
// first receipt of the next document. This till's lines go into a receipt of their own.
void TestFrmZazo::ownReceiptAfterAnotherTillStartsTheNextDocument()
{
    QVERIFY(openTill());
    // It finds its numbers now, while document 1 is still open, and is never told of the closing.
    // Its first line below goes to document 2, receipt 1 all the same.
    const std::unique_ptr<zazo::till::Session> other = openSecondTill();
    QVERIFY(other);
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"1"_s);
    printWith(u"OptGotovina"_s);
    closeWith(u"z"_s);
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"2"_s);
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);

    // 100 comes twice and is added up: its line ends at 1 + 1 = 2 with the amount 2,30, and there
    // is no fourth line.
    for (const QString &code : {u"100"_s, u"200"_s, u"300"_s, u"100"_s}) {
        const QString price = zazo::regional::money(other->lookUp(code).priceWithVat);
        other->enterLine(code, u"1"_s, price, zazo::till::LineWrite::AddQuantity);
    }
    other->markPayment(zazo::PaymentMethod::Card);
    other->printReceipt({});
    const QStringList otherReceipt{u"100 2 2,3 #1"_s, u"200 1 2,5 #2"_s, u"300 1 10 #3"_s};
    QCOMPARE(storedLines(2, 1), otherReceipt);

    signInAs(u"7"_s);
    // The till still shows 2 / 1, which the other till has used meanwhile. This first line moves
    // it on to receipt 2.
    enterLine(u"200"_s, u"2"_s);
    enterLine(u"300"_s, u"1"_s);
    enterLine(u"200"_s, u"3"_s);
    QCOMPARE(edit(u"txtBrdok"_s)->text(), u"2"_s);
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    // 200 was entered twice but stays one line, corrected from 2 to 3, so two lines are stored and
    // the next is the third. Its amount is 3 x 2,5 = 7,5.
    QCOMPARE(edit(u"txtBrstavka"_s)->text(), u"3"_s);
    printWith(u"OptGotovina"_s);
    QVERIFY(printoutLines(fileBytes(receiptFile())).contains(u"Racun broj  2 / 2 "_s));
    QCOMPARE(storedLines(2, 1), otherReceipt);
    QCOMPARE(storedLines(2, 2), (QStringList{u"200 3 7,5 #1"_s, u"300 1 10 #2"_s}));
    // The only message is the invitation of the closing: moving on to another receipt number
    // happens without a word to the cashier.
    QCOMPARE(m_catcher->messages,
             QStringList{u"Zazo | Ukoliko zelite zakljuciti DAN u polje operater upisite slovo z "
                         u"i kliknite na POTVRDI ZAKLJUCIVANJE"_s});
}

// The moc output is included after this, because the class with Q_OBJECT stands in a .cpp file and
// not in a header.
ZAZO_DATABASE_TEST_MAIN(TestFrmZazo, QApplication)

#include "tst_frmzazo.moc"
