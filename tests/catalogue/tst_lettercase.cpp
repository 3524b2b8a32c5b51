#include "catalogue/articlecatalogue.h"
#include "catalogue/articlelookupmodel.h"
#include "catalogue/articletablemodel.h"
#include "data/articlesearch.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "maintenance/stockcounters.h"
#include "reports/reportqueries.h"
#include "testdatabase.h"
#include "till/receiptstore.h"

#include <QCollator>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList listed(zazo::ArticleLookupModel &lookup, int column)
{
    while (lookup.canFetchMore({}))
        lookup.fetchMore({});
    QStringList texts;
    for (int row = 0; row < lookup.rowCount(); ++row)
        texts << lookup.value(row, column).toString();
    return texts;
}

zazo::till::LineEntry lineFor(const QString &code, float quantity, const QString &line)
{
    zazo::till::LineEntry entry;
    entry.document = u"1"_s;
    entry.receipt = u"1"_s;
    entry.lineNumber = line;
    entry.date = u"17.05.2010"_s;
    entry.code = code;
    entry.quantity = quantity;
    entry.unitPrice = 2.0f;
    entry.rate = 17;
    entry.operatorName = u"Ana"_s;
    entry.time = QTime(9, 0, 0);
    entry.receiptOwned = line != u"1"_s;
    return entry;
}

} // namespace

// Article names start with Č, Ć, Š, Ž and Đ as often as not; the cashier types them in
// lower case, and both engines must find the article all the same.
class TestLetterCase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void like_data();
    void like();
    void nullGivesNull_data();
    void nullGivesNull();
    void lookupByName();
    void oneCodeInEveryCase_data();
    void oneCodeInEveryCase();
    void bosnianOrder();
    void bosnianOrderOfAnyText_data();
    void bosnianOrderOfAnyText();
    void lookupIndexFindsTheSameRows_data();
    void lookupIndexFindsTheSameRows();
    void lookupIndexFollowsTheCatalogue();
    void lookupIndexServesTheQuery();
};

void TestLetterCase::initTestCase()
{
    testdb::openFresh();
}

// Emptying the tables is enough between tests, and far cheaper than a new database.
void TestLetterCase::init()
{
    testdb::exec(u"DELETE FROM Stavke"_s);
    testdb::exec(u"DELETE FROM Artikal"_s);
    testdb::addArticle(u"1"_s, u"Šećer 1 kg"_s);
    testdb::addArticle(u"2"_s, u"čokolada"_s);
    testdb::addArticle(u"3"_s, u"Đumbir čaj"_s);
    testdb::addArticle(u"4"_s, u"Sol 100% morska"_s);
    testdb::addArticle(u"5"_s, u"Secer u kocki"_s);
}

void TestLetterCase::like_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("expected");

    QTest::newRow("lower finds upper") << u"%šećer%"_s << 1;
    QTest::newRow("upper finds lower") << u"%ČOK%"_s << 1;
    QTest::newRow("đ at the start") << u"đum%"_s << 1;
    QTest::newRow("č in two names") << u"%č%"_s << 2;
    QTest::newRow("ASCII still folds") << u"%SECER%"_s << 1;
    QTest::newRow("escaped %") << u"%100\\%%"_s << 1;
    QTest::newRow("escaped % is no wildcard") << u"%sol\\%%"_s << 0;
    QTest::newRow("_ is one letter") << u"_ećer%"_s << 1;
}

void TestLetterCase::like()
{
    QFETCH(QString, pattern);
    QFETCH(int, expected);
    QCOMPARE(
        testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE NazArt LIKE ? ESCAPE '\\'"_s, {pattern})
            .toInt(),
        expected);
}

void TestLetterCase::nullGivesNull_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("NULL text") << u"NULL LIKE '%'"_s;
    QTest::newRow("NULL pattern") << u"'a' LIKE NULL"_s;
    QTest::newRow("NULL escape") << u"'a' LIKE 'a' ESCAPE NULL"_s;
}

// A NOT over a NULL LIKE must still leave the row out, as it does with a NULL name.
void TestLetterCase::nullGivesNull()
{
    QFETCH(QString, expression);
    QCOMPARE(testdb::scalar(u"SELECT CASE WHEN "_s + expression +
                            u" IS NULL THEN 'null' ELSE 'value' END"_s)
                 .toString(),
             u"null"_s);
}

