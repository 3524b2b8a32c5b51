#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zazo::fiscal {

// One tax of a signed document, as the processor computed it.
struct TaxAmount
{
    QString label;
    QString categoryName;
    double rate = 0;
    double amount = 0;
};

// What the till reads of a processor's answer to a signed document. The answer itself is
// kept verbatim; this is only its reading.
struct IssuedDocument
{
    QString invoiceNumber; // requestedBy-signedBy-counter: the fiscal number
    QString sdcDateTime;   // the processor's time, as it wrote it
    QString counter;       // invoiceCounter, with its extension
    QString journal;       // the fiscal block's text, CR LF lines
    QString verificationUrl;
    double totalAmount = 0;
    QList<TaxAmount> taxItems;

    // The journal's lines, without line ends, exactly as returned.
    QStringList journalLines() const;

    // Nothing for a body that is no signed document (no fiscal number or no journal).
    static std::optional<IssuedDocument> read(const QByteArray &answer);
};

} // namespace zazo::fiscal
