#include "data/receiptprinter.h"

#include "app/errortable.h"
#include "data/failure.h"
#include "data/printoutfile.h"
#include "data/settings.h"
#include "networkprinter.h"
#include "till/receipttext.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zazo;

// QTest stores column values in QVariant, so these enums must be known to the meta-type system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(zazo::PrinterCodePage)
Q_DECLARE_METATYPE(zazo::CashDrawer)
Q_DECLARE_METATYPE(zazo::ReceiptOutput)

namespace {

// Shared sample for the encoding and sequence tests. Its accented letters have different bytes in
// the two code pages, so a mixed-up code page shows in the comparison. Having two entries also
// shows that each line gets its own line end.
const QStringList letters = {QStringLiteral("Čaj ćevapi šećer žito đak"),
                             QStringLiteral("ČĆŠŽĐ 12,50 KM")};

// Makes the given values the settings for the calls that follow. A test whose result depends on
// settings has to call this first, because AppSettings is reached through static calls and is not
// tied to one test.
void useSettings(QTemporaryDir &dir, const QVariantMap &values)
{
    const QString path = dir.filePath(QStringLiteral("printer.ini"));
    // A second call with the same folder must not inherit keys from the first, since setValue only
    // adds to or overwrites what the file holds.
    QFile::remove(path);
    {
        // The inner block matters: QSettings writes its changes at the latest when it is
        // destroyed, so the file is complete before its path is handed to AppSettings.
        QSettings file(path, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            file.setValue(it.key(), it.value());
    }
    AppSettings::initialise(path);
}

} // namespace

// QTest runs a slot once for each row that the slot of the same name ending in _data adds. The
// column names and types there must match the QFETCH lines in the test.
class TestReceiptPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected literals are broken after some escapes because a hex escape swallows every hex
    // digit that follows it. Written in one piece, the byte C8 followed by "aj" would be read as
    // the single escape C8A. Before letters such as "i" no break is needed.
    void textInTheCodePage_data()
    {
        QTest::addColumn<PrinterCodePage>("codePage");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("windows-1250") << PrinterCodePage::Windows1250
                                      << QByteArray("\xc8"
                                                    "aj \xe6"
                                                    "evapi \x9a"
                                                    "e\xe6"
                                                    "er \x9eito \xf0"
                                                    "ak\r\n"
                                                    "\xc8\xc6\x8a\x8e\xd0 12,50 KM\r\n");
        QTest::newRow("cp852") << PrinterCodePage::Cp852
                               << QByteArray("\xac"
                                             "aj \x86"
                                             "evapi \xe7"
                                             "e\x86"
                                             "er \xa7ito \xd0"
                                             "ak\r\n"
                                             "\xac\x8f\xe6\xa6\xd1 12,50 KM\r\n");
    }

    void textInTheCodePage()
    {
        QFETCH(PrinterCodePage, codePage);
        QFETCH(QByteArray, expected);
        QCOMPARE(encodeForPrinter(letters, codePage), expected);
    }

    // The paper receipt and the receipt file must carry the same text bytes. A receipt with
    // accented letters in the town, operator and article is rendered once, and the same lines then
    // go through both encoders.
    void printerGetsTheReceiptFileText()
    {
        ReceiptText receipt;
        receipt.seller.town = QStringLiteral("Bihać");
        receipt.operatorName = QStringLiteral("Đulsa");
        printout::SaleLine line;
        line.code = QStringLiteral("1001");
        line.name = QStringLiteral("Čokolada šumska");
        line.unit = QStringLiteral("kom");
        line.quantity = 2;
        line.unitPrice = 1.15;
        line.storedRate = 17;
        receipt.items = {line};
        const QStringList lines = receipt.text();

        const QByteArray bytes = receiptPrinterBytes(lines, ReceiptPrinterSettings{});
        const QByteArray file = encodePrintout(lines);
        // The prefix is ESC @ (reset) followed by ESC t and the code page number. Hex 2d is 45,
        // the number that default settings give for windows-1250.
        QVERIFY(bytes.startsWith(QByteArray("\x1b@\x1bt\x2d")));
        // The text starts at 5, after two bytes of reset and three of code page selection.
        // Comparing only file.size() bytes leaves out the paper feed and cut that follow the text
        // on the printer.
        QCOMPARE(bytes.mid(5, file.size()), file);
    }

