/*
 * Builds the layout of the turnover report by document, operator and payment method. It only names
 * the columns that the rows are to supply and places them; the amounts come in when the report is
 * run. An operator group sits inside a document group, and the detail section is empty, so the
 * single rows print nothing: what shows is the sums in the two group footers and the grand totals
 * at the end.
 */
#include "reports/reportlayouts.h"

#include "data/paymentkinds.h"

#include <array>
#include <tuple>

namespace zazo::reports {

namespace {

// One column per payment kind, in the order of the kinds.
struct Box
{
    // Left edge and width, in the same units as the report width of 9360.
    int x;
    int width;
};
// The length of the three arrays follows paymentKinds, but the boxes are listed by hand. A fifth
// kind would compile with a box of 0, 0 and so have no width, while fewer than four kinds would
// not compile. A new kind needs a box in each array.
constexpr std::array<Box, paymentKinds.size()> captionBoxes{
    {{3345, 964}, {4139, 963}, {5102, 681}, {5669, 964}}};
constexpr std::array<Box, paymentKinds.size()> lineBoxes{
    {{3231, 908}, {4082, 794}, {4876, 793}, {5613, 793}}};
constexpr std::array<Box, paymentKinds.size()> totalBoxes{
    {{3288, 907}, {4082, 794}, {4876, 793}, {5613, 793}}};

// The seven amount columns of one operator or document line, summed over a group.
void addPaymentColumns(Section &section, const QString &group)
{
    // The index alone ties a kind to its box. The captions and the grand totals use the same
    // index, so reordering paymentKinds moves heading and sums together.
    for (size_t kind = 0; kind < paymentKinds.size(); ++kind)
        section
            .field(paymentKinds[kind].splitColumn.toString(), lineBoxes[kind].x,
                   lineBoxes[kind].width)
            .num()
            .sumOver(group)
            .size(7);
    const std::tuple<const char16_t *, int, int> columns[] = {
        {u"VUBezPDV", 6803, 680}, {u"IznosPDV", 7540, 680}, {u"CijenaSaPDV", 8277, 907}};
    for (const auto &[column, x, width] : columns)
        section.field(QString::fromUtf16(column), x, width).num().sumOver(group).size(7);
}

} // namespace

// Turnover by document, operator and payment method. Lines of a receipt not yet printed
// carry no payment flag, so their split columns are empty and add nothing to the sums.
Report activeReport1(CallerTexts caller)
{
    Report report(QStringLiteral("ActiveReport1"), QStringLiteral("ActiveReport1"), 9360);
    Section &header = report.reportHeader(795);
    header
        .label(QStringLiteral("Promet po datumu dokumenta, operaterima i nacinu pacanja"), 0, 9075)
        .size(10)
        .strong()
        .centred();
    // The caller's texts are moved away here and must not be used further down.
    addDateRange(report, header,
                 {QStringLiteral("Label13"), 3288, 1191, QStringLiteral("Label14"), 4800, 1200, 300,
                  4530, 4755, 480},
                 std::move(caller));

    Section &page = report.pageHeader(630);
    page.rectangle(0, 0, 9298, 624);
    page.label(QStringLiteral("Datum"), 113, 794).size(9).strong().centred();
    page.label(QStringLiteral("Dokument"), 2098, 1077).size(8.5).strong().centred();
    page.label(QStringLiteral("Vrijednost Bez PDV-a"), 3742, 2494).size(8.5).centred();
    const int lowerRow = 300;
    for (size_t kind = 0; kind < paymentKinds.size(); ++kind) {
        Element &caption = page.label(paymentKinds[kind].reportCaption.toString(),
                                      captionBoxes[kind].x, captionBoxes[kind].width)
                               .size(8.5)
                               .centred()
                               .at(lowerRow);
        // The cash column, the first, is set in bold.
        caption.bold = kind == 0;
    }
    page.label(QStringLiteral("Vrijednost bez PDV ukupno"), 6690, 793).size(8.5).centred();
    page.label(QStringLiteral("PDV 17%"), 7540, 794).size(8.5).strong();
    page.label(QStringLiteral("Vrijednost Sa PDV"), 8391, 850).size(8.5).strong().centred();
    for (int x : {1134, 3402, 6463, 7540, 8391})
        page.verticalRule(x);
    // Runs between the rules at 3402 and 6463, just above the captions at 300, and parts the
    // common heading from the payment kinds below it.
    page.line(3402, 283, 6463, 283);

    // Sums refer to a group by this name, not by the column it groups on, so the header and its
    // footer must use the same string.
    const QString documentGroup = QStringLiteral("GHBrdok");
    const QString operatorGroup = QStringLiteral("GHK");
    // The document group encloses the operator group: headers are added from the outside in,
    // footers from the inside out.
    report.groupHeader(documentGroup, QStringLiteral("Brdok"), 0);
    report.groupHeader(operatorGroup, QStringLiteral("operater"), 0);
    report.detail(0);

    Section &perOperator = report.groupFooter(QStringLiteral("GFK"), operatorGroup, 270);
    perOperator.label(QStringLiteral("Operater"), 1020, 964).size(8.5);
    perOperator.field(QStringLiteral("operater"), 1984, 907).size(8.5);
    addPaymentColumns(perOperator, operatorGroup);

    Section &document = report.groupFooter(QStringLiteral("GFBrdok"), documentGroup, 255);
    document.rectangle(0, 0, 9354, 227);
    document.field(QStringLiteral("Datum"), 113, 1134).asDate().size(7);
    document.label(QStringLiteral("Zbir za dok. br:"), 1020, 1021).size(7);
    document.field(QStringLiteral("Brdok"), 1984, 737).size(8.5).right();
    // The boxes are those of the operator line, so the document's sums stand below the operators'
    // sums; only the group they run over differs.
    addPaymentColumns(document, documentGroup);

    // Here the column headed "ukupno" totals the value without VAT of every line.
    Section &end = report.reportFooter(360);
    end.rectangle(0, 57, 9354, 283);
    end.label(QStringLiteral("Ukupno za sve dokumente"), 57, 2211).size(8.5).strong().at(57);
    // Only the first total box differs from the line boxes, starting at 3288 instead of 3231.
    for (size_t kind = 0; kind < paymentKinds.size(); ++kind)
        end.field(paymentKinds[kind].splitColumn.toString(), totalBoxes[kind].x,
                  totalBoxes[kind].width)
            .num()
            .total()
            .size(7)
            .at(57);
    const std::tuple<const char16_t *, int, int> totals[] = {
        {u"VrBezPDV", 6746, 794}, {u"IznosPDV", 7540, 737}, {u"CijenaSaPDV", 8334, 850}};
    for (const auto &[column, x, width] : totals)
        end.field(QString::fromUtf16(column), x, width).num().total().size(7).at(57);
    return report;
}

} // namespace zazo::reports
