#pragma once

#include <QStringList>

namespace zazo {

// Writes a printout (receipt, closing report) the way writePrintoutFile does, but into a
// file beside the old one, of this process alone (partfiles.h), that then takes its place, so a
// write that fails part-way leaves the last good printout whole instead of a truncated one. A
// device (a printer port under /dev, a pipe) is written directly, as it cannot be replaced. Throws
// Failure with the file codes; the partly written file is removed.
void replacePrintoutFile(const QString &path, const QStringList &lines);

} // namespace zazo
