#pragma once

#include <QStringList>

namespace zazo {

// Printouts (receipts, the closing report, shelf labels, receipt copies for the
// printer) are Windows-1250 text with CR LF after every line, written in one go to a
// file or a device that is replaced each time. Failures throw Failure with the file
// and device codes the error reporter knows.
QByteArray encodePrintout(const QStringList &lines);
void writePrintoutFile(const QString &path, const QStringList &lines);
// Writes already encoded bytes, for devices that take control sequences as well.
void writePrintoutBytes(const QString &path, const QByteArray &bytes);

} // namespace zazo
