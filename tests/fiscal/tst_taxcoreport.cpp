/*
 * Tests TaxCorePort directly, without windows or a database, and the reading of the fiscal
 * settings. Most tests start a FakeProcessor, point a port at it with settingsFor(), and compare
 * the returned Outcome with what the processor counted. The distinction that matters is between a
 * request that surely was not signed and one whose fate is unknown, because the latter has to be
 * looked up under its RequestId. The settings test needs no processor and works on a temporary
 * store.
 */
#include "data/failure.h"
#include "fakeprocessor.h"
#include "fiscal/fiscalanswer.h"
#include "fiscal/invoicerequest.h"
#include "fiscal/taxcoreport.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using zazo::fiscal::Outcome;
using Kind = zazo::fiscal::Outcome::Kind;
using Fault = FakeProcessor::Fault;

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Fault)

namespace {

// Fills the structure directly and does not read the store. Language and training keep their
// defaults, which is where the expected accept-language header comes from.
zazo::fiscal::FiscalSettings settingsFor(const FakeProcessor &processor)
{
    zazo::fiscal::FiscalSettings settings;
    settings.mode = zazo::fiscal::Mode::TaxCore;
    settings.url = processor.url();
    settings.timeoutMs = 1000;
    return settings;
}

// One item, 2 × 1.15 = 2.30. The label can be swapped to send one the processor does not know.
QByteArray sale(const QString &label = u"E"_s)
{
    zazo::fiscal::InvoiceRequest request;
    request.cashier = u"Ana Anic"_s;
    request.invoiceNumber = u"1/1"_s;
    request.items = {{u"Kruh"_s, 2, 1.15, 2.30, label}};
    return request.json();
}

// The RequestId identifies a document: a new one asks for a new document, a repeated one returns
// the document already signed.
QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class TestTaxCorePort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so that the store they empty and fill is not the user's own.
    void initTestCase() { testdb::useTemporarySettings(); }
    void issuedDocumentIsReadAndKept();
    void faults_data();
    void faults();
    void refusalNamesFieldAndCode_data();
    void refusalNamesFieldAndCode();
    void statusGivesLabelsAndPinLock();
    void pinTriesLockTheSecureElement();
    void settingsAreCheckedWhenRead_data();
    void settingsAreCheckedWhenRead();
};

void TestTaxCorePort::issuedDocumentIsReadAndKept()
{
    FakeProcessor processor;
    zazo::fiscal::TaxCorePort port(settingsFor(processor));
    QVERIFY(port.probe());
    const QString requestId = newRequestId();
    const Outcome outcome = port.fiscalize(sale(), requestId);
    QCOMPARE(outcome.kind, Kind::Issued);
    QCOMPARE(outcome.answer, processor.answerFor(requestId));
    const auto document = zazo::fiscal::IssuedDocument::read(outcome.answer);
    QVERIFY(document);
    QCOMPARE(document->invoiceNumber, u"ZAZOTEST-ZAZOTEST-1"_s);
    QVERIFY(document->journalLines().first().contains(u"FISKALNI RAČUN"_s));
    QCOMPARE(document->taxItems.size(), 1);
    QCOMPARE(document->taxItems.first().label, u"E"_s);
    // The tax contained in 2.30 at 17%: 2.30 × 17 / 117 = 0.334, rounded to 0.33.
    QCOMPARE(document->taxItems.first().amount, 0.33);

    // Copied now, while the post is still the last request; the calls below add more. Header names
    // are looked up in lower case.
    const FakeProcessor::Received post = processor.received().last();
    QCOMPARE(post.headers.value("requestid"), requestId.toUtf8());
    QCOMPARE(post.headers.value("accept-language"), QByteArray("bs-Latn-BA"));
    // The same RequestId again is the same document, not a second one.
    QCOMPARE(port.fiscalize(sale(), requestId).answer, outcome.answer);
    QCOMPARE(port.lookUp(requestId).answer, outcome.answer);
    QCOMPARE(processor.issuedCount(), 1);
}

