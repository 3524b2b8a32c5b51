/*
 * Builds the fixed-width lines that printouts share and sums the sale along the way.
 * itemsAndTotals drives it: each item goes through VatSummary::add, saleLineTexts prints the
 * amounts that come back, and after the last item the sums are read for the payable line and the
 * VAT summary. The sums are right only when each line is added once and before total() or
 * summaryLine() is asked.
 */
#include "till/salelines.h"

#include "data/failure.h"
#include "data/regional.h"
#include "data/vat.h"

namespace zazo::printout {

namespace {

using regional::alignAt;
using regional::fixedField;
using regional::formatNumber;

// A number with its pattern, right-aligned by `width` "@" signs and then held in a field:
// a longer text loses its last characters, as the printer column allows no more.
QString numberField(double value, QStringView pattern, int width, int fieldWidth)
{
    // With width 10 and field 11, 2.3 becomes six spaces and "2,30", and the field then brings it
    // to eleven characters.
    return fixedField(alignAt(formatNumber(value, pattern), QString(width, u'@')), fieldWidth);
}

QString numberField(double value, QStringView pattern, int width)
{
    return numberField(value, pattern, width, width);
}

constexpr QStringView valuePattern = u"######0.00";
constexpr int amountWidth = 10;

} // namespace

void requireItems(const QList<SaleLine> &items)
{
    // Callers run this first, because itemsAndTotals accepts an empty list and would print zero
    // totals.
    if (items.isEmpty())
        throw Failure(FailureCode::NoCurrentRecord,
                      QStringLiteral("Either BOF or EOF is True, or the current record has "
                                     "been deleted."));
}

QString spacer()
{
    return QStringLiteral(" ");
}

QString rule(int width)
{
    return QString(width, u'-');
}

QString amountField(double amount)
{
    return numberField(amount, valuePattern, amountWidth);
}

QString receiptNumberLine(int documentNumber, int receiptNumber)
{
    return u"Racun broj " + regional::numberText(documentNumber) + u'/' +
           regional::numberText(receiptNumber);
}

QString placeDateTimeLine(const QString &town, const QDate &date, const QTime &timeOfDay)
{
    return town + u", " + regional::dateText(date) + QString(12, u' ') +
           regional::timeText(timeOfDay);
}

VatSummary::VatSummary(int valueFieldWidth)
    : m_valueFieldWidth(valueFieldWidth)
    , m_rateField(2, u' ')
{}

VatSummary::LineAmounts VatSummary::add(const SaleLine &line)
{
    // A quantity of 0.333 at 1.00 adds 0.333 to the total, while its VAT comes from the printed
    // 0,33. Three such lines each print 0,33, yet the total prints 1,00.
    const double value = line.quantity * line.unitPrice;
    LineAmounts amounts;
    amounts.valueField = numberField(value, valuePattern, amountWidth, m_valueFieldWidth);
    // The field always starts with the pattern's digits, even when cut.
    const double printed = regional::parseNumber(amounts.valueField).value_or(0.0);
    amounts.vat = vat::vatContained(printed, line.rate());
    m_total += value;
    m_vat += amounts.vat;
    m_rateField = fixedField(regional::float8Text(line.rate()), 2);
    return amounts;
}

QString VatSummary::summaryLine() const
{
    // Net is the total less the VAT, not a sum of its own: 2,30 less 0,33 leaves 1,97.
    return m_rateField + u' ' + amountField(net()) + u' ' + amountField(m_vat) + u"   " +
           amountField(m_total);
}

QStringList saleLineTexts(const SaleLine &line, const VatSummary::LineAmounts &amounts)
{
    // 13 + 1 + 22 + 1 + 3 characters fill the forty of the rule.
    const QString article = fixedField(line.code, 13) + u' ' + fixedField(line.name, 22) + u' ' +
                            fixedField(line.unit, 3);
    // Fields of 2, 7, 8, 8 and 10 with four blanks make 39 characters. The value is held to ten
    // again because a summary made for a wider field hands over a longer text.
    const QString figures = numberField(line.rate(), u"#0", 2) + u' ' +
                            numberField(amounts.vat, u"###0.00", 7) + u' ' +
                            numberField(line.quantity, u"####0.00", 8) + u' ' +
                            numberField(line.unitPrice, u"####0.00", 8) + u' ' +
                            fixedField(amounts.valueField, amountWidth);
    return {article, figures, rule(receiptRuleWidth)};
}

QStringList receiptHead(const SellerDetails &seller, int documentNumber, int receiptNumber,
                        const QDate &date, const QTime &timeOfDay, QStringView figuresHeading)
{
    // An empty seller text still takes its line, so the head keeps eleven lines.
    return {seller.town,
            seller.address,
            seller.vatNumber,
            seller.vatNote,
            receiptNumberLine(documentNumber, receiptNumber),
            placeDateTimeLine(seller.town, date, timeOfDay),
            spacer(),
            rule(receiptRuleWidth),
            QStringLiteral("Sifra artikla Naziv artikla         j.m."),
            figuresHeading.toString(),
            rule(receiptRuleWidth)};
}

QStringList itemsAndTotals(const QList<SaleLine> &items, QStringView payableCaption)
{
    QStringList lines;
    VatSummary summary(amountWidth);
    for (const SaleLine &item : items)
        lines += saleLineTexts(item, summary.add(item));
    // Fifteen blanks, the fifteen characters of "Za platiti (KM)" and ten for the amount end level
    // with the rule.
    lines << QString(15, u' ') + payableCaption + amountField(summary.total()) << spacer()
          << spacer() << QStringLiteral("%Pdv   Vr.bez pdv  Izn.pdv.  Vr.sa pdv")
          << rule(receiptRuleWidth) << summary.summaryLine() << rule(receiptRuleWidth) << spacer();
    return lines;
}

} // namespace zazo::printout
