#include "data/connection.h"
#include "data/transactionguard.h"
#include "maintenance/frmazuriranje.h"
#include "messagecatcher.h"
#include "testdatabase.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestFrmAzuriranje : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recomputeSumsEveryLine();
    void recomputeWithoutLines();
    void cancelledRecomputeLeavesEveryQuantity();
    void zeroing_data();
    void zeroing();

private:
    void addLine(int receipt, const QString &code, float quantity);
    void click(const QString &name);
    void waitForRecompute();
    double column(const QString &name, const QString &code) const;

    std::unique_ptr<zazo::FrmAzuriranje> m_window;
    std::unique_ptr<MessageCatcher> m_catcher;
};

void TestFrmAzuriranje::init()
{
    testdb::openFresh();
    testdb::addArticle(u"A1"_s, u"Sok"_s, u"kom"_s, 1.0f, 17.0f, 99.0);
    testdb::addArticle(u"B2"_s, u"Voda"_s, u"kom"_s, 1.0f, 17.0f, 7.0);
    testdb::addArticle(u"C3"_s, u"Kafa"_s, u"kom"_s, 1.0f, 17.0f, std::nullopt);
    testdb::exec(u"UPDATE Artikal SET Zaduzenje = 20, Inventura = 15"_s);
    m_catcher = std::make_unique<MessageCatcher>();
    m_window = std::make_unique<zazo::FrmAzuriranje>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
}

void TestFrmAzuriranje::cleanup()
{
    m_window.reset();
    m_catcher.reset();
}

void TestFrmAzuriranje::addLine(int receipt, const QString &code, float quantity)
{
    testdb::exec(u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, Odobren) "
                 u"VALUES (1, ?, 1, ?, ?, '')"_s,
                 {receipt, code, quantity});
}

void TestFrmAzuriranje::click(const QString &name)
{
    QTest::mouseClick(m_window->findChild<QPushButton *>(name), Qt::LeftButton);
}

// The recompute runs on its own thread; the window hears of its end through its events.
void TestFrmAzuriranje::waitForRecompute()
{
    while (m_window->isRecomputing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double TestFrmAzuriranje::column(const QString &name, const QString &code) const
{
    return testdb::scalar(u"SELECT "_s + name + u" FROM Artikal WHERE SifArt = ?"_s, {code})
        .toDouble();
}

void TestFrmAzuriranje::recomputeSumsEveryLine()
{
    addLine(1, u"A1"_s, 2.0f);
    addLine(2, u"a1"_s, 3.0f);
    addLine(3, u"XX"_s, 1.0f);
    addLine(4, u"B2"_s, 2.5f);
    addLine(5, u"B2"_s, -1.0f);

    click(u"cmdPromet"_s);
    QVERIFY(m_window->findChild<QProgressDialog *>(u"prgPromet"_s));
    waitForRecompute();

    QCOMPARE(m_catcher->messages, QStringList());
    QVERIFY(!m_window->findChild<QProgressDialog *>(u"prgPromet"_s));
    QCOMPARE(column(u"Promet"_s, u"A1"_s), 5.0);
    QCOMPARE(column(u"Promet"_s, u"B2"_s), 1.5);
    QCOMPARE(column(u"Promet"_s, u"C3"_s), 0.0);
    QCOMPARE(column(u"Zaduzenje"_s, u"A1"_s), 20.0);
    QCOMPARE(column(u"Inventura"_s, u"A1"_s), 15.0);
    QVERIFY(m_window->findChild<QPushButton *>(u"cmdPromet"_s)->isHidden());

    // Reopened, the window offers the recompute again.
    m_window = std::make_unique<zazo::FrmAzuriranje>();
    m_window->show();
    QVERIFY(m_window->findChild<QPushButton *>(u"cmdPromet"_s)->isVisible());
}

void TestFrmAzuriranje::recomputeWithoutLines()
{
    click(u"cmdPromet"_s);
    waitForRecompute();

    QCOMPARE(m_catcher->messages, QStringList{u"TERVAL | Niste unijeli artikal!"_s});
    QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE Promet = 0"_s).toInt(), 3);
    QVERIFY(m_window->findChild<QPushButton *>(u"cmdPromet"_s)->isHidden());
}

void TestFrmAzuriranje::cancelledRecomputeLeavesEveryQuantity()
{
    addLine(1, u"A1"_s, 2.0f);
    addLine(2, u"B2"_s, 3.0f);
    // A till holds the writers' lock, so the recompute waits for it to start.
    const QString tillName = u"another_till"_s;
    zazo::Connection::open(testdb::settings(), tillName);
    auto till = std::make_unique<zazo::TransactionGuard>(QSqlDatabase::database(tillName));

    click(u"cmdPromet"_s);
    auto *progress = m_window->findChild<QProgressDialog *>(u"prgPromet"_s);
    QVERIFY(progress);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->labelText(), u"Azuriranje prometa..."_s);
    auto *cancel = progress->findChild<QPushButton *>();
    QCOMPARE(cancel->text(), u"Odustani"_s);
    QTest::mouseClick(cancel, Qt::LeftButton);
    till.reset();
    waitForRecompute();
    zazo::Connection::close(tillName);

    // Rolled back: every sold quantity is what it was before, and nothing is reported.
    QCOMPARE(m_catcher->messages, QStringList());
    QCOMPARE(column(u"Promet"_s, u"A1"_s), 99.0);
    QCOMPARE(column(u"Promet"_s, u"B2"_s), 7.0);
    QVERIFY(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = 'C3'"_s).isNull());
    QVERIFY(m_window->findChild<QPushButton *>(u"cmdPromet"_s)->isHidden());
}

void TestFrmAzuriranje::zeroing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<double>("intake");
    QTest::addColumn<double>("counted");

    QTest::newRow("Nuliranje Inventure") << u"cmdInventura"_s << 20.0 << 0.0;
    QTest::newRow("Nuliranje zaduzenja") << u"cmdZaduzenje"_s << 0.0 << 15.0;
}

void TestFrmAzuriranje::zeroing()
{
    QFETCH(QString, button);
    QFETCH(double, intake);
    QFETCH(double, counted);

    click(button);
    click(button);

    QCOMPARE(m_catcher->messages, QStringList());
    for (const QString &code : {u"A1"_s, u"B2"_s, u"C3"_s}) {
        QCOMPARE(column(u"Zaduzenje"_s, code), intake);
        QCOMPARE(column(u"Inventura"_s, code), counted);
    }
    QCOMPARE(column(u"Promet"_s, u"A1"_s), 99.0);
    QVERIFY(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = 'C3'"_s).isNull());
}

ZAZO_DATABASE_TEST_MAIN(TestFrmAzuriranje, QApplication)
#include "tst_frmazuriranje.moc"
