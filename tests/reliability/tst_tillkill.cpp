#include "data/connection.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "tillwindow.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace zazo;
using reliability::TillWindow;

namespace {

const QStringList codes{u"001"_s, u"A1"_s, u"A2"_s, u"A3"_s};
#ifdef ZAZO_SANITIZED_BUILD
// A start of the program costs several times as much under the sanitizers.
constexpr int defaultKills = 20;
constexpr int defaultRounds = 5;
#else
constexpr int defaultKills = 200;
constexpr int defaultRounds = 20;
#endif

// A cashier's few receipts: sign in, lines typed, corrected and touched on the board,
// then printed, printed with the End key, cancelled, the document closed, or the program
// left.
QStringList cashiersWork(QRandomGenerator &random)
{
    QStringList commands;
    for (int receipt = 0; receipt < 3; ++receipt) {
        commands += TillWindow::randomSale(random, u"7"_s, codes);
        const int end = random.bounded(100);
        if (end < 50)
            commands += TillWindow::print();
        else if (end < 65)
            commands += TillWindow::printWithEndKey();
        else if (end < 80)
            commands += TillWindow::cancelReceipt();
        else if (end < 92)
            commands += TillWindow::closeDocument();
        else
            return commands + TillWindow::leaveTill();
    }
    return commands;
}

} // namespace

// The program killed at random moments while a cashier works in its till window: after
// each restart every line the till showed and every receipt it printed is stored as it
// was shown, no receipt number is printed twice, Promet follows the lines and the file
// stays sound.
class TestTillKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        reliability::addShop(codes, {u"7"_s});
    }

    void killedTillLosesNothingAcknowledged()
    {
        const int kills = defaultKills * reliability::scale();
        const quint32 seed = 20261220;
        QRandomGenerator random(seed);
        TillWindow till(u"till"_s);
        const QSqlDatabase db = prepareConnection();
        int printed = 0;
        for (int kill = 0; kill < kills; ++kill) {
            reliability::KillRound round(seed, kill);
            till.start();
            const QStringList work = cashiersWork(random);
            const int last = till.send(work);
            // Anywhere from opening the till to the end of the work.
            const int awaited = random.bounded(1, last + 1);
            till.waitFor(awaited);
            const int pause = random.bounded(3000);
            QThread::usleep(pause);
            till.kill();
            round.killedAt(u"%1 µs after command %2 of %3, with %4 finished"_s.arg(pause)
                               .arg(awaited)
                               .arg(last)
                               .arg(till.finished()));

            QCOMPARE(testdb::scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            QCOMPARE(reliability::windowDisagreement(db, {&till}), QString());
            QCOMPARE(till.acknowledged().refused, QStringList());
            QCOMPARE(till.acknowledged().errors, QStringList());
            printed = int(till.acknowledged().printed.size());
        }
        QVERIFY2(printed > kills / 4, "the till was killed before it printed");
    }

    // Till a sells and closes the day every two receipts, each closing starting the copy of
    // the database, while till b starts and quits, as a cashier opening and leaving the
    // program would; then a sells on and is killed at a seeded random moment. No other
    // connection holds the file meanwhile, so b's end is when a till whose locks were lost
    // would be taken for gone, and its log removed under it.
    void backupBesideAStartingTillLosesNothing()
    {
        const int rounds = defaultRounds * reliability::scale();
        const quint32 seed = 20270104;
        QRandomGenerator random(seed);
        TillWindow a(u"a"_s);
        TillWindow b(u"b"_s);
        const auto twoReceiptsAndClosing = [&random] {
            QStringList work;
            for (int receipt = 0; receipt < 2; ++receipt)
                work += TillWindow::randomSale(random, u"7"_s, codes) + TillWindow::print();
            return work + TillWindow::closeDocument();
        };
        int closings = 0;
        for (int round = 0; round < rounds; ++round) {
            Connection::close();
            a.start();
            QVERIFY(a.run(twoReceiptsAndClosing()));
            b.start();
            QVERIFY(b.quit());
            const int last = a.send(twoReceiptsAndClosing() + twoReceiptsAndClosing());
            const int killAt = random.bounded(a.finished() + 1, last + 1);
            const int pause = random.bounded(3000);
            a.waitFor(killAt);
            QThread::usleep(pause);
            a.kill();
            Connection::open(testdb::settings());
            const QString where =
                u"seed %1, round %2, killed after command %3 of %4 and %5 us"_s.arg(seed)
                    .arg(round)
                    .arg(killAt)
                    .arg(last)
                    .arg(pause);
            const QString integrity = testdb::scalar(u"PRAGMA integrity_check"_s).toString();
            QVERIFY2(integrity == u"ok", qPrintable(where + u": " + integrity));
            const QString lost = reliability::windowDisagreement(prepareConnection(), {&a});
            QVERIFY2(lost.isEmpty(), qPrintable(where + u": " + lost));
            QCOMPARE(a.acknowledged().errors, QStringList());
            closings = int(a.acknowledged().closings.size());
        }
        QVERIFY(closings >= rounds);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestTillKill, QCoreApplication)

#include "tst_tillkill.moc"
