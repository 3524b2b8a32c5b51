#include "catalogue/articlelookupmodel.h"
#include "data/articlesearch.h"
#include "data/articlestretches.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "modelrows.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The lookups read their first page along the order index, or through the fragment's own
// index, or by one read of the table: whichever it is, the rows must be the plain LIKE's,
// in the collation's order.
class TestLookupOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lookupListsWhatTheLikeFinds_data();
    void lookupListsWhatTheLikeFinds();
    void emptyFragmentListsEveryArticle_data();
    void emptyFragmentListsEveryArticle();
    void lookupFollowsAnotherTillsWrites_data();
    void lookupFollowsAnotherTillsWrites();
    // Last: it adds a catalogue large enough for the planner to weigh its indexes.
    void trigramIndexServesLongerFragments_data();
    void trigramIndexServesLongerFragments();
};

namespace {

constexpr int stretchSize = 16;

// Names in every Bosnian letter and case, many sharing their beginnings, and codes of
// letters and digits: enough for several pages of the commoner fragments.
void addLookupCatalogue()
{
    const QStringList words = {
        u"Čaj"_s,    u"čokolada"_s,   u"Ćevapi"_s, u"ćufte"_s,      u"Šećer"_s, u"šampon"_s,
        u"Đevrek"_s, u"đumbir"_s,     u"Džem"_s,   u"Deterdžent"_s, u"Žito"_s,  u"žvake"_s,
        u"Sok"_s,    u"SOK jabuka"_s, u"sol"_s,    u"Lješnjak"_s,   u"Njoki"_s, u"Cigare"_s,
        u"Zob"_s,    u"Ananas"_s,     u"Dugme"_s,  u"Kafa"_s};
    const QSqlDatabase db = zazo::prepareConnection();
    QVERIFY(QSqlDatabase(db).transaction());
    int n = 0;
    for (int round = 0; round < 24; ++round)
        for (const QString &word : words) {
            ++n;
            const QString code = n % 3 == 0 ? u"7%1"_s.arg(n, 3, 10, QChar(u'0'))
                                            : u"A%1"_s.arg(n, 4, 10, QChar(u'0'));
            zazo::execute(db,
                          u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES (?, ?, ?)"_s,
                          {code, code.toLower(), QString(word + u' ' + QString::number(n % 40))});
        }
    // A fragment ("hfu") whose pairs of letters the stretches early in the order hold
    // without it, and whose matches fill more than a page late in the order, names
    // repeated across the stretches' bounds.
    for (int i = 0; i < 264; ++i) {
        const QString code = u"H%1"_s.arg(++n, 4, 10, QChar(u'0'));
        zazo::execute(db, u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES (?, ?, ?)"_s,
                      {code, code.toLower(),
                       QString((i < 24 ? u"Bhf fu "_s : u"Zhfu "_s) + QString::number(n % 40))});
    }
    zazo::execute(db, u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES "
                      u"('ŽZ9', 'žz9', 'Žžž 100% kraj'), ('B_1', 'b_1', NULL), "
                      u"('b2', 'b2', 'sok_jabuka')"_s);
    zazo::writeMissingOrderKeys(db);
    // Stretches of a few articles, so that the fragments' matches lie in some and not in
    // others, as they do in a large catalogue.
    zazo::rebuildStretchMap(db, stretchSize);
    QVERIFY(QSqlDatabase(db).commit());
}

// The codes of the rows the plain LIKE of the column finds (every row for an empty
// fragment), in the collation's order, articles without a name last.
QStringList likeFinds(bool byCode, const QString &fragment)
{
    const QString column = byCode ? u"SifArt"_s : u"NazArt"_s;
    const QString like = testdb::engine() == zazo::Engine::Sqlite
                             ? QString(column + u" LIKE ? ESCAPE '\\'")
                             : QString(u"CAST(" + column + u" AS TEXT) ILIKE ? ESCAPE '\\'");
    const QString order = byCode ? zazo::dialect::bosnianOrder(u"SifArt")
                                 : u"NazArt IS NULL, " + zazo::dialect::bosnianOrder(u"NazArt") +
                                       u", " + zazo::dialect::bosnianOrder(u"SifArt");
    QStringList codes;
    for (zazo::RecordSet rows = zazo::RecordSet::open(
             zazo::prepareConnection(),
             u"SELECT SifArt FROM Artikal" + (fragment.isEmpty() ? QString() : u" WHERE " + like) +
                 u" ORDER BY " + order,
             fragment.isEmpty() ? QVariantList{} : QVariantList{zazo::containsPattern(fragment)});
         !rows.eof(); rows.moveNext())
        codes << rows.value(u"SifArt"_s).toString();
    return codes;
}

bool filterLookup(zazo::ArticleLookupModel &lookup, bool byCode, const QString &fragment)
{
    return lookup.filter(zazo::prepareConnection(),
                         byCode ? zazo::ArticleLookupModel::Filter::ByCode
                                : zazo::ArticleLookupModel::Filter::ByName,
                         fragment);
}

} // namespace

