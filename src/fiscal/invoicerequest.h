#pragma once

#include "fiscal/outbox.h"
#include "till/receipttext.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zazo::fiscal {

struct InvoiceItem
{
    QString name;
    double quantity = 0; // up to 3 decimals
    double unitPrice = 0;
    double totalAmount = 0;
    QString label;
};

// The document sent to the processor: built from the receipt's stored lines.
struct InvoiceRequest
{
    InvoiceType invoiceType = InvoiceType::Normal;
    TransactionType transactionType = TransactionType::Sale;
    QString cashier;       // the signed-in operator's name
    QString invoiceNumber; // the till's own number, "BrDok/BrBlok"
    PaymentMethod payment = PaymentMethod::Cash;
    QList<InvoiceItem> items;
    // A refund or a copy refers to the original: its fiscal number and processor time.
    QString referentDocumentNumber;
    QString referentDocumentDateTime;
    QString buyerId;

    double total() const;
    QByteArray json() const;
};

// TaxCore's payment type of each of the till's payment kinds.
int paymentType(PaymentMethod method);

} // namespace zazo::fiscal
