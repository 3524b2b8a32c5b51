#include "data/connection.h"
#include "data/demodata.h"
#include "data/mdbimport.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zazo;

// Damaged Access files that sent the Access library astray in its catalogue reading
// (tests/data/mdb/README.md), imported by the real program as a shop would. The reader
// gets past their catalogues; being sample files and not the old program's databases,
// they are refused for the old program's first table, and the shop's database is as it was.
class TestMdbDamaged : public QObject
{
    Q_OBJECT

private:
    static ImportTotals totalsOf(const QString &file, bool fill)
    {
        ConnectionSettings settings;
        settings.driver = u"QSQLITE"_s;
        settings.name = file;
        if (fill)
            Connection::create(settings, u"check"_s);
        else
            Connection::open(settings, u"check"_s);
        const QSqlDatabase db = QSqlDatabase::database(u"check"_s);
        if (fill)
            fillDemoShop(db);
        QSqlQuery integrity(db);
        if (!integrity.exec(u"PRAGMA integrity_check"_s) || !integrity.next() ||
            integrity.value(0).toString() != u"ok")
            qFatal("the shop's database is damaged");
        const ImportTotals totals = readTotals(db);
        integrity.finish();
        Connection::close(u"check"_s);
        return totals;
    }

private Q_SLOTS:
    void importEndsWithAMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("cut at a page boundary") << u"nwind-cut.mdb"_s;
        QTest::newRow("zero bytes in the catalogue") << u"zero-bytes.mdb"_s;
        QTest::newRow("catalogue read past a buffer") << u"overread.mdb"_s;
    }

    void importEndsWithAMessage()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString database = dir.filePath(u"shop.db"_s);
        const ImportTotals before = totalsOf(database, true);

        const QString path = QStringLiteral(ZAZO_MDB_SAMPLES "/damaged/") + file;
        QProcess program;
        program.setProgram(QStringLiteral(ZAZO_PROGRAM));
        program.setArguments({u"--database"_s, database, u"--import-mdb"_s, path, u"--replace"_s});
        program.setProcessEnvironment([] {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove(u"ZAZO_MDBREADER"_s);
            environment.insert(u"ZAZO_CONFIG"_s, QDir::temp().filePath(u"zazo-none.ini"_s));
            return environment;
        }());
        program.start();
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()).trimmed(),
                 u"Uvoz nije uspio, baza programa nije promijenjena: U staroj bazi nema tabele "
                 u"Prodavac"_s);
        // Nothing of the library's prints reaches the program's output.
        QCOMPARE(program.readAllStandardOutput(), QByteArray());

        const ImportTotals after = totalsOf(database, false);
        QCOMPARE(after.articles, before.articles);
        QCOMPARE(after.lines, before.lines);
        QCOMPARE(after.sellers, before.sellers);
        QCOMPARE(after.sumCijenaSaPDV, before.sumCijenaSaPDV);
    }
};

QTEST_GUILESS_MAIN(TestMdbDamaged)
#include "tst_mdbdamaged.moc"