void TestLookupOrder::initTestCase()
{
    testdb::openFresh();
    addLookupCatalogue();
}

void TestLookupOrder::lookupListsWhatTheLikeFinds_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("keysMissing");
    QTest::newRow("one letter, many") << false << u"s"_s << false;
    QTest::newRow("one letter, other case") << false << u"S"_s << false;
    QTest::newRow("one letter, last in the order") << false << u"ž"_s << false;
    QTest::newRow("Ž, all of the end") << false << u"Ž"_s << false;
    QTest::newRow("č") << false << u"Č"_s << false;
    QTest::newRow("ć") << false << u"ć"_s << false;
    QTest::newRow("đ") << false << u"đ"_s << false;
    QTest::newRow("two letters, dž") << false << u"dž"_s << false;
    QTest::newRow("two letters, lj") << false << u"LJ"_s << false;
    QTest::newRow("two letters, clustered") << false << u"so"_s << false;
    QTest::newRow("one digit") << false << u"1"_s << false;
    QTest::newRow("two digits") << false << u"12"_s << false;
    QTest::newRow("three letters") << false << u"čaj"_s << false;
    QTest::newRow("three letters, other case") << false << u"ŠEĆ"_s << false;
    QTest::newRow("with a space") << false << u"sok jab"_s << false;
    QTest::newRow("three letters, in each first stretch") << false << u"nas"_s << false;
    QTest::newRow("three digits, in each first stretch") << false << u" 12"_s << false;
    QTest::newRow("match at the end of the order") << false << u"kraj"_s << false;
    QTest::newRow("three letters, none early, a page late") << false << u"hfu"_s << false;
    QTest::newRow("percent sign") << false << u"0%"_s << false;
    QTest::newRow("underscore") << false << u"_"_s << false;
    QTest::newRow("no match") << false << u"xq"_s << false;
    QTest::newRow("no match, long") << false << u"qqqqq"_s << false;
    QTest::newRow("code, one digit") << true << u"7"_s << false;
    QTest::newRow("code, letter, other case") << true << u"a"_s << false;
    QTest::newRow("code, three") << true << u"a01"_s << false;
    QTest::newRow("code, underscore") << true << u"_"_s << false;
    QTest::newRow("code, Ž") << true << u"ž"_s << false;
    QTest::newRow("keys missing, by name") << false << u"o"_s << true;
    QTest::newRow("keys missing, by code") << true << u"a"_s << true;
}

