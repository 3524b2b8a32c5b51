/*
 * Lays out a shelf label as seven text lines, framed by two rules of 35 dashes, with blank lines
 * around the name.
 */
#include "catalogue/shelflabel.h"

#include "data/regional.h"

namespace zazo {

QStringList shelfLabelLines(const QString &code, const QString &unit, const QString &name,
                            double priceWithVat)
{
    const QString rule(35, u'-');
    const QString price =
        regional::alignAt(regional::formatNumber(priceWithVat, u"####0.00"), u"@@@@@@@@");
    return {rule, code + u"  " + unit, QString(), name, QString(), u"Cijena Sa PDV" + price, rule};
}

} // namespace zazo
