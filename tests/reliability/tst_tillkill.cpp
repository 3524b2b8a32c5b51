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
#else
constexpr int defaultKills = 200;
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
};

ZAZO_DATABASE_TEST_MAIN(TestTillKill, QCoreApplication)

#include "tst_tillkill.moc"
