#include "reports/reportqueries.h"

#include "data/dialect.h"

namespace zazo::reports::queries {

namespace {

// VAT contained in one unit, at the rate stored on the line.
const QString vrPdv =
    QStringLiteral("Stavke.CijenaJed * ((Stavke.StopaPDV * 100) / (Stavke.StopaPDV + 100)) / 100");

QString vrBezPdv()
{
    return u"(Stavke.CijenaJed - " + vrPdv + u") * Stavke.Kolicina";
}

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
    return u" WHERE " + dialect::numberEqualsText(u"Stavke.BrDok") + u" AND " +
           dialect::numberEqualsText(u"Stavke.BrBlok");
}

QString linesOfRange(const QDate &from, const QDate &to)
{
    return u" FROM Stavke LEFT JOIN Artikal ON Stavke.SifArt = Artikal.SifArt"
           u" WHERE Stavke.Datum BETWEEN " +
           dialect::dateLiteral(from) + u" AND " + dialect::dateLiteral(to);
}

} // namespace

QString paymentMethodTurnover(const QDate &from, const QDate &to)
{
    const QString cash = paymentSplit(u"IznosGotovina");
    const QString card = paymentSplit(u"IznosKartica");
    const QString cheque = paymentSplit(u"IznosCek");
    const QString transfer = paymentSplit(u"IznosVirman");
    return u"SELECT Stavke.BrDok, Stavke.BrBlok, Stavke.Operater, Stavke.CijenaSaPDV, "
           u"Stavke.IznosGotovina, Stavke.IznosKartica, Stavke.IznosCek, Stavke.IznosVirman, "
           u"Stavke.Datum, Stavke.Kolicina, Stavke.CijenaJed, Stavke.StopaPDV, " +
           vatColumns() + u", Artikal.NazArt, " + cash + u" AS GVrBezPDV, " + card +
           u" AS KVrBezPDV, " + cheque + u" AS CVrBezPDV, " + transfer + u" AS VVrBezPDV, " + cash +
           u" + " + card + u" + " + cheque + u" + " + transfer + u" AS VUBezPDV" +
           linesOfRange(from, to) + u" ORDER BY Stavke.BrDok, " +
           dialect::bosnianOrder(u"Stavke.Operater");
}

QString operatorTurnover(const QDate &from, const QDate &to)
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok, Stavke.Operater, Stavke.CijenaSaPDV, "
           u"Stavke.Datum, Stavke.Kolicina, Stavke.CijenaJed, Stavke.StopaPDV, " +
           vatColumns() + u", Artikal.NazArt" + linesOfRange(from, to) +
           u" ORDER BY Stavke.BrDok, " + dialect::bosnianOrder(u"Stavke.Operater");
}

QString dailyTurnover(const QDate &from, const QDate &to)
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok, Stavke.CijenaSaPDV, Stavke.Datum, "
           u"Stavke.Kolicina, Stavke.CijenaJed, Stavke.StopaPDV, " +
           vatColumns() + u", Artikal.NazArt" + linesOfRange(from, to) +
           u" ORDER BY Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka";
}

QString receiptTurnover(const QDate &from, const QDate &to)
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.SifArt, "
           u"Stavke.CijenaJed, Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Datum, " +
           vatColumns() + u", Artikal.NazArt" + linesOfRange(from, to) +
           u" ORDER BY Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka";
}

QString articleTurnover(const QDate &from, const QDate &to)
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.SifArt, "
           u"Stavke.CijenaJed, Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Datum, " +
           vatColumns() + u", Artikal.NazArt" + linesOfRange(from, to) + u" ORDER BY " +
           dialect::bosnianOrder(u"Stavke.SifArt");
}

QString stock()
{
    return u"SELECT SifArt, NazArt, JedMjere, CijenaSaPDV, Zaduzenje, Promet, "
           u"Zaduzenje - Promet AS zaliha, (Zaduzenje - Promet) * CijenaSaPDV AS vrijednost "
           u"FROM Artikal ORDER BY " +
           dialect::bosnianOrder(u"SifArt");
}

QString inventory()
{
    return u"SELECT Artikal.SifArt, Artikal.NazArt, Artikal.JedMjere, Artikal.CijenaSaPDV, "
           u"Artikal.Promet, Artikal.Zaduzenje, Artikal.Inventura, "
           u"Artikal.Zaduzenje - Artikal.Promet AS KnjKol, "
           u"(Artikal.Zaduzenje - Artikal.Promet) * Artikal.CijenaSaPDV AS KnjVr, "
           u"Artikal.Inventura * Artikal.CijenaSaPDV AS InvVr, "
           u"Artikal.Inventura - (Artikal.Zaduzenje - Artikal.Promet) AS VMKol, "
           u"(Artikal.Inventura - (Artikal.Zaduzenje - Artikal.Promet)) * Artikal.CijenaSaPDV "
           u"AS VMVr FROM Artikal ORDER BY " +
           dialect::bosnianOrder(u"Artikal.SifArt");
}

QString articleList()
{
    return u"SELECT SifArt, NazArt FROM Artikal ORDER BY " + dialect::bosnianOrder(u"SifArt");
}

QVariantList receiptParameters(const QString &document, const QString &receipt)
{
    return dialect::numberEqualsTextParams(document) + dialect::numberEqualsTextParams(receipt);
}

QString receiptCheck()
{
    return u"SELECT Stavke.BrDok, Stavke.BrBlok FROM Stavke" + oneReceipt() + u" LIMIT 1";
}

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

QString receiptCopy()
{
    return u"SELECT Stavke.SifArt, Stavke.BrDok, Stavke.BrBlok, Stavke.BrStavka, Stavke.Datum, "
           u"Stavke.Kolicina, Stavke.CijenaSaPDV, Stavke.Odobren, Stavke.Vrijeme, "
           u"Stavke.CijenaJed, Artikal.NazArt, Artikal.JedMjere, Artikal.StopaPDV"
           u" FROM Stavke LEFT JOIN Artikal ON Stavke.SifArt = Artikal.SifArt" +
           oneReceipt() + u" ORDER BY Stavke.BrStavka";
}

} // namespace zazo::reports::queries
