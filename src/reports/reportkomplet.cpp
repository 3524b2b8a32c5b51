/*
 * Lays out the turnover journal with two groups, documents and the receipts within them. Each line
 * of a receipt is a detail row; the receipt footer, the document footer and the report footer then
 * repeat the same three amounts, summed over an ever wider range. The amount columns are placed
 * separately in every section, so a shifted column has to be moved in the detail and in all three
 * footers.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

// Turnover by receipt: every line, a total after each receipt and after each document.
Report reportKomplet(CallerTexts caller)
{
    Report report(QStringLiteral("ReportKomplet"), QStringLiteral("Kompletan izvještaj"), 9495);
    Section &header = report.reportHeader(675);
    header.label(QStringLiteral("Dnevnik prometa za period"), 135, 9300)
        .size(12)
        .strong()
        .centred();
    // Matched to DateRangeHeading by position: the start date's box ends at 3510 + 1200 = 4710,
    // the rule runs from 4740 to 4920 and the end date begins at 4980.
    addDateRange(report, header,
                 {QStringLiteral("Label16"), 3510, 1200, QStringLiteral("Label17"), 4980, 1245, 270,
                  4740, 4920, 450},
                 std::move(caller));

    Section &page = report.pageHeader(525);
    page.rectangle(0, 0, 9495, 480);
    page.label(QStringLiteral("Broj Dokumenta"), 0, 765).size(7).centred();
    page.label(QStringLiteral("Broj računa"), 780, 480).size(7).centred();
    page.label(QStringLiteral("Broj stavke"), 1290, 510).size(8.5).centred();
    page.label(QStringLiteral("Šifra artikla"), 2295, 1140).size(9);
    page.label(QStringLiteral("Naziv artikla"), 3585, 1530).size(8.5);
    page.label(QStringLiteral("Koli-čina"), 5685, 420).size(8.5).centred();
    page.label(QStringLiteral("Vrijednost Bez PDV"), 6315, 990).size(8.5).centred();
    // The rate is fixed text in the caption, while the amounts below come from the iznosPDV field;
    // a change of rate in the data does not alter this heading.
    page.label(QStringLiteral("PDV 17%"), 7644, 567).size(8.5).centred();
    page.label(QStringLiteral("Vrijednost Sa PDV"), 8625, 870).size(8.5).centred();

    // These names link each footer to its header and tell sumOver which group to add up, so they
    // are kept in one place.
    const QString documentGroup = QStringLiteral("GHBrdok");
    const QString receiptGroup = QStringLiteral("GHBrblok");
    report.groupHeader(documentGroup, QStringLiteral("brdok"), 0);
    // The receipt header leaves a small gap before each receipt.
    report.groupHeader(receiptGroup, QStringLiteral("brblok"), 15);

    Section &detail = report.detail(210);
    detail.field(QStringLiteral("brdok"), 0, 480).right().size(7);
    detail.field(QStringLiteral("brblok"), 555, 570).right().size(7);
    detail.field(QStringLiteral("brstavka"), 1200, 405).right().size(7);
    detail.field(QStringLiteral("sifart"), 1650, 1455).centred().size(7);
    detail.field(QStringLiteral("nazart"), 3150, 2235).tahoma().size(7);
    // Quantity is shown for each line only; none of the footers sums it.
    detail.field(QStringLiteral("kolicina"), 5040, 990).num().size(7);
    detail.field(QStringLiteral("VrBezPDV"), 6240, 855).num().size(7);
    detail.field(QStringLiteral("iznosPDV"), 7260, 990).num().size(7);
    detail.field(QStringLiteral("CijenaSaPDV"), 8505, 990).num().size(7);

    Section &receipt = report.groupFooter(QStringLiteral("GFBrblok"), receiptGroup, 225);
    receipt.line(0, 0, 9495, 0);
    receipt.label(QStringLiteral("Ukupno za račun broj:"), 2415, 2145).size(9).strong();
    receipt.field(QStringLiteral("brblok"), 4575, 1245).size(9).strong().right();
    // The boxes end where the detail's do, though they start elsewhere: for the tax, 7215 + 1035
    // and 7260 + 990 both give 8250.
    receipt.field(QStringLiteral("VrBezPDV"), 6240, 855).num().sumOver(receiptGroup).size(7);
    receipt.field(QStringLiteral("IznosPDV"), 7215, 1035).num().sumOver(receiptGroup).size(7);
    receipt.field(QStringLiteral("CijenaSaPDV"), 8520, 975).num().sumOver(receiptGroup).size(7);
    receipt.line(2445, 195, 9480, 195);

    // Added after the receipt footer, so the inner group's footer comes before the outer one's.
    // The date appears here, once for a document, and not on the lines.
    Section &document = report.groupFooter(QStringLiteral("GFBrdok"), documentGroup, 210);
    document.label(QStringLiteral("Dana:"), 135, 705).size(9).strong();
    document.field(QStringLiteral("Datum"), 990, 1275).asDate().size(9);
    document.label(QStringLiteral("Ukupno za dokument broj"), 2415, 2445).size(9).strong();
    document.field(QStringLiteral("brdok"), 4875, 945).size(9).strong().right();
    // Summed over the document group, not the receipt group: receipts of 10,00 and 5,50 give 15,50
    // here.
    document.field(QStringLiteral("VrBezPDV"), 6255, 855).num().sumOver(documentGroup).size(7);
    document.field(QStringLiteral("IznosPDV"), 7260, 1020).num().sumOver(documentGroup).size(7);
    document.field(QStringLiteral("CijenaSaPDV"), 8535, 960).num().sumOver(documentGroup).size(7);
    document.line(135, 195, 9495, 195);

    Section &end = report.reportFooter(210);
    end.label(QStringLiteral("Ukupno za sve dokumente"), 2415, 2835).size(9).strong();
    // Uses total, as this section belongs to no group that sumOver could name. The boxes are wider
    // than the footers' above, leaving room for longer sums.
    end.field(QStringLiteral("VrBezPDV"), 5955, 1140).num().total().size(7);
    end.field(QStringLiteral("IznosPDV"), 7125, 1140).num().total().size(7);
    end.field(QStringLiteral("CijenaSaPDV"), 8355, 1140).num().total().size(7);
    return report;
}

} // namespace zazo::reports
