/*
 * Reads the JSON body of a processor's answer into an IssuedDocument and cuts its journal into
 * lines; apart from the number and the journal, a missing or mistyped field simply becomes empty
 * or zero.
 */
#include "fiscal/fiscalanswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

QStringList IssuedDocument::journalLines() const
{
    // The pair \r\n stands before \r, so it counts as one line end; the other way round each pair
    // would split twice and put an empty line between the real ones.
    static const QRegularExpression lineEnd(u"\r\n|\n|\r"_s);
    QStringList lines = journal.split(lineEnd);
    // The journal's last line end ends a line, it does not start an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<IssuedDocument> IssuedDocument::read(const QByteArray &answer)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    IssuedDocument issued;
    issued.invoiceNumber = object.value(u"invoiceNumber"_s).toString();
    issued.journal = object.value(u"journal"_s).toString();
    // toString() gives an empty string for a missing or non-string value, so this test covers
    // those cases too.
    if (issued.invoiceNumber.isEmpty() || issued.journal.isEmpty())
        return std::nullopt;
    issued.sdcDateTime = object.value(u"sdcDateTime"_s).toString();
    issued.counter = object.value(u"invoiceCounter"_s).toString();
    issued.verificationUrl = object.value(u"verificationUrl"_s).toString();
    issued.totalAmount = object.value(u"totalAmount"_s).toDouble();
    for (const QJsonValue &item : object.value(u"taxItems"_s).toArray()) {
        const QJsonObject tax = item.toObject();
        // The braces fill TaxAmount by position and must follow its field order.
        issued.taxItems.append(
            {tax.value(u"label"_s).toString(), tax.value(u"categoryName"_s).toString(),
             tax.value(u"rate"_s).toDouble(), tax.value(u"amount"_s).toDouble()});
    }
    return issued;
}

} // namespace zazo::fiscal