void TestTaxCorePort::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("down");
    // What fiscalize() reports, followed by what a look-up of the same RequestId reports
    // afterwards.
    QTest::addColumn<Kind>("sent");
    QTest::addColumn<Kind>("lookedUp");
    QTest::addColumn<int>("documents");

    // The two calls differ on purpose: a post that never got through certainly signed nothing, but
    // a look-up that gets no answer proves nothing about an earlier post.
    QTest::newRow("processor down") << Fault::None << true << Kind::NotIssued << Kind::Unknown << 0;
    QTest::newRow("no answer") << Fault::NoAnswer << false << Kind::Unknown << Kind::NotIssued << 0;
    QTest::newRow("slow within the timeout")
        << Fault::SlowAnswer << false << Kind::Issued << Kind::Issued << 1;
    // The processor signs and then drops the connection, so the sender cannot tell; only the
    // look-up brings the document to light.
    QTest::newRow("dropped after issuing")
        << Fault::DropAfterIssuing << false << Kind::Unknown << Kind::Issued << 1;
    QTest::newRow("server error") << Fault::ServerError << false << Kind::Unknown << Kind::NotIssued
                                  << 0;
    QTest::newRow("malformed body")
        << Fault::MalformedBody << false << Kind::Unknown << Kind::NotIssued << 0;
}

void TestTaxCorePort::faults()
{
    QFETCH(Fault, fault);
    QFETCH(bool, down);
    QFETCH(Kind, sent);
    QFETCH(Kind, lookedUp);
    QFETCH(int, documents);

    FakeProcessor processor;
    zazo::fiscal::TaxCorePort port(settingsFor(processor));
    // One request is affected, so the look-up that follows gets a proper answer unless the
    // processor is down.
    processor.setFault(fault, 1, 300);
    if (down)
        processor.goDown();
    const QString requestId = newRequestId();
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = port.fiscalize(sale(), requestId);
    // Bounded by the timeout of one second, with the machine's slack.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(outcome.kind, sent);
    QCOMPARE(port.lookUp(requestId).kind, lookedUp);
    QCOMPARE(processor.issuedCount(), documents);
}

void TestTaxCorePort::refusalNamesFieldAndCode_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("code");

    // The field is a path with indexes from zero: the first label of the first item.
    QTest::newRow("unknown label") << sale(u"X"_s) << u"items[0].labels[0]"_s << u"2310"_s;
    // The rest of this refund is filled in, so the missing reference to the original document is
    // what gets refused.
    zazo::fiscal::InvoiceRequest refund;
    refund.transactionType = zazo::fiscal::TransactionType::Refund;
    refund.items = {{u"Kruh"_s, 1, 1.15, 1.15, u"E"_s}};
    QTest::newRow("refund without its original")
        << refund.json() << u"referentDocumentNumber"_s << u"2803"_s;
    zazo::fiscal::InvoiceRequest nameless;
    nameless.items = {{QString(), 1, 1.15, 1.15, u"E"_s}};
    QTest::newRow("item without a name") << nameless.json() << u"items[0].name"_s << u"2803"_s;
}

void TestTaxCorePort::refusalNamesFieldAndCode()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, field);
    QFETCH(QString, code);

    FakeProcessor processor;
    zazo::fiscal::TaxCorePort port(settingsFor(processor));
    const Outcome outcome = port.fiscalize(request, newRequestId());
    QCOMPARE(outcome.kind, Kind::Refused);
    QCOMPARE(outcome.field, field);
    QCOMPARE(outcome.code, code);
    // Refused is final: the processor answered and signed nothing, so no look-up is needed.
    QCOMPARE(processor.issuedCount(), 0);
}

void TestTaxCorePort::statusGivesLabelsAndPinLock()
{
    FakeProcessor processor;
    processor.setRates({{u"E"_s, 17.0}, {u"A"_s, 0.0}});
    zazo::fiscal::TaxCorePort port(settingsFor(processor));
    zazo::fiscal::ProcessorStatus status = port.status();
    QVERIFY(status.reachable);
    QVERIFY(!status.pinRequired());
    QCOMPARE(status.labelFor(17.0), u"E"_s);
    QCOMPARE(status.labelFor(0.0), u"A"_s);
    // A rate must match to get a label; 10% gives an empty string, not the label of the nearest
    // rate.
    QCOMPARE(status.labelFor(10.0), QString());

    processor.requirePin(u"4321"_s);
    // The status is asked for again on each call, so a lock that appeared after the first query
    // shows up here.
    QVERIFY(port.status().pinRequired());
    const Outcome locked = port.fiscalize(sale(), newRequestId());
    QCOMPARE(locked.kind, Kind::Refused);
    QCOMPARE(locked.code, u"1500"_s);

    processor.goDown();
    QVERIFY(!port.status().reachable);
    QVERIFY(!port.probe());
}

