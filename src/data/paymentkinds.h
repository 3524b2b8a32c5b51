#pragma once

#include <QStringView>

#include <array>

namespace zazo {

// The four ways a receipt is paid, in the order the till offers them. Printing a receipt
// sets one flag column on each of its lines to 1 and the other three to 0; the payment
// report splits each line's value without VAT into one column per kind.
struct PaymentKind
{
    QStringView flagColumn;    // on Stavke
    QStringView receiptWord;   // printed on the receipt
    QStringView reportCaption; // heading of the report's column
    QStringView splitColumn;   // the report's value without VAT paid this way
    int fiscalPaymentType;     // TaxCore's paymentType on a fiscal receipt
};

inline constexpr std::array<PaymentKind, 4> paymentKinds{{
    {u"IznosGotovina", u"Gotovina", u"Gotovina", u"GVrBezPDV", 1},
    {u"IznosKartica", u"Kartica", u"Kartica", u"KVrBezPDV", 2},
    {u"IznosCek", u"Cek", u"Ček", u"CVrBezPDV", 3},
    {u"IznosVirman", u"Virman", u"Virman", u"VVrBezPDV", 4},
}};

} // namespace zazo
