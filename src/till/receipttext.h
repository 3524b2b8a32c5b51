#pragma once

#include "till/salelines.h"

namespace zazo {

// In the order of the payment kinds (data/paymentkinds.h).
enum class PaymentMethod { Cash, Card, Cheque, Transfer };

// The word the receipt prints: "Gotovina", "Kartica", "Cek", "Virman".
QString paymentWord(PaymentMethod method);

// The two firm lines at the top of the receipt; another shop sets its own under
// receipt/firm and receipt/outlet.
struct ReceiptHeading
{
    QString firm = QStringLiteral("Dodarez ud avidizovizad KORVEL dd");
    QString outlet = QStringLiteral("       MOTEL ZAVLIC");

    static ReceiptHeading fromSettings();
};

// The text of one receipt, filled by the till from the stored lines of the receipt and
// from the window.
struct ReceiptText
{
    ReceiptHeading heading;
    printout::SellerDetails seller;
    int documentNumber = 0; // BrDok and BrBlok of the first line read
    int receiptNumber = 0;
    QDate date;      // Datum of the first line read; a null date prints nothing
    QTime timeOfDay; // when the receipt is printed
    QString operatorName;
    PaymentMethod payment = PaymentMethod::Cash;
    // The paid amount and the change as the window shows them; with no paid amount the
    // line of both is left out. A text that is not a number prints as it is.
    QString paidText;
    QString changeText;
    QList<printout::SaleLine> items; // in the order read

    // A fiscal receipt: the processor's fiscal block takes the place of the items and
    // totals, exactly as returned, with the verification address under it (where the
    // printer prints its QR code).
    struct FiscalBlock
    {
        QStringList journal;
        QString verificationUrl;

        // The first headLines of a printout's head, then the block.
        QStringList under(const QStringList &head, int headLines) const;
    };
    std::optional<FiscalBlock> fiscal;

    // The line of a fiscal receipt that holds the verification address.
    int verificationLine() const;

    // The lines of the printout, without line ends. Throws Failure(NoCurrentRecord) when
    // there is no item, as a receipt without lines must not be printed, and
    // Failure(DivisionByZero) for a rate of -100.
    QStringList text() const;
};

} // namespace zazo
