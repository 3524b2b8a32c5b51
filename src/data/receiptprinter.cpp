/*
 * Sends text lines as a job to a receipt printer: over the network, to a device or into a file.
 * printOnReceiptPrinter reads the settings, builds the whole job with receiptPrinterBytes and
 * hands it to sendToPrinter, which picks the route from the form of the port. The network and
 * device routes bound each wait by the timeout and end with a check on the printer; bad settings,
 * timeouts and I/O errors are thrown as Failure. Separate settings tell callers whether receipts,
 * closings and labels go to a file or to the printer.
 */
#include "data/receiptprinter.h"

#include "data/failure.h"
#include "data/printoutfile.h"
#include "data/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpSocket>
#include <QUrl>

#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace zazo {

namespace {

// The upper half of code page 852, byte 0x80 upwards. Kept here rather than taken from
// ICU so that the bytes do not depend on how Qt was built (and ICU leaves 0xAA, the
// not sign, unmapped).
constexpr std::array<char16_t, 128> cp852Upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151,
    0x00EE, 0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x0104, 0x0105, 0x017D, 0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557,
    0x255D, 0x017B, 0x017C, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB,
    0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161, 0x0154, 0x00DA, 0x0155, 0x0170,
    0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// ASCII stands for itself; other characters take their position in the table plus 0x80. "č"
// (U+010D) is found at index 31, so it becomes 0x80 + 31 = 0x9F. A character not in the table
// becomes "?".
char cp852Byte(char16_t ch)
{
    if (ch < 0x80)
        return char(ch);
    for (std::size_t i = 0; i < cp852Upper.size(); ++i) {
        if (cp852Upper[i] == ch)
            return char(0x80 + i);
    }
    return '?';
}

// Longer than any printer takes to wake up; beyond it the till would seem hung.
constexpr int maxTimeoutSeconds = 300;

// Trimmed, so a value of blanks alone comes back empty, which switchSetting and outputSetting take
// as not set.
QString setting(const char *key, const QString &fallback)
{
    return AppSettings::store().value(QLatin1StringView(key), fallback).toString().trimmed();
}

// Case does not matter, so "ON" counts as true. A word outside both lists throws instead of giving
// the fallback, so a typing error is reported and not silently ignored.
bool switchSetting(const char *key, bool fallback)
{
    const QString value = setting(key, {}).toLower();
    if (value.isEmpty())
        return fallback;
    if (value == u"true" || value == u"1" || value == u"on" || value == u"yes")
        return true;
    if (value == u"false" || value == u"0" || value == u"off" || value == u"no")
        return false;
    throw Failure(FailureCode::BadFileMode,
                  QStringLiteral("The setting %1 must be true or false, not \"%2\"")
                      .arg(QLatin1StringView(key), value));
}

// The real-time status request of ESC/POS printers: answered with one byte as soon as the
// printer reads it, that is once it has read everything sent before it.
constexpr char statusRequest[] = {0x10, 0x04, 0x01};

Failure notAnswering(const QString &where, int timeoutMs)
{
    return Failure(FailureCode::PrinterNotAnswering, u"Stampac " + where + u" ne odgovara " +
                                                         QString::number(timeoutMs / 1000) + u" s");
}

// The timeout holds for each wait and not for the whole job: with 10 s, connecting, writing and
// answering may together take longer. A completed write shows just that the bytes left the
// socket's buffer, so success also needs the printer's reply to the status request sent behind the
// job.
void sendOverTcp(const QUrl &url, const QByteArray &bytes, int timeoutMs)
{
    const QString where = url.toString();
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port(9100)));
    if (!socket.waitForConnected(timeoutMs)) {
        switch (socket.error()) {
        case QAbstractSocket::SocketTimeoutError:
            throw notAnswering(where, timeoutMs);
        case QAbstractSocket::ConnectionRefusedError:
            throw Failure(FailureCode::PrinterPortClosed,
                          u"Stampac " + where + u" ne prima vezu (port je zatvoren)");
        default:
            throw Failure(FailureCode::DeviceUnavailable,
                          u"Stampac " + where + u" nije dostupan: " + socket.errorString());
        }
    }
    QByteArray request = bytes;
    request.append(statusRequest, sizeof statusRequest);
    // QTcpSocket puts the bytes in its own buffer here; the loop below drives them out, as the
    // waits do the socket's work without an event loop.
    if (socket.write(request) != request.size())
        throw Failure(FailureCode::DeviceIo, u"Stampac " + where + u": " + socket.errorString());
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            if (socket.error() == QAbstractSocket::SocketTimeoutError)
                throw notAnswering(where, timeoutMs);
            throw Failure(FailureCode::DeviceIo,
                          u"Stampac " + where + u": " + socket.errorString());
        }
    }
    // The reply may have come in while the last bytes were going out. waitForReadyRead waits for
    // new data and would then time out, so the buffer is looked at first.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
        throw notAnswering(where, timeoutMs);
    socket.disconnectFromHost();
    // With nothing left to send the socket may be disconnected at once, and then there is nothing
    // to wait for. The result is not checked, because the reply has already arrived.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
}

