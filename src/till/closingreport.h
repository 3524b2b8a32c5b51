#pragma once

#include "till/salelines.h"

#include <map>
#include <optional>

namespace zazo {

// The firm's name and its tax number at the top of the closing report; another shop sets
// its own under closing/firm and closing/taxNumber. The tax number is the firm's own, not
// the seller's VAT number.
struct ClosingHeading
{
    QString firm = QStringLiteral("VARMELIN doo");
    QString taxNumber = QStringLiteral("418093716254");

    static ClosingHeading fromSettings();
};

// The closing report of one document, filled by the till from every stored line of the
// document, read in the order of receipt and line numbers.
struct ClosingReport
{
    ClosingHeading heading;
    printout::SellerDetails seller; // town, address and VAT note are printed
    int documentNumber = 0;         // BrDok
    int lastReceiptNumber = 0;      // BrBlok of the last line read: the highest receipt
    QDate date;                     // Datum of the first line read
    QTime timeOfDay;                // when the document is closed
    // Only quantity, unit price and rates count: the report prints no item lines.
    QList<printout::SaleLine> items;
    // In fiscal mode: the taxes per tax label of the document's fiscal receipts, from the
    // processor's answers; printed after the report's own lines. Nothing outside it.
    std::optional<std::map<QString, double>> fiscalTotals;
    // The journal's head after the closing: when set (journal/printHead), its first 16 hex
    // digits are the report's last printed line.
    QString journalHead;

    // The lines of the printout, without line ends. Throws Failure(NoCurrentRecord) for a
    // document without lines, which has no report, and Failure(DivisionByZero) for a rate
    // of -100.
    QStringList text() const;
    // The value with VAT of every line, as the report's summary adds it.
    double total() const;

private:
    printout::VatSummary summary() const;
};

} // namespace zazo
