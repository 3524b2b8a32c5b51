/*
 * Lays out the printed tax invoice as sections of labels and fields, each placed by a fixed left
 * edge, width, top and height. reportPorezni() creates the report, registers the buyer's captions,
 * fills the page header through two helpers and then adds the detail row, the page footer and the
 * closing totals. Fields name columns of the report's rows; labels carry fixed text, except the
 * buyer's four, which are matched by name at report start. Line amounts arrive ready in the rows,
 * and the layout only asks for their totals.
 */
#include "reports/reportlayouts.h"

namespace zazo::reports {

namespace {

// Captions and fields of the heading are one line high unless the layout says otherwise.
constexpr int lineHeight = 255;

// The seller's rows start at 15, 300, 555, 855 and 1155. With its height of 255 the last one ends
// at 1410, exactly where the row with place and date begins, so an added or taller row means
// moving that one too.
void addSellerAndBuyer(Section &page)
{
    // The seller stored on the lines, with the place and date of issue under it.
    const std::pair<const char16_t *, int> seller[] = {
        {u"Naziv", 15}, {u"Mjesto", 300}, {u"Adresa", 555}, {u"PDVBroj", 855}, {u"NemaPDV", 1155}};
    for (const auto &[column, y] : seller)
        page.field(QString::fromUtf16(column), 0, 3405).tahoma().at(y, lineHeight);
    // The place is used a second time to form a line such as "Mjesto, Datum". It takes three
    // elements because the comma is fixed text between two columns.
    page.field(QStringLiteral("Mjesto"), 0, 1050).tahoma().at(1410, lineHeight);
    page.label(QStringLiteral(","), 840, 210).size(11.5).at(1425, lineHeight);
    page.field(QStringLiteral("Datum"), 990, 2415).asDate().at(1440, lineHeight);

    // The buyer's captions, right-aligned up to the texts, which are the window's, set at
    // report start.
    const auto caption = [&](const QString &text, int y) -> Element & {
        return page.label(text, 6510, 840).right().at(y, lineHeight);
    };
    // These boxes end at 7350 (6510 + 840), just short of the buyer's texts, which start at 7380
    // or 7395.
    caption(QStringLiteral("Naziv:   "), 915);
    caption(QStringLiteral("Adresa:"), 1395);
    caption(QStringLiteral("Mjesto: "), 1680).size(10);
    caption(QStringLiteral("ID/PDV:"), 1950).size(10);
    // The names of these four labels are the keys of the pairs that reportPorezni() hands to
    // takeCaptionsAtStart(), so a label renamed here must be renamed there as well. The box is 885
    // high, while the other three have a single line.
    page.namedLabel(QStringLiteral("lblNaziv"), QStringLiteral("Naziv kupca"), 7395, 2280)
        .at(540, 885)
        .strong();
    page.namedLabel(QStringLiteral("lblAdresa2"), QStringLiteral("Adresa"), 7380, 2295)
        .at(1410, lineHeight);
    page.namedLabel(QStringLiteral("lblGrad"), QStringLiteral("Grad"), 7395, 2265)
        .at(1710, lineHeight);
    page.namedLabel(QStringLiteral("lblPDVBroj"), QStringLiteral("PDVBroj"), 7395, 2250)
        .at(1950, lineHeight);
}

// Draws into the same section as addSellerAndBuyer(), so both share one set of vertical positions:
// the title row starts at 3120, below the buyer's last row, which ends at 2205.
void addTitleAndHeadings(Section &page)
{
    constexpr int titleY = 3120;
    page.label(QStringLiteral("POREZNI RAČUN Br."), 15, 2490).size(12).strong().at(titleY, 300);
    // The invoice number is put together from two columns around a slash. The first is
    // right-aligned up to the slash and the second starts just after it, so that 12 and 345 read
    // as 12/345 whatever their length.
    page.field(QStringLiteral("Brdok"), 2490, 750).size(10).strong().right().at(titleY, 300);
    page.label(QStringLiteral("/"), 3225, 225).strong().centred().at(titleY, 300);
    page.field(QStringLiteral("brblok"), 3465, 825).size(10).strong().at(titleY, 300);
    page.label(QStringLiteral("Datum isporuke"), 5640, 1545).at(titleY, 300);
    page.field(QStringLiteral("Datum"), 7230, 1830).asDate().at(titleY, 300);

    // The headings of the columns, two lines high inside their frame.
    constexpr int top = 3975;
    // The second line starts at 4245 and ends at 4500, which keeps it inside the frame's lower
    // edge at 4545.
    constexpr int second = top + 270;
    constexpr int high = 4545 - top;
    page.rectangle(15, top, 9570, 4545);
    page.label(QStringLiteral("Šifra artikla"), 45, 1080).size(10).strong().centred().at(top, high);
    page.label(QStringLiteral("Naziv artikla / usluge"), 1185, 2355)
        .size(10)
        .strong()
        .centred()
        .at(top, high);
    page.label(QStringLiteral("Jed. mjere"), 3600, 570).centred().at(top, high);
    // A heading split by hand takes two labels, one at top and one at second; the others get the
    // full height of the frame.
    page.label(QStringLiteral("Koli-"), 4335, 435).size(10).strong().centred().at(top, lineHeight);
    page.label(QStringLiteral("čina"), 4335, 435)
        .size(10)
        .strong()
        .centred()
        .at(second, lineHeight);
    page.label(QStringLiteral("Cijena Bez PDV"), 4905, 825).size(10).centred().at(top, high);
    page.label(QStringLiteral("Vrijednost Bez PDV"), 5880, 915).centred().at(top, high);
    page.label(QStringLiteral("%"), 7005, 450).size(10).strong().centred().at(top, lineHeight);
    page.label(QStringLiteral("PDV"), 6990, 465).centred().at(second, lineHeight);
    page.label(QStringLiteral("Iznos PDV"), 7680, 615).size(10).strong().centred().at(top, high);
    page.label(QStringLiteral("Vrijednost Sa PDV"), 8430, 1035).centred().at(top, high);
}

// The row of column totals and the summary block below it total the same three columns, so both
// show the same amounts. The last summary row ends at 1125 (840 + 285), within the section's
// height of 1290.
void addTotals(Report &report)
{
    Section &end = report.reportFooter(1290);
    end.line(75, 0, 9600, 0);
    end.label(QStringLiteral("UKUPNO:"), 4560, 1110).strong().right().at(0, 225);
    // The totals sit under their detail columns: IznosPDV, for one, ends at 8280 both here (7410 +
    // 870) and in the detail row (7560 + 720).
    end.field(QStringLiteral("VrBezPDV"), 5760, 990).num().total().size(8.5).at(0, 225);
    end.field(QStringLiteral("IznosPDV"), 7410, 870).num().total().size(8.5).at(0, 225);
    end.field(QStringLiteral("SaPDV"), 8490, 1095).num().total().size(8.5).at(0, 225);
    end.line(4695, 225, 9585, 225);

    // The summary block under the table.
    struct SummaryLine
    {
        const char16_t *caption;
        int captionWidth;
        const char16_t *column;
        int x;
        int width;
        int y;
    };
    // Position and width vary together so that the amounts share one right edge: 2160 + 1215 and
    // 2175 + 1200 are both 3375.
    const SummaryLine summary[] = {{u"Vrijednost bez PDV", 1950, u"VrBezPDV", 2160, 1215, 300},
                                   {u"Iznos PDV 17%", 1965, u"IznosPDV", 2175, 1200, 585},
                                   {u"Vrijednost sa PDV", 1980, u"SaPDV", 2175, 1200, 840}};
    for (const SummaryLine &line : summary) {
        end.label(QString::fromUtf16(line.caption), 120, line.captionWidth)
            .size(10)
            .strong()
            .at(line.y, 285);
        end.field(QString::fromUtf16(line.column), line.x, line.width)
            .num()
            .total()
            .at(line.y, 285);
    }
}

} // namespace

// The tax invoice of one receipt: the seller and the buyer, the receipt's number and date,
// one line per receipt line and the totals. The heading repeats on every page. The buyer's
// details are never stored: they come from the calling window's fields at report start.
Report reportPorezni(CallerTexts caller)
{
    Report report(QStringLiteral("ReportPorezni"), QStringLiteral("ActiveReport1"), 9795);
    report.reportHeader(0);
    // Each pair names a label of this report and the window's field that supplies its text. The
    // labels are added only further down, so the pairs are plain names here.
    report.takeCaptionsAtStart({{QStringLiteral("lblNaziv"), QStringLiteral("txtNaziv")},
                                {QStringLiteral("lblAdresa2"), QStringLiteral("txtAdresa")},
                                {QStringLiteral("lblGrad"), QStringLiteral("txtGrad")},
                                {QStringLiteral("lblPDVBroj"), QStringLiteral("txtPDVBroj")}},
                               std::move(caller));

    // The table's headings are part of this section too, so its height has to cover them as well
    // as the seller and the buyer.
    Section &page = report.pageHeader(4530);
    addSellerAndBuyer(page);
    addTitleAndHeadings(page);

    Section &detail = report.detail(255);
    detail.field(QStringLiteral("Sifart"), 30, 1050).size(6);
    detail.field(QStringLiteral("Nazart"), 1110, 2490).tahoma().size(7);
    detail.field(QStringLiteral("Jedmjere"), 3720, 345).centred().size(7);
    detail.field(QStringLiteral("Kolicina"), 4260, 480).num().size(7);
    detail.field(QStringLiteral("CijenaBPDV"), 4770, 930).num().size(7);
    detail.field(QStringLiteral("VrBezPDV"), 5910, 850).num().size(7);
    // The catalogue's rate, written like the amounts but on the left.
    Element &rate = detail.field(QStringLiteral("StopaPDV"), 7005, 480).size(7);
    rate.format = numberFormat.toString();
    detail.field(QStringLiteral("IznosPDV"), 7560, 720).num().size(7);
    detail.field(QStringLiteral("SaPDV"), 8430, 1125).num().size(7);

    Section &footer = report.pageFooter(285);
    footer.label(QStringLiteral("M.P."), 4530, 555).centred();
    footer.line(7380, 15, 9585, 15);
    footer.label(QStringLiteral("Račun izdao"), 7380, 2235).centred().at(30);

    addTotals(report);
    return report;
}

} // namespace zazo::reports
