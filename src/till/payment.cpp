#include "till/payment.h"

#include "data/regional.h"

#include <cmath>

namespace zazo::till {

std::optional<QString> changeText(const QString &paid, const QString &total)
{
    const std::optional<double> paidAmount = regional::parseNumber(paid);
    const std::optional<double> totalAmount = regional::parseNumber(total);
    if (!paidAmount || !totalAmount)
        return std::nullopt;
    const double change = *paidAmount - *totalAmount;
    if (!std::isfinite(change))
        return std::nullopt;
    return regional::alignAt(regional::formatNumber(change, u"###0.00"), u"@@@@@@@");
}

} // namespace zazo::till
