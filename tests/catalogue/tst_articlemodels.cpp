/*
 * Checks the article grid and the article lookup against a freshly opened test database. One
 * data-driven test reads a first page through either model and lets allCodes() collect the rest,
 * using only the shared base PagedQueryModel, so both models are held to the same paging rules.
 * The other turns one stored row into grid text and field text. init() runs before each data row,
 * so no article carries over to the next.
 */
#include "catalogue/articlelookupmodel.h"
#include "catalogue/articletablemodel.h"
#include "data/connection.h"
#include "modelrows.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// The catalogue's lists read a page at a time; each article must come exactly once and in
// order, however the pages fall.
class TestArticleModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void pagesFollowOneAnother_data();
    void pagesFollowOneAnother();
    void gridCells();
};

namespace {

// Two full pages and 50 rows more, so the run covers a first page, a full page after it and a
// short last one.
constexpr int articleCount = 2 * zazo::PagedQueryModel::pageSize + 50;

} // namespace

void TestArticleModels::init()
{
    testdb::openFresh();
}

void TestArticleModels::pagesFollowOneAnother_data()
{
    QTest::addColumn<int>("list");
    QTest::newRow("article grid") << 0;
    QTest::newRow("lookup by code") << 1;
    QTest::newRow("lookup by name") << 2;
}

void TestArticleModels::pagesFollowOneAnother()
{
    QFETCH(int, list);
    // Equal names, so only the code settles the order by name.
    QVERIFY(zazo::prepareConnection().transaction());
    // Rows go in from the highest code down to S0001, so rows returned in insertion order would
    // fail. Padding to four digits makes text order equal number order: S0002 sorts before S0010.
    for (int i = articleCount; i > 0; --i)
        testdb::addArticle(u"S%1"_s.arg(i, 4, 10, QChar(u'0')), u"Isto ime"_s);
    QVERIFY(zazo::prepareConnection().commit());
    zazo::ArticleTableModel grid;
    zazo::ArticleLookupModel lookup;
    zazo::PagedQueryModel *model = &grid;
    const QSqlDatabase db = zazo::prepareConnection();
    if (list == 0) {
        QVERIFY(grid.refill(db));
    } else {
        model = &lookup;
        // The letter s occurs in each code (S0001) and in the name Isto ime, so either filter must
        // keep the whole set.
        QVERIFY(lookup.filter(db,
                              list == 1 ? zazo::ArticleLookupModel::Filter::ByCode
                                        : zazo::ArticleLookupModel::Filter::ByName,
                              u"s"_s));
    }
    // Only one page may be loaded at this point; otherwise the test would not exercise the later
    // reads.
    QCOMPARE(model->rowCount(), zazo::PagedQueryModel::pageSize);
    QVERIFY(!model->isComplete());

    const QStringList codes = allCodes(*model);
    QCOMPARE(codes.size(), articleCount);
    QVERIFY(model->isComplete());
    QStringList sorted = codes;
    sorted.sort();
    QCOMPARE(codes, sorted);
    // Sorting leaves repeated codes side by side, so the order check alone would accept them. The
    // set drops repeats, and its size reveals them.
    QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()).size(), articleCount);
}

void TestArticleModels::gridCells()
{
    testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt, JedMjere, CijenaSaPDV, "
                 u"CijenaBezPDV, StopaPDV, Zaduzenje, Promet, Inventura) "
                 u"VALUES ('A', 'a', NULL, NULL, 1234.5, 8.547009, 17, 12.5, 1e20, NULL)"_s);
    zazo::ArticleTableModel grid;
    QVERIFY(grid.refill(zazo::prepareConnection()));
    QStringList cells;
    QStringList fields;
    for (int column = 0; column < zazo::ArticleTableModel::ColumnCount; ++column) {
        cells << grid.cellText(0, column);
        fields << grid.fieldText(0, column);
    }
    // The cells follow the grid's column order, not that of the INSERT. NULL becomes empty text,
    // and prices are rounded and grouped: 8.547009 gives 8,55 and 1234.5 gives 1.234,50.
    QCOMPARE(cells, (QStringList{u"A"_s, QString(), u"12,5"_s, u"1E+20"_s, QString(), QString(),
                                 u"17"_s, u"8,55"_s, u"1.234,50"_s}));
    // Columns 7 and 8 are the two prices. Field text keeps the stored digits and has no thousands
    // point, unlike the cell text of the same columns.
    QCOMPARE(fields.mid(7), (QStringList{u"8,547009"_s, u"1234,5"_s}));
}

ZAZO_DATABASE_TEST_MAIN(TestArticleModels, QCoreApplication)
#include "tst_articlemodels.moc"
