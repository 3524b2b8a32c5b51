#pragma once

#include <QStringList>

namespace zazo {

// The seven lines of a shelf label: code and unit, name, and the price with VAT
// right-aligned after its caption.
QStringList shelfLabelLines(const QString &code, const QString &unit, const QString &name,
                            double priceWithVat);

} // namespace zazo
