#include "reports/receiptcopy.h"

#include "data/recordset.h"
#include "reports/reportqueries.h"
#include "till/receiptstore.h"

namespace zazo::reports {

using printout::amountField;
using printout::rule;
using printout::spacer;

ReceiptCopy ReceiptCopy::read(const QSqlDatabase &db, const QString &document,
                              const QString &receipt)
{
    RecordSet lines =
        RecordSet::open(db, queries::receiptCopy(), queries::receiptParameters(document, receipt));
    ReceiptCopy copy;
    copy.documentNumber = lines.int16(QStringLiteral("BrDok"));
    copy.receiptNumber = lines.int16(QStringLiteral("BrBlok"));
    if (!lines.isNull(QStringLiteral("Datum")))
        copy.date = lines.date(QStringLiteral("Datum"));
    for (; !lines.eof(); lines.moveNext()) {
        printout::SaleLine line;
        line.code = lines.text(QStringLiteral("SifArt"));
        line.name = lines.text(QStringLiteral("NazArt"));
        line.unit = lines.text(QStringLiteral("JedMjere"));
        line.quantity = lines.float4(QStringLiteral("Kolicina"));
        line.unitPrice = lines.float4(QStringLiteral("CijenaJed"));
        line.catalogueRate = lines.float8(QStringLiteral("StopaPDV"));
        copy.items.append(line);
    }
    return copy;
}

QStringList ReceiptCopy::printedLines() const
{
    printout::requireItems(items);
    QStringList lines{seller.name,
                      seller.town,
                      seller.address,
                      seller.vatNumber,
                      seller.vatNote,
                      printout::receiptNumberLine(documentNumber, receiptNumber),
                      printout::placeDateTimeLine(seller.town, date, timeOfDay),
                      spacer(),
                      rule(printout::receiptRuleWidth),
                      QStringLiteral("Sifra artikla Naziv artikla         j.m."),
                      QStringLiteral("%Pdv Izn.pdv. Kolicina Cijena Vrijednost"),
                      rule(printout::receiptRuleWidth)};

    printout::VatSummary summary(10);
    for (const printout::SaleLine &item : items)
        lines += printout::saleLineTexts(item, summary.add(item));

    lines << u"               Za platiti (km)" + amountField(summary.total()) << spacer()
          << spacer() << QStringLiteral("%Pdv   Vr.bez pdv  Izn.pdv.  Vr.sa pdv")
          << rule(printout::receiptRuleWidth) << summary.summaryLine()
          << rule(printout::receiptRuleWidth) << spacer()
          << QStringLiteral("           HVALA NA POSJETI !       ");
    for (int i = 0; i < 6; ++i)
        lines << spacer();
    return lines;
}

QStringList ReceiptCopy::text() const
{
    return printedLines() << copyEndSequence.toString();
}

printout::SellerDetails readSellerDetails(const QSqlDatabase &db)
{
    const till::SellerDetails row = till::readSeller(db);
    return {row.sifra, row.naziv, row.mjesto, row.adresa, row.pdvBroj, row.nemaPdv};
}

} // namespace zazo::reports
