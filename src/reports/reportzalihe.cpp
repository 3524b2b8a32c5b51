/*
 * Builds the stock report as a set of bands: a title, boxed column headings, a detail band for the
 * rows and a closing total. The bands share one coordinate system, 9638 wide, so headings, fields
 * and total stay lined up only while their numbers are changed together. No data is read here; the
 * field names say which values go where.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

// Stock on hand of every article, with its value at the price with VAT.
Report reportZalihe()
{
    Report report(QStringLiteral("ReportZalihe"), QStringLiteral("Pregled Zaliha"), 9915);
    report.reportHeader(600)
        .label(QStringLiteral("Pregled zaliha"), 0, 9638)
        .size(14.5)
        .strong()
        .centred();

    Section &page = report.pageHeader(465);
    page.rectangle(0, 0, 9638, 454);
    page.label(QStringLiteral("Šifra Artikla"), 0, 1247).strong().centred();
    page.label(QStringLiteral("Naziv Artikla"), 1247, 2268).strong().centred();
    page.label(QStringLiteral("JM"), 3969, 453).strong().centred();
    page.label(QStringLiteral("Zadu-ženje"), 4989, 567).strong().centred();
    page.label(QStringLiteral("Promet"), 5783, 793).strong().centred();
    page.label(QStringLiteral("Zalihe"), 6803, 680).strong().centred();
    page.label(QStringLiteral("Cijena  sa PDV"), 7710, 794).strong().centred();
    page.label(QStringLiteral("Vrijednost"), 8617, 1021).strong().centred();

    report.groupHeader(QStringLiteral("GroupHeader1"), QStringLiteral("sifart"), 0);

    Section &detail = report.detail(210);
    detail.field(QStringLiteral("SifArt"), 0, 1361).size(9);
    detail.field(QStringLiteral("NazArt"), 1474, 2381).size(7).tahoma();
    detail.field(QStringLiteral("jedmjere"), 3969, 453).size(8.5).centred();
    // The numeric fields start left of their headings but end at the same right edge: 4422 + 1134
    // = 5556 here, and 4989 + 567 = 5556 in the heading.
    detail.field(QStringLiteral("Zaduzenje"), 4422, 1134).num().size(8.5);
    detail.field(QStringLiteral("Promet"), 5556, 1020).num().size(8.5);
    detail.field(QStringLiteral("Zaliha"), 6576, 907).num().size(8.5);
    detail.field(QStringLiteral("cijenaSaPdv"), 7483, 1021).num().size(8.5);
    detail.field(QStringLiteral("Vrijednost"), 8617, 1021).num().size(8.5);

    // The second name ties this footer to the group header added above, so both strings must stay
    // equal.
    report.groupFooter(QStringLiteral("GroupFooter1"), QStringLiteral("GroupHeader1"), 0);

    Section &end = report.reportFooter(285);
    end.line(0, 0, 9638, 0);
    end.label(QStringLiteral("Ukupna vrijednost zaliha"), 5102, 2835);
    // Ends at 8646 + 992 = 9638, the right edge of the detail column it totals.
    end.field(QStringLiteral("Vrijednost"), 8646, 992).num().total().size(8.5);
    return report;
}

} // namespace zazo::reports
