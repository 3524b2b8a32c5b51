#pragma once

#include "till/receipttext.h"

#include <QSqlDatabase>

// The copy of a stored receipt that the tax invoice window prints on the receipt printer:
// the seller, the receipt's number and date, the three lines of every article and the VAT
// summary, as the receipt itself prints them.
namespace zazo::reports {

// ESC "d0", the control sequence that ends the copy's text: on the receipt printers the
// copy was made for it cuts the paper. Printing through printOnReceiptPrinter, which feeds
// and cuts as the printer's settings say, leaves it out (see printedLines).
inline constexpr QStringView copyEndSequence = u"\x1b"
                                               u"d0";

struct ReceiptCopy
{
    printout::SellerDetails seller; // the row '1' of Prodavac, not the seller of the lines
    int documentNumber = 0;         // BrDok, BrBlok and Datum of the first line
    int receiptNumber = 0;
    QDate date;                      // a line without a date prints none
    QTime timeOfDay;                 // when the copy is printed
    QList<printout::SaleLine> items; // in line-number order
    // In fiscal mode: the fiscal Copy's block from the processor, in place of the items.
    std::optional<ReceiptText::FiscalBlock> fiscal;

    // The line of a fiscal copy that holds the verification address.
    int verificationLine() const;

    // The lines of the stored receipt named by its numbers as typed (compared as text);
    // seller and time are left to the caller. Throws Failure: InvalidUseOfNull for a line
    // whose article is no longer in the catalogue (no name, unit or rate to print),
    // NoCurrentRecord when the receipt has no line.
    static ReceiptCopy read(const QSqlDatabase &db, const QString &document,
                            const QString &receipt);

    // What the printer prints, without line ends. Throws Failure(NoCurrentRecord) without
    // items.
    QStringList printedLines() const;
    // The copy's whole text: the printed lines and copyEndSequence.
    QStringList text() const;
};

} // namespace zazo::reports
