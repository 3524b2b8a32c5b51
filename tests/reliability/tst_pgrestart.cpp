#include "data/connection.h"
#include "data/failure.h"
#include "messagecatcher.h"
#include "opentill.h"
#include "postgrescluster.h"
#include "testdatabase.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

// A server of its own, stopped while the till has a receipt open and started again.
class TestPgRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_cluster.available())
            QSKIP("no PostgreSQL server on this machine");
        QVERIFY(m_cluster.createShop());
    }

    void cleanupTestCase() { Connection::close(); }

    // The line entered while the server is away is reported and not stored; the one
    // entered before stays; once the server is back the till goes on, and the failed
    // write is not replayed behind the cashier's back.
    void serverStoppedInTheMiddleOfAReceipt()
    {
        MessageCatcher catcher;
        const OpenTill till;
        till.enterLine(u"100"_s);
        QCOMPARE(catcher.messages, QStringList());

        QVERIFY(m_cluster.stop());
        till.enterLine(u"200"_s);
        QTRY_VERIFY(!catcher.messages.isEmpty());
        QVERIFY2(catcher.messages.first().startsWith(u"Unexpected Error | Error: 3051"_s),
                 qPrintable(catcher.messages.first()));
        catcher.messages.clear();

        QVERIFY(m_cluster.start());
        till.enterLine(u"200"_s);
        QCOMPARE(catcher.messages, QStringList());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 2);
        QCOMPARE(testdb::scalar(u"SELECT Kolicina FROM Stavke WHERE SifArt = '200'"_s).toDouble(),
                 1.0);
        QCOMPARE(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = '200'"_s).toDouble(),
                 1.0);
        QCOMPARE(till.field(u"txtBrstavka"_s)->text(), u"3"_s);
    }

private:
    PostgresCluster m_cluster;
};

QTEST_MAIN(TestPgRestart)

#include "tst_pgrestart.moc"
