#pragma once

// VAT (PDV) arithmetic. Prices are stored with VAT and the rate is in per cent (17 for
// 17 %). Each function keeps the order of operations of the place it serves, since the
// printed cents depend on it. A rate of -100 would divide by zero: the functions that
// divide by (rate + 100) throw Failure(DivisionByZero) for it rather than pass on an
// infinity.
namespace zazo::vat {

// VAT contained in a gross amount, as the receipt and the closing report compute it:
// rate × 100 ÷ (rate + 100) × gross ÷ 100.
double vatContained(double gross, double ratePercent);

// VAT contained in one unit, as the report queries compute it:
// unitPrice × ((rate × 100) / (rate + 100)) / 100.
double vatPerUnit(double unitPrice, double ratePercent);

// The catalogue's price without VAT from the price with it: f = rate × 100 ÷ (rate + 100),
// then price − price × f ÷ 100 in doubles, rounded once to a 4-byte float.
// Throws Failure(Overflow) when the result does not fit a 4-byte float.
float priceWithoutVat(float priceWithVat, double ratePercent);

// The catalogue's price with VAT from the price without it, with the rate read as a 4-byte
// float: the VAT price × rate ÷ 100 rounded to a 4-byte float, then the price plus that
// VAT rounded again. Throws Failure(Overflow) when a step does not fit a 4-byte float.
float priceWithVat(float priceWithoutVat, double ratePercent);

} // namespace zazo::vat