// Every fragment lists exactly the rows the plain LIKE of the column finds, in the Bosnian
// order of the collation, page after page to the end.
void TestLookupOrder::lookupListsWhatTheLikeFinds()
{
    QFETCH(bool, byCode);
    QFETCH(QString, fragment);
    QFETCH(bool, keysMissing);
    // A row written by the sqlite3 shell since the program last opened the file.
    if (keysMissing && testdb::engine() == zazo::Engine::Sqlite)
        testdb::exec(u"UPDATE Artikal SET SifArtRed = NULL WHERE SifArt = 'A0001'"_s);

    const QStringList expected = likeFinds(byCode, fragment);
    zazo::ArticleLookupModel lookup;
    QVERIFY(filterLookup(lookup, byCode, fragment));
    QCOMPARE(allCodes(lookup), expected);
    if (keysMissing)
        zazo::writeMissingOrderKeys(zazo::prepareConnection());
}

void TestLookupOrder::emptyFragmentListsEveryArticle_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::newRow("by code") << true;
    QTest::newRow("by name, articles without a name last") << false;
}

// With nothing typed the lookup lists the whole catalogue along the order index.
void TestLookupOrder::emptyFragmentListsEveryArticle()
{
    QFETCH(bool, byCode);
    zazo::ArticleLookupModel lookup;
    QVERIFY(filterLookup(lookup, byCode, QString()));
    const QStringList codes = allCodes(lookup);
    QCOMPARE(codes, likeFinds(byCode, QString()));
    if (!byCode)
        QCOMPARE(codes.constLast(), u"B_1"_s);
}

void TestLookupOrder::lookupFollowsAnotherTillsWrites_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("a letter only the new articles hold") << false << u"q"_s;
    QTest::newRow("two letters only the new articles hold") << false << u"QX"_s;
    QTest::newRow("the renamed articles' new name") << false << u"wy"_s;
    QTest::newRow("the renamed articles' old name") << false << u"ananas 1"_s;
    QTest::newRow("the deleted articles' name") << false << u"kafa 2"_s;
    QTest::newRow("the deleted articles' letters") << false << u"fa"_s;
    QTest::newRow("digits, the deleted articles' among them") << false << u"2"_s;
    QTest::newRow("one letter, many") << false << u"s"_s;
    QTest::newRow("two letters") << false << u"so"_s;
    QTest::newRow("three letters, in the cut stretches") << false << u"čaj"_s;
    QTest::newRow("the end of the order") << false << u"žž"_s;
    QTest::newRow("code of the new articles") << true << u"Q"_s;
    QTest::newRow("code, digits") << true << u"99"_s;
}

// Another till adds articles, renames some and deletes others after this till's lookup was
// opened: the lookup lists what the LIKE finds, also where the map's stretches were cut
// anew.
void TestLookupOrder::lookupFollowsAnotherTillsWrites()
{
    QFETCH(bool, byCode);
    QFETCH(QString, fragment);
    zazo::ArticleLookupModel lookup;
    QVERIFY(filterLookup(lookup, byCode, fragment));

    const QString otherTill = u"otherTill"_s;
    zazo::Connection::open(testdb::settings(), otherTill);
    {
        QSqlDatabase other = QSqlDatabase::database(otherTill);
        QVERIFY(other.transaction());
        // Each row of the table adds articles of its own.
        static int added = 0;
        for (int n = 0; n < 3 * stretchSize; ++n) {
            const QString code = u"Q%1"_s.arg(++added, 5, 10, QChar(u'0'));
            zazo::execute(other,
                          u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) VALUES (?, ?, ?)"_s,
                          {code, code.toLower(), QString(u"Čaj qx " + QString::number(n))});
        }
        zazo::execute(other, u"UPDATE Artikal SET NazArt = 'Wy ' || SifArt WHERE NazArt LIKE "
                             u"'Ananas 1%'"_s);
        zazo::execute(other, u"DELETE FROM Artikal WHERE NazArt LIKE 'Kafa 2%'"_s);
        zazo::writeMissingOrderKeys(other);
        zazo::splitLargeStretches(other, stretchSize);
        QVERIFY(other.commit());
    }
    zazo::Connection::close(otherTill);

    QVERIFY(filterLookup(lookup, byCode, fragment));
    QCOMPARE(allCodes(lookup), likeFinds(byCode, fragment));
}

