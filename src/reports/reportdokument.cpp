/*
 * Builds the turnover report that prints one line per document, from three helpers for headings,
 * document footer and grand totals that ReportDokument1 uses too. Rows are grouped by Brdok, and
 * the sums gathered over a group come out in its footer.
 */
#include "reports/documentsections.h"
#include "reports/reportlayouts.h"

namespace zazo::reports {

namespace documentsections {

void addHeadings(Report &report, int pageHeaderHeight, CallerTexts caller)
{
    Section &header = report.reportHeader(765);
    header.label(QStringLiteral("Dnevnik prometa po datumu dokumenta"), 135, 9075)
        .size(10)
        .strong()
        .centred();
    // The caller is handed on for the date labels, which is why it is moved: this function has no
    // further use for it.
    addDateRange(report, header,
                 {QStringLiteral("Label13"), 3270, 1215, QStringLiteral("Label14"), 4800, 1200, 300,
                  4530, 4755, 480},
                 std::move(caller));

    Section &page = report.pageHeader(pageHeaderHeight);
    page.rectangle(0, 0, 9270, 510);
    page.label(QStringLiteral("Datum"), 135, 750).size(9).strong().centred();
    page.label(QStringLiteral("Dokument"), 3840, 1080).size(9).strong().centred();
    page.label(QStringLiteral("Vrijednost Bez PDV"), 5145, 990).size(9).strong().centred();
    page.label(QStringLiteral("PDV 17%"), 6660, 990).size(9).strong();
    page.label(QStringLiteral("Vrijednost Sa PDV"), 8220, 990).size(9).strong().centred();
}

// Returns the document number's field so that a layout can restyle it, as ReportDokument1 does.
// The reference stays good while more sections are added, because sections and elements are kept
// in deques.
Element &addDocumentFooter(Report &report, int height)
{
    // Sums name the group header, not the column Brdok; the same name ties the footer to its
    // header.
    const QString group = QStringLiteral("GHBrdok");
    Section &footer = report.groupFooter(QStringLiteral("GFBrdok"), group, height);
    footer.field(QStringLiteral("Datum"), 135, 1140).asDate().size(7);
    footer.label(QStringLiteral("Ukupno za dokument broj:"), 1710, 1755).size(7);
    Element &number = footer.field(QStringLiteral("Brdok"), 3660, 840).size(9).right();
    footer.field(QStringLiteral("VrBezPDV"), 4815, 1140).num().sumOver(group).size(7);
    footer.field(QStringLiteral("IznosPDV"), 6090, 1140).num().sumOver(group).size(7);
    footer.field(QStringLiteral("CijenaSaPDV"), 7365, 1845).num().sumOver(group).size(7);
    footer.line(0, 193, 9213, 193);
    return number;
}

void addTotals(Report &report)
{
    Section &end = report.reportFooter(225);
    end.label(QStringLiteral("Ukupno za sve dokumente"), 1710, 2700).size(8.5).strong();
    end.field(QStringLiteral("VrBezPDV"), 4815, 1140).num().total().size(7);
    end.field(QStringLiteral("IznosPDV"), 6090, 1140).num().total().size(7);
    end.field(QStringLiteral("CijenaSaPDV"), 7365, 1845).num().total().size(7);
}

} // namespace documentsections

// Daily turnover: one line per document, dated by its last line.
Report reportDokument(CallerTexts caller)
{
    Report report(QStringLiteral("ReportDokument"), QStringLiteral("Izvještaj po dokumentima"),
                  9360);
    documentsections::addHeadings(report, 495, std::move(caller));
    // Height 0 keeps the header and the detail off the page. The group still breaks on Brdok, and
    // the rows still feed the sums.
    report.groupHeader(QStringLiteral("GHBrdok"), QStringLiteral("Brdok"), 0);
    report.detail(0);
    documentsections::addDocumentFooter(report, 195);
    documentsections::addTotals(report);
    return report;
}

} // namespace zazo::reports
