#pragma once

#include <QString>
#include <QVariant>

// The two price fields of article maintenance fill each other: leaving one writes the
// other. Both throw Failure(TypeMismatch) for a text that does not read as a number,
// Failure(Overflow) for a price beyond a 4-byte float and Failure(DivisionByZero) for a
// rate of -100.
namespace zazo::prices {

// The price with VAT in the money format, from the price without VAT (10 at 17 → 11,70).
QString withVatText(const QString &priceWithoutVat, const QString &rate);

// The price without VAT as plain text, from the price with VAT (11,70 at 17 → 10;
// 10 at 17 → 8,547009).
QString withoutVatText(const QString &priceWithVat, const QString &rate);

// A stored number (a counter, the rate, a price) as plain text, as the entry fields show
// it; empty for no value. A counter raised beyond a 4-byte float shows in full.
QString storedNumberText(const QVariant &value);

} // namespace zazo::prices
