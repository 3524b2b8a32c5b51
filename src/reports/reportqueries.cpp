/*
 * Builds the SQL texts that read receipt lines from Stavke and articles from Artikal. Small
 * helpers supply the VAT, payment and grouping expressions; lines() and articles() wrap them into
 * a ReportQuery, and ReportQuery::text joins its parts into one statement. The report functions
 * fill in the parts, and those returning a QString pass them through text(). The single-receipt
 * queries are written out whole and share one condition, whose values come from receiptParameters.
 * Nothing is run here and no state is kept between calls.
 */
#include "reports/reportqueries.h"

#include "data/dialect.h"
#include "data/paymentkinds.h"

namespace zazo::reports {

namespace {

// VAT contained in one unit, at the rate stored on the line.
const QString vrPdv =
    QStringLiteral("Stavke.CijenaJed * ((Stavke.StopaPDV * 100) / (Stavke.StopaPDV + 100)) / 100");

// The value of the whole line without VAT. With CijenaJed 117, StopaPDV 17 and Kolicina 2, vrPdv
// is 117 * (1700 / 117) / 100 = 17, and the result is (117 - 17) * 2 = 200. vrPdv carries no outer
// brackets, so it must stay a pure product to be subtracted and multiplied like this.
QString vrBezPdv()
{
    return u"(Stavke.CijenaJed - " + vrPdv + u") * Stavke.Kolicina";
}

// VrPDV is for one unit, the other two for the whole line: in the example above 17, 200 and 34.
QString vatColumns()
{
    return vrPdv + u" AS VrPDV, " + vrBezPdv() + u" AS VrBezPDV, " + vrPdv +
           u" * Stavke.Kolicina AS IznosPDV";
}

// A payment flag is Null until the receipt is printed, so its split value stays Null too.
QString paymentSplit(QStringView flag)
{
    return vrBezPdv() + u" * Stavke." + flag;
}

// The rows of one receipt, both numbers compared as text.
QString oneReceipt()
{
    // The document is compared before the receipt, and receiptParameters lists its values in that
    // same order.
    return u" WHERE " + dialect::numberEqualsText(u"Stavke.BrDok") + u" AND " +
           dialect::numberEqualsText(u"Stavke.BrBlok");
}

} // namespace

// The joined form names Stavke itself and ignores table, so articleName belongs only to queries
// over Stavke. Its LEFT JOIN keeps lines whose article is not in Artikal, with a Null name. The
// dates are used only when dated is set, so other queries may leave them out.
QString ReportQuery::text(const QDate &from, const QDate &to) const
{
    QString sql = u"SELECT " + columns;
    if (articleName)
        sql += u", Artikal.NazArt FROM Stavke LEFT JOIN Artikal ON Stavke.SifArt = Artikal.SifArt";
    else
        sql += u" FROM " + table;
    if (dated)
        sql += u" WHERE Stavke.Datum BETWEEN " + dialect::dateLiteral(from) + u" AND " +
               dialect::dateLiteral(to);
    return sql + u" ORDER BY " + order;
}

namespace queries {

namespace {

// Each document's operators by name in Bosnian order; the pieces go by document.
QString operatorsOfEachDocument()
{
    return u"Stavke.BrDok, " + dialect::bosnianOrder(u"Stavke.Operater");
}

// The values follow the order of the members in ReportQuery, so a member added in between shifts
// them. The piece key is the text before the first comma of order: "Stavke.BrDok, Stavke.BrBlok"
// gives "Stavke.BrDok". The first sort key must therefore contain no comma.
ReportQuery lines(const QString &columns, const QString &order)
{
    return {QStringLiteral("Stavke"),
            columns,
            true,
            true,
            order.section(u',', 0, 0),
            order,
            nullptr,
            {},
            {},
            {}};
}

// The sums over a group of lines that the document and operator lines print.
QString turnoverSums(Engine engine)
{
    // The sums carry the same names as the columns of single lines, so a grouped row is read by
    // the same names. The engine is needed only for how CijenaSaPDV is read.
    return u"SUM(" + vrBezPdv() + u") AS VrBezPDV, SUM(" + vrPdv +
           u" * Stavke.Kolicina) AS IznosPDV, SUM(" +
           dialect::floatAsRead(engine, u"Stavke.CijenaSaPDV") + u") AS CijenaSaPDV";
}

// One row per operator of each document: the operator as the lines spell it, letter case
// included, and the date of its lines.
QString perOperator()
{
    return QStringLiteral("Stavke.BrDok, CAST(Stavke.Operater AS TEXT) AS Operater, "
                          "MAX(Stavke.Datum) AS Datum");
}

// Works on its own copy of the query and adds the grouping. The expression in groupBy repeats the
// one that perOperator selects; the two must change together. groupColumns is a plain function
// pointer, so a lambda passed here cannot capture anything.
ReportQuery byOperator(ReportQuery query, QString (*groupColumns)(Engine))
{
    query.groupColumns = groupColumns;
    query.groupBy = QStringLiteral("Stavke.BrDok, CAST(Stavke.Operater AS TEXT)");
    query.groupOrder = operatorsOfEachDocument();
    return query;
}

// Neither joined nor dated, so text() can be called without dates. The rows are read and sorted by
// the same single key.
ReportQuery articles(const QString &columns)
{
    return {
        QStringLiteral("Artikal"),        columns, false, false, QStringLiteral("Artikal.SifArt"),
        QStringLiteral("Artikal.SifArt"), nullptr, {},    {},    {}};
}

} // namespace

namespace {

// Each payment kind's share of a line and, as their sum, the line's value without VAT; with
// an aggregate named, each is summed over a group of lines.
QString paymentSplitColumns(QStringView aggregate)
{
    // With "SUM" an expression x becomes SUM(x); with no aggregate it stays as it is.
    const auto summed = [aggregate](const QString &expression) {
        return aggregate.isEmpty() ? expression : aggregate + u'(' + expression + u')';
    };
    QString columns;
    QStringList sum;
    for (const PaymentKind &kind : paymentKinds) {
        const QString split = paymentSplit(kind.flagColumn);
        columns += u", " + summed(split) + u" AS " + kind.splitColumn.toString();
        sum << split;
    }
    // The kinds are added within each line first and summed over the group after that. A Null
    // share makes the line's whole sum Null, and SUM then skips that line. The text starts with a
    // comma, so it must follow another column.
    return columns + u", " + summed(sum.join(u" + ")) + u" AS VUBezPDV";
}

} // namespace

ReportQuery paymentMethodLines()
{
    QString flags;
    QStringList splits;
    for (const PaymentKind &kind : paymentKinds) {
        // Each flag brings its own trailing comma, so the list must be followed by another column.
        flags += u"Stavke." + kind.flagColumn.toString() + u", ";
        splits << kind.splitColumn.toString();
    }
    ReportQuery query = byOperator(
        lines(u"Stavke.BrDok, Stavke.BrBlok, Stavke.Operater, Stavke.CijenaSaPDV, " + flags +
                  u"Stavke.Datum, Stavke.Kolicina, Stavke.CijenaJed, Stavke.StopaPDV, "
                  u"Stavke.SifArt, " +
                  vatColumns() + paymentSplitColumns({}),
              operatorsOfEachDocument()),
        [](Engine engine) -> QString {
            return perOperator() + paymentSplitColumns(u"SUM") + u", " + turnoverSums(engine);
        });
    // The split columns are listed in the order of paymentKinds, the same order in which
    // paymentSplitColumns adds them up.
    query.sums = {{QStringLiteral("VUBezPDV"), splits}};
    return query;
}

ReportQuery operatorLines()
{
    return byOperator(
        lines(u"Stavke.BrDok, Stavke.BrBlok, Stavke.Operater, Stavke.CijenaSaPDV, "
              u"Stavke.Datum, Stavke.Kolicina, Stavke.CijenaJed, Stavke.StopaPDV, "
              u"Stavke.SifArt, " +
                  vatColumns(),
              operatorsOfEachDocument()),
        [](Engine engine) -> QString { return perOperator() + u", " + turnoverSums(engine); });
}

// Grouped by document alone, so a grouped row needs MAX to give one date for the document. Single
// lines are sorted down to the line number.
ReportQuery dailyLines()
{
    ReportQuery query =
        lines(u"Stavke.BrDok, Stavke.BrBlok, Stavke.CijenaSaPDV, Stavke.Datum, "
              u"Stavke.Kolicina, Stavke.CijenaJed, Stavke.StopaPDV, Stavke.SifArt, " +
                  vatColumns(),
              QStringLiteral("Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka"));
    query.groupColumns = [](Engine engine) -> QString {
        return u"Stavke.BrDok, MAX(Stavke.Datum) AS Datum, " + turnoverSums(engine);
    };
    query.groupBy = QStringLiteral("Stavke.BrDok");
    query.groupOrder = QStringLiteral("Stavke.BrDok");
    return query;
}

ReportQuery receiptLines()
{
    return lines(u"Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.SifArt, "
                 u"Stavke.CijenaJed, Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Datum, " +
                     vatColumns(),
                 QStringLiteral("Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka"));
}

// The same columns as receiptLines, sorted by article only; the order of lines within one article
// is left to the engine.
ReportQuery articleLines()
{
    return lines(u"Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.SifArt, "
                 u"Stavke.CijenaJed, Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Datum, " +
                     vatColumns(),
                 QStringLiteral("Stavke.SifArt"));
}

// With Zaduzenje 10, Promet 4 and CijenaSaPDV 2.50, zaliha is 6 and vrijednost 15.
ReportQuery stockRows()
{
    return articles(QStringLiteral(
        "Artikal.SifArt, Artikal.NazArt, Artikal.JedMjere, Artikal.CijenaSaPDV, "
        "Artikal.Zaduzenje, Artikal.Promet, Artikal.Zaduzenje - Artikal.Promet AS zaliha, "
        "(Artikal.Zaduzenje - Artikal.Promet) * Artikal.CijenaSaPDV AS vrijednost"));
}

// With Zaduzenje 10, Promet 4, Inventura 5 and CijenaSaPDV 2, KnjKol is 6, KnjVr 12, InvVr 10,
// VMKol -1 and VMVr -2: a negative difference means that less was counted than the books hold.
ReportQuery inventoryRows()
{
    return articles(QStringLiteral(
        "Artikal.SifArt, Artikal.NazArt, Artikal.JedMjere, Artikal.CijenaSaPDV, "
        "Artikal.Promet, Artikal.Zaduzenje, Artikal.Inventura, "
        "Artikal.Zaduzenje - Artikal.Promet AS KnjKol, "
        "(Artikal.Zaduzenje - Artikal.Promet) * Artikal.CijenaSaPDV AS KnjVr, "
        "Artikal.Inventura * Artikal.CijenaSaPDV AS InvVr, "
        "Artikal.Inventura - (Artikal.Zaduzenje - Artikal.Promet) AS VMKol, "
        "(Artikal.Inventura - (Artikal.Zaduzenje - Artikal.Promet)) * Artikal.CijenaSaPDV "
        "AS VMVr"));
}

ReportQuery articleListRows()
{
    return articles(QStringLiteral("Artikal.SifArt, Artikal.NazArt"));
}

QString paymentMethodTurnover(const QDate &from, const QDate &to)
{
    return paymentMethodLines().text(from, to);
}

QString operatorTurnover(const QDate &from, const QDate &to)
{
    return operatorLines().text(from, to);
}

QString dailyTurnover(const QDate &from, const QDate &to)
{
    return dailyLines().text(from, to);
}

QString receiptTurnover(const QDate &from, const QDate &to)
{
    return receiptLines().text(from, to);
}

QString articleTurnover(const QDate &from, const QDate &to)
{
    return articleLines().text(from, to);
}

QString stock()
{
    return stockRows().text();
}

QString inventory()
{
    return inventoryRows().text();
}

QString articleList()
{
    return articleListRows().text();
}

// The values are bound by position, so the document's come first, as in oneReceipt.
QVariantList receiptParameters(const QString &document, const QString &receipt)
{
    return dialect::numberEqualsTextParams(document) + dialect::numberEqualsTextParams(receipt);
}

// One row is enough to show that the receipt exists; an empty result means that it has no line.
QString receiptCheck()
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok FROM Stavke" + oneReceipt() + u" LIMIT 1";
}

// Both joins are LEFT joins, so a line without a matching article or seller still appears, with
// Nulls in their columns. The amounts use the line's rate, while Artikal.StopaPDV is only selected
// beside them. A unit price of 117 at 17 percent and quantity 2 gives SaPDV 234, VrBezPDV 200,
// CijenaBPDV 100 and IznosPDV 34.
QString invoice()
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.Datum, Stavke.SifArt, "
           u"Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Odobren, Stavke.Vrijeme, "
           u"Stavke.CijenaJed, Stavke.Prodavac, Artikal.NazArt, Artikal.JedMjere, "
           u"Artikal.StopaPDV, Artikal.CijenaBezPDV, Artikal.Zaduzenje, Artikal.Promet, "
           u"Artikal.Inventura, Prodavac.Naziv, Prodavac.Mjesto, Prodavac.Adresa, "
           u"Prodavac.PDVBroj, Prodavac.NemaPDV, Prodavac.Sifra, "
           u"Stavke.CijenaJed * Stavke.Kolicina AS SaPDV, " +
           vrPdv + u" AS VrPDV, " + vrBezPdv() + u" AS VrBezPDV, Stavke.CijenaJed - " + vrPdv +
           u" AS CijenaBPDV, " + vrPdv +
           u" * Stavke.Kolicina AS IznosPDV"
           u" FROM Stavke LEFT JOIN Artikal ON Stavke.SifArt = Artikal.SifArt"
           u" LEFT JOIN Prodavac ON Stavke.Prodavac = Prodavac.Sifra" +
           oneReceipt() + u" ORDER BY Stavke.BrStavka";
}

// StopaPDV here is the article's present rate, not the one stored on the line, and no VAT amounts
// are computed.
QString receiptCopy()
{
    return u"SELECT Stavke.SifArt, Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.Datum, "
           u"Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Odobren, Stavke.Vrijeme, "
           u"Stavke.CijenaJed, Artikal.NazArt, Artikal.JedMjere, Artikal.StopaPDV"
           u" FROM Stavke LEFT JOIN Artikal ON Stavke.SifArt = Artikal.SifArt" +
           oneReceipt() + u" ORDER BY Stavke.BrStavka";
}

} // namespace queries

} // namespace zazo::reports