void TestTaxCorePort::pinTriesLockTheSecureElement()
{
    FakeProcessor processor;
    processor.requirePin(u"4321"_s);
    zazo::fiscal::TaxCorePort port(settingsFor(processor));
    // A single wrong PIN is refused but leaves the element usable: the right one still opens it on
    // the next try.
    QCOMPARE(port.unlock(u"1111"_s).code, u"2100"_s);
    const Outcome right = port.unlock(u"4321"_s);
    // Issued also stands for an accepted PIN; no document is involved.
    QCOMPARE(right.kind, Kind::Issued);
    QCOMPARE(right.code, u"0100"_s);
    QVERIFY(!port.status().pinRequired());

    processor.requirePin(u"4321"_s);
    QCOMPARE(port.unlock(u"1111"_s).code, u"2100"_s);
    QCOMPARE(port.unlock(u"2222"_s).code, u"2100"_s);
    // The third wrong try in a row changes the code from 2100 to 2210. The wrong try made before
    // the successful unlock does not count towards the three.
    QCOMPARE(port.unlock(u"3333"_s).code, u"2210"_s);
    // Once locked, even the right PIN is refused with the same code.
    const Outcome afterLock = port.unlock(u"4321"_s);
    QCOMPARE(afterLock.kind, Kind::Refused);
    QCOMPARE(afterLock.code, u"2210"_s);
}

void TestTaxCorePort::settingsAreCheckedWhenRead_data()
{
    QTest::addColumn<QStringList>("keys"); // key=value
    // False means that fromSettings() must throw; the third column then has no effect.
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("fiscal");

    QTest::newRow("nothing set") << QStringList{} << true << false;
    // With mode none the address is not used, so its odd value does no harm.
    QTest::newRow("none") << QStringList{u"mode=none"_s, u"url=x"_s} << true << false;
    // The mode is written in mixed case here and in lower case in other rows: case does not
    // matter.
    QTest::newRow("taxcore") << QStringList{u"mode=TaxCore"_s, u"url=http://pfr:7200"_s,
                                            u"timeout=3"_s, u"training=true"_s}
                             << true << true;
    QTest::newRow("unknown mode") << QStringList{u"mode=fbih"_s, u"url=x"_s} << false << false;
    QTest::newRow("no address") << QStringList{u"mode=taxcore"_s} << false << false;
    QTest::newRow("timeout out of range")
        << QStringList{u"mode=taxcore"_s, u"url=x"_s, u"timeout=0"_s} << false << false;
    // A mistyped flag is an error and is not quietly read as false, which would send real
    // documents instead of training ones.
    QTest::newRow("training mistyped")
        << QStringList{u"mode=taxcore"_s, u"url=x"_s, u"training=ture"_s} << false << false;
}

void TestTaxCorePort::settingsAreCheckedWhenRead()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, accepted);
    QFETCH(bool, fiscal);

    QSettings &store = zazo::AppSettings::store();
    // Rows share one store, so keys of the previous row are removed before this row's are written.
    store.remove(u"fiscal"_s);
    // Splits at the first equals sign: "timeout=3" becomes fiscal/timeout with the value 3, and
    // any further equals sign stays in the value.
    for (const QString &key : keys)
        store.setValue(u"fiscal/"_s + key.section(u'=', 0, 0), key.section(u'=', 1));
    try {
        const zazo::fiscal::FiscalSettings settings = zazo::fiscal::FiscalSettings::fromSettings();
        // Reached only if nothing was thrown, so a row that should be rejected fails here.
        QVERIFY(accepted);
        QCOMPARE(settings.mode == zazo::fiscal::Mode::TaxCore, fiscal);
        // Without a fiscal mode there is no port at all; portFor() gives null.
        QCOMPARE(zazo::fiscal::portFor(settings) != nullptr, fiscal);
        if (fiscal) {
            // The setting is in seconds and the structure in milliseconds, so 3 becomes 3000.
            QCOMPARE(settings.timeoutMs, 3000);
            QVERIFY(settings.training);
            QCOMPARE(settings.language, u"bs-Latn-BA"_s);
        }
    } catch (const zazo::Failure &failure) {
        // An accepted row that throws fails here and shows the reason given by the exception.
        QVERIFY2(!accepted, qPrintable(failure.description()));
        QCOMPARE(failure.code(), zazo::FailureCode::BadFileMode);
    }
    store.remove(u"fiscal"_s);
}

// No widgets are used, but the network calls need an application object, which this main provides
// without a GUI.
QTEST_GUILESS_MAIN(TestTaxCorePort)
#include "tst_taxcoreport.moc"