void TestLetterCase::lookupByName()
{
    zazo::ArticleLookupModel lookup;
    QVERIFY(lookup.filter(zazo::prepareConnection(), zazo::ArticleLookupModel::Filter::ByName,
                          u"šeć"_s));
    QCOMPARE(lookup.rowCount(), 1);
    QCOMPARE(lookup.name(0), u"Šećer 1 kg"_s);
}

void TestLetterCase::oneCodeInEveryCase_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("typed");

    QTest::newRow("č") << u"ČAJ1"_s << u"čaj1"_s;
    QTest::newRow("ć") << u"ĆUP"_s << u"ćup"_s;
    QTest::newRow("đ") << u"đUVEČ"_s << u"ĐuveČ"_s;
    QTest::newRow("š") << u"KŠ1"_s << u"kš1"_s;
    QTest::newRow("ž") << u"žito"_s << u"ŽITO"_s;
    QTest::newRow("dž") << u"DŽEM"_s << u"džem"_s;
    QTest::newRow("lj") << u"LJ-7"_s << u"lj-7"_s;
    QTest::newRow("nj") << u"NJOKI"_s << u"Njoki"_s;
    QTest::newRow("É") << u"ÉCLAIR"_s << u"éclair"_s;
}

// The code typed in any letter case is the catalogue's article: the catalogue and the
// till find it, a second article with that code is refused, an operator signs in with it,
// and the lines carry the catalogue's spelling, so the report by article and the
// recompute see one article.
void TestLetterCase::oneCodeInEveryCase()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, typed);
    const QSqlDatabase db = zazo::prepareConnection();
    testdb::addArticle(catalogue, u"Artikal "_s + catalogue, u"kom"_s, 2.0f);
    testdb::addArticle(u"K"_s + catalogue, u"Operater "_s + catalogue);

    const zazo::ArticleCatalogue articles(db);
    const std::optional<zazo::ArticleFields> found = articles.find(typed);
    QVERIFY(found);
    QCOMPARE(found->name, u"Artikal "_s + catalogue);
    QCOMPARE(zazo::till::lookUpArticle(db, typed).name, u"Artikal "_s + catalogue);
    QCOMPARE(zazo::till::operatorName(db, typed), std::optional(u"Operater "_s + catalogue));

    zazo::ArticleEntry second;
    second.code = typed;
    second.name = u"Drugi"_s;
    second.unit = u"kom"_s;
    second.rate = u"17"_s;
    second.priceWithVat = u"1"_s;
    second.priceWithoutVat = u"1"_s;
    try {
        articles.add(second);
        QFAIL("a second article with the code in another case was stored");
    } catch (const zazo::Failure &failure) {
        QCOMPARE(failure.code(), zazo::FailureCode::DuplicateKey);
    }

    zazo::till::writeLine(db, lineFor(typed, 2.0f, u"1"_s), zazo::till::LineWrite::AddQuantity);
    zazo::till::writeLine(db, lineFor(catalogue, 1.0f, u"2"_s), zazo::till::LineWrite::AddQuantity);
    // One line, in the catalogue's spelling ("|| ''" compares letter for letter).
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE SifArt || '' = ?"_s, {catalogue})
                 .toInt(),
             1);
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 1);

    const zazo::RecordSet report = zazo::RecordSet::open(
        db, zazo::reports::queries::articleTurnover(QDate(2010, 5, 1), QDate(2010, 5, 31)));
    QCOMPARE(report.recordCount(), 1);
    QCOMPARE(report.text(u"SifArt"_s), catalogue);
    QCOMPARE(report.text(u"NazArt"_s), u"Artikal "_s + catalogue);

    testdb::exec(u"UPDATE Artikal SET Promet = 0"_s);
    zazo::stock::recomputeSold(db);
    QCOMPARE(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArtKljuc = ?"_s,
                            {catalogue.toCaseFolded()})
                 .toDouble(),
             3.0);
}

