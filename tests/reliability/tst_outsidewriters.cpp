#include "data/connection.h"
#include "messagecatcher.h"
#include "opentill.h"
#include "testdatabase.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// Runs statements with the engine's own stock client, as another program writing the
// shop's catalogue would: the sqlite3 shell on the file, psql on the server. Empty when
// they ran, else what the client said.
QString writeFromOutside(const QString &sql)
{
    const ConnectionSettings where = testdb::settings();
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    if (testdb::engine() == Engine::Sqlite)
        client.start(u"sqlite3"_s, {u"-bail"_s, u"-cmd"_s, u".timeout 5000"_s, where.name, sql});
    else
        client.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-h"_s,
                                 where.host, u"-p"_s, QString::number(where.port), u"-U"_s,
                                 where.user, u"-d"_s, where.name, u"-c"_s, sql});
    if (!client.waitForFinished(60000))
        return u"the client did not end"_s;
    const QString said = QString::fromUtf8(client.readAll());
    return client.exitCode() == 0 ? QString()
                                  : said + u" (exit "_s + QString::number(client.exitCode()) + u')';
}

} // namespace

// Another program writes Artikal while a till sells: rows it adds are sold at once, a code
// it changes no longer finds the article under the old one, and a code it adds that
// differs from another only in letter case is refused with a message and not used.
class TestOutsideWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString client = testdb::engine() == Engine::Sqlite ? u"sqlite3"_s : u"psql"_s;
        if (QStandardPaths::findExecutable(client).isEmpty())
            QSKIP("the engine's stock client is not installed");
        testdb::openFresh();
        testdb::addSeller();
        testdb::addArticle(u"Č1"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
        testdb::addArticle(u"K7"_s, u"Ana"_s);
    }

    void cleanupTestCase() { Connection::close(); }

    void catalogueWrittenWhileTheTillSells()
    {
        MessageCatcher catcher;
        const OpenTill till;
        const auto typeCode = [&till](const QString &code) { return till.typeCode(code); };
        // The name shown; the line is written only for a code the till took.
        const auto sell = [&till](const QString &code) {
            const QString name = till.typeCode(code);
            if (!name.isEmpty())
                till.till()->setLineQuantity();
            return name;
        };
        QCOMPARE(sell(u"Č1"_s), u"Kruh"_s);

        // Added without a key: sold at once.
        QCOMPARE(writeFromOutside(u"INSERT INTO Artikal (SifArt, NazArt, JedMjere, CijenaSaPDV, "
                                  u"StopaPDV) VALUES ('Š300', 'Sok', 'l', 2.5, 17)"_s),
                 QString());
        QCOMPARE(sell(u"š300"_s), u"Sok"_s);
        QCOMPARE(catcher.messages, QStringList());
        QCOMPARE(testdb::scalar(u"SELECT Kolicina FROM Stavke WHERE SifArt = 'Š300'"_s).toDouble(),
                 1.0);

        // A code changed from outside: the old one no longer finds the article.
        QCOMPARE(writeFromOutside(u"UPDATE Artikal SET SifArt = 'Š301' WHERE SifArt = 'Š300'"_s),
                 QString());
        typeCode(u"Š300"_s);
        QCOMPARE(catcher.messages, QStringList{u"TERVAL | Niste unijeli artikal!"_s});
        catcher.messages.clear();
        QCOMPARE(sell(u"Š301"_s), u"Sok"_s);
        QCOMPARE(catcher.messages, QStringList());

        // A code differing from Č1 only in case. PostgreSQL's citext refuses it itself;
        // SQLite's NOCASE folds only ASCII letters and takes it, and the miss that gives the
        // article added after it its key refuses it, so it is not used.
        const QString duplicate = writeFromOutside(
            u"INSERT INTO Artikal (SifArt, NazArt, JedMjere, CijenaSaPDV, StopaPDV) VALUES ('č1', "
            u"'Tuđi kruh', 'kom', 9, 17)"_s);
        QCOMPARE(duplicate.isEmpty(), testdb::engine() == Engine::Sqlite);
        QCOMPARE(writeFromOutside(u"INSERT INTO Artikal (SifArt, NazArt, JedMjere, CijenaSaPDV, "
                                  u"StopaPDV) VALUES ('B2', 'Mlijeko', 'l', 1.5, 17)"_s),
                 QString());
        if (testdb::engine() == Engine::Sqlite) {
            typeCode(u"B2"_s);
            QCOMPARE(catcher.messages.size(), 1);
            QVERIFY2(catcher.messages.constFirst().contains(
                         u"razlikuju samo po velikim i malim slovima: Č1 i č1"_s),
                     qPrintable(catcher.messages.constFirst()));
            catcher.messages.clear();
            QVERIFY(testdb::scalar(u"SELECT SifArtKljuc FROM Artikal WHERE NazArt = 'Tuđi kruh'"_s)
                        .isNull());
        }
        QCOMPARE(sell(u"B2"_s), u"Mlijeko"_s);
        QCOMPARE(sell(u"č1"_s), u"Kruh"_s);
        QCOMPARE(catcher.messages, QStringList());
        // "č1" typed is the till's own Č1, on its one line.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE SifArt || '' = 'Č1'"_s).toInt(),
                 1);
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE SifArt || '' = 'č1'"_s).toInt(),
                 0);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestOutsideWriters, QApplication)

#include "tst_outsidewriters.moc"
