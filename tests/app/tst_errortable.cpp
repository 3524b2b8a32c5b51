/*
 * Checks how errorMessageFor turns an error number and a description into a title and a text. A
 * listed code must give the title TERVAL with a fixed text, while an unlisted one must give
 * "Unexpected Error" with a text built from the number and the description. Each _data function
 * fills a table, and Qt Test runs the function of the same base name once for every row.
 */
#include "app/errortable.h"

#include <QTest>

using namespace Qt::StringLiterals;

using zazo::errorMessageFor;

class TestErrorTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownCodes_data();
    void knownCodes();
    void unknownCodes_data();
    void unknownCodes();
};

void TestErrorTable::knownCodes_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("division by zero") << 11 << u"Ne moze se dijeliti prazno polje!"_s;
    QTest::newRow("type mismatch")
        << 13 << u"Podatak mora biti numericki ili niste unijeli podatke"_s;
    QTest::newRow("file not found, joined")
        << 53 << u"File koji vam treba, ne nalazi se u fascikli"_s;
    QTest::newRow("printer error") << 482 << u"Greska printera"_s;
    QTest::newRow("no current record") << 3021 << u"Niste unijeli artikal!"_s;
    // QCOMPARE matches texts exactly, so the two spaces here and the trailing space in the
    // 80040E38 row are part of what is checked.
    QTest::newRow("duplicate key, two spaces")
        << 3022 << u"Promijenite sifru,  jer ista vec postoji u bazi"_s;
    QTest::newRow("disk space, joined") << 3026 << u"Na vasem disku nema slobodnog prostora"_s;
    QTest::newRow("bookmark, joined") << 3159 << u"Vasa baza je PRAZNA. Morate unijeti podatke!"_s;
    QTest::newRow("item not found") << 3265 << u"U bazi koju zzelite azurirati nema podataka"_s;
    QTest::newRow("conversion, joined")
        << 3421
        << u"Niste pravilno unijeli podatak u polje ili niste uopste unijeli podatke u polja"_s;
    QTest::newRow("port") << 8002 << u"Por nije u redu"_s;
    // The literal is above the largest qint32, so the cast wraps it: 0x80004005 becomes
    // -2147467259. The streamed type must also match the declared column type.
    QTest::newRow("80004005 duplicate code")
        << qint32(0x80004005u) << u"Takva sifra u bazi vec postoji"_s;
    QTest::newRow("80040E21 wrong date") << qint32(0x80040E21u) << u"Neispravan format datuma"_s;
    QTest::newRow("80040E2F duplicate line")
        << qint32(0x80040E2Fu) << u"Takav broj stavke u bazi vec postoji"_s;
    QTest::newRow("80040E38 trailing space")
        << qint32(0x80040E38u) << u"Dovoljan je samo jedan klik "_s;
}

void TestErrorTable::knownCodes()
{
    QFETCH(qint32, code);
    QFETCH(QString, text);

    // No expected text contains this description, so a known code that let it through would fail
    // the comparison.
    const zazo::ErrorMessage message = errorMessageFor(code, u"ignored description"_s);
    QCOMPARE(message.title, u"TERVAL"_s);
    QCOMPARE(message.text, text);
}

void TestErrorTable::unknownCodes_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");

    // With a null description the line break after the number is still expected.
    QTest::newRow("none current") << 0 << QString() << u"Error: 0\r\n"_s;
    QTest::newRow("overflow") << 6 << u"Overflow"_s << u"Error: 6\r\nOverflow"_s;
    // 3022 and 3026 are listed above but 3023 is not, so a match by range or nearest code would
    // fail here.
    QTest::newRow("next to a known code")
        << 3023 << u"Something"_s << u"Error: 3023\r\nSomething"_s;
    QTest::newRow("negative, as decimal")
        << qint32(0x80040E14u) << u"Syntax error"_s << u"Error: -2147217900\r\nSyntax error"_s;
}

void TestErrorTable::unknownCodes()
{
    QFETCH(qint32, code);
    QFETCH(QString, description);
    QFETCH(QString, text);

    const zazo::ErrorMessage message = errorMessageFor(code, description);
    QCOMPARE(message.title, u"Unexpected Error"_s);
    QCOMPARE(message.text, text);
}

QTEST_GUILESS_MAIN(TestErrorTable)
#include "tst_errortable.moc"