// Č after C, Ć after Č, DŽ and Đ after D, LJ after L, NJ after N, Š after S, Ž last, É with
// the E's, lower case before upper case: the lookup lists and the article table read in
// that order on both engines.
void TestLetterCase::bosnianOrder()
{
    testdb::exec(u"DELETE FROM Artikal"_s);
    const QStringList names = {u"Cigare"_s, u"čaj"_s,  u"Čaj"_s,    u"Ćevapi"_s, u"Dinja"_s,
                               u"Džem"_s,   u"Đak"_s,  u"Éclair"_s, u"Ekran"_s,  u"Lubenica"_s,
                               u"Ljuta"_s,  u"Nana"_s, u"Njoki"_s,  u"Sok"_s,    u"Šljive"_s,
                               u"Zec"_s,    u"Žaba"_s};
    // Stored in reverse, so no order of the rows themselves can pass for the right one.
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        testdb::addArticle(u"X"_s + QString::number(i), names.at(i));

    zazo::ArticleLookupModel lookup;
    const QSqlDatabase db = zazo::prepareConnection();
    QVERIFY(lookup.filter(db, zazo::ArticleLookupModel::Filter::ByName, QString()));
    QCOMPARE(listed(lookup, zazo::ArticleLookupModel::Name), names);

    // Codes alike: the same letters as codes.
    testdb::exec(u"DELETE FROM Artikal"_s);
    QStringList codes = names;
    codes.removeAt(1); // "čaj" and "Čaj" would be one code
    for (qsizetype i = codes.size() - 1; i >= 0; --i)
        testdb::addArticle(codes.at(i), QString());
    QVERIFY(lookup.filter(db, zazo::ArticleLookupModel::Filter::ByCode, QString()));
    QCOMPARE(listed(lookup, zazo::ArticleLookupModel::Code), codes);

    zazo::ArticleTableModel table;
    QVERIFY(table.refill(db));
    while (table.canFetchMore({}))
        table.fetchMore({});
    QStringList tableCodes;
    for (int row = 0; row < table.rowCount(); ++row)
        tableCodes << table.value(row, zazo::ArticleTableModel::Code).toString();
    QCOMPARE(tableCodes, codes);
}

// Whatever the letters, both engines sort as ICU's "bs" rules do, ties broken by the
// bytes: random texts over letters that the rules treat specially, in both cases.
void TestLetterCase::bosnianOrderOfAnyText_data()
{
    QTest::addColumn<QString>("letters");
    QTest::newRow("plain ASCII, lj and nj") << u"aAbBlLjJnNzZ09 "_s;
    QTest::newRow("any letters") << u"aAbBcCčČdDžŽđlLjJnNsSzZ09 -,éÉ"_s;
    QTest::newRow("long beginnings") << u"aaaaaaaaalljnj ,ć"_s;
}

void TestLetterCase::bosnianOrderOfAnyText()
{
    QFETCH(QString, letters);
    testdb::exec(u"DELETE FROM Artikal"_s);
    QRandomGenerator random(17);
    QStringList names;
    for (int i = 0; i < 250; ++i) {
        QString name;
        for (int length = 1 + random.bounded(6); length > 0; --length)
            name += letters.at(random.bounded(letters.size()));
        names << name;
        testdb::addArticle(u"R"_s + QString::number(i), name);
    }
    const QCollator bosnian(
        QLocale(QLocale::Bosnian, QLocale::LatinScript, QLocale::BosniaAndHerzegowina));
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int order = bosnian.compare(a, b);
        return order != 0 ? order < 0 : a.toUtf8() < b.toUtf8();
    });

    zazo::RecordSet sorted = zazo::RecordSet::open(zazo::prepareConnection(),
                                                   u"SELECT NazArt FROM Artikal ORDER BY "_s +
                                                       zazo::dialect::bosnianOrder(u"NazArt"));
    QStringList listedNames;
    for (; !sorted.eof(); sorted.moveNext())
        listedNames << sorted.text(u"NazArt"_s);
    QCOMPARE(listedNames, names);
}

void TestLetterCase::lookupIndexFindsTheSameRows_data()
{
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("codes");

    const int byName = int(zazo::ArticleLookupModel::Filter::ByName);
    const int byCode = int(zazo::ArticleLookupModel::Filter::ByCode);
    QTest::newRow("three letters, other case") << byName << u"ŠEĆ"_s << QStringList{u"1"_s};
    QTest::newRow("long fragment") << byName << u"šećer 1 kg"_s << QStringList{u"1"_s};
    QTest::newRow("inside a word") << byName << u"kolad"_s << QStringList{u"2"_s};
    QTest::newRow("two letters") << byName << u"ča"_s << QStringList{u"3"_s};
    QTest::newRow("one letter") << byName << u"č"_s << QStringList{u"2"_s, u"3"_s};
    QTest::newRow("percent taken literally") << byName << u"100%"_s << QStringList{u"4"_s};
    QTest::newRow("underscore taken literally") << byName << u"o_m"_s << QStringList();
    QTest::newRow("quote in the fragment") << byName << u"\"ok"_s << QStringList();
    QTest::newRow("no such name") << byName << u"xyz"_s << QStringList();
    QTest::newRow("no diacritics folded away") << byName << u"SECER"_s << QStringList{u"5"_s};
    QTest::newRow("code fragment") << byCode << u"K12"_s << QStringList{u"K123"_s};
}

