/*
 * Drives the till's own windows with Qt mouse and key events against a FakeProcessor, then checks
 * what was sent, stored, printed and shown to the cashier. Before each test or data row init()
 * sets up a fresh database, settings, processor and main window, and cleanup() takes the objects
 * down in reverse order. A test opens the till first, because the helpers search the window kept
 * in m_till, then signs in, enters lines and prints. Outcomes are read back from several
 * independent places: the receipt and closing files, the stored fiscal requests, the caught
 * messages and the processor's own count of documents.
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/backup.h"
#include "data/connection.h"
#include "data/receiptprinter.h"
#include "fakeprocessor.h"
#include "fiscal/fiscalanswer.h"
#include "fiscal/outbox.h"
#include "fiscal/receiptqr.h"
#include "journal/journal.h"
#include "messagecatcher.h"
#include "networkprinter.h"
#include "testdatabase.h"
#include "till/frmzazo.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using zazo::FrmMDI;
using zazo::FrmZazo;
using Fault = FakeProcessor::Fault;

// Registers the enums with QVariant so that addColumn() and QFETCH can carry them; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(zazo::fiscal::QrOutput)

namespace {

QString receiptFile()
{
    return testdb::tempPath(u"racun.txt"_s);
}

QString closingFile()
{
    return testdb::tempPath(u"zakljucak.txt"_s);
}

// A file that is missing or cannot be opened gives an empty array, so a contains() check on it
// fails like any other mismatch.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sync() writes the value through at once, so that code reading the settings from storage sees
// it too.
void setSetting(const QString &key, const QVariant &value)
{
    zazo::AppSettings::store().setValue(key, value);
    zazo::AppSettings::store().sync();
}

// Compares the whole request line, method and path together, so look-ups and status queries do not
// count as posts.
int requestsSent(const FakeProcessor &processor, const QString &line)
{
    int count = 0;
    for (const FakeProcessor::Received &request : processor.received())
        count += request.line == line ? 1 : 0;
    return count;
}

const QString invoicePost = u"POST /api/v3/invoices"_s;

// Answers the dialogs a fiscal receipt asks for, by object name, as the cashier would.
class DialogAnswerer
{
public:
    // A modal dialog runs its own event loop inside the click that opened it, so the test function
    // cannot reach it. The zero-interval timer keeps firing in that nested loop and answers the
    // dialog from there. The timer is also the context object of the connection, so the lambda
    // cannot outlive the members it uses.
    DialogAnswerer()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            // Dialogs are matched by object name alone; one without a registered answer is left
            // alone and not counted.
            const auto answer = m_answers.find(modal->objectName());
            if (answer == m_answers.end())
                return;
            // Counted before the action runs, because the action may close the dialog. A dialog
            // still open afterwards is answered and counted again on the next tick, so a count of
            // 1 also shows that the first answer closed it.
            ++shown[modal->objectName()];
            answer->second(modal);
        });
        m_timer.start();
    }

    // A second call with the same name replaces the earlier action, which otherwise stays in force
    // for the rest of the test.
    void answer(const QString &name, std::function<void(QWidget *)> action)
    {
        m_answers[name] = std::move(action);
    }

    // Times each dialog was answered, keyed by object name; reading a name that never came up
    // through operator[] gives 0.
    std::map<QString, int> shown;

private:
    QTimer m_timer;
    std::map<QString, std::function<void(QWidget *)>> m_answers;
};

// Everything the program logs, while a test keeps it.
QStringList &logged()
{
    static QStringList lines;
    return lines;
}

// Passes nothing on to the previous handler: messages are held in logged() and are not printed
// while this one is installed.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged() << message;
}

// The PIN typed on the masked keypad's keys, then "Nastavak".
void typePin(QWidget *pad, const QString &pin)
{
    // The key for a digit is named one higher than the digit: 5 is on Command6 and 0 on Command1,
    // so 5827 clicks Command6, Command9, Command3 and Command8.
    for (const QChar digit : pin)
        QTest::mouseClick(
            pad->findChild<QPushButton *>(u"Command"_s + QString::number(digit.digitValue() + 1)),
            Qt::LeftButton);
    QTest::mouseClick(pad->findChild<QPushButton *>(u"cmdPotvrdi"_s), Qt::LeftButton);
}

} // namespace

class TestFiscalTill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void saleIssuedAndPrinted_data();
    void saleIssuedAndPrinted();
    void processorDownKeepsTheReceipt();
    void cancellingAnUnsettledReceipt_data();
    void cancellingAnUnsettledReceipt();
    void lostAnswersAreSettledByLookUp_data();
    void lostAnswersAreSettledByLookUp();
    void requestLeftAtStartUpIsSettled();
    void rateWithoutLabelIsRefused();
    void mixedSaleAndReturnIsRefused();
    void pinIsAskedAndNeverWritten();
    void refundRefersToTheOriginal();
    void closingAddsFiscalTotals();
    void receiptCopyIsAFiscalCopy();
    void trainingSendsTrainingDocuments();

private:
    FrmZazo *openTill();
    // Needs openTill() first, since the search starts at m_till. The cast gives null if the
    // control found is not a QLineEdit.
    QLineEdit *edit(const QString &name) const
    {
        return qobject_cast<QLineEdit *>(zazo::findControl(m_till, name));
    }
    // The count includes one row besides the entered lines: an empty receipt gives 1 and a receipt
    // with one line gives 2.
    int gridRows() const
    {
        return qobject_cast<QTableWidget *>(zazo::findControl(m_till, u"MSFlexGrid1"_s))
            ->rowCount();
    }
    void signInAs(const QString &code);
    void enterLine(const QString &code, const QString &quantity);
    void print();
    // Ana's receipt of one line, printed.
    void sell(const QString &code, const QString &quantity);
    QString messages() const { return m_catcher->messages.join(u"; "_s); }

    std::unique_ptr<FakeProcessor> m_processor;
    std::unique_ptr<FrmMDI> m_mdi;
    std::unique_ptr<MessageCatcher> m_catcher;
    std::unique_ptr<DialogAnswerer> m_dialogs;
    // Not owned here: it points at a window found through m_mdi, so it is of no use once that
    // window closes or m_mdi is reset.
    FrmZazo *m_till = nullptr;
};

void TestFiscalTill::init()
{
    testdb::openFresh();
    testdb::addSeller();
    testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
    testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
    // The tests sign in with operator code 7 and expect Ana Anic as the cashier; this K7 entry
    // supplies that name.
    testdb::addArticle(u"K7"_s, u"Ana Anic"_s);
    testdb::addArticle(u"0"_s, u"Pekara"_s);
    for (const QString &file : {receiptFile(), closingFile()})
        QFile::remove(file);
    m_processor = std::make_unique<FakeProcessor>();
    QSettings &settings = zazo::AppSettings::store();
    // Some tests set a printer port, a QR form or the receipt output. Both groups are emptied so
    // that such values do not steer the next test.
    settings.remove(u"printer"_s);
    settings.remove(u"receipt"_s);
    setSetting(u"files/receipt"_s, receiptFile());
    setSetting(u"files/closing"_s, closingFile());
    setSetting(u"backup/folder"_s, testdb::tempPath(u"kopije"_s));
    setSetting(u"fiscal/mode"_s, u"taxcore"_s);
    // The address comes from the processor created above, so the processor has to exist before the
    // settings are written.
    setSetting(u"fiscal/url"_s, m_processor->url());
    // In seconds. Tests with a lost answer wait this long, so a larger value slows each of them.
    setSetting(u"fiscal/timeout"_s, 1);
    m_catcher = std::make_unique<MessageCatcher>();
    m_dialogs = std::make_unique<DialogAnswerer>();
    m_mdi = std::make_unique<FrmMDI>();
    m_mdi->showMaximized();
    // A widget reports hasFocus() only inside the active window, and enterLine() waits on exactly
    // that.
    QApplication::setActiveWindow(m_mdi.get());
    QVERIFY(QTest::qWaitForWindowActive(m_mdi.get()));
}

void TestFiscalTill::cleanup()
{
    // Backups run on a thread pool; waiting for it keeps one from still working on the database
    // when the next init() opens a fresh one.
    zazo::backupThreads().waitForDone();
    m_mdi.reset();
    // No event loop runs between tests, so objects released with deleteLater() would linger. They
    // are deleted here, while the catcher and the processor still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.reset();
    m_catcher.reset();
    m_processor.reset();
    m_till = nullptr;
    // init() sets only the mode, address and timeout, so without this a key such as
    // fiscal/training would carry over into the next test.
    zazo::AppSettings::store().remove(u"fiscal"_s);
}

// Triggers the menu action and then looks the window up by name. The result is null if no such
// till window appeared, which the tests catch with QVERIFY. Opening has a side effect they rely
// on: requests left unsettled by an earlier till are settled then.
FrmZazo *TestFiscalTill::openTill()
{
    m_mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
    m_till = qobject_cast<FrmZazo *>(m_mdi->childWindow(u"frmZazo"_s));
    return m_till;
}

// The field is cleared first because keyClicks() adds to the text already there.
void TestFiscalTill::signInAs(const QString &code)
{
    QLineEdit *operatorCode = edit(u"txtOperater"_s);
    operatorCode->clear();
    QTest::keyClicks(operatorCode, code);
    // A category button takes the code, as the cashier signs in.
    QTest::mouseClick(qobject_cast<QPushButton *>(zazo::findControl(m_till, u"Command0"_s)),
                      Qt::LeftButton);
}

// The offscreen platform gives the main window its activation back only when asked, as a
// desktop does by itself once a dialog closes.
void TestFiscalTill::enterLine(const QString &code, const QString &quantity)
{
    QApplication::setActiveWindow(m_mdi.get());
    QLineEdit *sifra = edit(u"txtSifra"_s);
    sifra->setFocus();
    // Focus changes arrive through the event loop, so the check polls instead of testing once.
    QTRY_VERIFY(sifra->hasFocus());
    sifra->selectAll();
    QTest::keyClicks(sifra, code);
    QTest::keyClick(sifra, Qt::Key_Return);
    QLineEdit *kolicina = edit(u"txtKolicina"_s);
    // Return in the code field makes the till move on to the quantity by itself; waiting for that
    // keeps the quantity from being typed too early. Return in the quantity field then completes
    // the line.
    QTRY_VERIFY(kolicina->hasFocus());
    kolicina->selectAll();
    QTest::keyClicks(kolicina, quantity);
    QTest::keyClick(kolicina, Qt::Key_Return);
}

// The tests look at files, database and messages right after this call, so the fiscal exchange and
// the printing have to be finished when the click returns.
void TestFiscalTill::print()
{
    QTest::mouseClick(qobject_cast<QPushButton *>(zazo::findControl(m_till, u"CmdStampa"_s)),
                      Qt::LeftButton);
}

// Signs in again for each receipt, so that it can be called several times in a row on one open
// till.
void TestFiscalTill::sell(const QString &code, const QString &quantity)
{
    signInAs(u"7"_s);
    enterLine(code, quantity);
    print();
}

void TestFiscalTill::saleIssuedAndPrinted_data()
{
    QTest::addColumn<QString>("qr");
    QTest::addColumn<zazo::fiscal::QrOutput>("output");
    // The first column is the text written to printer/qr, the second the form used to build the
    // expected bytes; the two must name the same form.
    QTest::newRow("printer's QR command") << u"command"_s << zazo::fiscal::QrOutput::Command;
    QTest::newRow("raster image") << u"image"_s << zazo::fiscal::QrOutput::Image;
}

void TestFiscalTill::saleIssuedAndPrinted()
{
    QFETCH(QString, qr);
    QFETCH(zazo::fiscal::QrOutput, output);

    // Created before the settings because its port number goes into printer/port. The receipt file
    // is still expected to be written although the output is the printer.
    NetworkPrinter printer;
    setSetting(u"receipt/output"_s, u"printer"_s);
    setSetting(u"printer/port"_s, printer.port());
    setSetting(u"printer/qr"_s, qr);
    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    enterLine(u"200"_s, u"1"_s);
    print();
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));

    QCOMPARE(m_processor->issuedCount(), 1);
    const std::vector<zazo::fiscal::StoredRequest> issued =
        zazo::fiscal::issuedRequests(zazo::prepareConnection());
    QCOMPARE(issued.size(), size_t(1));
    QVERIFY(issued.front().printed);
    // The stored answer has to equal the processor's own byte for byte; the journal lines and the
    // verification address are read from it.
    QCOMPARE(issued.front().answer, m_processor->answerFor(issued.front().requestId));
    const auto document = zazo::fiscal::IssuedDocument::read(issued.front().answer);
    QVERIFY(document);
    const QJsonObject sent = QJsonDocument::fromJson(issued.front().request).object();
    QCOMPARE(sent.value(u"cashier"_s).toString(), u"Ana Anic"_s);
    QCOMPARE(sent.value(u"invoiceNumber"_s).toString(), u"1/1"_s);
    const QJsonObject paid = sent.value(u"payment"_s).toArray().at(0).toObject();
    QCOMPARE(paid.value(u"paymentType"_s).toInt(), 1); // cash
    // Two of article 100 at 1.15 make 2.30, one of article 200 at 2.50 makes 2.50, together 4.80.
    QCOMPARE(paid.value(u"amount"_s).toDouble(), 4.8);

    // The journal byte for byte as the processor returned it, then the QR code of the
    // verification address, on the printer; both as text in the receipt file.
    const QByteArray journal =
        zazo::encodeForPrinter(document->journalLines(), zazo::PrinterCodePage::Windows1250);
    // Built from the same document and the row's output form, then joined to the journal in one
    // search, so that nothing may be printed between the two.
    const QByteArray code =
        zazo::fiscal::qrPrinterBytes(document->verificationUrl.toUtf8(), output);
    const QByteArray printed = printer.received();
    QVERIFY(printed.contains(QByteArray(journal + code)));
    const QByteArray file = fileBytes(receiptFile());
    QVERIFY(file.contains(QByteArray(journal + document->verificationUrl.toLatin1() + "\r\n")));
    QVERIFY(!file.contains("Za platiti"));
    QVERIFY(file.contains("Operater: Ana Anic"));
    // A finished receipt moves the number on from 1 to 2 and empties the grid.
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
    QCOMPARE(gridRows(), 1);
    // The receipt's journal entry holds the processor's answer verbatim, as its last field.
    const QByteArray entry = testdb::scalar(u"SELECT contents FROM zazo_journal WHERE kind = ? "
                                            u"ORDER BY seq DESC LIMIT 1"_s,
                                            {zazo::journal::kind::receiptPrinted.toString()})
                                 .toByteArray();
    // The field is written as name, byte count, colon and raw bytes: an answer of 900 bytes starts
    // with "fiscal=900:". The count lets a reader find the end without escaping, even if the
    // answer holds line breaks.
    const QByteArray field = "fiscal=" + QByteArray::number(issued.front().answer.size()) + ':' +
                             issued.front().answer + '\n';
    QVERIFY(entry.endsWith(field));
}

// The processor goes down after the line is entered, so the failure comes at print(). The receipt
// has to keep its number and its line, and a second print() after the processor is back must
// finish it without typing anything again.
void TestFiscalTill::processorDownKeepsTheReceipt()
{
    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    m_processor->goDown();
    print();
    QCOMPARE(m_catcher->messages.size(), 1);
    QVERIFY2(messages().startsWith(u"TERVAL | Fiskalni procesor nije dostupan."_s),
             qPrintable(messages()));
    QVERIFY(!QFile::exists(receiptFile()));
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"1"_s);
    QCOMPARE(gridRows(), 2);

    m_catcher->messages.clear();
    m_processor->comeBack();
    print();
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    QCOMPARE(m_processor->issuedCount(), 1);
    // One post in all: the attempt made while the processor was down left nothing there to be
    // counted.
    QCOMPARE(requestsSent(*m_processor, invoicePost), 1);
    // The text stops at RA, before the letter Č, which the file holds in the printer's code page
    // and not in the UTF-8 of this source.
    QVERIFY(fileBytes(receiptFile()).contains("KRAJ FISKALNOG RA"));
    QCOMPARE(edit(u"txtBrblok"_s)->text(), u"2"_s);
}

void TestFiscalTill::cancellingAnUnsettledReceipt_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("lookUpsFailAtCancel");
    QTest::addColumn<QString>("refusal"); // empty: the receipt goes
    // Documents the processor has signed by the end; 1 means that the receipt is fiscal even
    // though the till never saw the answer.
    QTest::addColumn<int>("documents");

    // Never reached: nothing was sent, so the receipt goes at once, the processor down.
    QTest::newRow("processor down") << Fault::None << true << false << QString() << 0;
    // Sent and unanswered: the receipt goes once the processor says it never signed it.
    QTest::newRow("no answer, then asked") << Fault::NoAnswer << false << false << QString() << 0;
    // Signed behind a lost answer: the receipt is fiscal and must not go.
    QTest::newRow("signed, answer lost")
        << Fault::DropAfterIssuing << false << false
        << u"TERVAL | Racun je vec fiskalizovan i ne moze se otkazati; stampajte ga."_s << 1;
    // The processor cannot say: the receipt waits for it.
    QTest::newRow("signed, processor cannot be asked")
        << Fault::DropAfterIssuing << false << true
        << u"TERVAL | Fiskalni procesor jos nije potvrdio da racun nije fiskalizovan. Racun se "
           u"moze otkazati kad procesor odgovori.\r\nHTTP 500"_s
        << 1;
}

void TestFiscalTill::cancellingAnUnsettledReceipt()
{
    QFETCH(Fault, fault);
    QFETCH(bool, down);
    QFETCH(bool, lookUpsFailAtCancel);
    QFETCH(QString, refusal);
    QFETCH(int, documents);

    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    if (down)
        m_processor->goDown();
    // The fault covers one post only.
    m_processor->setFault(fault, 1);
    // The answer lost stays lost: the look-up right after the post fails too.
    m_processor->setLookUpsFail(true);
    print();
    QVERIFY(!QFile::exists(receiptFile()));
    // Drops what the failed print reported, so that the comparison below sees only what cancelling
    // says.
    m_catcher->messages.clear();
    // From here the row decides whether the till can learn the fate of its request while it
    // cancels.
    m_processor->setLookUpsFail(lookUpsFailAtCancel);
    QTest::mouseClick(qobject_cast<QPushButton *>(zazo::findControl(m_till, u"Commandodust"_s)),
                      Qt::LeftButton);
    // The one entered line is a row in Stavke: it is gone after a cancel that went through and
    // still there after a refused one.
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), refusal.isEmpty() ? 0 : 1);
    QCOMPARE(m_catcher->messages, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    QCOMPARE(m_processor->issuedCount(), documents);
    // A cancelled receipt must leave no open request behind, or the next opening of the till would
    // settle it and obtain a document for a receipt that no longer exists.
    if (refusal.isEmpty())
        QVERIFY(zazo::fiscal::unsettledRequests(zazo::prepareConnection()).empty());
}

void TestFiscalTill::lostAnswersAreSettledByLookUp_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("printedAtOnce");
    // Posts of the invoice that reach the processor: 2 means the first went unsigned and was sent
    // again.
    QTest::addColumn<int>("posts");

    // Signed, answer lost: the look-up finds it and the receipt prints at once.
    QTest::newRow("dropped after issuing") << Fault::DropAfterIssuing << true << 1;
    // Never answered, never signed: asked for, unknown to the processor, then sent again
    // under its RequestId before the next print.
    QTest::newRow("no answer") << Fault::NoAnswer << false << 2;
    QTest::newRow("server error") << Fault::ServerError << false << 2;
    QTest::newRow("malformed body") << Fault::MalformedBody << false << 2;
}

void TestFiscalTill::lostAnswersAreSettledByLookUp()
{
    QFETCH(Fault, fault);
    QFETCH(bool, printedAtOnce);
    QFETCH(int, posts);

    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    // Used up by the first post, so the one sent when print() is called again is answered
    // normally.
    m_processor->setFault(fault, 1);
    print();
    if (!printedAtOnce) {
        QVERIFY2(messages().startsWith(u"TERVAL | Odgovor fiskalnog procesora nije stigao."_s),
                 qPrintable(messages()));
        QVERIFY(!QFile::exists(receiptFile()));
        // What the processor may have signed stays what is stored until it is settled.
        m_catcher->messages.clear();
        enterLine(u"200"_s, u"1"_s);
        QVERIFY2(messages().startsWith(u"TERVAL | Odgovor fiskalnog procesora za ovaj racun jos "
                                       u"nije stigao"_s),
                 qPrintable(messages()));
        // The second article was refused: still the one line entered before printing. What is
        // stored must go on matching the request already sent.
        QCOMPARE(gridRows(), 2);
        m_catcher->messages.clear();
        print();
    }
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    // Holds for rows with two posts as well, since a repeated RequestId does not create a second
    // document.
    QCOMPARE(m_processor->issuedCount(), 1);
    QCOMPARE(requestsSent(*m_processor, invoicePost), posts);
    const std::vector<zazo::fiscal::StoredRequest> issued =
        zazo::fiscal::issuedRequests(zazo::prepareConnection());
    QCOMPARE(issued.size(), size_t(1));
    // Every post carried the one RequestId.
    for (const FakeProcessor::Received &request : m_processor->received())
        if (request.line == invoicePost)
            QCOMPARE(request.headers.value("requestid"), issued.front().requestId.toUtf8());
    QVERIFY(fileBytes(receiptFile()).contains("KRAJ FISKALNOG RA"));
}

// A till stopped between storing its request and printing: the next start settles it and
// prints the receipt from the stored answer; the processor counts one document.
void TestFiscalTill::requestLeftAtStartUpIsSettled()
{
    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    // With -1 in place of 1 the fault does not wear off after one post; it stays until it is set
    // back to None below.
    m_processor->setFault(Fault::NoAnswer, -1);
    print();
    QVERIFY(!QFile::exists(receiptFile()));
    m_till->close();
    // Deletes the closed till now, so that the next openTill() finds a new window and not the old
    // one. m_till must not be used until then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher->messages.clear();
    m_processor->setFault(Fault::None);

    QVERIFY(openTill());
    // There is no print() after reopening: everything checked from here on was done by opening the
    // till.
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    QCOMPARE(m_processor->issuedCount(), 1);
    QVERIFY(zazo::fiscal::unsettledRequests(zazo::prepareConnection()).empty());
    const QByteArray file = fileBytes(receiptFile());
    QVERIFY(file.contains("KRAJ FISKALNOG RA"));
    QVERIFY(file.contains("Operater: Ana Anic"));
}

void TestFiscalTill::rateWithoutLabelIsRefused()
{
    // The processor offers only label A at 0%, while article 100 is taxed at 17%, so no label
    // fits. The till has to notice this itself, before it posts anything.
    m_processor->setRates({{u"A"_s, 0.0}});
    QVERIFY(openTill());
    sell(u"100"_s, u"2"_s);
    QCOMPARE(m_catcher->messages,
             QStringList{u"TERVAL | Stopa PDV-a 17% artikla Kruh nema poresku oznaku u fiskalnom "
                         u"procesoru. Racun nije fiskalizovan; ispravite stopu artikla."_s});
    QCOMPARE(requestsSent(*m_processor, invoicePost), 0);
    QVERIFY(!QFile::exists(receiptFile()));
    QCOMPARE(gridRows(), 2);
}

void TestFiscalTill::mixedSaleAndReturnIsRefused()
{
    QVERIFY(openTill());
    signInAs(u"7"_s);
    enterLine(u"100"_s, u"2"_s);
    QTest::mouseClick(qobject_cast<QPushButton *>(zazo::findControl(m_till, u"Command60"_s)),
                      Qt::LeftButton);
    // Together with the 2 of article 100 this puts a sale and a return on one receipt, whereas a
    // fiscal document has a single transaction type.
    enterLine(u"200"_s, u"-1"_s);
    print();
    QCOMPARE(m_catcher->messages.size(), 1);
    QVERIFY2(messages().contains(u"Racun mijesa prodaju i povrat."_s), qPrintable(messages()));
    QCOMPARE(m_processor->issuedCount(), 0);
    QVERIFY(!QFile::exists(receiptFile()));
}

void TestFiscalTill::pinIsAskedAndNeverWritten()
{
    const QString pin = u"5827"_s;
    logged().clear();
    // Installed before the till opens, so that messages from opening, unlocking and printing are
    // all kept.
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    m_processor->requirePin(pin);
    m_dialogs->answer(u"frmPin"_s, [pin](QWidget *pad) { typePin(pad, pin); });
    QVERIFY(openTill());
    sell(u"100"_s, u"2"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    QCOMPARE(m_dialogs->shown[u"frmPin"_s], 1);
    QCOMPARE(m_processor->issuedCount(), 1);

    // Asked once per session: the next receipt needs no PIN while the element is open.
    sell(u"200"_s, u"1"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    QCOMPARE(m_dialogs->shown[u"frmPin"_s], 1);
    QCOMPARE(m_processor->issuedCount(), 2);

    qInstallMessageHandler(previous);
    QVERIFY(!logged().join(u'\n').contains(pin));
    const QByteArray secret = pin.toLatin1();
    for (const zazo::fiscal::StoredRequest &request :
         zazo::fiscal::issuedRequests(zazo::prepareConnection())) {
        QVERIFY(!request.request.contains(secret));
        QVERIFY(!request.answer.contains(secret));
    }
    // Brings the ini file up to date with the settings in memory before its bytes are searched.
    zazo::AppSettings::store().sync();
    QVERIFY(!fileBytes(zazo::AppSettings::iniPath()).contains(secret));
    QVERIFY(!fileBytes(receiptFile()).contains(secret));
    // Only SQLite keeps the database in a file that can be read here. Recent writes may still be
    // in the -wal file and not yet in the main one, so both are searched.
    if (testdb::engine() == zazo::Engine::Sqlite) {
        const QString file = testdb::settings().name;
        QVERIFY(!fileBytes(file).contains(secret));
        QVERIFY(!fileBytes(file + u"-wal"_s).contains(secret));
    }
}

void TestFiscalTill::refundRefersToTheOriginal()
{
    QVERIFY(openTill());
    sell(u"100"_s, u"2"_s);
    // The sale is the only request so far. It is copied out because later calls return new lists
    // with the newest request first.
    const zazo::fiscal::StoredRequest sale =
        zazo::fiscal::issuedRequests(zazo::prepareConnection()).front();
    const auto original = zazo::fiscal::IssuedDocument::read(sale.answer);

    // The first dialog offers the receipts that can be returned; its first entry is the sale just
    // made. The second asks for the buyer's number, which must turn up in the refund as buyerId.
    m_dialogs->answer(u"dlgPovratRacun"_s, [](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        input->setTextValue(input->comboBoxItems().value(0));
        input->accept();
    });
    m_dialogs->answer(u"dlgPovratKupac"_s, [](QWidget *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        input->setTextValue(u"1234567890123"_s);
        input->accept();
    });
    signInAs(u"7"_s);
    QTest::mouseClick(qobject_cast<QPushButton *>(zazo::findControl(m_till, u"Command60"_s)),
                      Qt::LeftButton);
    enterLine(u"100"_s, u"-1"_s);
    print();
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    // The refund, then its fiscal Copy for the customer to sign.
    QCOMPARE(m_processor->issuedCount(), 3);
    const std::vector<zazo::fiscal::StoredRequest> issued =
        zazo::fiscal::issuedRequests(zazo::prepareConnection());
    // Newest first: the Copy at 0, the refund at 1 and the original sale at 2.
    const zazo::fiscal::StoredRequest &copy = issued.at(0);
    const zazo::fiscal::StoredRequest &refund = issued.at(1);
    QCOMPARE(refund.transactionType, zazo::fiscal::TransactionType::Refund);
    QCOMPARE(refund.invoiceType, zazo::fiscal::InvoiceType::Normal);
    const QJsonObject sent = QJsonDocument::fromJson(refund.request).object();
    QCOMPARE(sent.value(u"referentDocumentNumber"_s).toString(), original->invoiceNumber);
    QCOMPARE(sent.value(u"referentDocumentDT"_s).toString(), original->sdcDateTime);
    QCOMPARE(sent.value(u"buyerId"_s).toString(), u"1234567890123"_s);
    // Entered as -1 on the till but sent as 1: the direction of the goods is carried by the Refund
    // type, not by the sign.
    QCOMPARE(sent.value(u"items"_s).toArray().at(0).toObject().value(u"quantity"_s).toDouble(),
             1.0);
    QCOMPARE(copy.transactionType, zazo::fiscal::TransactionType::Refund);
    QCOMPARE(copy.invoiceType, zazo::fiscal::InvoiceType::Copy);
    const auto refunded = zazo::fiscal::IssuedDocument::read(refund.answer);
    // The Copy refers to the refund it repeats, not to the original sale.
    QCOMPARE(QJsonDocument::fromJson(copy.request).object().value(u"referentDocumentNumber"_s),
             refunded->invoiceNumber);
    QVERIFY(copy.printed && refund.printed);
    const QByteArray file = fileBytes(receiptFile());
    QVERIFY(file.indexOf("PROMET POVRAT") < file.indexOf("OVO NIJE FISKALNI RA"));
    QVERIFY(file.contains(refunded->verificationUrl.toLatin1()));
    QVERIFY(
        file.contains(zazo::fiscal::IssuedDocument::read(copy.answer)->verificationUrl.toLatin1()));
}

void TestFiscalTill::closingAddsFiscalTotals()
{
    QVERIFY(openTill());
    sell(u"100"_s, u"2"_s);
    sell(u"200"_s, u"2"_s);
    QVERIFY(m_till->printClosingReport());
    const QByteArray report = fileBytes(closingFile());
    // 2,30 and 5,00 with 17% in them: 0,33 and 0,73.
    QVERIFY2(report.contains("Fiskalni porez po oznakama (KM)\r\n     E      1,06\r\n"),
             report.constData());
}

// The tax invoice window's copy of a stored receipt is a fiscal Copy of it, printed with
// the processor's copy journal (which says it is no fiscal receipt) and its QR code.
void TestFiscalTill::receiptCopyIsAFiscalCopy()
{
    QVERIFY(openTill());
    sell(u"100"_s, u"2"_s);
    // A file path serves as the printer port here, so the raw printer bytes can be read back. It
    // is set after the sale, so the sale's own printing does not go there.
    const QString port = testdb::tempPath(u"stampac.bin"_s);
    QFile::remove(port);
    setSetting(u"printer/port"_s, port);
    m_mdi->findChild<QAction *>(u"mnuPorezni"_s)->trigger();
    QWidget *window = m_mdi->childWindow(u"FrmPorezni"_s);
    QVERIFY(window);
    // Document number 1 and receipt number 1 select the one receipt sold above.
    for (const auto &[name, text] :
         {std::pair{u"txtBrDok"_s, u"1"_s}, std::pair{u"txtBrBlok"_s, u"1"_s}}) {
        auto *field = qobject_cast<QLineEdit *>(zazo::findControl(window, name));
        field->clear();
        QTest::keyClicks(field, text);
    }
    QTest::mouseClick(zazo::findControl(window, u"cmdStampa"_s), Qt::LeftButton);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));

    QCOMPARE(m_processor->issuedCount(), 2);
    const std::vector<zazo::fiscal::StoredRequest> issued =
        zazo::fiscal::issuedRequests(zazo::prepareConnection());
    QCOMPARE(issued.front().invoiceType, zazo::fiscal::InvoiceType::Copy);
    const auto original = zazo::fiscal::IssuedDocument::read(issued.back().answer);
    const QJsonObject sent = QJsonDocument::fromJson(issued.front().request).object();
    QCOMPARE(sent.value(u"referentDocumentNumber"_s).toString(), original->invoiceNumber);
    const auto copy = zazo::fiscal::IssuedDocument::read(issued.front().answer);
    QFile printed(port);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // The QR code is expected as the printer command although no form is set: init() removed
    // printer/qr, so the default applies.
    const QByteArray bytes = printed.readAll();
    QVERIFY(bytes.contains(QByteArray(
        zazo::encodeForPrinter(copy->journalLines(), zazo::PrinterCodePage::Windows1250) +
        zazo::fiscal::qrPrinterBytes(copy->verificationUrl.toUtf8(),
                                     zazo::fiscal::QrOutput::Command))));
    QVERIFY(bytes.contains("OVO NIJE FISKALNI RA"));
    // The closing counts the sale once: a copy is no turnover.
    QVERIFY(m_till->printClosingReport());
    // If the copy were counted too, this line would read 0,66.
    QVERIFY(fileBytes(closingFile()).contains("     E      0,33\r\n"));
}

void TestFiscalTill::trainingSendsTrainingDocuments()
{
    // Set before the till opens; cleanup() removes it with the rest of the fiscal group.
    setSetting(u"fiscal/training"_s, u"true"_s);
    QVERIFY(openTill());
    sell(u"100"_s, u"2"_s);
    QVERIFY2(m_catcher->messages.isEmpty(), qPrintable(messages()));
    const std::vector<zazo::fiscal::StoredRequest> issued =
        zazo::fiscal::issuedRequests(zazo::prepareConnection());
    QCOMPARE(issued.size(), size_t(1));
    QCOMPARE(issued.front().invoiceType, zazo::fiscal::InvoiceType::Training);
    QVERIFY(fileBytes(receiptFile()).contains("OVO NIJE FISKALNI RA"));
    // Training is no turnover: the closing has no fiscal taxes to add.
    QVERIFY(m_till->printClosingReport());
    const QByteArray report = fileBytes(closingFile());
    // The heading is still printed when there is nothing to total, so only the missing line for
    // label E shows that training was left out.
    QVERIFY(report.contains("Fiskalni porez po oznakama (KM)"));
    QVERIFY2(!report.contains("     E "), report.constData());
}

// The test class carries Q_OBJECT and is defined in a .cpp file, so its moc output has to be
// included below, after the class.
ZAZO_DATABASE_TEST_MAIN(TestFiscalTill, QApplication)
#include "tst_fiscaltill.moc"
