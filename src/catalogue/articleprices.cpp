/*
 * Turns the text of one price field and the rate into the text of the other, and stored numbers
 * into field text. A text that does not parse throws out of the helpers to the caller.
 */
#include "catalogue/articleprices.h"

#include "data/recordset.h"
#include "data/regional.h"
#include "data/vat.h"

#include <cmath>

namespace zazo::prices {

QString withVatText(const QString &priceWithoutVat, const QString &rate)
{
    const float r = textToFloat4(rate);
    const float b = textToFloat4(priceWithoutVat);
    return regional::money(vat::priceWithVat(b, r));
}

QString withoutVatText(const QString &priceWithVat, const QString &rate)
{
    const float s = textToFloat4(priceWithVat);
    const double r = textToDouble(rate);
    return regional::float4Text(vat::priceWithoutVat(s, r));
}

QString storedNumberText(const QVariant &value)
{
    if (value.isNull())
        return {};
    const double number = value.toDouble();
    // Infinity and NaN give an empty text, as null does.
    if (!std::isfinite(number))
        return {};
    return regional::fitsFloat4(number) ? regional::float4Text(static_cast<float>(number))
                                        : regional::float8Text(number);
}

} // namespace zazo::prices
