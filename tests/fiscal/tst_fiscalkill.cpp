#include "data/connection.h"
#include "fakeprocessor.h"
#include "fiscal/outbox.h"
#include "storedlines.h"
#include "testdatabase.h"
#include "tillwindow.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <set>

using namespace Qt::StringLiterals;
using reliability::TillWindow;

namespace {

const QStringList codes{u"001"_s, u"A1"_s, u"A2"_s};
#ifdef ZAZO_SANITIZED_BUILD
// A start of the program costs several times as much under the sanitizers.
constexpr int defaultKills = 20;
#else
constexpr int defaultKills = 200;
#endif

// A few receipts of one or two lines, each printed.
QStringList cashiersWork(QRandomGenerator &random)
{
    QStringList commands;
    for (int receipt = 0; receipt < 2; ++receipt) {
        commands += TillWindow::signIn(u"7"_s);
        for (int line = random.bounded(1, 3); line > 0; --line)
            commands += TillWindow::enterLine(codes.at(random.bounded(int(codes.size()))),
                                              QString::number(random.bounded(1, 4)));
        commands += TillWindow::print();
    }
    return commands;
}

// Empty when every receipt was issued exactly once and each issued one is printed: the
// processor counted as many documents as the outbox holds issued requests, one per
// receipt, and an unsettled request is one the processor never signed.
QString fiscalDisagreement(const FakeProcessor &processor, const TillWindow &till)
{
    const QSqlDatabase db = zazo::prepareConnection();
    const std::vector<zazo::fiscal::StoredRequest> issued = zazo::fiscal::issuedRequests(db);
    std::set<std::pair<int, int>> receipts;
    for (const zazo::fiscal::StoredRequest &request : issued) {
        if (!receipts.insert({request.document, request.receipt}).second)
            return u"receipt %1/%2 issued twice"_s.arg(request.document).arg(request.receipt);
        if (!request.printed)
            return u"receipt %1/%2 issued but not printed after the restart"_s.arg(request.document)
                .arg(request.receipt);
    }
    if (processor.issuedCount() != int(issued.size()))
        return u"the processor signed %1 documents, the outbox holds %2"_s
            .arg(processor.issuedCount())
            .arg(issued.size());
    for (const zazo::fiscal::StoredRequest &request : zazo::fiscal::unsettledRequests(db))
        if (!processor.answerFor(request.requestId).isEmpty())
            return u"request %1 signed but left unsettled"_s.arg(request.requestId);
    for (const auto &[key, lines] : till.acknowledged().printed)
        if (!receipts.count({key.first, key.second}))
            return u"receipt %1/%2 printed without its answer"_s.arg(key.first).arg(key.second);
    return {};
}

} // namespace

// The program killed at seeded random moments while it fiscalizes and prints: after each
// restart every receipt is issued exactly once and none was printed without its answer.
class TestFiscalKill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedTillIssuesEveryReceiptOnce()
    {
        testdb::openFresh();
        reliability::addShop(codes, {u"7"_s});
        FakeProcessor processor;
        // A slow processor keeps each receipt a while between its stored request and its
        // printout, where the kills land.
        processor.setFault(FakeProcessor::Fault::SlowAnswer, -1, 15);
        QSettings &settings = zazo::AppSettings::store();
        settings.setValue(u"fiscal/mode"_s, u"taxcore"_s);
        settings.setValue(u"fiscal/url"_s, processor.url());
        settings.setValue(u"fiscal/timeout"_s, 5);
        settings.sync();
        TillWindow till(u"fiscal"_s);

        const int kills = defaultKills * reliability::scale();
        QRandomGenerator random(20270104);
        for (int kill = 0; kill < kills; ++kill) {
            till.start();
            const int opened = till.send({});
            QVERIFY(till.waitFor(opened));
            QCOMPARE(fiscalDisagreement(processor, till), QString());
            const int last = till.send(cashiersWork(random));
            till.waitFor(random.bounded(opened, last + 1));
            QThread::usleep(random.bounded(30000));
            till.kill();
        }
        till.start();
        QVERIFY(till.waitFor(till.send({})));
        QCOMPARE(fiscalDisagreement(processor, till), QString());
        QVERIFY(till.quit());
        QVERIFY2(processor.issuedCount() > kills / 4, "the till was killed before it issued");
        settings.remove(u"fiscal"_s);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestFiscalKill, QCoreApplication)

#include "tst_fiscalkill.moc"