void TestLookupOrder::trigramIndexServesLongerFragments_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("trigrams");
    QTest::newRow("name, three letters") << false << u"qzx"_s << true;
    QTest::newRow("name, five letters") << false << u"qzx 1"_s << true;
    QTest::newRow("name, six letters, other case") << false << u"QZX 12"_s << true;
    QTest::newRow("code, four letters") << true << u"0qzx"_s << true;
    QTest::newRow("name, two letters: no trigram") << false << u"qz"_s << false;
    QTest::newRow("code, one letter: no trigram") << true << u"q"_s << false;
}

// On PostgreSQL a fragment of three letters or more is found through its trigram index,
// both in a step of the walk over the whole order (a catalogue of one stretch) and when
// the index is asked alone; a shorter one has no trigram and stays off it (a scan of the
// whole index).
void TestLookupOrder::trigramIndexServesLongerFragments()
{
    if (testdb::engine() != zazo::Engine::Postgres)
        QSKIP("the trigram index the planner weighs is PostgreSQL's");
    QFETCH(bool, byCode);
    QFETCH(QString, fragment);
    QFETCH(bool, trigrams);
    const QSqlDatabase db = zazo::prepareConnection();
    static const bool added = [] {
        // Many articles and few that hold the fragments, in every stretch of the order.
        testdb::exec(u"INSERT INTO Artikal (SifArt, SifArtKljuc, NazArt) SELECT "
                     u"'N' || n || CASE WHEN n % 500 = 0 THEN 'QZX' ELSE '' END, "
                     u"'n' || n || CASE WHEN n % 500 = 0 THEN 'qzx' ELSE '' END, "
                     u"CASE WHEN n % 500 = 0 THEN 'Qzx ' ELSE 'Artikal ' END || n "
                     u"FROM generate_series(1, 30000) AS n"_s);
        zazo::rebuildStretchMap(zazo::prepareConnection());
        QSqlQuery(zazo::prepareConnection()).exec(u"VACUUM ANALYZE Artikal"_s);
        return true;
    }();
    Q_UNUSED(added)
    const QString index = byCode ? u"artikal_sifart_trigram"_s : u"artikal_nazart_trigram"_s;
    const zazo::ArticleOrder by = byCode ? zazo::ArticleOrder::ByCode : zazo::ArticleOrder::ByName;
    // EXPLAIN takes no bound values: they are written into the statement, as the planner
    // sees them when it plans the program's statement with its values.
    const auto plan = [&](QString sql, const QVariantList &params) {
        for (const QVariant &value : params) {
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            sql.replace(sql.indexOf(u'?'), 1, db.driver()->formatValue(field));
        }
        QSqlQuery explain(db);
        if (!explain.exec(u"EXPLAIN " + sql))
            qFatal("%s", qPrintable(explain.lastError().text()));
        QString lines;
        while (explain.next())
            lines += explain.value(0).toString() + u'\n';
        return lines;
    };

    // One run over the whole order: whether the planner may take the index at all, whatever
    // the stretches' sizes.
    const zazo::SqlCondition step =
        zazo::runMatches(zazo::Engine::Postgres, by, zazo::StretchRange{}, fragment, 100);
    const QString stepPlan = plan(step.sql, step.params);
    QVERIFY2(stepPlan.contains(index) == trigrams, qPrintable(stepPlan));

    const zazo::SqlCondition contains =
        zazo::articleContains(zazo::Engine::Postgres, byCode ? u"SifArt" : u"NazArt", fragment);
    const QString alonePlan =
        plan(u"SELECT SifArt, NazArt FROM Artikal WHERE " + contains.sql + u" ORDER BY " +
                 zazo::articleOrder(db, by, zazo::OrderRead::Sorted).join(u", "),
             contains.params);
    QVERIFY2(alonePlan.contains(index) == trigrams, qPrintable(alonePlan));
}

ZAZO_DATABASE_TEST_MAIN(TestLookupOrder, QCoreApplication)

#include "tst_lookuporder.moc"
