#include "catalogue/articlelookupmodel.h"
#include "data/articlesearch.h"
#include "data/articlestretches.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "modelrows.h"
#include "testdatabase.h"

#include <QCoreApplication>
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

ZAZO_DATABASE_TEST_MAIN(TestLookupOrder, QCoreApplication)
#include "tst_lookuporder.moc"
