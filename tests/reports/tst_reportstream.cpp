#include "data/connection.h"
#include "data/failure.h"
#include "reports/reportcatalogue.h"
#include "reports/reportstream.h"
#include "testdatabase.h"

#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace zazo;
using namespace zazo::reports;
using namespace Qt::StringLiterals;

namespace {

// Day 0 for both data sets and for the ranges given as offsets. dateTexts spells the range from
// firstDay to firstDay + 2 by hand, so the two have to change together.
const QDate firstDay(2010, 5, 17);

QString dateTexts(const QString &control)
{
    return control == u"DatOd" ? u"17.5.2010"_s : u"19.05.2010"_s;
}

// Five documents, each spread over two days (an operator's lines all on one day, so that
// the last line of a document in the report's order is the same on every engine), receipts
// of three lines with every payment kind, a line of an article taken out
// of the catalogue, lines whose code is spelt in another case than the catalogue's, and lines
// before and after the range. Enough rows for several pages of the receipts report.
void addShop()
{
    QSqlDatabase db = prepareConnection();
    QVERIFY(db.transaction());
    // The codes are padded to two digits, A01 to A12, and the line loop below must build them the
    // same way to find these articles.
    for (int n = 1; n <= 12; ++n)
        testdb::addArticle(u"A"_s + QString::number(n).rightJustified(2, u'0'),
                           u"Artikal "_s + QString::number(n), u"kom"_s, 1.5f * n, 17.0f, n);
    testdb::addArticle(u"B01"_s, u"Bombone"_s, u"kom"_s, 2.0f);
    int line = 0;
    for (int document = 1; document <= 5; ++document) {
        for (int receipt = 1; receipt <= 20; ++receipt) {
            for (int item = 1; item <= 3; ++item) {
                ++line;
                // Document 1 falls on days -1 and 0, document 5 on days 3 and 4. A range of days 0
                // to 2 therefore takes the second half of document 1, all of documents 2 and 3 and
                // the first half of document 4: 60 receipts, 180 of the 300 lines.
                const QDate day = firstDay.addDays(document - 2 + (receipt > 10 ? 1 : 0));
                QString code = u"A"_s + QString::number(1 + line % 12).rightJustified(2, u'0');
                if (line % 17 == 0)
                    code = u"X9"_s;
                else if (line % 13 == 0)
                    code = u"b01"_s;
                // Kinds 0 to 3 set one of the four payment flags to 1 and the others to 0, while
                // kind 4 leaves all four null. Document 1, receipt 3 gives 4, a receipt with no
                // payment flags at all.
                const int kind = (receipt + document) % 5;
                const auto flag = [&](int k) {
                    return kind == 4 ? QVariant() : QVariant(kind == k ? 1 : 0);
                };
                // Every seventh line has the quantity -1, so that sums also meet negative
                // quantities.
                testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, "
                             u"Kolicina, CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater, "
                             u"Prodavac, IznosGotovina, IznosKartica, IznosCek, IznosVirman) "
                             u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, 17, '', ?, '1', ?, ?, ?, ?)"_s,
                             {document, receipt, item, day, code, line % 7 == 0 ? -1.0f : 2.0f,
                              1.17f * (1 + line % 9), 2.34f * (1 + line % 9),
                              receipt > 10 ? u"Bo"_s : u"Ana"_s, flag(0), flag(1), flag(2),
                              flag(3)});
            }
        }
    }
    QVERIFY(db.commit());
}

