#pragma once

#include <QByteArray>
#include <QStringList>

namespace zazo {

// Where receipts go: always to the receipt file, and with Printer also to the receipt
// printer as ESC/POS bytes (setting receipt/output, "file" or "printer").
enum class ReceiptOutput { File, Printer };

// The code pages receipt printers of the shops offer for Bosnian text.
enum class PrinterCodePage { Windows1250, Cp852 };

enum class CashDrawer { Keep, Open };

struct ReceiptPrinterSettings
{
    QString port;                                            // printer/port
    PrinterCodePage codePage = PrinterCodePage::Windows1250; // printer/codepage
    int codePageNumber = 45;                                 // printer/codepageNumber, ESC t n
    bool cut = true;                                         // printer/cut
    bool drawer = false;                                     // printer/drawer
    int timeoutMs = 5000; // printer/timeout, in whole seconds in the settings

    // Reads the printer/* keys. Brands number code pages differently; without
    // printer/codepageNumber the Epson numbers are used (45 for Windows-1250, 18 for
    // CP852). Throws Failure(BadFileMode) for a code page or number it does not know, or a
    // timeout that is not 1 to 300 seconds, so a typing error in the settings is shown
    // instead of printing the wrong letters.
    static ReceiptPrinterSettings fromSettings();
};

// Reads receipt/output. Throws Failure(BadFileMode) for a value it does not know.
ReceiptOutput receiptOutput();
// The closing report and the shelf labels go to their files, and with Printer to the
// receipt printer too: closing/output and label/output, each as receipt/output when unset.
ReceiptOutput closingOutput();
ReceiptOutput labelOutput();

// The Epson ESC t number of a code page, the default when none is set.
int defaultCodePageNumber(PrinterCodePage codePage);

// The printout text in the code page, CR LF after every line, as the receipt file holds
// it. Characters the code page lacks, and control characters that the printer would take
// for commands, become "?".
QByteArray encodeForPrinter(const QStringList &lines, PrinterCodePage codePage);

// Printer commands that take the place of one line of the printout: a fiscal receipt's QR
// code stands where its receipt file holds the verification address.
struct LineReplacement
{
    qsizetype line = -1;
    QByteArray bytes;
};

// What goes to the printer for one printout: initialisation (ESC @), the code page
// (ESC t n), the text (with the replacements, in line order, in place of their lines), a feed, the
// cut (GS V) when set, and the drawer pulse (ESC p) when the drawer is asked to open and the
// setting allows it.
QByteArray receiptPrinterBytes(const QStringList &lines, const ReceiptPrinterSettings &settings,
                               CashDrawer drawer = CashDrawer::Keep,
                               const QList<LineReplacement> &replacements = {});

// Sends bytes to a printer port: a device path (/dev/usb/lp0), a file, or tcp://host[:port]
// for a network printer (port 9100 by default). A network printer has timeoutMs to accept
// the connection, to take each part of the bytes and then to answer a status request
// (DLE EOT 1): only its answer shows that it read the printout, as the network takes the
// bytes whether or not the printer reads them. A device has timeoutMs to take each part.
// Throws Failure: PrinterNotAnswering when a network printer does not take the bytes or
// answer in time, PrinterPortClosed when its address refuses the connection,
// DeviceUnavailable when a device or host is missing or a device does not take the bytes
// in time, DeviceIo when the sending breaks off, PermissionDenied, BadFileName for an
// empty or malformed port.
void sendToPrinter(const QString &port, const QByteArray &bytes, int timeoutMs = 5000);

// Prints on the receipt printer of the settings: receipts (with CashDrawer::Open for a
// cash payment) and the tax invoice's receipt copy. Throws Failure as above.
void printOnReceiptPrinter(const QStringList &lines, CashDrawer drawer = CashDrawer::Keep,
                           const QList<LineReplacement> &replacements = {});

} // namespace zazo
