/*
 * Builds the closing report of one document as a list of text lines. The heading comes from the
 * settings store, and the sums are worked out afresh from the sale lines on each call, so total
 * and text agree as long as the lines stay the same. The text runs from heading through the VAT
 * summary to the optional fiscal and journal parts.
 */
#include "till/closingreport.h"

#include "data/regional.h"
#include "data/settings.h"

#include <QSettings>

namespace zazo {

ClosingHeading ClosingHeading::fromSettings()
{
    // The member initialisers in ClosingHeading serve as the fallbacks: a key that is not in the
    // store leaves its default, while a key stored as empty text gives an empty line.
    const ClosingHeading defaults;
    QSettings &store = AppSettings::store();
    ClosingHeading heading;
    heading.firm = store.value(QStringLiteral("closing/firm"), defaults.firm).toString();
    heading.taxNumber =
        store.value(QStringLiteral("closing/taxNumber"), defaults.taxNumber).toString();
    return heading;
}

printout::VatSummary ClosingReport::summary() const
{
    // The value of a line stands in a field of eleven here, one wider than on the receipt.
    printout::VatSummary summary(11);
    for (const printout::SaleLine &item : items)
        summary.add(item);
    return summary;
}

double ClosingReport::total() const
{
    return summary().total();
}

QStringList ClosingReport::text() const
{
    // This stands first so that a document without lines throws before a summary of nothing is
    // printed.
    printout::requireItems(items);
    using printout::rule;
    using printout::spacer;
    using regional::numberText;

    const printout::VatSummary summary = this->summary();

    QStringList lines{heading.firm,
                      seller.town,
                      seller.address,
                      heading.taxNumber,
                      seller.vatNote,
                      u"Zakljucak za dokument broj " + numberText(documentNumber),
                      printout::placeDateTimeLine(seller.town, date, timeOfDay),
                      spacer(),
                      rule(printout::closingRuleWidth),
                      QStringLiteral("Pdv   Iznos(KM)   Iznos(KM)  Iznos(KM)"),
                      QStringLiteral(" %     bez pdv      pdv       sa pdv"),
                      rule(printout::closingRuleWidth),
                      summary.summaryLine(),
                      rule(printout::closingRuleWidth),
                      spacer(),
                      u"Racuni" + numberText(documentNumber) + u"1 -" + numberText(documentNumber) +
                          numberText(lastReceiptNumber)};
    // The map yields its labels in ascending order, so the printed order does not depend on which
    // receipt brought a label first.
    if (fiscalTotals) {
        lines << spacer() << QStringLiteral("Fiskalni porez po oznakama (KM)");
        for (const auto &[label, amount] : *fiscalTotals)
            lines << regional::alignAt(label, u"@@@@@@") + printout::amountField(amount);
    }
    if (!journalHead.isEmpty())
        lines << u"Dnevnik: " + journalHead.left(16);
    for (int i = 0; i < 7; ++i)
        lines << spacer();
    return lines;
}

} // namespace zazo