// Seventy documents of two operators' receipts, one a day, more than page 1 of any report
// over documents holds: each document's last receipt a day later than the others, with no
// payment flags, so that a range may begin or end inside a document. The second document
// sums to a half cent as the program reads its prices, where the 4-byte floats themselves
// lie below it.
void addManyDocuments()
{
    // The six lines of document 2 add up to 1234,565 + 5 × 0,25 = 1235,815, which is where the
    // half cent comes from. Changing any of these prices, or the number of lines in a document,
    // loses that case.
    const auto price = [](int document, int receipt, int item) {
        if (document == 2)
            return receipt == 1 && item == 1 ? 1234.565f : 0.25f;
        return 2.34f * static_cast<float>(1 + (document + item) % 5);
    };
    QSqlDatabase db = prepareConnection();
    QVERIFY(db.transaction());
    testdb::addArticle(u"A1"_s, u"Artikal 1"_s, u"kom"_s, 2.34f, 17.0f, 1);
    for (int document = 1; document <= 70; ++document) {
        for (int receipt = 1; receipt <= 3; ++receipt) {
            for (int item = 1; item <= 2; ++item) {
                // Document n lies on day n and its third receipt on day n + 1, so the data covers
                // days 1 to 71 and two neighbouring documents share a day. The offsets in
                // firstPageFromGroupTotals_data() are chosen against this.
                const QDate day = firstDay.addDays(document + (receipt == 3 ? 1 : 0));
                const int kind = (document + receipt) % 4;
                const auto flag = [&](int k) {
                    return receipt == 3 ? QVariant() : QVariant(kind == k ? 1 : 0);
                };
                testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, SifArt, "
                             u"Kolicina, CijenaJed, CijenaSaPDV, StopaPDV, Odobren, Operater, "
                             u"Prodavac, IznosGotovina, IznosKartica, IznosCek, IznosVirman) "
                             u"VALUES (?, ?, ?, ?, 'A1', ?, ?, ?, 17, '', ?, '1', ?, ?, ?, ?)"_s,
                             {document, receipt, item, day, 0.5f * (1 + (document + item) % 3),
                              1.17f * (1 + document % 7), price(document, receipt, item),
                              receipt == 2 ? u"Bo"_s : u"Ana"_s, flag(0), flag(1), flag(2),
                              flag(3)});
            }
        }
    }
    QVERIFY(db.commit());
}

// A catalogue of the given number of articles, codes in both letter cases, so that the order
// of the codes is the engine's own; stock and its value from article to article.
void addCatalogue(int articles)
{
    QSqlDatabase db = prepareConnection();
    QVERIFY(db.transaction());
    for (int n = 1; n <= articles; ++n) {
        const QString number = QString::number(n).rightJustified(4, u'0');
        const QString code = n % 3 == 0 ? QString(u"k"_s + number) : u"K"_s + number + u"a"_s;
        testdb::addArticle(code, u"Artikal "_s + number, u"kom"_s, 0.5f * (n % 11),
                           n % 2 == 0 ? 17.0f : 0.0f, n % 7);
        testdb::exec(u"UPDATE Artikal SET Zaduzenje = ?, Inventura = ? WHERE SifArt = ?"_s,
                     {n % 13, n % 5, code});
    }
    QVERIFY(db.commit());
}

// The catalogue reports: their rows come from Artikal alone, in the order of the codes.
QList<const CatalogueEntry *> catalogueReports()
{
    QList<const CatalogueEntry *> entries;
    for (const CatalogueEntry &entry : reportCatalogue()) {
        if (!entry.query().dated)
            entries << &entry;
    }
    return entries;
}

// Every section printed, page by page, with its texts.
QStringList printed(const PageModel &model)
{
    // Flattens a model so that two of them can be compared with one ==. The page headings keep a
    // section that moved to another page from passing as equal.
    QStringList lines;
    for (int page = 0; page < model.pageCount(); ++page) {
        lines << u"page "_s + QString::number(page + 1);
        for (const QString &section : model.sectionNames(page)) {
            lines << section;
            // texts() returns all placings of a section on the page, so a section placed three
            // times adds its three texts three times. Both sides of a comparison go through here,
            // so they repeat alike.
            lines << model.texts(page, section);
        }
    }
    return lines;
}

// The reference for the streamed report: the same layout fed by one query over days 0 to 2, the
// range samePagesAsTheOneTextQuery() must also give to layOutReport().
PageModel inOneText(const CatalogueEntry &entry)
{
    Report report = entry.layout(dateTexts);
    report.dataControl1().connection = prepareConnection();
    report.dataControl1().source = entry.query().text(firstDay, firstDay.addDays(2));
    return report.run();
}

} // namespace

class TestReportStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so every row
    // fills an empty database of its own.
    void init() { testdb::openFresh(); }

    void samePagesAsTheOneTextQuery_data()
    {
        // The two numbers go to layOutReport() as its last argument. The shop's lines carry 14
        // different codes, which is more than 2 and fewer than 1000, so the first two rows fall on
        // different sides of the lookup limit.
        QTest::addColumn<int>("piecePositions");
        QTest::addColumn<int>("singleLookups");
        QTest::newRow("many small pieces, names one by one") << 7 << 1000;
        QTest::newRow("many small pieces, names all at once") << 7 << 2;
        QTest::newRow("one piece") << 100000 << 256;
    }

    void samePagesAsTheOneTextQuery()
    {
        QFETCH(int, piecePositions);
        QFETCH(int, singleLookups);
        addShop();
        for (const CatalogueEntry &entry : reportCatalogue()) {
            const PageModel expected = inOneText(entry);
            int calls = 0;
            const std::optional<PageModel> streamed =
                layOutReport(prepareConnection(), entry, firstDay, firstDay.addDays(2), dateTexts,
                             [&](const ReportLayout &, double done) {
                                 ++calls;
                                 // A fraction outside 0 to 1 returns false, which stops the report
                                 // and leaves streamed empty, so the QVERIFY after the call
                                 // catches it.
                                 return done >= 0.0 && done <= 1.0;
                             },
                             {piecePositions, singleLookups});
            QVERIFY(streamed);
            const QString name = entry.layout({}).name();
            QVERIFY2(calls > 0, qPrintable(name));
            QCOMPARE(streamed->caption, expected.caption);
            QVERIFY2(printed(*streamed) == printed(expected), qPrintable(name));
            // Guards the data itself: with fewer rows the receipts report would fit on a page or
            // two and the test would no longer cover page breaks.
            if (name == u"ReportKomplet")
                QVERIFY(streamed->pageCount() > 2);
        }
    }

    void firstPageFromGroupTotals_data()
    {
        QTest::addColumn<int>("fromDay");
        QTest::addColumn<int>("toDay");
        // Offsets from firstDay, set against the days in addManyDocuments(). From day 2, document
        // 1 has just its third receipt left; from day 5, the same holds for document 4; up to day
        // 66, document 66 loses its third receipt, which is dated day 67.
        QTest::newRow("every document") << 0 << 80;
        QTest::newRow("first document's last receipt only") << 2 << 80;
        QTest::newRow("from the middle") << 5 << 80;
        QTest::newRow("ends inside a document") << 0 << 66;
    }

    // Reports whose pages print group totals only show page 1 from an aggregate of the lines
    // before the lines are read: the same page the lines lay out.
    void firstPageFromGroupTotals()
    {
        QFETCH(int, fromDay);
        QFETCH(int, toDay);
        addManyDocuments();
        const QDate from = firstDay.addDays(fromDay);
        const QDate to = firstDay.addDays(toDay);
        int fromTotals = 0;
        for (const CatalogueEntry &entry : reportCatalogue()) {
            if (!entry.query().groupColumns)
                continue;
            const QString name = entry.layout({}).name();
            Report report = entry.layout(dateTexts);
            report.dataControl1().connection = prepareConnection();
            report.dataControl1().source = entry.query().text(from, to);
            const PageModel expected = report.run();
            // With a single page there would be no moment at which page 1 is finished and the rest
            // is not.
            QVERIFY2(expected.pageCount() > 1, qPrintable(name));
            const ReportLayout *firstTold = nullptr;
            const ReportLayout *lastTold = nullptr;
            QStringList firstPage;
            const std::optional<PageModel> streamed =
                layOutReport(prepareConnection(), entry, from, to, dateTexts,
                             [&](const ReportLayout &layout, double) {
                                 lastTold = &layout;
                                 // Keeps the first layout that has a finished page and copies its
                                 // page 1 at once, since the layout goes on changing or is
                                 // replaced after the callback returns.
                                 if (!firstTold && layout.finishedPages() > 0) {
                                     firstTold = &layout;
                                     PageModel page = layout.model();
                                     page.pages.resize(1);
                                     firstPage = printed(page);
                                 }
                                 return true;
                             });
            QVERIFY(streamed);
            QVERIFY2(printed(*streamed) == printed(expected), qPrintable(name));
            PageModel expectedFirst = expected;
            expectedFirst.pages.resize(1);
            QCOMPARE(firstPage, printed(expectedFirst));
            // Only the addresses are compared. When page 1 was told from a different ReportLayout
            // than the one told last, it was laid out before the lines were, which is what the
            // count is for.
            if (firstTold != lastTold)
                ++fromTotals;
        }
        // Page 1 came from the totals, not from the lines, for all three reports.
        QCOMPARE(fromTotals, 3);
    }

    void anEmptyRangeGivesTheEmptyReport()
    {
        addShop();
        const CatalogueEntry &entry = catalogueEntry(u"ReportKomplet"_s);
        // The shop's lines begin in May 2010, so this range selects none of them. The report must
        // still exist, with one page and a footer whose amounts are blank, and not come back as a
        // stopped run.
        const std::optional<PageModel> streamed =
            layOutReport(prepareConnection(), entry, QDate(2000, 1, 1), QDate(2000, 1, 2),
                         dateTexts, [](const ReportLayout &, double) { return true; });
        QVERIFY(streamed);
        QCOMPARE(streamed->pageCount(), 1);
        QCOMPARE(streamed->texts(0, u"ReportFooter"_s),
                 QStringList({u"Ukupno za sve dokumente |  |  | "_s}));
    }

    void progressCanStopTheReport()
    {
        addShop();
        const CatalogueEntry &entry = catalogueEntry(u"ReportKomplet"_s);
        int pagesWhenStopped = 0;
        const std::optional<PageModel> streamed =
            layOutReport(prepareConnection(), entry, firstDay, firstDay.addDays(2), dateTexts,
                         [&](const ReportLayout &layout, double) {
                             pagesWhenStopped = layout.finishedPages();
                             // Returning false at the first finished page must end the run with no
                             // result. The count of 1 checked below also shows that no later call
                             // came with more pages.
                             return layout.finishedPages() < 1;
                         },
                         {7, 256});
        QVERIFY(!streamed);
        QCOMPARE(pagesWhenStopped, 1);
    }

    void catalogueInParts_data()
    {
        QTest::addColumn<int>("articles");
        QTest::addColumn<int>("piecePositions");
        QTest::newRow("a few articles, pieces of one") << 13 << 1;
        QTest::newRow("a few articles, one piece") << 14 << 100000;
        QTest::newRow("pages of articles, small pieces") << 301 << 7;
    }

    // A catalogue read in two parts or in several over as many connections, each reading
    // thread writing its rows' texts, gives the pages of one reading and of the one-text query:
    // each split key and its neighbours once each, in their order. On PostgreSQL it is read over
    // one connection still.
    void catalogueInParts()
    {
        QFETCH(int, articles);
        QFETCH(int, piecePositions);
        addCatalogue(articles);
        const QList<const CatalogueEntry *> entries = catalogueReports();
        QCOMPARE(entries.size(), 3);
        for (const CatalogueEntry *entry : entries) {
            const QString name = entry->layout({}).name();
            const auto layOut = [&](int splitRows, int *splitReadings) {
                return layOutReport(
                    prepareConnection(), *entry, firstDay, firstDay, dateTexts,
                    [](const ReportLayout &, double done) { return done >= 0.0 && done <= 1.0; },
                    {piecePositions, 256, splitRows, [=] { ++*splitReadings; }});
            };
            int splits = 0;
            const std::optional<PageModel> inOne = layOut(articles + 1, &splits);
            QCOMPARE(splits, 0);
            const std::optional<PageModel> inHalves = layOut(articles, &splits);
            QCOMPARE(splits, testdb::engine() == Engine::Sqlite ? 1 : 0);
            // Seven or eight parts: the middle ones bounded at both ends.
            const std::optional<PageModel> inParts = layOut(articles / 6, &splits);
            QCOMPARE(splits, testdb::engine() == Engine::Sqlite ? 2 : 0);
            QVERIFY(inOne && inHalves && inParts);
            QVERIFY2(printed(*inHalves) == printed(inOneText(*entry)), qPrintable(name));
            QVERIFY2(printed(*inHalves) == printed(*inOne), qPrintable(name));
            QVERIFY2(printed(*inParts) == printed(*inOne), qPrintable(name));
            if (articles > 300)
                QVERIFY2(inHalves->pageCount() > 3, qPrintable(name));
        }
    }

    // A stop told while the second half is laid out ends the report there.
    void progressCanStopTheSecondHalf()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("read in two halves on SQLite only");
        addCatalogue(301);
        const CatalogueEntry &entry = catalogueEntry(u"ReportSpisak"_s);
        int callsAfterStop = -1;
        double doneWhenStopped = 0;
        const std::optional<PageModel> streamed =
            layOutReport(prepareConnection(), entry, firstDay, firstDay, dateTexts,
                         [&](const ReportLayout &, double done) {
                             if (callsAfterStop >= 0) {
                                 ++callsAfterStop;
                                 return false;
                             }
                             if (done < 0.6)
                                 return true;
                             doneWhenStopped = done;
                             callsAfterStop = 0;
                             return false;
                         },
                         {7, 256, 1});
        QVERIFY(!streamed);
        QCOMPARE(callsAfterStop, 0);
        QVERIFY(doneWhenStopped < 1.0);
    }

    // Both halves read the state of the database the report began in, also when another
    // connection writes between the first reads of the two: no writer gets the lock meanwhile.
    void bothHalvesReadOneState()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("read in two halves on SQLite only");
        addCatalogue(13);
        const CatalogueEntry &entry = catalogueEntry(u"ReportSpisak"_s);
        const PageModel before = inOneText(entry);
        const QString lastCode = testdb::scalar(u"SELECT MAX(SifArt) FROM Artikal"_s).toString();
        const QString rename = u"UPDATE Artikal SET NazArt = 'Preimenovan' WHERE SifArt = ?"_s;
        bool written = false;
        QString writeError;
        const auto writeMeanwhile = [&] {
            const QSqlDatabase other = Connection::openAlongside(testdb::settings(), u"other"_s);
            QSqlQuery write(other);
            QVERIFY(write.exec(u"PRAGMA busy_timeout=0"_s));
            QVERIFY(write.prepare(rename));
            write.addBindValue(lastCode);
            written = write.exec();
            writeError = write.lastError().nativeErrorCode();
        };
        const std::optional<PageModel> streamed = layOutReport(
            prepareConnection(), entry, firstDay, firstDay, dateTexts,
            [](const ReportLayout &, double) { return true; }, {2000, 256, 1, writeMeanwhile});
        Connection::close(u"other"_s);
        QVERIFY(streamed);
        QVERIFY(printed(*streamed) == printed(before));
        // SQLITE_BUSY: the writers' lock was held. It is free once both have begun.
        QVERIFY(!written);
        QCOMPARE(writeError, u"5"_s);
        testdb::exec(rename, {lastCode});
        QVERIFY(printed(inOneText(entry)) != printed(before));
    }

    // The rows are read on a thread of their own: a server lost while they are read fails
    // the report as a lost server fails a statement, and the connection serves again after.
    void aLostServerFailsTheReport()
    {
        if (testdb::engine() != Engine::Postgres)
            QSKIP("a server's session: PostgreSQL only");
        addManyDocuments();
        const CatalogueEntry &entry = catalogueEntry(u"ReportKomplet"_s);
        const QVariant session = testdb::scalar(u"SELECT pg_backend_pid()"_s);
        // Ends the session after the first piece, before page 1 is out, and waits until
        // the server has ended it.
        bool ended = false;
        const auto endSession = [&] {
            ended = true;
            const QSqlDatabase other = Connection::openAlongside(testdb::settings(), u"other"_s);
            QSqlQuery end(other);
            end.prepare(u"SELECT pg_terminate_backend(?)"_s);
            end.addBindValue(session);
            QVERIFY(end.exec());
            end.prepare(u"SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"_s);
            for (int tries = 0; tries < 1000; ++tries) {
                end.addBindValue(session);
                QVERIFY(end.exec() && end.next());
                if (end.value(0).toInt() == 0)
                    return;
                QTest::qSleep(5);
            }
            QFAIL("the server did not end the session");
        };
        qint32 code = 0;
        int pagesWhenEnded = -1;
        try {
            layOutReport(prepareConnection(), entry, firstDay, firstDay.addDays(75), dateTexts,
                         [&](const ReportLayout &layout, double) {
                             if (!ended) {
                                 pagesWhenEnded = layout.finishedPages();
                                 endSession();
                             }
                             return true;
                         },
                         {1, 256});
        } catch (const Failure &failure) {
            code = failure.code();
        }
        Connection::close(u"other"_s);
        QCOMPARE(pagesWhenEnded, 0);
        QCOMPARE(code, FailureCode::CannotOpenDatabase);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal"_s).toInt(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output is included after it.
ZAZO_DATABASE_TEST_MAIN(TestReportStream, QGuiApplication)
#include "tst_reportstream.moc"
