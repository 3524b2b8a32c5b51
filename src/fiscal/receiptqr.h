#pragma once

#include <QByteArray>

namespace zazo::fiscal {

// How the receipt printer gets the QR code of the verification address (printer/qr):
// its own QR command, ESC/POS GS ( k model 2, or, for a printer without it, a raster
// image drawn by the till.
enum class QrOutput { Command, Image };

// Reads printer/qr ("command" by default, or "image"). Throws Failure(BadFileMode) for
// another value.
QrOutput qrOutputFromSettings();

// The bytes that print the code centred, the printer left-aligned after it.
QByteArray qrPrinterBytes(const QByteArray &text, QrOutput output);

} // namespace zazo::fiscal
