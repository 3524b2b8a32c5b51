#include "till/tillsession.h"

#include "data/connection.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "data/settings.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

const QString secondTill = u"till2"_s;

// A till as a cashier works it: opened on the stored lines, with Ana signed in.
std::unique_ptr<till::Session> openTill(const QSqlDatabase &db)
{
    auto session = std::make_unique<till::Session>(db);
    session->findNumbers();
    session->readSeller();
    if (session->signIn(u"7"_s) != till::SignIn::Accepted)
        return nullptr;
    return session;
}

void sell(till::Session &session, const QString &code, const QString &quantity,
          till::LineWrite mode = till::LineWrite::SetQuantity)
{
    const QString price = regional::money(session.lookUp(code).priceWithVat);
    session.enterLine(code, quantity, price, mode);
}

QStringList print(till::Session &session)
{
    session.dropZeroLines();
    session.markPayment(PaymentMethod::Cash);
    return session.printReceipt({PaymentMethod::Cash, {}, {}});
}

// "code quantity operator payment-flag" of every stored line of the receipt, by line number.
QStringList storedReceipt(int document, int receipt)
{
    QStringList lines;
    for (RecordSet rows = RecordSet::open(
             prepareConnection(),
             u"SELECT SifArt, Kolicina, Operater, IznosGotovina, BrStavka FROM Stavke WHERE "
             u"BrDok = ? AND BrBlok = ? ORDER BY BrStavka"_s,
             {document, receipt});
         !rows.eof(); rows.moveNext())
        lines << u"#%1 %2 %3 %4 %5"_s.arg(rows.int16(u"BrStavka"_s))
                     .arg(rows.text(u"SifArt"_s))
                     .arg(regional::float4Text(rows.float4(u"Kolicina"_s)))
                     .arg(rows.text(u"Operater"_s))
                     .arg(rows.isNull(u"IznosGotovina"_s)
                              ? u"-"_s
                              : rows.value(u"IznosGotovina"_s).toString());
    return lines;
}

double promet(const QString &code)
{
    return testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = ?"_s, {code}).toDouble();
}

} // namespace

// Two tills on one database, each a session on its own connection, their steps taken in
// a fixed order: a till never touches a receipt it did not start.
class TestTillSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void anotherTillsPrintedReceiptStays_data();
    void anotherTillsPrintedReceiptStays();
    void receiptsStayApartAfterAClosing();
    void droppedReceiptShowsNoLinesOfTheOtherTill();

private:
    std::unique_ptr<till::Session> m_here;
    std::unique_ptr<till::Session> m_there;
};

void TestTillSession::init()
{
    testdb::openFresh();
    testdb::addSeller();
    testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
    testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
    testdb::addArticle(u"300"_s, u"Cokolada"_s, u"kom"_s, 3.0f, 17.0f);
    testdb::addArticle(u"K7"_s, u"Ana"_s);
    testdb::addArticle(u"K8"_s, u"Bojan"_s);
    AppSettings::store().setValue(u"files/receipt"_s, testdb::tempPath(u"racun.txt"_s));
    AppSettings::store().setValue(u"files/closing"_s, testdb::tempPath(u"zakljucak.txt"_s));
    Connection::open(testdb::settings(), secondTill);
    m_here = openTill(prepareConnection());
    m_there = std::make_unique<till::Session>(QSqlDatabase::database(secondTill));
    m_there->findNumbers();
    QCOMPARE(m_there->signIn(u"8"_s), till::SignIn::Accepted);
    QVERIFY(m_here);
}

void TestTillSession::cleanup()
{
    m_here.reset();
    m_there.reset();
    Connection::close(secondTill);
}

void TestTillSession::anotherTillsPrintedReceiptStays_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("cancel the receipt") << u"cancel"_s;
    QTest::newRow("leave the till") << u"leave"_s;
    QTest::newRow("print") << u"print"_s;
}

