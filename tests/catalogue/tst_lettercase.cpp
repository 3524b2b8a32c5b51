#include "catalogue/articlelookupmodel.h"
#include "data/connection.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QTest>

using namespace Qt::StringLiterals;

// Article names start with Č, Ć, Š, Ž and Đ as often as not; the cashier types them in
// lower case, and both engines must find the article all the same.
class TestLetterCase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void like_data();
    void like();
    void nullGivesNull_data();
    void nullGivesNull();
    void lookupByName();
};

void TestLetterCase::init()
{
    testdb::openFresh();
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

ZAZO_DATABASE_TEST_MAIN(TestLetterCase, QCoreApplication)
#include "tst_lettercase.moc"
