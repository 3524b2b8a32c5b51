/*
 * Checks the report engine without a window or a database. Tests build a report from sections and
 * fields, lay it out over rows held in memory and read the page model back as section names, texts
 * or placed items. Two helpers give rows and a report with nested groups for the tests on order
 * and sums; other tests build small reports whose heights and texts can be worked out by hand.
 * Rows handed over in a batch must give the same pages as rows given as lists. The PDF writer and
 * the preview's page cache are tried on models made the same way.
 */
#include "data/failure.h"
#include "data/regional.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"

#include <QTest>

using namespace zazo;
using namespace zazo::reports;
using namespace Qt::StringLiterals;

namespace {

// Rows of documents and operators with amounts, sorted as the turnover queries sort them.
ReportRows salesRows()
{
    // Groups follow changes between neighbouring rows, so the order counts. Sums by hand: document
    // 1 has Ana 10 + 2,5 = 12,50 and Bo -4, together 8,50; document 2 has Bo 1000; the total is
    // 1.008,50. Bo ends document 1 and begins document 2, so the operator group must break
    // although the name stays the same.
    ReportRows rows({QStringLiteral("BrDok"), QStringLiteral("Operater"), QStringLiteral("Iznos"),
                     QStringLiteral("Datum")});
    rows.append({1, QStringLiteral("Ana"), 10.0, QDate(2010, 5, 17)});
    rows.append({1, QStringLiteral("Ana"), 2.5, QDate(2010, 5, 17)});
    rows.append({1, QStringLiteral("Bo"), -4.0, QDate(2010, 5, 18)});
    rows.append({2, QStringLiteral("Bo"), 1000.0, QDate(2010, 5, 19)});
    return rows;
}

// Documents outside, operators inside, with sums at both levels and in total.
Report twoLevelReport()
{
    Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
    report.reportHeader(300).label(QStringLiteral("Naslov"), 0, 9000);
    report.pageHeader(200).label(QStringLiteral("Zaglavlje"), 0, 9000);
    // Column names are written here in other cases than in the rows (brdok, BRDOK, BrDok) and
    // still have to match.
    report.groupHeader(QStringLiteral("GHDok"), QStringLiteral("brdok"), 100)
        .field(QStringLiteral("BRDOK"), 0, 500);
    // Height 0: the section only defines the group that the operator footer and its sum refer to.
    report.groupHeader(QStringLiteral("GHOp"), QStringLiteral("operater"), 0);
    report.detail(100).field(QStringLiteral("iznos"), 0, 1000).num();
    Section &op = report.groupFooter(QStringLiteral("GFOp"), QStringLiteral("GHOp"), 100);
    op.field(QStringLiteral("Operater"), 0, 1000);
    // sumOver names the header of the group that the sum covers; total in the report footer runs
    // over all rows.
    op.field(QStringLiteral("Iznos"), 1000, 1000).num().sumOver(QStringLiteral("GHOp"));
    Section &doc = report.groupFooter(QStringLiteral("GFDok"), QStringLiteral("GHDok"), 100);
    doc.field(QStringLiteral("Datum"), 0, 1000).asDate();
    doc.field(QStringLiteral("Iznos"), 1000, 1000).num().sumOver(QStringLiteral("GHDok"));
    report.reportFooter(100).field(QStringLiteral("Iznos"), 1000, 1000).num().total();
    return report;
}

} // namespace

class TestReportEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsPrintInBandOrder()
    {
        // Footers close from the inside out: where document 1 gives way to document 2, GFOp and
        // GFDok print before the next GHDok.
        const PageModel model = twoLevelReport().layout(salesRows());
        QCOMPARE(model.pageCount(), 1);
        // The operator header has height 0 and prints nothing.
        const QStringList expected = {u"ReportHeader"_s, u"PageHeader"_s,  u"GHDok"_s,  u"Detail"_s,
                                      u"Detail"_s,       u"GFOp"_s,        u"Detail"_s, u"GFOp"_s,
                                      u"GFDok"_s,        u"GHDok"_s,       u"Detail"_s, u"GFOp"_s,
                                      u"GFDok"_s,        u"ReportFooter"_s};
        QCOMPARE(model.sectionNames(0), expected);
    }

    void footersShowLastRowAndPlainSums()
    {
        const PageModel model = twoLevelReport().layout(salesRows());
        QCOMPARE(model.texts(0, u"GFOp"_s),
                 QStringList({u"Ana | 12,50"_s, u"Bo | -4,00"_s, u"Bo | 1.000,00"_s}));
        // The first document spans two dates: its footer shows the date of its last row.
        QCOMPARE(model.texts(0, u"GFDok"_s),
                 QStringList({u"18.05.2010 | 8,50"_s, u"19.05.2010 | 1.000,00"_s}));
        QCOMPARE(model.texts(0, u"ReportFooter"_s), QStringList({u"1.008,50"_s}));
        QCOMPARE(model.texts(0, u"GHDok"_s), QStringList({u"1"_s, u"2"_s}));
    }

    // Ana has only a Null, so her sum stays empty rather than 0,00. Bo's 3 and Null give 3,00, and
    // so does the total over both.
    void nullsAddNothingAndAnAllNullSumStaysEmpty()
    {
        ReportRows rows({QStringLiteral("BrDok"), QStringLiteral("Operater"),
                         QStringLiteral("Iznos"), QStringLiteral("Datum")});
        rows.append({1, QStringLiteral("Ana"), QVariant(), QDate(2010, 5, 17)});
        rows.append({1, QStringLiteral("Bo"), 3.0, QDate(2010, 5, 17)});
        rows.append({1, QStringLiteral("Bo"), QVariant(), QDate(2010, 5, 17)});
        const PageModel model = twoLevelReport().layout(rows);
        QCOMPARE(model.texts(0, u"GFOp"_s), QStringList({u"Ana | "_s, u"Bo | 3,00"_s}));
        QCOMPARE(model.texts(0, u"ReportFooter"_s), QStringList({u"3,00"_s}));
    }

    // Without rows no group opens and no detail prints, but the headings and the report footer do,
    // with an empty text as its total.
    void noRowsPrintsHeadingsAndEmptyTotals()
    {
        ReportRows rows({QStringLiteral("BrDok"), QStringLiteral("Operater"),
                         QStringLiteral("Iznos"), QStringLiteral("Datum")});
        const PageModel model = twoLevelReport().layout(rows);
        QCOMPARE(model.sectionNames(0),
                 QStringList({u"ReportHeader"_s, u"PageHeader"_s, u"ReportFooter"_s}));
        QCOMPARE(model.texts(0, u"ReportFooter"_s), QStringList({QString()}));
    }

    void pageBreaksRepeatPageHeaderAndFooter()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        // Chosen so that page 1 is full to the last twip: 960 + 500 + 11 x 1000 = 12460. On later
        // pages 500 + 12 x 1000 = 12500 is 40 too many, so the 25 rows split into 11, 11 and 3.
        report.reportHeader(960).label(QStringLiteral("Naslov"), 0, 9000);
        report.pageHeader(500).label(QStringLiteral("Zaglavlje"), 0, 9000);
        report.detail(1000).field(QStringLiteral("n"), 0, 1000);
        report.pageFooter(500).label(QStringLiteral("Podnozje"), 0, 9000);
        ReportRows rows({QStringLiteral("n")});
        for (int i = 1; i <= 25; ++i)
            rows.append({i});
        const PageModel model = report.layout(rows);
        // The body is 12960 twips: 500 of page footer leave 12460. The first page holds
        // the report header, the page header and 11 rows; the next ones 11 rows as well.
        QCOMPARE(model.pageCount(), 3);
        for (int page = 0; page < model.pageCount(); ++page) {
            const QStringList names = model.sectionNames(page);
            QCOMPARE(names.count(u"PageHeader"_s), 1);
            // Also makes the search below certain to find a footer, so its result can be used
            // without comparing it with end().
            QCOMPARE(names.last(), u"PageFooter"_s);
            // A placed section holds only an index into the model's sections; name and height are
            // looked up there.
            const auto footer = std::find_if(
                model.pages[static_cast<size_t>(page)].begin(),
                model.pages[static_cast<size_t>(page)].end(), [&](const PlacedSection &placed) {
                    return model.sections[static_cast<size_t>(placed.section)].name() ==
                           u"PageFooter";
                });
            // The footer stands at the bottom margin even on page 3, where three rows leave most
            // of the body empty.
            QCOMPARE(footer->top, pageHeightTwips - pageBottomMarginTwips - 500);
        }
        QCOMPARE(model.sectionNames(0).first(), u"ReportHeader"_s);
        QCOMPARE(model.sectionNames(1).first(), u"PageHeader"_s);
        QCOMPARE(model.texts(0, u"Detail"_s).size(), 11);
        QCOMPARE(model.texts(1, u"Detail"_s).first(), u"12"_s);
        QCOMPARE(model.texts(2, u"Detail"_s).last(), u"25"_s);
        // Nothing runs into the page footer.
        for (int page = 0; page < model.pageCount(); ++page) {
            for (const PlacedSection &placed : model.pages[static_cast<size_t>(page)]) {
                const Section &s = model.sections[static_cast<size_t>(placed.section)];
                if (s.kind() != SectionKind::PageFooter)
                    QVERIFY(placed.top + s.height() <= pageHeightTwips - 1440 - 500);
            }
        }
    }

    void labelsTakeCallerTextsAtReportStart()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        report.reportHeader(300).namedLabel(QStringLiteral("Label9"), QStringLiteral("Od datuma"),
                                            0, 1000);
        report.detail(100).field(QStringLiteral("n"), 0, 1000);
        QString typed = QStringLiteral("1.5.2010");
        int calls = 0;
        // Maps the label to the name of a control. At the start of each layout the callback is
        // asked for that control's text, which replaces the label's own caption.
        report.takeCaptionsAtStart({{QStringLiteral("Label9"), QStringLiteral("DatOd")}},
                                   [&](const QString &control) {
                                       ++calls;
                                       return control == u"DatOd" ? typed : QString();
                                   });
        ReportRows rows({QStringLiteral("n")});
        rows.append({1});
        QCOMPARE(report.layout(rows).texts(0, u"ReportHeader"_s), QStringList({u"1.5.2010"_s}));
        QCOMPARE(calls, 1);
        // Each run reads the caller afresh.
        typed = QStringLiteral("17.05.2010");
        QCOMPARE(report.layout(rows).texts(0, u"ReportHeader"_s), QStringList({u"17.05.2010"_s}));
    }

    void fieldBoundToNoColumnFails()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        report.detail(100).field(QStringLiteral("Nema"), 0, 1000);
        ReportRows rows({QStringLiteral("n")});
        rows.append({1});
        try {
            // Adding the field raised nothing; the missing column shows only when the report is
            // laid out over rows that lack it.
            report.layout(rows);
            QFAIL("no failure was raised");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::ItemNotFound);
        }
    }

    void pdfIntoAMissingFolderFails()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        report.detail(100).field(QStringLiteral("n"), 0, 1000);
        // Even without rows the layout gives a model to write, so the failure comes from the path
        // alone.
        const PageModel model = report.layout(ReportRows({QStringLiteral("n")}));
        try {
            writePdf(QStringLiteral("/nonexistent-folder/report.pdf"), model);
            QFAIL("no failure was raised");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::PathNotFound);
        }
    }

    // number and date say which format is set on the field; with neither, the value prints plain.
    // Numbers take a dot between thousands, a decimal comma and two decimals, so 1234567.891
    // becomes 1.234.567,89, while plain 8.5 stays 8,5.
    void fieldTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped") << QVariant(1234567.891) << true << false << u"1.234.567,89"_s;
        QTest::newRow("negative") << QVariant(-11.7) << true << false << u"-11,70"_s;
        // 11.7f is slightly less than 11,7 when widened to double; rounding to two decimals hides
        // the difference.
        QTest::newRow("float") << QVariant(11.7f) << true << false << u"11,70"_s;
        QTest::newRow("null number") << QVariant() << true << false << QString();
        QTest::newRow("integer plain") << QVariant(qlonglong(17)) << false << false << u"17"_s;
        QTest::newRow("double plain") << QVariant(8.5) << false << false << u"8,5"_s;
        QTest::newRow("date") << QVariant(QDate(2010, 5, 7)) << false << true << u"07.05.2010"_s;
        QTest::newRow("date as text")
            << QVariant(u"2010-05-17"_s) << false << true << u"17.05.2010"_s;
        QTest::newRow("text") << QVariant(u"Kafa"_s) << false << false << u"Kafa"_s;
        QTest::newRow("int plain") << QVariant(-17) << false << false << u"-17"_s;
        // The largest unsigned 64-bit value fits neither a signed integer nor, exactly, a double,
        // so a detour through either would show.
        QTest::newRow("unsigned plain") << QVariant(qulonglong(18446744073709551615ULL)) << false
                                        << false << u"18446744073709551615"_s;
        QTest::newRow("int number") << QVariant(1234) << true << false << u"1.234,00"_s;
        // A variant can have a type and still be Null; it must print nothing, not 0,00.
        QTest::newRow("typed null number")
            << QVariant(QMetaType::fromType<double>()) << true << false << QString();
        QTest::newRow("typed null text")
            << QVariant(QMetaType::fromType<QString>()) << false << false << QString();
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2010, 5, 7), QTime(13, 5)))
                                       << false << true << u"07.05.2010"_s;
    }

    void fieldTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, number);
        QFETCH(bool, date);
        QFETCH(QString, expected);
        Element field;
        field.kind = ElementKind::Field;
        if (number)
            field.num();
        if (date)
            field.asDate();
        QCOMPARE(fieldText(field, value), expected);
    }

    // A page keeps its sections' texts compact (UTF-8, digits two a byte, a text repeated
    // from the placing before as one byte): every text reads back as it was placed, whatever
    // its letters and length.
    void pageKeepsTextsWhole_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("empty and short") << QStringList{QString(), u"a"_s, QString(), u"17"_s};
        QTest::newRow("Bosnian letters") << QStringList{u"Čaj šećer ĐŽĆ džem"_s, u"ž"_s};
        // The two rare characters need two UTF-16 units and four bytes of UTF-8 each; the euro
        // sign takes one unit and three bytes.
        QTest::newRow("beyond the first plane")
            << QStringList{u"\U0001F600 kafa \U00010348"_s, u"\u20AC"_s};
        // Half of a surrogate pair has no UTF-8 form, so it cannot come back unchanged; the test
        // expects the replacement character in its place.
        QTest::newRow("a lone surrogate kept as a replacement")
            << QStringList{QString(QChar(0xd800)) + u"x"_s};
        QTest::newRow("digits and number signs")
            << QStringList{u"1.234,56"_s, u"-17"_s, u"07.05.2010"_s, u"1"_s, u"12:30 1/2"_s};
        // Runs of digits of even and odd length: 010548 has six, 10548 five, so one digit is left
        // without a partner.
        QTest::newRow("ending in digits")
            << QStringList{u"A010548"_s, u"Čaj domaći 10548"_s, u"x 12"_s, u"Sok 0,5"_s};
        // An empty text is repeated as well, and a 5 comes back after other texts, where it is no
        // repetition of the placing before.
        QTest::newRow("the same text again")
            << QStringList{u"5"_s, u"5"_s, QString(), QString(), u"5"_s, u"6"_s, u"6"_s};
        // 127 is the largest number seven bits hold and 128 the first beyond it; 20000 is beyond
        // fourteen bits, which end at 16383. The 70 letters š are 140 bytes, since each takes two.
        QTest::newRow("lengths of one, two and three bytes")
            << QStringList{QString(127, u'a'), QString(128, u'b'), QString(20000, u'c'),
                           QString(70, u'š'), u"kraj"_s};
    }

    void pageKeepsTextsWhole()
    {
        QFETCH(QStringList, texts);
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        report.reportHeader(300).label(QStringLiteral("Naslov"), 0, 9000);
        report.detail(100).field(QStringLiteral("t"), 0, 1000);
        ReportRows rows({QStringLiteral("t")});
        for (const QString &text : texts)
            rows.append({text});
        const PageModel model = report.layout(rows);
        QCOMPARE(model.pageCount(), 1);
        QStringList expected = texts;
        if (texts.first().startsWith(QChar(0xd800)))
            expected.first() = QString(QChar(QChar::ReplacementCharacter)) + u"x"_s;
        QCOMPARE(model.texts(0, u"Detail"_s), expected);
        QCOMPARE(model.sectionNames(0).first(), u"ReportHeader"_s);
        // One report header and one detail for each text: an empty text still places its section.
        QCOMPARE(model.pages.front().size(), 1 + texts.size());
    }

    // The preview's cache of painted pages gives each page's items as the model has them,
    // also once more pages were painted than it keeps and once page 1 was laid out again
    // (a page 1 shown ahead from the report's totals, replaced by the one the lines give).
    void pageCacheFollowsTheModel()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        report.detail(1000).field(QStringLiteral("n"), 0, 1000);
        // 100 rows numbered from first, 12 to a page (12 x 1000 of 12960 twips), so 9 pages.
        const auto laidOut = [&](int first) {
            ReportRows rows({QStringLiteral("n")});
            for (int i = first; i < first + 100; ++i)
                rows.append({i});
            return report.layout(rows);
        };
        const auto textsOf = [](const std::vector<PageItem> &items) {
            QStringList texts;
            for (const PageItem &item : items)
                texts << item.text;
            return texts;
        };
        PageModel model = laidOut(1);
        // The cache has to drop pages for the test to mean anything, so the model must have more
        // than it keeps.
        QVERIFY(model.pageCount() > int(PageItemsCache::pagesKept) + 1);
        PageItemsCache cache;
        // Going backwards ends each round at page 1, which is therefore the page last asked for
        // when it is replaced below. The second round asks again for pages that were dropped
        // meanwhile.
        for (int round = 0; round < 2; ++round)
            for (int page = model.pageCount() - 1; page >= 0; --page)
                QCOMPARE(textsOf(cache.items(model, page)), textsOf(model.items(page)));
        QCOMPARE(textsOf(cache.items(model, 0)).first(), u"1"_s);
        // Same model and same page number with other content: a cache that went by the number
        // alone would still give 1 here.
        model.pages.front() = laidOut(501).pages.front();
        QCOMPARE(textsOf(cache.items(model, 0)).first(), u"501"_s);
    }

    // Rows handed over in a batch, texts as the engine's UTF-8, lay out as the same rows
    // given as lists: group changes, sums, Nulls, dates written as text. A QByteArray in the
    // data is a text's bytes as the engine gives them.
    void batchRowsLayOutAsListRows_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        const QVariant null = QVariant(QMetaType::fromType<QString>());
        QTest::newRow("texts beyond ASCII")
            << QList<QVariantList>{{u"Čaj"_s, u"šećer"_s, 1.5, u"2010-05-17"_s},
                                   {u"Čaj"_s, u"žito"_s, 2.25, u"2010-05-18"_s},
                                   {u"kafa"_s, u"ćevap"_s, -1.0, u"2010-05-18 00:00:00"_s}};
        // Two spellings that are no UTF-8 read as the same text, so as one group; a byte
        // order mark and a cut sequence read as QString::fromUtf8 reads them.
        QTest::newRow("bytes that are no UTF-8") << QList<QVariantList>{
            {QByteArray("\xff"), QByteArray("a\xfe"), 1.0, QVariant()},
            {QByteArray("\xfe"), QByteArray("b"), 2.0, QVariant()},
            {QByteArray("c"), QByteArray("\xef\xbb\xbf\xc4"), 3.0, QVariant()},
            {QByteArray("c"), QByteArray("\xc4\x8d\xe2\x82"), 3.0, QVariant()}};
        // Two rows running have a Null key, and columns mix types: the amount comes as double,
        // integer, text and Null, the date as a date, as text and as an invalid QDate.
        QTest::newRow("numbers and Nulls")
            << QList<QVariantList>{{qlonglong(1), 7, 2.5, QDate(2010, 5, 7)},
                                   {qlonglong(1), null, null, null},
                                   {qlonglong(2), qlonglong(-3), 4, QVariant()},
                                   {null, 1.0 / 3.0, u"2.5"_s, u"17.5.2010"_s},
                                   {null, QVariant(), QVariant(), QDate()}};
    }

    void batchRowsLayOutAsListRows()
    {
        QFETCH(QList<QVariantList>, rows);
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        report.pageHeader(200).label(QStringLiteral("Zaglavlje"), 0, 9000);
        report.groupHeader(QStringLiteral("GHKljuc"), QStringLiteral("kljuc"), 100)
            .field(QStringLiteral("kljuc"), 0, 500);
        Section &detail = report.detail(100);
        detail.field(QStringLiteral("naziv"), 0, 1000);
        detail.field(QStringLiteral("iznos"), 1000, 1000).num();
        // The amount is bound twice, once formatted and once plain, to compare both ways of
        // turning it into text.
        detail.field(QStringLiteral("iznos"), 2000, 1000);
        detail.field(QStringLiteral("datum"), 3000, 1000).asDate();
        Section &footer =
            report.groupFooter(QStringLiteral("GFKljuc"), QStringLiteral("GHKljuc"), 100);
        footer.field(QStringLiteral("datum"), 0, 1000).asDate();
        footer.field(QStringLiteral("iznos"), 1000, 1000).num().sumOver(QStringLiteral("GHKljuc"));
        report.reportFooter(100).field(QStringLiteral("iznos"), 1000, 1000).num().total();
        const QStringList columns = {QStringLiteral("kljuc"), QStringLiteral("naziv"),
                                     QStringLiteral("iznos"), QStringLiteral("datum")};

        ReportRows listRows(columns);
        auto batch = std::make_shared<RowBatch>(static_cast<int>(columns.size()));
        for (const QVariantList &row : rows) {
            QVariantList list;
            // addRow comes first: setText and setValue name only a column and write to the row
            // added last.
            batch->addRow();
            for (int column = 0; column < static_cast<int>(row.size()); ++column) {
                const QVariant &value = row.at(column);
                const bool bytes = value.typeId() == QMetaType::QByteArray;
                list << (bytes ? QVariant(QString::fromUtf8(value.toByteArray())) : value);
                // Raw bytes go in undecoded, so the batch has to read them as fromUtf8 does for
                // the list. A Null text takes setValue, since through setText it would arrive as
                // an empty text.
                if (bytes)
                    batch->setText(column, value.toByteArray());
                else if (value.typeId() == QMetaType::QString && !value.isNull())
                    batch->setText(column, value.toString().toUtf8());
                else
                    batch->setValue(column, value);
                QCOMPARE(batch->value(batch->count() - 1, column), list.last());
            }
            listRows.append(list);
        }
        const PageModel fromLists = report.layout(listRows);
        // The same report fed row by row. finish comes after the last row, because only then are
        // the last group's footer and the total known, and takeModel after that.
        ReportLayout layout(report, columns);
        for (int row = 0; row < batch->count(); ++row)
            layout.add(batch, row);
        layout.finish();
        const PageModel fromBatch = layout.takeModel();
        // Checked before the loop, which uses the page numbers of one model for the other.
        QCOMPARE(fromBatch.pageCount(), fromLists.pageCount());
        for (int page = 0; page < fromLists.pageCount(); ++page) {
            QCOMPARE(fromBatch.sectionNames(page), fromLists.sectionNames(page));
            for (const QString &section :
                 {u"GHKljuc"_s, u"Detail"_s, u"GFKljuc"_s, u"ReportFooter"_s})
                QCOMPARE(fromBatch.texts(page, section), fromLists.texts(page, section));
        }
    }

    // The texts of many sections, one of them longer than a block of texts, read back
    // as they were written.
    void sectionTextsSurviveManySectionsAndLongTexts()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        // At 20 twips 648 rows fit a page, so 3000 rows take five pages.
        Section &detail = report.detail(20);
        detail.field(QStringLiteral("sifra"), 0, 1000);
        detail.field(QStringLiteral("naziv"), 1000, 1000);
        detail.field(QStringLiteral("iznos"), 2000, 1000).num();
        ReportRows rows(
            {QStringLiteral("sifra"), QStringLiteral("naziv"), QStringLiteral("iznos")});
        QStringList expected;
        for (int i = 0; i < 3000; ++i) {
            // Names run from 0 to 36 letters; only row 1500 has 70000 letters of two bytes each,
            // 140000 bytes in one text.
            const QString name = i == 1500 ? QString(70000, u'Ž') : QString(i % 37, u'a');
            rows.append({QString::number(i), name, i == 7 ? QVariant() : QVariant(i * 0.25)});
            // Row 5 reads 5 | aaaaa | 1,25; row 7 has a Null amount and ends after its second bar.
            expected << QString::number(i) + u" | " + name + u" | " +
                            (i == 7 ? QString() : regional::formatNumber(i * 0.25, numberFormat));
        }
        const PageModel model = report.layout(rows);
        QStringList texts;
        for (int page = 0; page < model.pageCount(); ++page)
            texts << model.texts(page, u"Detail"_s);
        QCOMPARE(texts, expected);
    }

    // A group whose header and footer print nothing and that no sum covers needs no key;
    // one that prints or is summed reads its key.
    void onlyGroupsThatPrintOrSumReadTheirKeys()
    {
        const QStringList columns = {QStringLiteral("BrDok"), QStringLiteral("Operater"),
                                     QStringLiteral("Iznos")};
        // BrDok is read in both rounds, as its header has a height. The operator group has height
        // 0 throughout, so only the sum in its footer, added in the second round, makes its key
        // necessary.
        for (const bool summed : {false, true}) {
            Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
            report.groupHeader(QStringLiteral("GHDok"), QStringLiteral("brdok"), 100);
            report.groupHeader(QStringLiteral("GHOp"), QStringLiteral("operater"), 0);
            report.detail(100).field(QStringLiteral("iznos"), 0, 1000).num();
            Section &op = report.groupFooter(QStringLiteral("GFOp"), QStringLiteral("GHOp"), 0);
            if (summed)
                op.field(QStringLiteral("Iznos"), 0, 1000).num().sumOver(QStringLiteral("GHOp"));
            // What is read is settled when the layout is built, before any row is added; reads
            // takes the column's index.
            const ReportLayout layout(report, columns);
            QVERIFY(layout.reads(0));
            QCOMPARE(layout.reads(1), summed);
        }
    }

    void pageItemsPlaceElementsInPageTwips()
    {
        Report report(QStringLiteral("Test"), QStringLiteral("Test"), 9360);
        Section &header = report.reportHeader(600);
        header.label(QStringLiteral("Naslov"), 135, 9000);
        header.line(4515, 480, 4755, 480);
        const PageModel model = report.layout(ReportRows({QStringLiteral("n")}));
        const std::vector<PageItem> items = model.items(0);
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(model.leftMargin, 1440);
        // The label box is as high as its section: 1440 + 135 = 1575 from the left, 1440 from the
        // top, 600 high.
        QCOMPARE(items[0].box, QRect(1440 + 135, 1440, 9000, 600));
        // The line keeps its own coordinates, moved by both margins: from (5955, 1920) to (6195,
        // 1920).
        QCOMPARE(items[1].rule, QLine(1440 + 4515, 1440 + 480, 1440 + 4755, 1440 + 480));
    }
};

// Runs without a GUI application object, since no test here opens a window.
QTEST_GUILESS_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
