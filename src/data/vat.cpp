/*
 * Splits prices into net and VAT and back in double arithmetic; the catalogue's prices are then
 * narrowed through toFloat4(), and a zero divisor is refused in grossShare().
 */
#include "data/vat.h"

#include "data/failure.h"
#include "data/regional.h"

using namespace Qt::StringLiterals;

namespace zazo::vat {

namespace {

// The VAT share of a gross amount in per cent, rate × 100 ÷ (rate + 100).
double grossShare(double ratePercent)
{
    const double divisor = ratePercent + 100.0;
    if (divisor == 0.0)
        throw Failure(FailureCode::DivisionByZero, u"Division by zero"_s);
    // At 17 % this is 1700 ÷ 117 ≈ 14.53, so a gross 117.00 holds 17.00 of VAT.
    return ratePercent * 100.0 / divisor;
}

float toFloat4(double value)
{
    // Checked before the cast, since converting a double outside float's range is undefined in
    // C++.
    if (!regional::fitsFloat4(value))
        throw Failure(FailureCode::Overflow, u"Overflow"_s);
    return static_cast<float>(value);
}

} // namespace

double vatContained(double gross, double ratePercent)
{
    return grossShare(ratePercent) * gross / 100.0;
}

double vatPerUnit(double unitPrice, double ratePercent)
{
    return unitPrice * grossShare(ratePercent) / 100.0;
}

float priceWithoutVat(float priceWithVat, double ratePercent)
{
    const double price = priceWithVat;
    return toFloat4(price - price * grossShare(ratePercent) / 100.0);
}

float priceWithVat(float priceWithoutVat, double ratePercent)
{
    const double price = priceWithoutVat;
    // Nothing is divided by the rate here, so -100 passes and gives a price of 0.
    const float vat = toFloat4(price * static_cast<double>(toFloat4(ratePercent)) / 100.0);
    return toFloat4(price + static_cast<double>(vat));
}

} // namespace zazo::vat