#ifdef Q_OS_UNIX
// ENXIO and ENODEV mean that the path exists but no device answers behind it, so they are reported
// like a missing path. EBUSY, when another program holds the printer, has its own code.
Failure deviceFailure(int error, const QString &path)
{
    const QString description = QString::fromLocal8Bit(std::strerror(error)) + u": " + path;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return Failure(FailureCode::DeviceUnavailable, description);
    case EACCES:
    case EPERM:
        return Failure(FailureCode::PermissionDenied,
                       description + QStringLiteral(" (je li korisnik u grupi stampaca, lp?)"));
    case EBUSY:
        return Failure(FailureCode::FileAlreadyOpen, description);
    default:
        return Failure(FailureCode::DeviceIo, description);
    }
}

// Waits until the device takes more bytes; for a USB printer that is also when the last
// transfer has been printed or buffered.
void awaitWritable(int fd, const QString &path, int timeoutMs)
{
    // poll() reports POLLERR, POLLHUP and POLLNVAL without being asked, so a positive result does
    // not yet mean writable and revents is tested below. After a signal the wait starts again with
    // the full timeout.
    pollfd wait{fd, POLLOUT, 0};
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        throw deviceFailure(errno, path);
    if (ready == 0)
        throw Failure(FailureCode::DeviceUnavailable,
                      u"Stampac " + path +
                          u" ne prima ispis (nema papira, poklopac je otvoren ili je iskljucen?)");
    if (wait.revents & (POLLERR | POLLHUP | POLLNVAL))
        throw Failure(FailureCode::DeviceIo, u"Stampac " + path + u" je prestao primati ispis");
}

// A printer out of paper, with its cover open or switched off keeps a blocking write
// waiting for ever; without blocking, the till gives up after the timeout and says so.
void writeToDevice(const QString &path, const QByteArray &bytes, int timeoutMs)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK makes a device that takes no more answer EAGAIN, which leads to the timed wait
    // below. O_NOCTTY keeps a serial port from becoming the process's controlling terminal.
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw deviceFailure(errno, path);
    // Closes the descriptor on every way out, the throws included. The errno for a Failure is read
    // before this destructor runs, so close() cannot overwrite it.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    qsizetype done = 0;
    // If the device takes 4096 of 5000 bytes, the next write starts at 4096 with 904 left. EAGAIN
    // waits for room, EINTR simply tries again, and a write of 0 bytes is thrown as EIO.
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written > 0) {
            done += written;
        } else if (written < 0 && errno == EAGAIN) {
            awaitWritable(fd, path, timeoutMs);
        } else if (!(written < 0 && errno == EINTR)) {
            throw deviceFailure(written < 0 ? errno : EIO, path);
        }
    }
    // The last part must be taken too: a printer that stops now is reported, not lost
    // behind the close.
    awaitWritable(fd, path, timeoutMs);
}
#endif

} // namespace

// The table number sent to the printer when printer/codepageNumber is not set.
int defaultCodePageNumber(PrinterCodePage codePage)
{
    return codePage == PrinterCodePage::Cp852 ? 18 : 45;
}

namespace {

ReceiptOutput outputSetting(const char *key, ReceiptOutput fallback)
{
    const QString value = setting(key, {}).toLower();
    if (value.isEmpty())
        return fallback;
    if (value == u"file")
        return ReceiptOutput::File;
    if (value == u"printer")
        return ReceiptOutput::Printer;
    throw Failure(FailureCode::BadFileMode,
                  QStringLiteral("The setting %1 must be file or printer, not \"%2\"")
                      .arg(QLatin1StringView(key), value));
}

} // namespace

ReceiptOutput receiptOutput()
{
    return outputSetting("receipt/output", ReceiptOutput::File);
}

// Follows the receipts when closing/output is empty: with just receipt/output set to printer,
// closings are printed too. receiptOutput() is evaluated first in any case, so a wrong
// receipt/output throws here even when closing/output is set.
ReceiptOutput closingOutput()
{
    return outputSetting("closing/output", receiptOutput());
}

// Falls back to the receipts' setting, not to that of the closings.
ReceiptOutput labelOutput()
{
    return outputSetting("label/output", receiptOutput());
}

