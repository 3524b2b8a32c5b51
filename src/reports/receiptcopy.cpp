/*
 * Builds the text of a receipt copy in two stages: read fills numbers, date and items from the
 * stored lines, and printedLines lays them out once the caller has added seller and time. When the
 * caller also sets fiscal, its block takes the place of the items and totals. text appends the
 * closing control sequence.
 */
#include "reports/receiptcopy.h"

#include "data/recordset.h"
#include "reports/reportqueries.h"
#include "till/receiptstore.h"

namespace zazo::reports {

using printout::spacer;

ReceiptCopy ReceiptCopy::read(const QSqlDatabase &db, const QString &document,
                              const QString &receipt)
{
    RecordSet lines =
        RecordSet::open(db, queries::receiptCopy(), queries::receiptParameters(document, receipt));
    ReceiptCopy copy;
    // Taken from the first line before the loop, which starts at that same line because nothing
    // has moved on yet.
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

// The seller's name and the head's lines down to the spacer before the item headings.
constexpr int fiscalHeadLines = 1 + 7;

int ReceiptCopy::verificationLine() const
{
    // Counted from 0: with a journal of 20 lines the head fills 0 to 7, the journal 8 to 27, and
    // the result is 28.
    return fiscal ? fiscalHeadLines + int(fiscal->journal.size()) : -1;
}

QStringList ReceiptCopy::printedLines() const
{
    printout::requireItems(items);
    QStringList lines{seller.name};
    lines += printout::receiptHead(seller, documentNumber, receiptNumber, date, timeOfDay,
                                   u"%Pdv Izn.pdv. Kolicina Cijena Vrijednost");
    if (fiscal) {
        lines = fiscal->under(lines, fiscalHeadLines);
    } else {
        lines += printout::itemsAndTotals(items, u"Za platiti (km)");
    }
    lines << QStringLiteral("           HVALA NA POSJETI !       ");
    // These lines come after the fiscal block, so their number does not shift the index from
    // verificationLine.
    for (int i = 0; i < 6; ++i)
        lines << spacer();
    return lines;
}

QStringList ReceiptCopy::text() const
{
    return printedLines() << copyEndSequence.toString();
}

} // namespace zazo::reports
