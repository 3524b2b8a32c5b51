#include "till/receipttext.h"

#include "data/paymentkinds.h"
#include "data/regional.h"
#include "data/settings.h"

#include <QSettings>

namespace zazo {

namespace {

using printout::spacer;

// The paid amount and the change are texts of the window; one that does not read as a
// number keeps its own text, right-aligned like the rest.
QString windowAmount(const QString &text)
{
    // "5" becomes "5,00" behind three spaces, seven characters in all.
    const std::optional<double> value = regional::parseNumber(text);
    return regional::alignAt(value ? regional::formatNumber(*value, u"###0.00") : text, u"@@@@@@@");
}

} // namespace

QString paymentWord(PaymentMethod method)
{
    // The enum value is the index: Cheque is 2 and takes the third entry.
    return paymentKinds.at(static_cast<size_t>(method)).receiptWord.toString();
}

ReceiptHeading ReceiptHeading::fromSettings()
{
    // Each key falls back on its own, so a shop may set just one of the two.
    const ReceiptHeading defaults;
    QSettings &store = AppSettings::store();
    ReceiptHeading heading;
    heading.firm = store.value(QStringLiteral("receipt/firm"), defaults.firm).toString();
    heading.outlet = store.value(QStringLiteral("receipt/outlet"), defaults.outlet).toString();
    return heading;
}

// The firm lines and the seller's head above the fiscal block: the head's lines down to
// the spacer before the item headings.
constexpr int fiscalHeadLines = 3 + 7;

QStringList ReceiptText::FiscalBlock::under(const QStringList &head, int headLines) const
{
    return head.mid(0, headLines) + journal + QStringList{verificationUrl};
}

int ReceiptText::verificationLine() const
{
    return fiscal ? fiscalHeadLines + int(fiscal->journal.size()) : -1;
}

QStringList ReceiptText::text() const
{
    printout::requireItems(items);
    QStringList lines{heading.firm, spacer(), heading.outlet};
    lines += printout::receiptHead(seller, documentNumber, receiptNumber, date, timeOfDay,
                                   u"%Pdv Izn.pdv. Kolicina Cijena Vrijednost(KM)");
    if (fiscal) {
        lines = fiscal->under(lines, fiscalHeadLines);
    } else {
        lines += printout::itemsAndTotals(items, u"Za platiti (KM)");
    }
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
