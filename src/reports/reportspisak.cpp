/*
 * Builds a layout without data: headings for each page, then one ruled row per article, whose two
 * fields are filled from the query columns SifArt and NazArt by name.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

// The article list used as an inventory count sheet; the third column stays blank for the
// quantity counted by hand.
Report reportSpisak()
{
    Report report(QStringLiteral("ReportSpisak"), QStringLiteral("Inventurni popis"), 9915);
    report.reportHeader(600)
        .label(QStringLiteral("Spisak artikala za inventurni popis"), 0, 9638)
        .size(14.5)
        .strong()
        .centred();

    Section &page = report.pageHeader(345);
    page.rectangle(0, 0, 9638, 340);
    page.label(QStringLiteral("Šifra Artikla"), 0, 1701).strong().centred();
    page.label(QStringLiteral("Naziv Artikla"), 2268, 4535).strong().centred();
    page.label(QStringLiteral("Inventurno stanje"), 7710, 1701).strong().centred();
    page.verticalRule(2381);
    page.verticalRule(7370);

    // The group takes no height, and its footer below finds it by this name, so both strings must
    // change together.
    report.groupHeader(QStringLiteral("GroupHeader1"), QString(), 0);

    Section &detail = report.detail(255);
    detail.field(QStringLiteral("SifArt"), 0, 2041).size(9);
    // Starting at 2721 and 4536 wide, the name ends at 7257, short of the rule at 7370.
    detail.field(QStringLiteral("NazArt"), 2721, 4536).size(9).tahoma();
    // Same offsets as in the page header, so the columns line up.
    detail.verticalRule(2381);
    detail.verticalRule(7370);
    detail.line(0, 227, 9638, 227);

    report.groupFooter(QStringLiteral("GroupFooter1"), QStringLiteral("GroupHeader1"), 0);
    report.reportFooter(30);
    return report;
}

} // namespace zazo::reports
