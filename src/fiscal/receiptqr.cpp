#include "fiscal/receiptqr.h"

#include "data/failure.h"
#include "data/settings.h"

#include <QSettings>

#include <qrencode.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

namespace {

// Dots per module: a code of a verification address (about 70 modules) fits the 384
// dots of a 58 mm printer at 4, and reads from a phone at arm's length.
constexpr int moduleDots = 4;

void appendLength(QByteArray &bytes, int length)
{
    bytes.append(char(length & 0xFF));
    bytes.append(char((length >> 8) & 0xFF));
}

// GS ( k: model 2, module size, error correction M, the data, then print it.
QByteArray commandBytes(const QByteArray &text)
{
    QByteArray bytes;
    bytes.append("\x1d(k\x04\x00\x31\x41\x32\x00", 9);
    bytes.append("\x1d(k\x03\x00\x31\x43", 7);
    bytes.append(char(moduleDots));
    bytes.append("\x1d(k\x03\x00\x31\x45\x31", 8);
    bytes.append("\x1d(k", 3);
    appendLength(bytes, int(text.size()) + 3);
    bytes.append("\x31\x50\x30", 3);
    bytes.append(text);
    bytes.append("\x1d(k\x03\x00\x31\x51\x30", 8);
    return bytes;
}

// GS v 0: the code drawn by libqrencode, one bit per dot, a quiet zone of four modules.
QByteArray imageBytes(const QByteArray &text)
{
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        throw Failure(FailureCode::DeviceIo, u"QR kod adrese za provjeru nije napravljen"_s);
    const int quiet = 4;
    const int modules = code->width + 2 * quiet;
    const int dots = modules * moduleDots;
    const int rowBytes = (dots + 7) / 8;
    QByteArray bytes("\x1dv0\x00", 4);
    appendLength(bytes, rowBytes);
    appendLength(bytes, dots);
    for (int y = 0; y < dots; ++y) {
        QByteArray row(rowBytes, '\0');
        const int moduleY = y / moduleDots - quiet;
        for (int x = 0; x < dots; ++x) {
            const int moduleX = x / moduleDots - quiet;
            if (moduleX < 0 || moduleY < 0 || moduleX >= code->width || moduleY >= code->width)
                continue;
            if (code->data[moduleY * code->width + moduleX] & 1)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        bytes.append(row);
    }
    return bytes;
}

} // namespace

QrOutput qrOutputFromSettings()
{
    const QString value =
        AppSettings::store().value(u"printer/qr"_s, u"command"_s).toString().trimmed().toLower();
    if (value == u"command")
        return QrOutput::Command;
    if (value == u"image")
        return QrOutput::Image;
    throw Failure(FailureCode::BadFileMode,
                  u"The setting printer/qr must be command or image, not \""_s + value + u'"');
}

QByteArray qrPrinterBytes(const QByteArray &text, QrOutput output)
{
    QByteArray bytes("\x1b\x61\x01", 3);
    bytes.append(output == QrOutput::Command ? commandBytes(text) : imageBytes(text));
    bytes.append("\n\x1b\x61\x00", 4);
    return bytes;
}

} // namespace zazo::fiscal
