/*
 * Fills an empty shop with sample data so that the till has something to sell. The seller's row
 * goes in first, then the rows of the constant table below, one INSERT each, with the price
 * without VAT and the search key worked out on the way. The order keys come last, over rows
 * already stored. No transaction is opened here, so a failure midway leaves the earlier rows to
 * whatever transaction the caller holds.
 */
#include "data/demodata.h"

#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/recordset.h"
#include "data/vat.h"

#include <QString>

namespace zazo {

namespace {

// The table states just the price with VAT; the net price is derived on insertion, so the two
// cannot drift apart. Categories and operators keep zero prices and an empty unit.
struct DemoArticle
{
    const char16_t *code;
    const char16_t *name;
    const char16_t *unit;
    float priceWithVat;
    // In percent, as 17.0f for 17 %; the printed articles 301, 302 and 1004 carry 0.
    float rate;
    double intake;
};

// Codes of one digit are categories, a digit and a slot number are board articles,
// "K" and a code are operators.
constexpr DemoArticle demoArticles[] = {
    {u"K1", u"Amra Hodžić", u"", 0.0f, 0.0f, 0.0},
    {u"K2", u"Edin Begić", u"", 0.0f, 0.0f, 0.0},
    {u"1", u"PIĆA", u"", 0.0f, 0.0f, 0.0},
    {u"101", u"Kafa espresso", u"kom", 1.50f, 17.0f, 0.0},
    {u"102", u"Čaj", u"kom", 1.20f, 17.0f, 0.0},
    {u"103", u"Sok od jabuke 0,25", u"kom", 2.00f, 17.0f, 48.0},
    {u"104", u"Kisela voda 0,5", u"kom", 1.30f, 17.0f, 48.0},
    {u"2", u"PECIVO", u"", 0.0f, 0.0f, 0.0},
    {u"201", u"Kifla", u"kom", 0.30f, 17.0f, 100.0},
    {u"202", u"Burek", u"kom", 2.50f, 17.0f, 20.0},
    {u"203", u"Hljeb bijeli", u"kom", 1.15f, 17.0f, 40.0},
    {u"3", u"ŠTAMPA", u"", 0.0f, 0.0f, 0.0},
    {u"301", u"Dnevni list", u"kom", 1.00f, 0.0f, 30.0},
    {u"302", u"Sedmični magazin", u"kom", 3.00f, 0.0f, 10.0},
    {u"1000", u"Mlijeko 1 l", u"kom", 1.85f, 17.0f, 24.0},
    {u"1001", u"Šećer 1 kg", u"kg", 1.95f, 17.0f, 15.0},
    {u"1002", u"Đevrek", u"kom", 0.60f, 17.0f, 30.0},
    {u"1003", u"Žvakaće gume", u"kom", 0.90f, 17.0f, 50.0},
    {u"1004", u"Knjiga recepata", u"kom", 25.00f, 0.0f, 3.0},
};

} // namespace

void fillDemoShop(const QSqlDatabase &db)
{
    execute(db,
            QStringLiteral("INSERT INTO Prodavac (Sifra, Naziv, Mjesto, Adresa, PDVBroj, "
                           "NemaPDV) VALUES (?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("1"), QStringLiteral("Trgovina Zazo d.o.o."),
             QStringLiteral("Sarajevo"), QStringLiteral("Ferhadija 1"),
             QStringLiteral("200000000001"), QStringLiteral("Obveznik PDV-a")});
    for (const DemoArticle &a : demoArticles) {
        const float withoutVat = vat::priceWithoutVat(a.priceWithVat, a.rate);
        execute(db,
                QStringLiteral("INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt, JedMjere, "
                               "CijenaSaPDV, CijenaBezPDV, StopaPDV, Zaduzenje, Promet, "
                               "Inventura) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                {QString::fromUtf16(a.code), codeKey(QString::fromUtf16(a.code)),
                 QString::fromUtf16(a.name), QString::fromUtf16(a.unit), a.priceWithVat, withoutVat,
                 a.rate, a.intake});
    }
    // The INSERT above names no order key column, so this must follow the loop.
    writeMissingOrderKeys(db);
}

} // namespace zazo
