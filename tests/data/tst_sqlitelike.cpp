/*
 * Runs zazo::likeMatches over a table of texts and patterns. Qt Test calls matches_data once to
 * fill the table and then matches once per row, which fetches the columns by name and compares the
 * answer. The rows share no state, so a new case needs only a new row, with QString() as its
 * escape when the pattern is to have none.
 */
#include "data/sqlitelike.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The LIKE the till puts in SQLite's place: wildcards and escapes as SQL has them, letters
// compared the way Unicode folds case.
class TestSqliteLike : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
};

void TestSqliteLike::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("escape"); // empty: no ESCAPE clause
    QTest::addColumn<bool>("expected");

    QTest::newRow("ASCII, same case") << u"Sol"_s << u"Sol"_s << QString() << true;
    QTest::newRow("ASCII, other case") << u"SOL"_s << u"sol"_s << QString() << true;
    QTest::newRow("š finds Š") << u"Šećer 1 kg"_s << u"šećer 1 kg"_s << QString() << true;
    QTest::newRow("ČOK finds čok") << u"čokolada"_s << u"ČOK%"_s << QString() << true;
    QTest::newRow("đ finds Đ") << u"Đumbir"_s << u"đumbir"_s << QString() << true;
    QTest::newRow("Ž and Ć mid-word") << u"KAFA ŽUĆA"_s << u"%žuća"_s << QString() << true;
    // One character with three case forms: its title-case and lower-case forms must fold to the
    // same letter.
    QTest::newRow("title-case digraph") << u"ǅem"_s << u"ǆem"_s << QString() << true;
    // Folding joins cases only; Š and s stay different letters.
    QTest::newRow("accent is not dropped") << u"Šećer"_s << u"secer"_s << QString() << false;
    QTest::newRow("different word") << u"Šećer"_s << u"sol"_s << QString() << false;

    QTest::newRow("% at start") << u"Bijeli šećer"_s << u"%ŠEĆER"_s << QString() << true;
    QTest::newRow("% at end") << u"Šećer 1 kg"_s << u"šeć%"_s << QString() << true;
    QTest::newRow("% in middle") << u"Šećer 1 kg"_s << u"š%kg"_s << QString() << true;
    QTest::newRow("% on both sides") << u"Mlijeko Čokoladno"_s << u"%čok%"_s << QString() << true;
    QTest::newRow("% matches nothing") << u"ab"_s << u"a%b"_s << QString() << true;
    // The first b after the % is not the end of the text, so the match must move on to the last b.
    QTest::newRow("% then a later match") << u"abxbyb"_s << u"%b"_s << QString() << true;
    QTest::newRow("% but text ends wrong") << u"abxbyc"_s << u"%b"_s << QString() << false;
    QTest::newRow("% needs going back") << u"aXbXc"_s << u"%x%c"_s << QString() << true;
    // The text has no c. Trying every way to share out the a's among the % signs would take
    // enormous time, while going back only to the latest % gives the same answer quickly.
    QTest::newRow("many %, no match")
        << u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"_s << u"%a%a%a%a%a%a%a%a%a%a%c"_s << QString() << false;
    QTest::newRow("text longer than pattern") << u"Sol fina"_s << u"Sol"_s << QString() << false;

    QTest::newRow("_ at start") << u"Čaj"_s << u"_aj"_s << QString() << true;
    QTest::newRow("_ in middle") << u"Čaj"_s << u"č_j"_s << QString() << true;
    QTest::newRow("_ at end") << u"Sok"_s << u"So_"_s << QString() << true;
    QTest::newRow("_ wants a character") << u"So"_s << u"So_"_s << QString() << false;
    // Č takes two bytes in UTF-8 but is one character here, so the pattern wants four characters
    // and the text has three.
    QTest::newRow("_ is one letter, not one byte") << u"Čaj"_s << u"__aj"_s << QString() << false;
    // The emoji is two UTF-16 units in a QString, and a single _ must take both.
    QTest::newRow("_ beyond the BMP") << u"a\U0001F600b"_s << u"a_b"_s << QString() << true;
    QTest::newRow("_ then %") << u"Žito"_s << u"_%"_s << QString() << true;

    // The pattern reads 100\%% once C++ has unescaped it: the first % is literal and the second is
    // a wildcard that takes " sok".
    QTest::newRow("escaped %") << u"100% sok"_s << u"100\\%%"_s << u"\\"_s << true;
    QTest::newRow("escaped % is no wildcard") << u"1000 sok"_s << u"100\\%%"_s << u"\\"_s << false;
    QTest::newRow("escaped _") << u"a_b"_s << u"a\\_b"_s << u"\\"_s << true;
    QTest::newRow("escaped _ is no wildcard") << u"axb"_s << u"a\\_b"_s << u"\\"_s << false;
    QTest::newRow("escaped escape") << u"a\\b"_s << u"a\\\\b"_s << u"\\"_s << true;
    QTest::newRow("escaped letter folds") << u"Čaj"_s << u"\\čaj"_s << u"\\"_s << true;
    // An escape with nothing after it makes the pattern match nothing, not even a text that ends
    // in that character.
    QTest::newRow("trailing escape") << u"a\\"_s << u"a\\"_s << u"\\"_s << false;
    QTest::newRow("trailing escape after %") << u"a"_s << u"%\\"_s << u"\\"_s << false;
    QTest::newRow("backslash without ESCAPE") << u"a\\b"_s << u"a\\b"_s << QString() << true;
    // The first % escapes the second, so the pattern means exactly 50%.
    QTest::newRow("% as its own escape") << u"50%"_s << u"50%%"_s << u"%"_s << true;
    QTest::newRow("% as escape is no wildcard") << u"500"_s << u"50%%"_s << u"%"_s << false;
    // The escape is compared without folding: X is an ordinary letter here and matches x, then %
    // takes "yz". Were X the escape, a literal % would be wanted.
    QTest::newRow("escape taken as written") << u"axyz"_s << u"aX%"_s << u"x"_s << true;

    QTest::newRow("empty text, empty pattern") << QString() << QString() << QString() << true;
    QTest::newRow("empty text, %") << QString() << u"%"_s << QString() << true;
    QTest::newRow("empty text, _") << QString() << u"_"_s << QString() << false;
    QTest::newRow("empty pattern") << u"Sol"_s << QString() << QString() << false;
}

void TestSqliteLike::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, escape);
    QFETCH(bool, expected);
    // The empty check comes first because front() needs a non-empty string.
    const std::optional<QChar> esc =
        escape.isEmpty() ? std::nullopt : std::optional(escape.front());
    QCOMPARE(zazo::likeMatches(text, pattern, esc), expected);
}

QTEST_APPLESS_MAIN(TestSqliteLike)
#include "tst_sqlitelike.moc"
