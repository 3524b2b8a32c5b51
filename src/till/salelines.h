#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// Pieces that the receipt, the receipt copy for the printer and the closing report print
// alike: the seller, the three text lines of an article, the VAT sums and their summary.
namespace zazo::printout {

// The seller row ('1' of Prodavac) as the windows keep it, each text possibly empty.
struct SellerDetails
{
    QString code;      // Sifra
    QString name;      // Naziv
    QString town;      // Mjesto
    QString address;   // Adresa
    QString vatNumber; // PDVBroj
    QString vatNote;   // NemaPDV
};

// One stored receipt line joined to its article, as read for printing.
struct SaleLine
{
    QString code;         // Stavke.SifArt
    QString name;         // Artikal.NazArt; empty when the article is no longer in the catalogue
    QString unit;         // Artikal.JedMjere; likewise
    double quantity = 0;  // Stavke.Kolicina, negative for storno
    double unitPrice = 0; // Stavke.CijenaJed
    // Artikal.StopaPDV at printing time; nothing when the article is gone, and then the
    // rate copied onto the line when it was entered stands in for it.
    std::optional<double> catalogueRate;
    double storedRate = 0; // Stavke.StopaPDV

    double rate() const { return catalogueRate.value_or(storedRate); }
};

// A printout is made of stored lines: none left (all dropped, or the document empty)
// throws Failure(NoCurrentRecord), as reading the first of them would.
void requireItems(const QList<SaleLine> &items);

inline constexpr int receiptRuleWidth = 40;
inline constexpr int closingRuleWidth = 39;

QString spacer();
QString rule(int width);

// An amount of the totals: "######0.00" right-aligned in a field of ten.
QString amountField(double amount);

// Number text of both numbers: "Racun broj  7 / 12 ".
QString receiptNumberLine(int documentNumber, int receiptNumber);

// "Mostar, 20.12.2026            14:05:09".
QString placeDateTimeLine(const QString &town, const QDate &date, const QTime &timeOfDay);

// The sums of the lines printed so far, with 8-byte floats: the total adds each value
// before it is rounded, the VAT sum adds each line's VAT, which is taken from the value as
// printed (rounded to cents) at the line's rate; the summary shows the rate of the last
// line added.
class VatSummary
{
public:
    struct LineAmounts
    {
        QString valueField; // the printed value, as wide as the field it stands in
        double vat = 0;
    };

    // valueFieldWidth: the receipt holds the value in a field of ten, the closing report
    // in one of eleven; the value is read back from that field.
    explicit VatSummary(int valueFieldWidth);

    LineAmounts add(const SaleLine &line);

    double total() const { return m_total; }
    double vat() const { return m_vat; }
    double net() const { return m_total - m_vat; }

    // Rate, net, VAT and total: "17       1,97       0,33         2,30". Before any line
    // the rate is two spaces.
    QString summaryLine() const;

private:
    int m_valueFieldWidth;
    double m_total = 0;
    double m_vat = 0;
    QString m_rateField;
};

// The three lines of an article: code, name and unit; rate, VAT, quantity, price and
// value; a rule of forty hyphens.
QStringList saleLineTexts(const SaleLine &line, const VatSummary::LineAmounts &amounts);

// The head of a receipt under its firm lines: the seller's town, address, VAT number and
// note, the receipt's number, place, date and time, and the column headings between
// rules, the second of them given ("%Pdv Izn.pdv. Kolicina Cijena Vrijednost(KM)").
QStringList receiptHead(const SellerDetails &seller, int documentNumber, int receiptNumber,
                        const QDate &date, const QTime &timeOfDay, QStringView figuresHeading);

// The three lines of every item, then the amount to pay after its caption ("Za platiti
// (KM)"), the VAT summary under its heading between rules, and a spacer.
QStringList itemsAndTotals(const QList<SaleLine> &items, QStringView payableCaption);

} // namespace zazo::printout