// Both tills show receipt 1/1; this one sells nothing while the other sells and prints
// 1/1. Whatever this till does next leaves that receipt and its Promet as printed.
void TestTillSession::anotherTillsPrintedReceiptStays()
{
    QFETCH(QString, step);
    QCOMPARE(m_here->numbers().receipt, 1);
    QCOMPARE(m_there->numbers().receipt, 1);
    sell(*m_there, u"100"_s, u"2"_s);
    sell(*m_there, u"200"_s, u"1"_s);
    print(*m_there);
    const QStringList printed{u"#1 100 2 Bojan 1"_s, u"#2 200 1 Bojan 1"_s};
    QCOMPARE(storedReceipt(1, 1), printed);

    if (step == u"cancel") {
        m_here->cancelReceipt();
    } else if (step == u"leave") {
        QVERIFY(!m_here->paidButUnprinted());
        m_here->cancelReceipt();
        m_here.reset();
    } else {
        m_here->dropZeroLines();
        m_here->markPayment(PaymentMethod::Card);
        QVERIFY_THROWS_EXCEPTION(Failure, m_here->printReceipt({}));
        QCOMPARE(m_here->numbers().receipt, 1);
    }
    QCOMPARE(storedReceipt(1, 1), printed);
    QCOMPARE(promet(u"100"_s), 2.0);
    QCOMPARE(promet(u"200"_s), 1.0);
}

// This till closes the document; before its next line the other till sells and prints
// the first receipt of the new document. This till's lines then go into a receipt of
// their own, numbered from line 1, and a correction of an article on the other receipt
// corrects only its own line.
void TestTillSession::receiptsStayApartAfterAClosing()
{
    sell(*m_here, u"100"_s, u"1"_s);
    print(*m_here);
    const till::Session::Closing closed = m_here->closeDocument();
    QCOMPARE(closed.document, std::optional<int>(1));
    m_here->moveToNextDocument();
    QCOMPARE(m_here->numbers().document, 2);
    QCOMPARE(m_here->numbers().receipt, 1);

    QVERIFY(m_there->signIn(u"8"_s) == till::SignIn::Accepted);
    for (const QString &code : {u"100"_s, u"200"_s, u"300"_s})
        sell(*m_there, code, u"1"_s);
    sell(*m_there, u"100"_s, u"3"_s, till::LineWrite::AddQuantity);
    QCOMPARE(m_there->numbers().document, 2);
    QCOMPARE(m_there->numbers().receipt, 1);
    print(*m_there);

    QCOMPARE(m_here->signIn(u"7"_s), till::SignIn::Accepted);
    sell(*m_here, u"200"_s, u"2"_s);
    sell(*m_here, u"300"_s, u"1"_s);
    sell(*m_here, u"200"_s, u"5"_s); // a correction of its own line, not the other till's
    QCOMPARE(m_here->numbers().document, 2);
    QCOMPARE(m_here->numbers().receipt, 2);
    const QStringList receipt = print(*m_here);
    QVERIFY(receipt.contains(u"Racun broj  2 / 2 "_s));

    QCOMPARE(storedReceipt(2, 1),
             (QStringList{u"#1 100 4 Bojan 1"_s, u"#2 200 1 Bojan 1"_s, u"#3 300 1 Bojan 1"_s}));
    QCOMPARE(storedReceipt(2, 2), (QStringList{u"#1 200 5 Ana 1"_s, u"#2 300 1 Ana 1"_s}));
    QCOMPARE(promet(u"200"_s), 6.0);
}

// This till's only line is a zero line, dropped as it prints, so its receipt holds no line
// of its own and its number is free: the other till takes it before this till's printout
// is written. That print fails, and this till's grid shows none of the other till's lines
// (it would otherwise show lines that the other till may delete or change at any time).
void TestTillSession::droppedReceiptShowsNoLinesOfTheOtherTill()
{
    sell(*m_here, u"100"_s, u"0"_s);
    QCOMPARE(m_here->receiptRows().size(), size_t(1));
    m_here->dropZeroLines();
    sell(*m_there, u"200"_s, u"1,5"_s);
    QCOMPARE(m_there->numbers().receipt, m_here->numbers().receipt);
    m_here->markPayment(PaymentMethod::Cash);
    QVERIFY_THROWS_EXCEPTION(Failure, m_here->printReceipt({}));
    QVERIFY(m_here->receiptRows().empty());
    QCOMPARE(m_there->receiptRows().size(), size_t(1));

    // Its next line starts a receipt of its own.
    sell(*m_here, u"300"_s, u"1"_s);
    QCOMPARE(m_here->numbers().receipt, 2);
    QCOMPARE(m_here->receiptRows(),
             (std::vector<QStringList>{{u"300"_s, u"Cokolada"_s, u"1"_s, u"3,00"_s, u"3,00"_s}}));
    QCOMPARE(storedReceipt(1, 1), QStringList{u"#1 200 1,5 Bojan -"_s});
}

ZAZO_DATABASE_TEST_MAIN(TestTillSession, QCoreApplication)

#include "tst_tillsession.moc"