// The index narrows the rows down; the rows listed are those of the LIKE, in the same order.
void TestLetterCase::lookupIndexFindsTheSameRows()
{
    QFETCH(int, by);
    QFETCH(QString, fragment);
    QFETCH(QStringList, codes);
    testdb::addArticle(u"K123"_s, u"Operater"_s);

    zazo::ArticleLookupModel lookup;
    QVERIFY(
        lookup.filter(zazo::prepareConnection(), zazo::ArticleLookupModel::Filter(by), fragment));
    QCOMPARE(listed(lookup, zazo::ArticleLookupModel::Code), codes);
}

void TestLetterCase::lookupIndexFollowsTheCatalogue()
{
    const QSqlDatabase db = zazo::prepareConnection();
    const zazo::ArticleCatalogue articles(db);
    zazo::ArticleEntry entry;
    entry.code = u"2"_s;
    entry.name = u"Bombone"_s;
    entry.unit = u"kom"_s;
    entry.rate = u"17"_s;
    entry.priceWithVat = u"1"_s;
    entry.priceWithoutVat = u"1"_s;
    articles.correct(entry);
    articles.remove(u"1"_s);
    entry.code = u"6"_s;
    entry.name = u"Čokoladni keks"_s;
    articles.add(entry);

    zazo::ArticleLookupModel lookup;
    QVERIFY(lookup.filter(db, zazo::ArticleLookupModel::Filter::ByName, u"čokolad"_s));
    QCOMPARE(listed(lookup, zazo::ArticleLookupModel::Code), QStringList{u"6"_s});
    QVERIFY(lookup.filter(db, zazo::ArticleLookupModel::Filter::ByName, u"bombon"_s));
    QCOMPARE(listed(lookup, zazo::ArticleLookupModel::Code), QStringList{u"2"_s});
    QVERIFY(lookup.filter(db, zazo::ArticleLookupModel::Filter::ByName, u"šećer"_s));
    QCOMPARE(listed(lookup, zazo::ArticleLookupModel::Code), QStringList());
}

// The plan of a name lookup reads the trigram index, not the whole of Artikal.
void TestLetterCase::lookupIndexServesTheQuery()
{
    const QSqlDatabase db = zazo::prepareConnection();
    QSqlQuery query(db);
    const bool sqlite = testdb::engine() == zazo::Engine::Sqlite;
    // Five rows are cheaper to scan than to look up; the planner is told to take the
    // index where it can, as it would for a catalogue of thousands.
    if (!sqlite)
        QVERIFY(query.exec(u"SET enable_seqscan = off"_s));
    const zazo::SqlCondition contains =
        zazo::articleContains(testdb::engine(), u"NazArt", u"šećer"_s);
    QString sql = u"SELECT SifArt FROM Artikal WHERE "_s + contains.sql;
    if (sqlite) {
        QVERIFY(query.prepare(u"EXPLAIN QUERY PLAN "_s + sql));
        for (int i = 0; i < contains.params.size(); ++i)
            query.bindValue(i, contains.params.at(i));
        QVERIFY(query.exec());
    } else {
        // PostgreSQL prepares no EXPLAIN; the test's own fixed pattern goes into the text.
        QCOMPARE(contains.params.size(), 1);
        sql.replace(u'?', u'\'' + contains.params.at(0).toString() + u'\'');
        QVERIFY(query.exec(u"EXPLAIN "_s + sql));
    }
    QString plan;
    while (query.next())
        plan += query.value(sqlite ? 3 : 0).toString() + u'\n';
    QVERIFY2(plan.contains(sqlite ? u"VIRTUAL TABLE INDEX"_s : u"artikal_nazart_trigram"_s),
             qPrintable(plan));
    if (!sqlite)
        QVERIFY(query.exec(u"RESET enable_seqscan"_s));
}

ZAZO_DATABASE_TEST_MAIN(TestLetterCase, QCoreApplication)
#include "tst_lettercase.moc"
