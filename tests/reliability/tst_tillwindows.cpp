#include "data/connection.h"
#include "data/failure.h"
#include "maintenance/stockcounters.h"
#include "reports/reportstream.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "tillwindow.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;
using reliability::TillWindow;

namespace {

const QStringList codes{u"001"_s, u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s};

// The box a till shows when it writes a line under a number another till's line holds.
bool duplicateLineBox(const QString &message)
{
    return message.contains(u"Takav broj stavke u bazi vec postoji");
}

// The turnover report of today, read as the preview reads it over a connection of its own
// that is closed afterwards; one call in eight, so the tills are not held up much.
void readReport(int call)
{
    if (call % 8 != 0)
        return;
    const QString name = u"report"_s;
    Connection::open(testdb::settings(), name);
    const QDate today = QDate::currentDate();
    const std::optional<reports::PageModel> pages = reports::layOutReport(
        QSqlDatabase::database(name, false), reports::reportCatalogue().front(), today.addDays(-1),
        today.addDays(1), [](const QString &) { return QString(); },
        [](const reports::ReportLayout &, double) { return true; });
    Connection::close(name);
    QVERIFY(pages);
}

} // namespace

// Two or three tills of the real program, each in a process of its own on one database,
// driven through their windows: no till ever touches another till's receipt.
class TestTillWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        reliability::addShop(codes, {u"1"_s, u"2"_s, u"3"_s});
    }

    // Till a opened on receipt 1 and sold nothing; till b sold and printed receipt 1. What
    // a does with the receipt it shows concerns no line of b's.
    void anotherTillsPrintedReceiptStays_data()
    {
        QTest::addColumn<QStringList>("discard");
        QTest::newRow("cancel") << TillWindow::cancelReceipt();
        QTest::newRow("leave the program") << TillWindow::leaveTill();
        QTest::newRow("open the till again") << QStringList{u"menu mnuZazo"_s};
    }

    void anotherTillsPrintedReceiptStays()
    {
        QFETCH(QStringList, discard);
        TillWindow a(u"a"_s);
        TillWindow b(u"b"_s);
        a.start();
        QVERIFY(a.run(TillWindow::signIn(u"1"_s)));
        b.start();
        QVERIFY(b.run(TillWindow::signIn(u"2"_s) + TillWindow::enterLine(u"A1"_s, u"2"_s) +
                      TillWindow::enterLine(u"A2"_s, u"1"_s) + TillWindow::print()));
        QCOMPARE(b.acknowledged().printed.size(), size_t(1));
        QVERIFY(a.run(discard));
        QCOMPARE(reliability::windowDisagreement(prepareConnection(), {&a, &b}), QString());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 2);
    }

    // Till a has receipt 1/1 open when till b closes the document: the receipt went into
    // b's closing and stays there as it is, whatever a does next, and a is told so. Its next
    // receipt starts in the next document from line 1.
    void receiptClosedElsewhereStaysClosed_data()
    {
        QTest::addColumn<QStringList>("action");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("cancel") << TillWindow::cancelReceipt() << false;
        QTest::newRow("print") << TillWindow::print() << false;
        QTest::newRow("print with the End key") << TillWindow::printWithEndKey() << false;
        QTest::newRow("another line") << TillWindow::enterLine(u"A3"_s, u"1"_s) << false;
        QTest::newRow("leave the program") << TillWindow::leaveTill() << true;
    }

    void receiptClosedElsewhereStaysClosed()
    {
        QFETCH(QStringList, action);
        QFETCH(bool, leaves);
        TillWindow a(u"a"_s);
        TillWindow b(u"b"_s);
        a.start();
        QVERIFY(a.run(TillWindow::signIn(u"1"_s) + TillWindow::enterLine(u"A1"_s, u"2"_s) +
                      TillWindow::enterLine(u"A2"_s, u"1"_s)));
        b.start();
        QVERIFY(b.run(TillWindow::signIn(u"2"_s) + TillWindow::enterLine(u"A3"_s, u"1"_s) +
                      TillWindow::print() + TillWindow::closeDocument()));
        QCOMPARE(b.acknowledged().closings.size(), size_t(1));
        // Leaving is the program's own end, which the till waits for.
        QVERIFY(leaves ? a.quit() : a.run(action));
        QCOMPARE(reliability::windowDisagreement(prepareConnection(), {&a, &b}), QString());
        const QStringList &told = a.acknowledged().messages;
        QVERIFY2(told.size() == 1 &&
                     told[0].startsWith(u"TERVAL | Dokument 1 je zakljucen na drugoj kasi, a "
                                        u"racun 1/1 je usao u taj zakljucak"_s),
                 qPrintable(told.join(u"; ")));
        // Its payment is left unstored, as for any receipt a closing takes in unprinted.
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = 1 AND BrBlok = 1 "
                                u"AND IznosGotovina IS NOT NULL"_s)
                     .toInt(),
                 0);
        if (leaves)
            a.start();
        QVERIFY(a.run(TillWindow::signIn(u"1"_s) + TillWindow::enterLine(u"A4"_s, u"1"_s) +
                      TillWindow::enterLine(u"A1"_s, u"1"_s) + TillWindow::print()));
        QCOMPARE(reliability::windowDisagreement(prepareConnection(), {&a, &b}), QString());
        QCOMPARE(a.acknowledged().printed.size(), size_t(1));
        QCOMPARE(a.acknowledged().printed[0].first, reliability::ReceiptKey(2, 1));
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = 1"_s).toInt(), 3);
        QCOMPARE(testdb::scalar(u"SELECT MIN(BrStavka) * 10 + MAX(BrStavka) FROM Stavke WHERE "
                                u"BrDok = 2"_s)
                     .toInt(),
                 12);
    }

    // Till a closes the document; till b, open since before the closing, sells and prints
    // the first receipt of the next document; a then sells, correcting a quantity of an
    // article b sold too. Each receipt keeps its own till's lines.
    void receiptsStaySeparateAfterAClosing()
    {
        TillWindow a(u"a"_s);
        TillWindow b(u"b"_s);
        a.start();
        QVERIFY(a.run(TillWindow::signIn(u"1"_s) + TillWindow::enterLine(u"A1"_s, u"1"_s) +
                      TillWindow::print()));
        b.start();
        QVERIFY(b.waitFor(1));
        QVERIFY(a.run(TillWindow::closeDocument()));
        QStringList sale = TillWindow::signIn(u"2"_s);
        for (const QString &code : {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s})
            sale += TillWindow::enterLine(code, u"1"_s);
        QVERIFY(b.run(sale + TillWindow::print()));
        QVERIFY(a.run(TillWindow::signIn(u"1"_s) + TillWindow::enterLine(u"A1"_s, u"2"_s) +
                      TillWindow::enterLine(u"A2"_s, u"1"_s) +
                      TillWindow::enterLine(u"A1"_s, u"3"_s) + TillWindow::print()));

        QCOMPARE(reliability::windowDisagreement(prepareConnection(), {&a, &b}), QString());
        QCOMPARE(b.acknowledged().printed.size(), size_t(1));
        QCOMPARE(b.acknowledged().printed[0].second.size(), size_t(4));
        QCOMPARE(a.acknowledged().printed.size(), size_t(2));
        QCOMPARE(a.acknowledged().printed[1].second,
                 (reliability::ReceiptLines{{u"A1"_s, 3.0}, {u"A2"_s, 1.0}}));
        for (const TillWindow *till : {&a, &b})
            QCOMPARE(till->acknowledged().errors, QStringList());
    }

    // Three tills sell at once, print, print with the End key, cancel, leave the program
    // and come back, and two of them close the document every 7 and every 11 receipts, each
    // closing copying the database. Beside them a fourth till starts and quits over and
    // over, and a report is read now and then over a connection opened for it and closed
    // again; no other connection stays open, so a till that starts or ends meets the others
    // as they are in the shop.
    void tillsSellWhileDocumentsClose()
    {
        Connection::close();
        const int receipts = 12 * reliability::scale();
        const std::vector<int> closingEvery{7, 11, 0};
        std::vector<std::unique_ptr<TillWindow>> tills;
        std::vector<int> entered(closingEvery.size(), 0);
        std::vector<QRandomGenerator> randoms;
        for (size_t t = 0; t < closingEvery.size(); ++t) {
            tills.push_back(std::make_unique<TillWindow>(u"till"_s + QString::number(t + 1)));
            randoms.emplace_back(quint32(15 + t));
        }
        // Each round of a till is one opening of the program: a few receipts, then it leaves.
        const auto startRound = [&](size_t t) {
            TillWindow &till = *tills[t];
            const QString operatorCode = QString::number(t + 1);
            QStringList work;
            for (int r = 0; r < 4 && entered[t] < receipts; ++r) {
                work += TillWindow::randomSale(randoms[t], operatorCode, codes);
                const int end = randoms[t].bounded(10);
                work += end < 7   ? TillWindow::print()
                        : end < 9 ? TillWindow::printWithEndKey()
                                  : TillWindow::cancelReceipt();
                ++entered[t];
                if (closingEvery[t] > 0 && entered[t] % closingEvery[t] == 0)
                    work += TillWindow::closeDocument();
            }
            till.start();
            till.send(work + TillWindow::leaveTill());
        };
        for (size_t t = 0; t < tills.size(); ++t)
            startRound(t);
        TillWindow starting(u"starting"_s);
        int reports = 0;
        for (bool working = true; working;) {
            working = false;
            if (!starting.running()) {
                starting.start();
                starting.send(TillWindow::leaveTill());
            }
            readReport(++reports);
            for (size_t t = 0; t < tills.size(); ++t) {
                TillWindow &till = *tills[t];
                till.finished();
                if (till.running()) {
                    working = true;
                    till.waitFor(till.finished() + 1);
                } else if (entered[t] < receipts) {
                    working = true;
                    startRound(t);
                }
            }
        }

        starting.kill();
        Connection::open(testdb::settings());
        std::vector<const TillWindow *> all;
        size_t closings = 0;
        for (const auto &till : tills) {
            closings += till->acknowledged().closings.size();
            all.push_back(till.get());
            QCOMPARE(till->acknowledged().errors, QStringList());
            QCOMPARE(till->acknowledged().refused, QStringList());
            const QStringList &messages = till->acknowledged().messages;
            QVERIFY2(std::none_of(messages.begin(), messages.end(), duplicateLineBox),
                     qPrintable(messages.join(u"; ")));
            QVERIFY(!till->acknowledged().printed.empty());
        }
        QCOMPARE(reliability::windowDisagreement(prepareConnection(), all), QString());
        QVERIFY(testdb::scalar(u"SELECT MAX(BrDok) FROM Stavke"_s).toInt() > 1);
        QVERIFY(closings >= 2);
        if (testdb::engine() == Engine::Sqlite)
            QCOMPARE(testdb::scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    }

    // The sold quantities recomputed over and over from another connection while a till
    // sells and cancels receipts: afterwards every article's Promet is the sum of its lines.
    void recomputeWhileTillSells()
    {
        const int receipts = 24 * reliability::scale();
        QRandomGenerator random(51);
        QStringList work;
        // A cancel gives back the Promet of several lines in one transaction.
        for (int r = 0; r < receipts; ++r)
            work += TillWindow::randomSale(random, u"1"_s, codes) +
                    (r % 3 == 2 ? TillWindow::cancelReceipt() : TillWindow::print());
        TillWindow till(u"till"_s);
        till.start();
        const int last = till.send(work);
        const QString maintenance = u"maintenance"_s;
        Connection::open(testdb::settings(), maintenance);
        int recomputes = 0;
        {
            const QSqlDatabase db = QSqlDatabase::database(maintenance, false);
            // Recomputes back to back until the till has entered everything; a pause
            // between them lets the till's line writes through on SQLite's one lock.
            while (till.finished() < last && till.running()) {
                try {
                    stock::recomputeSold(db);
                    // One during the sales: the till still had work left after it.
                    if (till.finished() < last)
                        ++recomputes;
                } catch (const Failure &failure) {
                    // No line stored yet.
                    QVERIFY2(failure.code() == FailureCode::NoCurrentRecord,
                             qPrintable(failure.description()));
                }
                QThread::usleep(200);
            }
        }
        Connection::close(maintenance);
        QVERIFY(till.quit());
        QVERIFY(recomputes > 0);
        QCOMPARE(int(till.acknowledged().printed.size()), receipts - receipts / 3);
        QCOMPARE(reliability::windowDisagreement(prepareConnection(), {&till}), QString());
    }
};

ZAZO_DATABASE_TEST_MAIN(TestTillWindows, QCoreApplication)

#include "tst_tillwindows.moc"
