/*
 * Runs writer processes against a test database and checks that whatever they reported is really
 * stored. One test kills a writer again and again on the same file, the other makes backup copies
 * while two writers work. Both gather the writers' output in a Reports object and end with an
 * integrity check and reliability::disagreement(). The kill test also checks after each round
 * which numbers a reopened till would use.
 */
#include "data/backup.h"
#include "data/connection.h"
#include "data/databasefile.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/settings.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "till/receiptstore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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
        // The fixed seed repeats the writers' seeds and the pauses from run to run. Where exactly
        // a kill lands still depends on the machine.
        const quint32 seed = 20100517;
        QRandomGenerator random(seed);
        // The reports and the database both carry over from round to round, so each check covers
        // everything reported since the first writer, not just the latest.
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
            // Waits for 0 to 7 report lines, so a kill can also hit a writer that has reported
            // nothing yet. The wait ends early if the writer exits or is silent for ten seconds.
            const int stepsFirst = random.bounded(8);
            while (output.count('\n') < stepsFirst && writer.waitForReadyRead(10000))
                output += writer.readAllStandardOutput();
            // Up to 2999 microseconds more, which moves the kill off the moment right after a
            // report.
            const int pause = random.bounded(3000);
            QThread::usleep(pause);
            writer.kill();
            QVERIFY(writer.waitForFinished());
            round.killedAt(u"%1 µs after report line %2 of the writer of seed %3"_s.arg(pause)
                               .arg(output.count('\n'))
                               .arg(writerSeed));
            // What the writer got into the pipe before it died counts as reported, so it has to be
            // added before the comparison.
            output += writer.readAllStandardOutput();
            QCOMPARE(writer.readAllStandardError(), QByteArray());
            reports.add(output);

            QCOMPARE(testdb::scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
            QCOMPARE(reliability::disagreement(db, reports), QString());
            expectNumberingAfter(db, reports);
        }
        // Without this, a writer that never got to print would pass every round. With 1000 kills
        // more than 250 printed receipts are needed.
        QVERIFY2(int(reports.printed.size()) > kills / 4, "the writer was killed before it wrote");
    }

    // Copies made in the background, as after a closing, while two tills in processes of
    // their own read and write the file: every copy is written and is a whole database of
    // ours, and nothing the tills reported is lost.
    void backupWhileOtherTillsWrite()
    {
        reliability::addWriterOperator(u"other"_s);
        AppSettings::store().setValue(u"backup/folder"_s, testdb::tempPath(u"kopije"_s));
        AppSettings::store().setValue(u"backup/keep"_s, 3);
        std::vector<std::unique_ptr<QProcess>> writers;
        // Each writer works under its own tag and seed: the size after the push gives 1 and 2.
        for (const QString &tag : {u"till"_s, u"other"_s}) {
            writers.push_back(std::make_unique<QProcess>());
            reliability::startWriter(*writers.back(), testdb::settings(), tag, 150, 3,
                                     quint32(writers.size()));
        }
        QObject receiver;
        int copies = 0;
        int copiesBesideWriters = 0;
        // Copying goes on until there are ten copies and both writers have ended, so the writers
        // meet backups for their whole run.
        while (copies < 10 || std::any_of(writers.begin(), writers.end(), [](const auto &w) {
                   return w->state() != QProcess::NotRunning;
               })) {
            bool finished = false;
            std::optional<Failure> failure;
            startBackupAfterClosing(prepareConnection(), ++copies, QDate(2027, 1, 4), &receiver,
                                    [&](const std::optional<Failure> &result) {
                                        failure = result;
                                        finished = true;
                                    });
            // The wait runs the event loop, which also lets the QProcess objects notice that a
            // writer has ended. The outer loop depends on that.
            QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
            QVERIFY2(!failure, failure ? qPrintable(failure->description()) : "");
            // The running number is padded to six digits, so the first copy's name ends in
            // "-000001-2027-01-04.db", and no two rounds expect the same file.
            const QString copy =
                testdb::tempPath(u"kopije/%1-%2-2027-01-04.db"_s
                                     .arg(QFileInfo(testdb::settings().name).completeBaseName())
                                     .arg(copies, 6, 10, QChar(u'0')));
            QCOMPARE(int(inspectDatabaseFile(copy).kind), int(DatabaseFileKind::Ours));
            // Adds 1 only if both writers are still running once the copy is done.
            copiesBesideWriters += std::all_of(writers.begin(), writers.end(), [](const auto &w) {
                return w->state() == QProcess::Running;
            });
        }
        // Copies made after the writers had ended would prove nothing about working side by side,
        // so at least three must have overlapped with both.
        QVERIFY(copiesBesideWriters >= 3);
        reliability::Reports reports;
        for (const auto &writer : writers) {
            // waitForFinished() returns false for a process that has already ended, so the state
            // is tested first.
            QVERIFY(writer->state() == QProcess::NotRunning || writer->waitForFinished());
            QCOMPARE(writer->exitCode(), 0);
            QCOMPARE(writer->readAllStandardError(), QByteArray());
            reports.add(writer->readAllStandardOutput());
        }
        QCOMPARE(testdb::scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        QCOMPARE(reliability::disagreement(prepareConnection(), reports), QString());
    }

private:
    // The till reopening now would start a receipt after every one reported.
    static void expectNumberingAfter(const QSqlDatabase &db, const reliability::Reports &reports)
    {
        // Early kills can leave no receipt reported at all, and an empty map has no last element
        // to read.
        if (reports.lines.empty())
            return;
        // Keys sort by document, then by receipt, so the last one is the newest number reported:
        // 4/9 comes before 5/1.
        const reliability::ReceiptKey last = reports.lines.rbegin()->first;
        QCOMPARE(till::documentNumber(db), last.first);
        // If 4/7 was the last reported, the till must still be on document 4 and go on with
        // receipt 8 or higher. A higher number is fine, since a receipt may have been stored
        // without its report getting out.
        QVERIFY(till::receiptNumberAfterStored(db, QString::number(last.first)) > last.second);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestCrash, QCoreApplication)

#include "tst_crash.moc"
