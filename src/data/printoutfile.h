#pragma once

#include <QStringList>

namespace zazo {

// Printouts (receipts, the closing report, shelf labels, receipt copies for the
// printer) are Windows-1250 text with CR LF after every line. Control characters (ESC,
// GS and the like, which would drive a printer the file is sent to) become "?", as do
// the characters the code page lacks.
QString withoutControls(const QString &line);
QByteArray encodePrintout(const QStringList &lines);

// Replaces the printout file at `path`, which the setting `setting` names: the new text
// is written beside it under a name of this process (partfiles.h) and then takes its
// place, so a write that fails part-way leaves the last good printout whole, and the file
// keeps its permissions. Only a regular file (or a new one) is written: a device, a pipe
// or a folder is refused, as is a link of another user, with a message that names the
// setting (FailureCode::UnsafePrintoutFile); a link of the till's own user is followed
// and stays. Other failures throw Failure with the file codes the error reporter knows.
void writePrintoutFile(const QString &path, const QStringList &lines, const QString &setting);
// The same for already encoded bytes (a receipt printer's port naming a file).
void writePrintoutBytes(const QString &path, const QByteArray &bytes, const QString &setting);

} // namespace zazo
