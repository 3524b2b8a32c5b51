/*
 * Serializes an invoice into the compact JSON body sent to the processor. Amounts and quantities
 * are rounded as they are written, and the single payment entry carries the total of the items, so
 * payment and lines come from the same figures.
 */
#include "fiscal/invoicerequest.h"

#include "data/paymentkinds.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

namespace {

double rounded(double value, int decimals)
{
    // Halves go away from zero; 2.346 at 2 decimals becomes 234.6, then 235, then 2.35.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

int paymentType(PaymentMethod method)
{
    // The enum's value is the index into paymentKinds, so the table's order must follow
    // PaymentMethod.
    return paymentKinds.at(static_cast<size_t>(method)).fiscalPaymentType;
}

double InvoiceRequest::total() const
{
    double sum = 0;
    for (const InvoiceItem &item : items)
        sum += item.totalAmount;
    // Rounding the sum removes binary residue: 0.1 + 0.2 is sent as 0.3.
    return rounded(sum, 2);
}

QByteArray InvoiceRequest::json() const
{
    QJsonArray itemArray;
    // The line total is sent as given, not recomputed from quantity and unit price.
    for (const InvoiceItem &item : items)
        itemArray.append(QJsonObject{{u"name"_s, item.name},
                                     {u"quantity"_s, rounded(item.quantity, 3)},
                                     {u"unitPrice"_s, rounded(item.unitPrice, 2)},
                                     {u"totalAmount"_s, rounded(item.totalAmount, 2)},
                                     {u"labels"_s, QJsonArray{item.label}}});
    // The enums' numeric values go out as they are, a refund as 1, so renumbering them would
    // change the document's meaning.
    QJsonObject object{
        {u"invoiceType"_s, static_cast<int>(invoiceType)},
        {u"transactionType"_s, static_cast<int>(transactionType)},
        {u"cashier"_s, cashier},
        {u"invoiceNumber"_s, invoiceNumber},
        {u"payment"_s,
         QJsonArray{QJsonObject{{u"amount"_s, total()}, {u"paymentType"_s, paymentType(payment)}}}},
        {u"items"_s, itemArray},
        {u"options"_s,
         QJsonObject{{u"omitQRCodeGen"_s, u"1"_s}, {u"omitTextualRepresentation"_s, u"0"_s}}},
    };
    // The number decides for both fields; without it the keys are left out rather than sent empty.
    if (!referentDocumentNumber.isEmpty()) {
        object.insert(u"referentDocumentNumber"_s, referentDocumentNumber);
        object.insert(u"referentDocumentDT"_s, referentDocumentDateTime);
    }
    if (!buyerId.isEmpty())
        object.insert(u"buyerId"_s, buyerId);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace zazo::fiscal
