/*
 * Gives two tills prepared lists of receipts and, while they work, keeps recomputing the sold
 * quantities over a third connection. Once the lists are finished the tills quit, and their own
 * reports become the reference: printed receipts must equal the 'racun' entries, and recomputes
 * the 'promet_preracunat' entries. The chain is verified only then, when none of these writers can
 * still add to it.
 */
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "journal/verify.h"
#include "maintenance/stockcounters.h"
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

const QStringList codes{u"A1"_s, u"A2"_s, u"A3"_s};

} // namespace

// Two tills of the real program on one database and the sold quantities recomputed from a
// third connection, all at once: their journal entries make one chain, without a gap or a
// fork, that checks sound against the lines they stored.
class TestJournalChain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        reliability::addShop(codes, {u"1"_s, u"2"_s});
    }

    void twoTillsAndARecomputeMakeOneChain()
    {
        const int receiptsPerTill = 260 * reliability::scale();
        TillWindow a(u"a"_s);
        TillWindow b(u"b"_s);
        std::vector<TillWindow *> tills{&a, &b};
        std::vector<int> last;
        for (size_t t = 0; t < tills.size(); ++t) {
            // Fixed seeds, 71 and 72, give the same lists on every run; only the way the tills
            // interleave varies.
            QRandomGenerator random(quint32(71 + t));
            // Operators 1 and 2 are the ones init adds, one for each till, so the operator names
            // in the journal tell the tills apart.
            const QString operatorCode = QString::number(t + 1);
            QStringList work;
            for (int r = 0; r < receiptsPerTill; ++r) {
                work += TillWindow::signIn(operatorCode) +
                        TillWindow::enterLine(codes[random.bounded(codes.size())], u"1"_s);
                // Every tenth receipt corrects its line, every fiftieth is cancelled.
                if (r % 10 == 3)
                    work += TillWindow::enterLine(codes[0], u"2"_s) +
                            TillWindow::enterLine(codes[0], u"3"_s);
                work += r % 50 == 7 ? TillWindow::cancelReceipt() : TillWindow::print();
                // Only the first till closes documents: at scale 1 after its receipts 130 and 260,
                // with the second till possibly still selling.
                if (t == 0 && r % 130 == 129)
                    work += TillWindow::closeDocument();
            }
            tills[t]->start();
            // Keeps the number that marks the end of this till's list; finished() is measured
            // against it below.
            last.push_back(tills[t]->send(work));
        }
        const QString maintenance = u"maintenance"_s;
        Connection::open(testdb::settings(), maintenance);
        int recomputes = 0;
        {
            // Confined to this block so that no handle to the connection is left when it is
            // closed; Qt wants them gone before a connection is removed.
            const QSqlDatabase db = QSqlDatabase::database(maintenance, false);
            const auto working = [&] {
                // A till that has stopped no longer counts as working, so a crash ends the loop
                // instead of hanging it, and the checks on quit follow.
                for (size_t t = 0; t < tills.size(); ++t)
                    if (tills[t]->running() && tills[t]->finished() < last[t])
                        return true;
                return false;
            };
            for (int round = 0; working(); ++round) {
                // Rounds are at least 5 ms apart, so recomputes start 100 ms apart or more. Round
                // 0 starts one at once if a till is still working.
                if (round % 20 == 0) {
                    try {
                        stock::recomputeSold(db);
                        ++recomputes;
                    } catch (const Failure &failure) {
                        // Before the first line the quantities are set to 0 all the same.
                        QCOMPARE(failure.code(), FailureCode::NoCurrentRecord);
                        // Counted like a successful run, because the journal is expected to hold
                        // an entry for it too.
                        ++recomputes;
                    }
                }
                QThread::msleep(5);
            }
        }
        Connection::close(maintenance);
        size_t printed = 0;
        for (TillWindow *till : tills) {
            QVERIFY2(till->quit(), qPrintable(till->acknowledged().messages.join(u"; ") +
                                              till->acknowledged().errors.join(u"; ")));
            QCOMPARE(till->acknowledged().errors, QStringList());
            QCOMPARE(till->acknowledged().refused, QStringList());
            printed += till->acknowledged().printed.size();
        }
        // Without a recompute the comparison of journal entries below would pass as 0 against 0.
        QVERIFY(recomputes > 0);
        // At scale 1 each till has 260 receipts and cancels 6 of them (r = 7, 57, 107, 157, 207,
        // 257), which leaves 254 printed, 508 for both.
        QVERIFY2(printed >= 500, qPrintable(QString::number(printed)));

        const QSqlDatabase db = prepareConnection();
        const journal::Verdict verdict = journal::verify(db);
        QVERIFY2(verdict.sound, qPrintable(verdict.text));
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM zazo_journal WHERE kind = 'racun'"_s)
                     .toLongLong(),
                 qint64(printed));
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM zazo_journal WHERE kind = "
                                u"'promet_preracunat'"_s)
                     .toInt(),
                 recomputes);
        // One chain: the sequence numbers run from 1 without a gap, each once.
        QCOMPARE(testdb::scalar(u"SELECT MAX(seq) - COUNT(*) FROM zazo_journal"_s).toInt(), 0);
        const QStringList tillsSeen = [&] {
            QStringList seen;
            for (RecordSet rows = RecordSet::open(
                     db, u"SELECT DISTINCT operator_name FROM zazo_journal WHERE kind = 'racun' "
                         u"ORDER BY operator_name"_s);
                 !rows.eof(); rows.moveNext())
                seen << rows.text(u"operator_name"_s);
            return seen;
        }();
        QCOMPARE(tillsSeen.size(), 2);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestJournalChain, QCoreApplication)

#include "tst_journalchain.moc"
