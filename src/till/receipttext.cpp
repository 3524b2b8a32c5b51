#include "till/receipttext.h"

#include "data/regional.h"
#include "data/settings.h"

#include <QSettings>

namespace zazo {

namespace {

using printout::amountField;
using printout::rule;
using printout::spacer;

// The paid amount and the change are texts of the window; one that does not read as a
// number keeps its own text, right-aligned like the rest.
QString windowAmount(const QString &text)
{
    const std::optional<double> value = regional::parseNumber(text);
    return regional::alignAt(value ? regional::formatNumber(*value, u"###0.00") : text, u"@@@@@@@");
}

} // namespace

QString paymentWord(PaymentMethod method)
{
    switch (method) {
    case PaymentMethod::Cash:
        return QStringLiteral("Gotovina");
    case PaymentMethod::Card:
        return QStringLiteral("Kartica");
    case PaymentMethod::Cheque:
        return QStringLiteral("Cek");
    case PaymentMethod::Transfer:
        return QStringLiteral("Virman");
    }
    return {};
}

ReceiptHeading ReceiptHeading::fromSettings()
{
    const ReceiptHeading defaults;
    QSettings &store = AppSettings::store();
    ReceiptHeading heading;
    heading.firm = store.value(QStringLiteral("receipt/firm"), defaults.firm).toString();
    heading.outlet = store.value(QStringLiteral("receipt/outlet"), defaults.outlet).toString();
    return heading;
}

QStringList ReceiptText::text() const
{
    printout::requireItems(items);
    QStringList lines{heading.firm,
                      spacer(),
                      heading.outlet,
                      seller.town,
                      seller.address,
                      seller.vatNumber,
                      seller.vatNote,
                      printout::receiptNumberLine(documentNumber, receiptNumber),
                      printout::placeDateTimeLine(seller.town, date, timeOfDay),
                      spacer(),
                      rule(printout::receiptRuleWidth),
                      QStringLiteral("Sifra artikla Naziv artikla         j.m."),
                      QStringLiteral("%Pdv Izn.pdv. Kolicina Cijena Vrijednost(KM)"),
                      rule(printout::receiptRuleWidth)};

    printout::VatSummary summary(10);
    for (const printout::SaleLine &item : items)
        lines += printout::saleLineTexts(item, summary.add(item));

    lines << u"               Za platiti (KM)" + amountField(summary.total()) << spacer()
          << spacer() << QStringLiteral("%Pdv   Vr.bez pdv  Izn.pdv.  Vr.sa pdv")
          << rule(printout::receiptRuleWidth) << summary.summaryLine()
          << rule(printout::receiptRuleWidth) << spacer();
    if (!paidText.isEmpty())
        lines << u"Uplata(KM)" + windowAmount(paidText) + u"     Kusur(KM)" +
                     windowAmount(changeText);
    lines << spacer() << u"Operater: " + operatorName + u" - Zazo.1" << spacer()
          << u"Nacin placanja: " + paymentWord(payment) << spacer() << spacer()
          << QStringLiteral("           HVALA NA POSJETI !       ") << spacer() << spacer()
          << spacer() << spacer();
    return lines;
}

} // namespace zazo
