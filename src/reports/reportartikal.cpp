/*
 * Lays out the turnover by article for a period. The rows are grouped by article code and print
 * nothing themselves; the group's footer prints their sums as one line per article, and the report
 * footer adds up the three amounts.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

// Turnover by article: one line per article code; the quantity has no grand total.
Report reportArtikal(CallerTexts caller)
{
    Report report(QStringLiteral("ReportArtikal"), QStringLiteral("Izvještaj po Artiklima"), 9360);
    Section &header = report.reportHeader(675);
    header.label(QStringLiteral("Periodični izvještaj prodaje po artiklima"), 135, 8955)
        .size(12)
        .strong()
        .centred();
    addDateRange(report, header,
                 {QStringLiteral("Label9"), 3255, 1170, QStringLiteral("Label10"), 4860, 1290, 300,
                  4515, 4755, 480},
                 std::move(caller));

    Section &page = report.pageHeader(525);
    page.rectangle(0, 0, 9135, 525);
    page.label(QStringLiteral("Naziv artikla"), 0, 1965).size(10).strong().right();
    page.label(QStringLiteral("Količina"), 3210, 990).size(10).strong().centred();
    page.label(QStringLiteral("Vrijednost bez PDV"), 4680, 1020).strong().centred();
    page.label(QStringLiteral("PDV 17%"), 6285, 1065).strong();
    page.label(QStringLiteral("Vrijednost Sa PDV"), 8070, 1035).size(10).strong().centred();

    const QString group = QStringLiteral("GHArtikal");
    // Grouping goes by code and not by name, so two articles that share a name keep separate
    // lines.
    report.groupHeader(group, QStringLiteral("Sifart"), 0);
    report.detail(0);

    Section &footer = report.groupFooter(QStringLiteral("GFArtikal"), group, 180);
    footer.field(QStringLiteral("Nazart"), 0, 2970).size(7).tahoma();
    footer.field(QStringLiteral("Kolicina"), 3000, 990).num().sumOver(group).size(7);
    footer.field(QStringLiteral("VrBezPDV"), 4350, 1230).num().sumOver(group).size(7);
    footer.field(QStringLiteral("IznosPDV"), 6180, 990).num().sumOver(group).size(7);
    footer.field(QStringLiteral("CijenaSaPDV"), 7845, 1140).num().sumOver(group).size(7);
    // Lies at 180, the footer's full height, and so on its lower edge as a divider between
    // articles; the two numbers must change together.
    footer.line(30, 180, 9105, 180);

    Section &end = report.reportFooter(255);
    end.label(QStringLiteral("Ukupno:"), 2385, 990).size(8.5).strong().right();
    // Starts 150 further left than the article line's box and is 150 wider, so both end at 5580
    // and the larger sum has more room.
    end.field(QStringLiteral("VrBezPDV"), 4200, 1380).num().total().size(7);
    end.field(QStringLiteral("IznosPDV"), 6180, 990).num().total().size(7);
    end.field(QStringLiteral("CijenaSaPDV"), 7860, 1140).num().total().size(7);
    return report;
}

} // namespace zazo::reports
