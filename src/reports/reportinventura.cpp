/*
 * Lays out the inventory report: a title with its date range, a two-storey column heading, one
 * line per article and a closing line of totals. The group header and the detail have no height,
 * so the article's line is printed by the group footer. Column positions are plain numbers
 * repeated in the page header, the group footer and the report footer; moving a column means
 * changing all of them together.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

// Inventory: book stock, counted stock and their difference, one line per article.
Report reportInventura(CallerTexts caller)
{
    Report report(QStringLiteral("ReportInventura"), QStringLiteral("Izvještaj po Artiklima"),
                  10110);
    Section &header = report.reportHeader(720);
    header.label(QStringLiteral("Inventurni  izvještaj prodaje po artiklima"), 135, 9870)
        .size(12)
        .strong()
        .centred();
    // The values are matched to DateRangeHeading by position. The start date's box ends at 3255 +
    // 1170 = 4425, the rule runs from 4515 to 4755 and the end date starts at 4860.
    addDateRange(report, header,
                 {QStringLiteral("Label9"), 3255, 1170, QStringLiteral("Label10"), 4860, 1290, 300,
                  4515, 4755, 480},
                 std::move(caller));

    Section &page = report.pageHeader(585);
    page.rectangle(15, 45, 10080, 570);
    // Tops of the two caption rows, one on each side of the horizontal rule at 330.
    const int upper = 60;
    const int lower = 345;
    page.label(QStringLiteral("Šifra artikla"), 90, 1080).size(9).strong().at(upper);
    page.label(QStringLiteral("Naziv artikla"), 1215, 2565).size(9).strong().centred().at(upper);
    page.label(QStringLiteral("J/M"), 3945, 345).size(9).strong().centred().at(upper);
    page.label(QStringLiteral("Cijena sa PDV"), 4350, 600).size(8.5).strong().centred().at(upper);
    page.label(QStringLiteral("Knjig. stanje"), 5145, 1410).size(9).strong().centred().at(upper);
    page.label(QStringLiteral("Inven.  stanje"), 6690, 1485).size(9).strong().centred().at(upper);
    page.label(QStringLiteral("Višak / Manjak"), 8385, 1665).size(9).strong().centred().at(upper);
    // Pairs of x and width, two for each stock heading above: 5100 and 5835 lie under "Knjig.
    // stanje". The loop relies on this order, giving even entries "Kol." and odd ones "Vrijed.".
    const std::pair<int, int> lowerRow[] = {{5100, 630}, {5835, 705}, {6735, 645},
                                            {7515, 675}, {8370, 795}, {9180, 825}};
    for (size_t i = 0; i < std::size(lowerRow); ++i) {
        page.label(i % 2 == 0 ? QStringLiteral("Kol.") : QStringLiteral("Vrijed."),
                   lowerRow[i].first, lowerRow[i].second)
            .size(8.5)
            .strong()
            .centred()
            .at(lower);
    }
    for (int x : {1170, 3855, 4335, 4980, 6615, 8205})
        page.line(x, 45, x, 570);
    page.line(4995, 330, 10050, 330);
    // These start at the horizontal rule instead of the top, so that they split quantity from
    // value without cutting through the heading above both.
    for (int x : {5760, 7455, 9180})
        page.line(x, 330, x, 570);

    // The footer is tied to its group by this name, so both calls must receive the same one.
    const QString group = QStringLiteral("GHArtikal");
    report.groupHeader(group, QStringLiteral("Sifart"), 0);
    report.detail(0);

    Section &footer = report.groupFooter(QStringLiteral("GFArtikal"), group, 255);
    footer.field(QStringLiteral("SifArt"), 0, 1080).size(7);
    footer.field(QStringLiteral("NazArt"), 1230, 2565).size(6).tahoma();
    footer.field(QStringLiteral("JedMjere"), 3960, 330).size(6).centred();
    footer.field(QStringLiteral("CijenaSaPDV"), 4365, 570).num().size(6);
    footer.field(QStringLiteral("KnjKol"), 4935, 810).num().size(6);
    footer.field(QStringLiteral("KnjVr"), 5775, 825).num().size(6);
    footer.field(QStringLiteral("Inventura"), 6720, 675).num().size(6);
    footer.field(QStringLiteral("InvVr"), 7485, 705).num().size(6);
    footer.field(QStringLiteral("VMKol"), 8280, 810).num().size(6);
    footer.field(QStringLiteral("VMVr"), 9210, 870).num().size(6);
    // Continues the header's vertical rules through each article line; the one at 4335 above
    // stands at 4350 here.
    for (int x : {1170, 3855, 4350, 4980, 5760, 6615, 7455, 8205, 9180})
        footer.verticalRule(x);

    // Only the three value columns are totalled; the price and the quantities have no field here.
    Section &end = report.reportFooter(255);
    end.line(30, 0, 10095, 0);
    end.label(QStringLiteral("Ukupno"), 1800, 1860).strong().right();
    end.field(QStringLiteral("KnjVr"), 5595, 1020).num().total().size(6);
    end.field(QStringLiteral("InvVr"), 7140, 1065).num().total().size(6);
    end.field(QStringLiteral("VMVr"), 8865, 1215).num().total().size(6);
    return report;
}

} // namespace zazo::reports