// Throws at the first value it cannot accept, so a caller gets a complete set of settings or none.
ReceiptPrinterSettings ReceiptPrinterSettings::fromSettings()
{
    ReceiptPrinterSettings s;
    s.port = AppSettings::printerPort();
    const QString codePage = setting("printer/codepage", QStringLiteral("windows-1250")).toLower();
    if (codePage == u"windows-1250" || codePage == u"cp1250") {
        s.codePage = PrinterCodePage::Windows1250;
    } else if (codePage == u"cp852" || codePage == u"ibm852") {
        s.codePage = PrinterCodePage::Cp852;
    } else {
        throw Failure(
            FailureCode::BadFileMode,
            QStringLiteral("The setting printer/codepage must be windows-1250 or cp852, not \"%1\"")
                .arg(codePage));
    }
    // The code page decides which bytes the text becomes, this number which table the printer
    // reads them with, so the two must agree. It can be set separately for a printer that numbers
    // its tables differently.
    const QString number = setting("printer/codepageNumber", {});
    if (number.isEmpty()) {
        s.codePageNumber = defaultCodePageNumber(s.codePage);
    } else {
        bool ok = false;
        s.codePageNumber = number.toInt(&ok);
        // The number goes out as a single byte, hence the upper bound. toInt gives 0 for a text
        // that is no number, and 0 is within the range, so ok has to be tested as well.
        if (!ok || s.codePageNumber < 0 || s.codePageNumber > 255)
            throw Failure(FailureCode::BadFileMode,
                          QStringLiteral("The setting printer/codepageNumber must be a number "
                                         "from 0 to 255, not \"%1\"")
                              .arg(number));
    }
    s.cut = switchSetting("printer/cut", true);
    s.drawer = switchSetting("printer/drawer", false);
    // When not set, timeoutMs keeps the value it was constructed with. Otherwise 30 becomes 30000
    // ms.
    const QString timeout = setting("printer/timeout", {});
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        if (!ok || seconds < 1 || seconds > maxTimeoutSeconds)
            throw Failure(FailureCode::BadFileMode,
                          QStringLiteral("The setting printer/timeout must be a number of "
                                         "seconds from 1 to %1, not \"%2\"")
                              .arg(maxTimeoutSeconds)
                              .arg(timeout));
        s.timeoutMs = seconds * 1000;
    }
    return s;
}

// Both branches end each line with CR LF and replace control characters, so no line of text can
// carry a printer command; commands are added by receiptPrinterBytes.
QByteArray encodeForPrinter(const QStringList &lines, PrinterCodePage codePage)
{
    if (codePage == PrinterCodePage::Windows1250)
        return encodePrintout(lines);

    QByteArray bytes;
    for (const QString &line : lines) {
        for (const QChar ch : withoutControls(line))
            bytes.append(cp852Byte(ch.unicode()));
        bytes.append("\r\n");
    }
    return bytes;
}

QByteArray receiptPrinterBytes(const QStringList &lines, const ReceiptPrinterSettings &settings,
                               CashDrawer drawer, const QList<LineReplacement> &replacements)
{
    // ESC @ resets the printer, its chosen table included, so ESC t must follow it and come before
    // any text.
    QByteArray bytes("\x1b@");
    bytes.append("\x1bt");
    bytes.append(char(settings.codePageNumber));
    qsizetype from = 0;
    for (const LineReplacement &replacement : replacements) {
        // A line before from has already been put in the job, so an entry that is repeated or out
        // of order is skipped, as is one past the last line.
        if (replacement.line < from || replacement.line >= lines.size())
            continue;
        bytes.append(encodeForPrinter(lines.mid(from, replacement.line - from), settings.codePage));
        bytes.append(replacement.bytes);
        from = replacement.line + 1;
    }
    bytes.append(encodeForPrinter(lines.mid(from), settings.codePage));
    // Four lines clear the tear bar; GS V 66 0 feeds on to the knife and cuts partly, so
    // the receipt hangs until the cashier takes it.
    bytes.append("\x1b"
                 "d\x04");
    // The command ends in a zero byte, so its length is given: append() would otherwise stop
    // before the zero. The same holds for the drawer command below.
    if (settings.cut)
        bytes.append("\x1dVB\x00", 4);
    // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off, what cash drawers expect.
    if (drawer == CashDrawer::Open && settings.drawer)
        bytes.append("\x1bp\x00\x19\xfa", 5);
    return bytes;
}

void sendToPrinter(const QString &port, const QByteArray &bytes, int timeoutMs)
{
    if (port.startsWith(u"tcp://", Qt::CaseInsensitive)) {
        const QUrl url(port, QUrl::StrictMode);
        // A network port may name a host and a port number but no path beyond "/", as the job goes
        // over a plain connection.
        if (!url.isValid() || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != u"/"))
            throw Failure(FailureCode::BadFileName,
                          QStringLiteral("Not a network printer address (tcp://host:9100): ") +
                              port);
        sendOverTcp(url, bytes, timeoutMs);
        return;
    }
#ifdef Q_OS_UNIX
    const QFileInfo info(port);
    // QFileInfo follows links, so a link outside /dev that leads to a device comes here too. A
    // name that does not exist yet goes on to writePrintoutBytes and becomes a new file.
    if (port.startsWith(u"/dev/") || (info.exists() && !info.isFile())) {
        writeToDevice(port, bytes, timeoutMs);
        return;
    }
#endif
    writePrintoutBytes(port, bytes, QStringLiteral("printer/port"));
}

void printOnReceiptPrinter(const QStringList &lines, CashDrawer drawer,
                           const QList<LineReplacement> &replacements)
{
    // The settings are read for each job, so a change counts from the next one. The job is
    // complete before sending starts, so a wrong setting or a failed encoding sends nothing to the
    // printer.
    const ReceiptPrinterSettings settings = ReceiptPrinterSettings::fromSettings();
    sendToPrinter(settings.port, receiptPrinterBytes(lines, settings, drawer, replacements),
                  settings.timeoutMs);
}

} // namespace zazo
