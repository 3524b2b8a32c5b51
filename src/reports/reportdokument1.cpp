/*
 * Builds the turnover report with operator lines inside each document, reusing the headings,
 * document footer and totals of ReportDokument. Two nested groups, Brdok outside and operater
 * inside, drive it.
 */
#include "reports/documentsections.h"
#include "reports/reportlayouts.h"

namespace zazo::reports {

// Operator turnover: within each document one line per operator, then the document line.
Report reportDokument1(CallerTexts caller)
{
    Report report(QStringLiteral("ReportDokument1"), QStringLiteral("Izvještaj po dokumentima"),
                  9360);
    documentsections::addHeadings(report, 480, std::move(caller));
    report.groupHeader(QStringLiteral("GHBrdok"), QStringLiteral("Brdok"), 0);
    const QString operatorGroup = QStringLiteral("GHK");
    // Declared second, so it is the inner group: a new Brdok also closes it, and an operator's sum
    // restarts with each document even when the operator stays the same.
    report.groupHeader(operatorGroup, QStringLiteral("operater"), 0);
    report.detail(0);

    Section &perOperator = report.groupFooter(QStringLiteral("GFK"), operatorGroup, 225);
    perOperator.label(QStringLiteral("Operater"), 1740, 1005).size(8.5);
    perOperator.field(QStringLiteral("operater"), 3345, 1065).size(8.5);
    perOperator.field(QStringLiteral("CijenaSaPDV"), 7380, 1845)
        .num()
        .sumOver(operatorGroup)
        .size(7);

    documentsections::addDocumentFooter(report, 225).size(8.5).strong();
    documentsections::addTotals(report);
    return report;
}

} // namespace zazo::reports
