#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "till/receiptstore.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace zazo;

// Each kill restarts the writer, which the sanitizers slow down many times over.
#if defined(__SANITIZE_ADDRESS__)
constexpr int killsPerRun = 200;
#else
constexpr int killsPerRun = 1000;
#endif

// The till's write path killed at random moments: whatever it reported written is
// stored, the file stays sound, and the till reopens on numbers that never reuse a
// printed receipt.
class TestCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testdb::openFresh();
        for (const QString &code : {u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s})
            testdb::addArticle(code, u"Artikal "_s + code, u"kom"_s, 1.5f, 17.0f);
        reliability::addWriterOperator(u"till"_s);
    }

    void killedWriterLosesNothingReported()
    {
        const int kills = killsPerRun * reliability::scale();
        const quint32 seed = 20100517;
        QRandomGenerator random(seed);
        reliability::Reports reports;
        const QSqlDatabase db = prepareConnection();
        for (int kill = 0; kill < kills; ++kill) {
            reliability::KillRound round(seed, kill);
            QProcess writer;
            const quint32 writerSeed = random.generate();
            reliability::startWriter(writer, testdb::settings(), u"till"_s, 0, 3, writerSeed);
            QVERIFY(writer.waitForStarted());
            // Somewhere between opening the file and a few receipts in.
            QByteArray output;
            const int stepsFirst = random.bounded(8);
            while (output.count('\n') < stepsFirst && writer.waitForReadyRead(10000))
                output += writer.readAllStandardOutput();
            const int pause = random.bounded(3000);
            QThread::usleep(pause);
            writer.kill();
            QVERIFY(writer.waitForFinished());
            round.killedAt(u"%1 µs after report line %2 of the writer of seed %3"_s.arg(pause)
                               .arg(output.count('\n'))
                               .arg(writerSeed));
            output += writer.readAllStandardOutput();
            QCOMPARE(writer.readAllStandardError(), QByteArray());
            reports.add(output);

            QCOMPARE(testdb::scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            QCOMPARE(reliability::disagreement(db, reports), QString());
            expectNumberingAfter(db, reports);
        }
        QVERIFY2(int(reports.printed.size()) > kills / 4, "the writer was killed before it wrote");
    }

private:
    // The till reopening now would start a receipt after every one reported.
    static void expectNumberingAfter(const QSqlDatabase &db, const reliability::Reports &reports)
    {
        if (reports.lines.empty())
            return;
        const reliability::ReceiptKey last = reports.lines.rbegin()->first;
        QCOMPARE(till::documentNumber(db), last.first);
        QVERIFY(till::receiptNumberAfterStored(db, QString::number(last.first)) > last.second);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestCrash, QCoreApplication)

#include "tst_crash.moc"
