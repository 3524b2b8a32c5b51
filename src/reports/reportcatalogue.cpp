/*
 * Keeps one table that ties an option of the window to a layout function and a query function, and
 * finds a row by its layout's name. The table is built on the first call and lives until the
 * program ends, so references to its rows stay valid.
 */
#include "reports/reportcatalogue.h"

#include "reports/reportlayouts.h"

namespace zazo::reports {

namespace {

// Drops the caller, since reportZalihe takes no argument while the table's function type requires
// one.
Report stockLayout(CallerTexts)
{
    return reportZalihe();
}

Report articleListLayout(CallerTexts)
{
    return reportSpisak();
}

} // namespace

const std::vector<CatalogueEntry> &reportCatalogue()
{
    static const std::vector<CatalogueEntry> entries{
        {QStringLiteral("OptNacinPl"),
         QStringLiteral("Promet po danima, operaterima i nacinu placanja"), QString(), true,
         activeReport1, queries::paymentMethodLines},
        {QStringLiteral("OptOperater"), QStringLiteral(" Promet po operaterima"), QString(), true,
         reportDokument1, queries::operatorLines},
        {QStringLiteral("optRacun"), QStringLiteral(" Promet po racunima"), QString(), false,
         reportKomplet, queries::receiptLines},
        {QStringLiteral("optDokument"), QStringLiteral(" Promet po danima"), QString(), false,
         reportDokument, queries::dailyLines},
        {QStringLiteral("optArtikal"), QStringLiteral(" Promet po  artiklima"), QString(), false,
         reportArtikal, queries::articleLines},
        {QStringLiteral("OptZalihe"), QStringLiteral("Pregled Zaliha"),
         QStringLiteral("Za pregled Zaliha nije potrebno odrediti datum"), true, stockLayout,
         queries::stockRows},
        {QStringLiteral("OptInventura"), QStringLiteral(" Inventura"), QString(), false,
         reportInventura, queries::inventoryRows},
        {QString(), QString(), QString(), false, articleListLayout, queries::articleListRows},
    };
    return entries;
}

const CatalogueEntry &catalogueEntry(const QString &layoutName)
{
    for (const CatalogueEntry &entry : reportCatalogue()) {
        // The name is known only to a built report, so layouts are built until one matches. They
        // get an empty caller here and may store it, but calling it while building would throw.
        if (entry.layout({}).name() == layoutName)
            return entry;
    }
    // qFatal ends the program, so no return value is needed.
    qFatal("no report %s in the catalogue", qPrintable(layoutName));
}

} // namespace zazo::reports