    void missingLettersAndControlsBecomeQuestionMarks_data()
    {
        QTest::addColumn<PrinterCodePage>("codePage");
        QTest::newRow("windows-1250") << PrinterCodePage::Windows1250;
        QTest::newRow("cp852") << PrinterCodePage::Cp852;
    }

    // One line holds an ESC, a tab and a Chinese character, and each must come out as exactly one
    // question mark, with the letters around them kept. The literal is split after the ESC because
    // "d" is a hex digit.
    void missingLettersAndControlsBecomeQuestionMarks()
    {
        QFETCH(PrinterCodePage, codePage);
        // An ESC in an article name must not reach the printer as a command.
        const QStringList lines = {QStringLiteral("a\x1b"
                                                  "d\tb \u4e2d")};
        QCOMPARE(encodeForPrinter(lines, codePage), QByteArray("a?d?b ?\r\n"));
    }

    // Checks the CP852 encoding character by character against the codec Qt offers, from the space
    // up to U+25FF, a range that takes in the accented Latin letters and the box drawing
    // characters. It is skipped where Qt has no such codec.
    void cp852AgreesWithIcu()
    {
        QStringEncoder encoder("IBM852");
        QStringDecoder decoder("IBM852");
        if (!encoder.isValid())
            QSKIP("This Qt has no CP852 codec to compare with");
        for (char16_t code = 0x20; code < 0x2600; ++code) {
            // ICU leaves 0xAA unmapped; it is the not sign in CP852.
            if (code == 0x7F || code == 0xAC || QChar::isSurrogate(code))
                continue;
            const QString ch(QChar{code});
            const QByteArray icu = encoder.encode(ch);
            // A codec may replace a character it lacks with another byte. Only a single byte that
            // decodes back to the same character counts as present in the code page; for anything
            // else a question mark is expected.
            const bool icuHasIt = icu.size() == 1 && decoder.decode(icu) == ch;
            // Chopping two bytes removes the line end that encodeForPrinter adds after each line.
            const QByteArray ours = encodeForPrinter({ch}, PrinterCodePage::Cp852).chopped(2);
            QCOMPARE(ours, icuHasIt ? icu : QByteArray("?"));
        }
    }

