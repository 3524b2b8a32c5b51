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
    void droppedReceiptShowsNoLinesOfTheOtherTill_data();
    void droppedReceiptShowsNoLinesOfTheOtherTill();
    void gridFollowsLinesAsAFullRead_data();
    void gridFollowsLinesAsAFullRead();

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

void TestTillSession::droppedReceiptShowsNoLinesOfTheOtherTill_data()
{
    QTest::addColumn<bool>("otherCancels");
    QTest::addColumn<int>("nextReceipt");
    QTest::newRow("the other till keeps the receipt") << false << 2;
    QTest::newRow("the other till cancels it") << true << 1;
}

// This till's only line is a zero line, dropped as it prints, so its receipt holds no line
// of its own and its number is free: the other till takes it before this till's printout
// is written. That print fails, and this till's grid shows none of the other till's lines
// (they may be changed or deleted by their till at any time); its next line shows as
// stored, whether it goes to a receipt after the other till's or to the number freed again.
void TestTillSession::droppedReceiptShowsNoLinesOfTheOtherTill()
{
    QFETCH(bool, otherCancels);
    QFETCH(int, nextReceipt);
    sell(*m_here, u"100"_s, u"0"_s);
    QCOMPARE(m_here->receiptRows().size(), size_t(1));
    m_here->dropZeroLines();
    sell(*m_there, u"200"_s, u"1,5"_s);
    QCOMPARE(m_there->numbers().receipt, m_here->numbers().receipt);
    m_here->markPayment(PaymentMethod::Cash);
    QVERIFY_THROWS_EXCEPTION(Failure, m_here->printReceipt({}));
    std::vector<QStringList> shown = m_here->receiptRows();
    QVERIFY(shown.empty());
    QCOMPARE(m_there->receiptRows().size(), size_t(1));
    if (otherCancels)
        m_there->cancelReceipt();

    const till::GridChange change =
        m_here->enterLine(u"300"_s, u"1"_s, u"3,00"_s, till::LineWrite::SetQuantity).grid;
    QCOMPARE(m_here->numbers().receipt, nextReceipt);
    if (change.kind == till::GridChange::Kind::Reload)
        shown = m_here->receiptRows();
    else
        shown.insert(shown.begin() + change.row, change.cells);
    const std::vector<QStringList> own{{u"300"_s, u"Cokolada"_s, u"1"_s, u"3,00"_s, u"3,00"_s}};
    QCOMPARE(shown, own);
    QCOMPARE(m_here->receiptRows(), own);
    QCOMPARE(storedReceipt(1, 1), otherCancels ? QStringList{u"#2 300 1 Ana -"_s}
                                               : QStringList{u"#1 200 1,5 Bojan -"_s});
}

void TestTillSession::gridFollowsLinesAsAFullRead_data()
{
    // Steps of this till: "sell code quantity" (typed), "touch code quantity" (a button),
    // "typed code quantity" (at 1,00 without a look-up: an unknown article, or a code in
    // other case than the catalogue's), "print", "cancel"; "there code quantity" is a sale
    // of the other till. Reloads: how often the grid had to read the receipt.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("reloads");
    QTest::newRow("new lines") << QStringList{u"sell 100 1"_s, u"sell 200 2,5"_s, u"sell 300 1"_s}
                               << 0;
    QTest::newRow("correction of a line")
        << QStringList{u"sell 100 1"_s, u"sell 200 1"_s, u"sell 100 5"_s, u"sell 200 0"_s} << 0;
    QTest::newRow("touches add up")
        << QStringList{u"touch 100 1"_s, u"touch 100 1"_s, u"touch 200 1"_s, u"touch 100 1"_s} << 0;
    QTest::newRow("storno") << QStringList{u"sell 100 1"_s, u"sell 200 -2"_s, u"touch 100 -1"_s}
                            << 0;
    QTest::newRow("code in other case, unknown article")
        << QStringList{u"sell 100 1"_s, u"typed 999 2"_s, u"typed 999 3"_s, u"typed k7 1"_s} << 0;
    QTest::newRow("receipt number taken by the other till")
        << QStringList{u"there 100 1"_s, u"sell 200 1"_s, u"sell 300 1"_s, u"sell 200 4"_s} << 1;
    QTest::newRow("after printing")
        << QStringList{u"sell 100 1"_s, u"print"_s, u"sell 200 1"_s, u"sell 300 1"_s} << 1;
    QTest::newRow("after cancelling") << QStringList{u"sell 100 1"_s, u"sell 200 1"_s, u"cancel"_s,
                                                     u"sell 300 1"_s, u"sell 100 2"_s}
                                      << 1;
}

// The grid as the window shows it, opened on the receipt and following each line written,
// holds what a full read of the stored receipt gives after every step.
void TestTillSession::gridFollowsLinesAsAFullRead()
{
    QFETCH(QStringList, steps);
    QFETCH(int, reloads);
    std::vector<QStringList> shown = m_here->receiptRows();
    int reloaded = 0;
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        const QString &verb = words.first();
        if (verb == u"there") {
            sell(*m_there, words[1], words[2]);
            continue;
        }
        if (verb == u"print" || verb == u"cancel") {
            if (verb == u"print")
                print(*m_here);
            else
                m_here->cancelReceipt();
            shown.clear();
            continue;
        }
        const QString price =
            verb == u"typed" ? u"1,00"_s : regional::money(m_here->lookUp(words[1]).priceWithVat);
        const till::GridChange change =
            m_here
                ->enterLine(words[1], words[2], price,
                            verb == u"touch" ? till::LineWrite::AddQuantity
                                             : till::LineWrite::SetQuantity)
                .grid;
        switch (change.kind) {
        case till::GridChange::Kind::Reload:
            ++reloaded;
            shown = m_here->receiptRows();
            break;
        case till::GridChange::Kind::Insert:
            QVERIFY(change.row <= int(shown.size()));
            shown.insert(shown.begin() + change.row, change.cells);
            break;
        case till::GridChange::Kind::Replace:
            QVERIFY(change.row < int(shown.size()));
            shown[size_t(change.row)] = change.cells;
            break;
        }
        std::vector<QStringList> stored;
        for (const till::GridRow &row :
             till::receiptGridRows(prepareConnection(), QString::number(m_here->numbers().document),
                                   QString::number(m_here->numbers().receipt)))
            stored.push_back(row.cells);
        QCOMPARE(shown, stored);
    }
    QCOMPARE(reloaded, reloads);
}

ZAZO_DATABASE_TEST_MAIN(TestTillSession, QCoreApplication)

#include "tst_tillsession.moc"