    // The tail is in the order feed, cut, drawer pulse. The pulse needs both the drawer setting
    // and CashDrawer::Open: a card payment with the setting on gets none, nor does a cash payment
    // with it off.
    void printoutSequence_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("drawerSetting");
        QTest::addColumn<CashDrawer>("drawer");
        QTest::addColumn<QByteArray>("tail");
        const QByteArray feed("\x1b"
                              "d\x04");
        // This sequence and the pulse contain a zero byte, so their lengths are given. Without the
        // length QByteArray would stop at the zero and the expected bytes would be too short.
        const QByteArray cut("\x1dVB\x00", 4);
        const QByteArray pulse("\x1bp\x00\x19\xfa", 5);
        QTest::newRow("cut, card payment") << true << true << CashDrawer::Keep << feed + cut;
        QTest::newRow("cut, cash, drawer on")
            << true << true << CashDrawer::Open << feed + cut + pulse;
        QTest::newRow("cash, drawer off") << true << false << CashDrawer::Open << feed + cut;
        QTest::newRow("no cut, cash, drawer on")
            << false << true << CashDrawer::Open << feed + pulse;
        QTest::newRow("no cut") << false << false << CashDrawer::Keep << feed;
    }

    void printoutSequence()
    {
        QFETCH(bool, cut);
        QFETCH(bool, drawerSetting);
        QFETCH(CashDrawer, drawer);
        QFETCH(QByteArray, tail);
        ReceiptPrinterSettings settings;
        settings.codePage = PrinterCodePage::Cp852;
        // Not the default number, so the prefix proves that the setting is used: 18 is the hex 12
        // in the expected bytes below.
        settings.codePageNumber = 18;
        settings.cut = cut;
        settings.drawer = drawerSetting;
        const QByteArray expected =
            QByteArray("\x1b@\x1bt\x12") + encodeForPrinter(letters, PrinterCodePage::Cp852) + tail;
        QCOMPARE(receiptPrinterBytes(letters, settings, drawer), expected);
    }

    // A fiscal refund and its copy carry a QR code each in place of their address lines.
    void linesReplacedByPrinterCommands()
    {
        const QStringList lines{QStringLiteral("a"), QStringLiteral("url 1"), QStringLiteral("b"),
                                QStringLiteral("url 2")};
        ReceiptPrinterSettings settings;
        settings.cut = false;
        // Replacements are keyed by line index counted from 0, so 1 and 3 stand for the two "url"
        // lines. The command takes the place of the line and of its line end too: after "a" and
        // its CR LF comes <QR1>, directly followed by "b".
        const QByteArray bytes =
            receiptPrinterBytes(lines, settings, CashDrawer::Keep, {{1, "<QR1>"}, {3, "<QR2>"}});
        QCOMPARE(bytes, QByteArray("\x1b@\x1bt\x2d"
                                   "a\r\n<QR1>b\r\n<QR2>\x1b"
                                   "d\x04"));
        // A line outside the printout or out of order leaves the text as it is.
        QCOMPARE(receiptPrinterBytes(lines, settings, CashDrawer::Keep, {{9, "<QR>"}}),
                 receiptPrinterBytes(lines, settings));
    }

    void settingsRead_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<PrinterCodePage>("codePage");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("defaults") << QVariantMap{} << false << PrinterCodePage::Windows1250 << 45
                                  << true << false << 5000;
        // With no number set, the code page brings its own: 18 for CP852 against 45 for
        // windows-1250. The name is accepted in capitals here and in small letters in the next
        // row.
        QTest::newRow("cp852, Epson number")
            << QVariantMap{{QStringLiteral("receipt/output"), QStringLiteral("printer")},
                           {QStringLiteral("printer/codepage"), QStringLiteral("CP852")}}
            << true << PrinterCodePage::Cp852 << 18 << true << false << 5000;
        // An explicit number wins over the one that belongs to the code page. The timeout is set
        // in seconds and kept in milliseconds, so 12 becomes 12000. The output stays the file
        // because receipt/output is not set.
        QTest::newRow("own number, no cut, drawer, slow printer")
            << QVariantMap{{QStringLiteral("printer/codepage"), QStringLiteral("windows-1250")},
                           {QStringLiteral("printer/codepageNumber"), 72},
                           {QStringLiteral("printer/cut"), false},
                           {QStringLiteral("printer/drawer"), true},
                           {QStringLiteral("printer/timeout"), 12}}
            << false << PrinterCodePage::Windows1250 << 72 << false << true << 12000;
    }

    void settingsRead()
    {
        QFETCH(QVariantMap, values);
        QFETCH(bool, printer);
        QFETCH(PrinterCodePage, codePage);
        QFETCH(int, number);
        QFETCH(bool, cut);
        QFETCH(bool, drawer);
        QFETCH(int, timeoutMs);
        QTemporaryDir dir;
        useSettings(dir, values);
        QCOMPARE(receiptOutput() == ReceiptOutput::Printer, printer);
        const ReceiptPrinterSettings s = ReceiptPrinterSettings::fromSettings();
        QCOMPARE(s.codePage, codePage);
        QCOMPARE(s.codePageNumber, number);
        QCOMPARE(s.cut, cut);
        QCOMPARE(s.drawer, drawer);
        QCOMPARE(s.timeoutMs, timeoutMs);
    }

    // The closing report and the labels go where the receipts go unless set apart.
    void printoutOutputs_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<ReceiptOutput>("closing");
        QTest::addColumn<ReceiptOutput>("label");
        const QString printer = QStringLiteral("printer");
        const QString file = QStringLiteral("file");
        QTest::newRow("nothing set") << QVariantMap{} << ReceiptOutput::File << ReceiptOutput::File;
        QTest::newRow("receipts on the printer")
            << QVariantMap{{QStringLiteral("receipt/output"), printer}} << ReceiptOutput::Printer
            << ReceiptOutput::Printer;
        // An own label/output beats the one taken over from the receipts, while the closing report
        // still follows receipt/output to the printer.
        QTest::newRow("receipts on the printer, labels in the file")
            << QVariantMap{{QStringLiteral("receipt/output"), printer},
                           {QStringLiteral("label/output"), file}}
            << ReceiptOutput::Printer << ReceiptOutput::File;
        // Setting the closing report apart does not move the labels: they follow receipt/output,
        // which is unset and means the file. The capital P shows that case does not matter in the
        // value.
        QTest::newRow("only the closing on the printer")
            << QVariantMap{{QStringLiteral("closing/output"), QStringLiteral("Printer")}}
            << ReceiptOutput::Printer << ReceiptOutput::File;
    }

    void printoutOutputs()
    {
        QFETCH(QVariantMap, values);
        QFETCH(ReceiptOutput, closing);
        QFETCH(ReceiptOutput, label);
        QTemporaryDir dir;
        useSettings(dir, values);
        QCOMPARE(closingOutput(), closing);
        QCOMPARE(labelOutput(), label);
    }

    // Each row sets one key to a value that must be refused. A code page number of 300 does not
    // fit the single byte that ESC t takes, and cp437 is a real code page but not one of the two
    // supported. The timeouts cover zero, a word and 301 seconds.
    void wrongSettingsAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("output") << QStringLiteral("receipt/output") << QStringLiteral("paper");
        QTest::newRow("closing output")
            << QStringLiteral("closing/output") << QStringLiteral("paper");
        QTest::newRow("label output") << QStringLiteral("label/output") << QStringLiteral("lpt1");
        QTest::newRow("code page") << QStringLiteral("printer/codepage") << QStringLiteral("cp437");
        QTest::newRow("number") << QStringLiteral("printer/codepageNumber")
                                << QStringLiteral("300");
        QTest::newRow("cut") << QStringLiteral("printer/cut") << QStringLiteral("maybe");
        QTest::newRow("no timeout") << QStringLiteral("printer/timeout") << QStringLiteral("0");
        QTest::newRow("timeout as a word")
            << QStringLiteral("printer/timeout") << QStringLiteral("soon");
        QTest::newRow("timeout that seems a hang")
            << QStringLiteral("printer/timeout") << QStringLiteral("301");
    }

    void wrongSettingsAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        useSettings(dir, {{key, value}});
        try {
            // The four readers together cover the keys in the rows, and the one that reads the
            // wrong key must throw. QFAIL is reached only when all four accepted the settings.
            receiptOutput();
            closingOutput();
            labelOutput();
            ReceiptPrinterSettings::fromSettings();
            QFAIL("the setting was taken");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::BadFileMode);
            // The description must name the key, so that whoever reads the message can find the
            // wrong entry in the settings.
            QVERIFY2(failure.description().contains(key), qPrintable(failure.description()));
        }
    }

    void networkPrinterGetsTheReceipt()
    {
        NetworkPrinter printer;
        QTemporaryDir dir;
        useSettings(dir, {{QStringLiteral("printer/port"), printer.port()},
                          {QStringLiteral("printer/drawer"), true}});
        printOnReceiptPrinter(letters, CashDrawer::Open);
        QByteArray got = printer.received();
        // After the receipt the printer is asked for its status. Those bytes are checked and
        // chopped off first, because receiptPrinterBytes does not include them.
        QVERIFY(got.endsWith(NetworkPrinter::statusRequest));
        got.chop(NetworkPrinter::statusRequest.size());
        QCOMPARE(got, receiptPrinterBytes(letters, ReceiptPrinterSettings::fromSettings(),
                                          CashDrawer::Open));
        // The comparison above would also hold if both sides had left out the drawer pulse, so its
        // presence is checked against the literal bytes.
        QVERIFY(got.endsWith(QByteArray("\x1bp\x00\x19\xfa", 5)));
    }

    // A printer that takes the connection but never reads: the network takes the bytes
    // all the same, so only the unanswered status request tells, after printer/timeout.
    void networkPrinterThatNeverReads()
    {
        QTcpServer silent; // the system accepts its connections; nobody reads them
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir dir;
        // The system picks the port in listen, so the address can only be built after it. The
        // timeout of 1 second keeps the test short and reappears as "1 s" in the failure
        // description checked below.
        useSettings(dir, {{QStringLiteral("printer/port"),
                           QStringLiteral("tcp://127.0.0.1:%1").arg(silent.serverPort())},
                          {QStringLiteral("printer/timeout"), 1}});
        try {
            printOnReceiptPrinter(letters);
            QFAIL("a printer that reads nothing was counted as printing");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::PrinterNotAnswering);
            QVERIFY2(failure.description().contains(u"ne odgovara 1 s"),
                     qPrintable(failure.description()));
            QCOMPARE(errorMessageFor(failure.code(), failure.description()).text,
                     QStringLiteral("Stampac ne odgovara. Provjerite je li ukljucen, ima li "
                                    "papira i je li poklopac zatvoren."));
        }
    }

    // A port that is a plain path gets exactly the bytes passed in, with no status request or line
    // end added, and the file is created when it does not exist yet.
    void fileAsPort()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printer.bin"));
        const QByteArray bytes("\x1b@abc\r\n");
        sendToPrinter(path, bytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void deviceGetsTheBytes()
    {
        // A FIFO stands in for a printer device: not a plain file, and it takes bytes only
        // while someone reads.
        const QString device = m_dir.filePath(QStringLiteral("lp-reading"));
        QCOMPARE(::mkfifo(QFile::encodeName(device).constData(), 0600), 0);
        // The reader must be open before sending, since a FIFO without a reader refuses a writer
        // that does not wait. O_NONBLOCK lets this open return without a writer. The bytes then
        // wait in the pipe until the read below, so no second thread is needed.
        const int reader = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const QByteArray bytes = receiptPrinterBytes(letters, ReceiptPrinterSettings{});
        sendToPrinter(device, bytes);
        // The 16 spare bytes make room for anything sent beyond the expected bytes, which would
        // otherwise go unnoticed.
        QByteArray got(bytes.size() + 16, '\0');
        const ssize_t n = ::read(reader, got.data(), std::size_t(got.size()));
        ::close(reader);
        QCOMPARE(got.left(n), bytes);
    }

    void unavailablePrinters_data()
    {
        QTest::addColumn<QString>("port");
        // The column type has to be the exact type of the FailureCode constants streamed into the
        // rows, and QFETCH in the test has to name the same one.
        QTest::addColumn<qint32>("code");
        // Listening briefly makes the system hand out a port that is free. Once the server is
        // closed nobody listens there, so a connection to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 freePort = closed.serverPort();
        closed.close();
        QTest::newRow("connection refused")
            << QStringLiteral("tcp://127.0.0.1:%1").arg(freePort) << FailureCode::PrinterPortClosed;
        // The FIFO exists but has no reader, which is how a device that is switched off is
        // imitated. The name differs from the one in deviceGetsTheBytes because mkfifo fails on a
        // path that already exists.
        const QString switchedOff = m_dir.filePath(QStringLiteral("lp-nobody-reads"));
        QCOMPARE(::mkfifo(QFile::encodeName(switchedOff).constData(), 0600), 0);
        QTest::newRow("device nobody reads") << switchedOff << FailureCode::DeviceUnavailable;
        QTest::newRow("no such device")
            << QStringLiteral("/dev/usb/zazo-no-printer") << FailureCode::DeviceUnavailable;
        // An address without a host is reported as a bad name, not as a printer that cannot be
        // reached.
        QTest::newRow("no host") << QStringLiteral("tcp://:9100") << FailureCode::BadFileName;
        QTest::newRow("no port") << QString() << FailureCode::BadFileName;
    }

    void unavailablePrinters()
    {
        QFETCH(QString, port);
        QFETCH(qint32, code);
        try {
            sendToPrinter(port, QByteArray("\x1b@"), 2000);
            QFAIL("the bytes went somewhere");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
            QVERIFY(!failure.description().isEmpty());
        }
    }

    // The cashier reads which of the two it is: a network printer's address answering with
    // a closed port, or a device that is not there.
    void closedPortAndMissingDeviceToldApart()
    {
        QCOMPARE(errorMessageFor(FailureCode::PrinterPortClosed, {}).text,
                 QStringLiteral("Stampac na mrezi ne prima vezu: provjerite adresu i port "
                                "stampaca u postavkama (printer/port)."));
        QCOMPARE(errorMessageFor(FailureCode::DeviceUnavailable, {}).text,
                 QStringLiteral("Podesite putanju do uredjaja koji nedostaje."));
    }

private:
    // A member rather than a local, because the FIFO made in unavailablePrinters_data must still
    // exist when the test runs its rows. A local folder would be removed as soon as the _data slot
    // returned.
    QTemporaryDir m_dir;
};

// Sockets and files need only a QCoreApplication, so the test runs without a display. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReceiptPrinter)
#include "tst_receiptprinter.moc"
