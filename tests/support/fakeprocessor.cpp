/*
 * Serves a small HTTP API on a loopback port from a thread of its own and answers invoice calls
 * with test documents. The event loop in run() hands incoming bytes to take(), which gathers a
 * whole request, records it, gets a Reply from answer() and then writes, delays, drops or
 * withholds it. Tests steer and inspect it from their own thread, so settings, counters, kept
 * answers and recorded requests are shared under m_mutex, while the sockets and their buffers in
 * m_pending are touched in the processor thread alone.
 */
#include "fakeprocessor.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Pairs one property with one code in a single modelState entry, for example "items" with "2802".
// An empty property stands for a refusal of the whole call.
QByteArray refusal(const QString &property, const QString &code)
{
    const QJsonObject body{
        {u"message"_s, u"Neispravan zahtjev"_s},
        {u"modelState"_s,
         QJsonArray{QJsonObject{{u"property"_s, property}, {u"errors"_s, QJsonArray{code}}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Counter extensions per invoice type and transaction type (sale, refund).
QString extension(int invoiceType, int transactionType)
{
    static const QString sale[] = {u"ПП"_s, u"РП"_s, u"КП"_s, u"ОП"_s, u"АП"_s};
    static const QString refund[] = {u"ПР"_s, u"РР"_s, u"КР"_s, u"ОР"_s, u"АР"_s};
    // invoice() has already refused types outside 0 to 4; the clamp keeps the index inside the
    // five entries for any other caller.
    const int type = std::clamp(invoiceType, 0, 4);
    return transactionType == 1 ? refund[type] : sale[type];
}

// QString::number ignores the locale, so there is always a point to replace: 1234.5 becomes
// "1234,50", without grouping.
QString money(double amount)
{
    return QString::number(amount, 'f', 2).replace(u'.', u',');
}

} // namespace

FakeProcessor::FakeProcessor()
{
    start();
    // run() releases the semaphore once m_server and m_port are set, so url(), goDown() and
    // comeBack() work as soon as the object exists.
    m_started.acquire();
}

FakeProcessor::~FakeProcessor()
{
    // The thread must have ended before the members go, because run() and the socket handlers use
    // them.
    quit();
    wait();
}

QString FakeProcessor::url() const
{
    // Read without the mutex: the port is written once, before the constructor returns, and stays
    // the same through goDown() and comeBack().
    return u"http://127.0.0.1:%1"_s.arg(m_port);
}

void FakeProcessor::setRates(const QList<Rate> &rates)
{
    QMutexLocker lock(&m_mutex);
    // Counts from the next status or invoice call on; answers already kept still show the old
    // rates.
    m_rates = rates;
}

// Also clears the wrong tries. After three of them this is the only way out, since pin() then
// turns down even the right PIN.
void FakeProcessor::requirePin(const QString &pin)
{
    QMutexLocker lock(&m_mutex);
    m_pin = pin;
    m_unlocked = false;
    m_wrongTries = 0;
}

// Replaces any earlier fault. With times at 0 calls go through normally, and a negative value
// never runs out; slowMs matters only to SlowAnswer.
void FakeProcessor::setFault(Fault fault, int times, int slowMs)
{
    QMutexLocker lock(&m_mutex);
    m_fault = fault;
    m_faultTimes = times;
    m_slowMs = slowMs;
}

void FakeProcessor::setLookUpsFail(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_lookUpsFail = fail;
}

// The lambda runs in the thread that owns the server and its sockets, and the call blocks until
// the port is closed and the connections are cut. Called from the processor thread itself it would
// deadlock.
void FakeProcessor::goDown()
{
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            m_server->close();
            // keys() is a copy, which the loop needs: abort() emits disconnected at once, and that
            // handler removes the socket from m_pending.
            for (QTcpSocket *socket : m_pending.keys())
                socket->abort();
        },
        Qt::BlockingQueuedConnection);
}

// Listens on the remembered port, so a URL handed out earlier works again. Counters, kept answers
// and the PIN state survive the break.
void FakeProcessor::comeBack()
{
    QMetaObject::invokeMethod(
        m_server,
        [this] {
            if (!m_server->listen(QHostAddress::LocalHost, m_port))
                qFatal("the fake processor cannot listen again on %d", int(m_port));
        },
        Qt::BlockingQueuedConnection);
}

int FakeProcessor::issuedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_totalCounter;
}

QList<FakeProcessor::Received> FakeProcessor::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

QByteArray FakeProcessor::answerFor(const QString &requestId) const
{
    QMutexLocker lock(&m_mutex);
    return m_answers.value(requestId);
}

void FakeProcessor::run()
{
    // Created here rather than in the constructor, so that the server and its sockets belong to
    // this thread and exec() below delivers their signals.
    QTcpServer server;
    m_server = &server;
    // No port is given, so the system picks a free one and several processors can run side by
    // side.
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("no port for the fake fiscal processor");
    m_port = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            m_pending.insert(socket, {});
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { take(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                // Deletion is left to the event loop because the socket is still emitting this
                // signal.
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
    m_started.release();
    exec();
    for (QTcpSocket *socket : m_pending.keys())
        delete socket;
    m_pending.clear();
    m_server = nullptr;
}

// A request may arrive in pieces, so each call appends to the socket's buffer and parses it again
// from the start. Returning early just waits for the next readyRead.
void FakeProcessor::take(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer.append(socket->readAll());
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Received request;
    const QList<QByteArray> headLines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = headLines.value(0).trimmed().split(' ');
    // Keeps method and path and drops the HTTP version. Missing words become empty, which matches
    // no route and ends in a 404.
    request.line = QString::fromLatin1(requestLine.value(0) + ' ' + requestLine.value(1));
    for (qsizetype i = 1; i < headLines.size(); ++i) {
        const QByteArray line = headLines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Names are stored in lower case because HTTP ignores their case, so look-ups must ask for
        // "requestid", not "RequestId".
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
    }
    // Without this header the body counts as empty. The 4 added below skips the blank line that
    // ends the head.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    // Otherwise further bytes on this connection would make the same request run again.
    buffer.clear();
    {
        // Locked in a scope of its own: the handlers behind answer() lock m_mutex again, and a
        // QMutex is not recursive. Recording comes first, so requests that are dropped or never
        // answered are listed too.
        QMutexLocker lock(&m_mutex);
        m_received.append(request);
    }
    const Reply reply = answer(request);
    // The socket stays open, so the client runs into its own timeout.
    if (reply.silent)
        return;
    if (reply.drop) {
        socket->abort();
        return;
    }
    const QByteArray reason = reply.status == 200   ? "OK"
                              : reply.status == 400 ? "Bad Request"
                              : reply.status == 404 ? "Not Found"
                                                    : "Internal Server Error";
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason +
                       "\r\nContent-Type: " + reply.contentType + "; charset=utf-8" +
                       "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                       "\r\nConnection: close\r\n\r\n" + reply.body;
    // The bytes are captured by copy because this may run after take() has returned.
    // disconnectFromHost() still sends what is waiting before it closes.
    const auto send = [socket, bytes] {
        socket->write(bytes);
        socket->disconnectFromHost();
    };
    // A timer rather than a sleep, so other requests are served meanwhile. With the socket as
    // context, nothing is sent if it is deleted first.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}

FakeProcessor::Reply FakeProcessor::answer(const Received &request)
{
    if (request.line == u"GET /api/v3/attention")
        return {200, {}, "text/plain"};
    if (request.line == u"GET /api/v3/status")
        return status();
    if (request.line == u"POST /api/v3/pin")
        return pin(request.body);
    if (request.line == u"POST /api/v3/invoices")
        return invoice(request);
    // 21 is the length of the prefix, so what remains is the RequestId exactly as it stands in the
    // path.
    if (request.line.startsWith(u"GET /api/v3/invoices/"))
        return lookUp(request.line.mid(21));
    return {404, "{}"};
}

// Answers while locked too: gsc then holds 1500 instead of 0000, which tells a client that a PIN
// is due.
FakeProcessor::Reply FakeProcessor::status()
{
    QMutexLocker lock(&m_mutex);
    QJsonArray categories;
    // orderId is taken from the size before the append, so the default rates E and K get 1 and 2.
    for (const Rate &rate : std::as_const(m_rates))
        categories.append(QJsonObject{
            {u"name"_s, QString(u"PDV "_s + QString::number(rate.rate))},
            {u"categoryType"_s, 0},
            {u"orderId"_s, int(categories.size()) + 1},
            {u"taxRates"_s,
             QJsonArray{QJsonObject{{u"rate"_s, rate.rate}, {u"label"_s, rate.label}}}}});
    const QJsonObject group{{u"validFrom"_s, u"2026-01-01T00:00:00"_s},
                            {u"groupId"_s, 1},
                            {u"taxCategories"_s, categories}};
    const QJsonObject body{{u"sdcDateTime"_s, QDateTime::currentDateTime().toString(Qt::ISODate)},
                           {u"uid"_s, u"ZAZOTEST"_s},
                           {u"currentTaxRates"_s, group},
                           {u"allTaxRates"_s, QJsonArray{group}},
                           {u"supportedLanguages"_s, QJsonArray{u"bs-Latn-BA"_s, u"sr-Cyrl-BA"_s}},
                           {u"gsc"_s, m_unlocked ? QJsonArray{u"0000"_s} : QJsonArray{u"1500"_s}}};
    return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// The body is compared as plain text, and the result is a quoted code with HTTP 200 even for a
// wrong PIN. Wrong tries answer 2100, 2100, then 2210; a right PIN before the third sets the count
// back to 0.
FakeProcessor::Reply FakeProcessor::pin(const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    QByteArray code;
    if (m_wrongTries >= 3) {
        code = "2210";
    } else if (QString::fromUtf8(body).trimmed() == m_pin) {
        m_unlocked = true;
        m_wrongTries = 0;
        code = "0100";
    } else {
        code = ++m_wrongTries >= 3 ? "2210" : "2100";
    }
    return {200, '"' + code + '"'};
}

FakeProcessor::Reply FakeProcessor::lookUp(const QString &requestId)
{
    QMutexLocker lock(&m_mutex);
    if (m_lookUpsFail)
        return {500, "{\"message\":\"An error has occurred.\"}"};
    const QByteArray kept = m_answers.value(requestId);
    if (kept.isEmpty())
        return {404, "{}"};
    return {200, kept};
}

// Holds the mutex throughout, so a test never sees a counter raised without its kept answer. The
// order is fault, repeated RequestId, PIN lock, field checks, then issuing.
FakeProcessor::Reply FakeProcessor::invoice(const Received &request)
{
    QMutexLocker lock(&m_mutex);
    Fault fault = Fault::None;
    // A call uses up one count even if it is refused later or only repeats a kept answer, in which
    // case a slow or dropping fault has no effect.
    if (m_faultTimes != 0 && m_fault != Fault::None) {
        fault = m_fault;
        if (m_faultTimes > 0)
            --m_faultTimes;
    }
    if (fault == Fault::NoAnswer)
        return {200, {}, {}, false, true};
    if (fault == Fault::ServerError)
        return {500, "{\"message\":\"An error has occurred.\"}"};
    if (fault == Fault::MalformedBody)
        return {200, "{\"invoiceNumber\":"};
    const QString requestId = QString::fromUtf8(request.headers.value("requestid"));
    // A repeat gets the same bytes back and raises no counter. It comes before the lock check, so
    // it works while the PIN is due.
    if (!requestId.isEmpty() && m_answers.contains(requestId))
        return {200, m_answers.value(requestId)};
    if (!m_unlocked)
        return {400, refusal(QString(), u"1500"_s)};

    const QJsonObject document = QJsonDocument::fromJson(request.body).object();
    // Empty for a body that does not parse, is no JSON object, or is just {}.
    if (document.isEmpty())
        return {400, refusal(u"request"_s, u"2800"_s)};
    // A field that is missing or not a whole number becomes -1 and fails the range checks below.
    const int invoiceType = document.value(u"invoiceType"_s).toInt(-1);
    const int transactionType = document.value(u"transactionType"_s).toInt(-1);
    if (invoiceType < 0 || invoiceType > 4)
        return {400, refusal(u"invoiceType"_s, u"2805"_s)};
    if (transactionType < 0 || transactionType > 1)
        return {400, refusal(u"transactionType"_s, u"2805"_s)};
    if ((transactionType == 1 || invoiceType == 2) &&
        document.value(u"referentDocumentNumber"_s).toString().isEmpty())
        return {400, refusal(u"referentDocumentNumber"_s, u"2803"_s)};
    const QJsonArray items = document.value(u"items"_s).toArray();
    if (items.isEmpty())
        return {400, refusal(u"items"_s, u"2802"_s)};

    // Both maps are sorted by label, which sets the order of the tax lines in the answer and the
    // journal.
    QMap<QString, double> taxes;
    QMap<QString, double> rateOf;
    double total = 0;
    QStringList itemLines;
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString name = item.value(u"name"_s).toString();
        if (name.isEmpty() || name.size() > 2048)
            return {400, refusal(u"items[%1].name"_s.arg(i), u"2803"_s)};
        const double quantity = item.value(u"quantity"_s).toDouble();
        // A missing quantity reads as 0 and is refused here as well.
        if (!(quantity > 0))
            return {400, refusal(u"items[%1].quantity"_s.arg(i), u"2806"_s)};
        // Only the first label counts. An empty or missing array yields an empty string, which
        // normally matches no rate and leads to 2310.
        const QString label = item.value(u"labels"_s).toArray().at(0).toString();
        const auto known = std::find_if(m_rates.begin(), m_rates.end(),
                                        [&](const Rate &r) { return r.label == label; });
        if (known == m_rates.end())
            return {400, refusal(u"items[%1].labels[0]"_s.arg(i), u"2310"_s)};
        const double amount = item.value(u"totalAmount"_s).toDouble();
        total += amount;
        // Prices include the tax, so it is taken out of the amount: 117.00 at 17% gives 117 * 17 /
        // 117 = 17.00.
        taxes[label] += amount * known->rate / (100.0 + known->rate);
        rateOf[label] = known->rate;
        itemLines << name + u" ("_s + label + u')'
                  << u"    "_s + money(item.value(u"unitPrice"_s).toDouble()) + u"  "_s +
                         QString::number(quantity, 'f', 3).replace(u'.', u',') + u"  "_s +
                         money(amount);
    }

    // Counters move only after every check has passed, so a refusal leaves no gap. Two sales of
    // type 0 and then a refund of it give 1/1ПП, 2/2ПП and 1/3ПР.
    const QString key = QString::number(invoiceType) + u'/' + QString::number(transactionType);
    const int typeCounter = ++m_typeCounters[key];
    const int totalCounter = ++m_totalCounter;
    const QString ext = extension(invoiceType, transactionType);
    const QString invoiceNumber = u"ZAZOTEST-ZAZOTEST-"_s + QString::number(totalCounter);
    const QString sdcTime = QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    QJsonArray taxItems;
    QStringList journal;
    const bool fiscal = invoiceType == 0;
    journal << (fiscal ? u"============ FISKALNI RAČUN ============"_s
                       : u"======= OVO NIJE FISKALNI RAČUN ======="_s)
            << u"JIB: 4400000000000"_s << u"Preduzeće: Zazo test d.o.o."_s
            << u"Kasir: "_s + document.value(u"cashier"_s).toString()
            << u"ESIR broj: "_s + document.value(u"invoiceNumber"_s).toString()
            << (transactionType == 1 ? u"------------- PROMET POVRAT -------------"_s
                                     : u"------------- PROMET PRODAJA ------------"_s);
    journal += itemLines;
    journal << u"Ukupan iznos: "_s + money(total) << u"========================================"_s
            << u"Oznaka  Stopa   Porez"_s;
    double taxSum = 0;
    for (auto it = taxes.cbegin(); it != taxes.cend(); ++it) {
        // Rounded once per label, not per item: two items of 10.00 at 17% give 2.906, so 2.91,
        // where rounding each first would give 2.90. taxSum adds the rounded values, so it agrees
        // with the printed lines.
        const double amount = std::round(it.value() * 100.0) / 100.0;
        taxSum += amount;
        taxItems.append(QJsonObject{{u"label"_s, it.key()},
                                    {u"categoryName"_s, u"PDV"_s},
                                    {u"categoryType"_s, 0},
                                    {u"rate"_s, rateOf.value(it.key())},
                                    {u"amount"_s, amount}});
        journal << it.key() + u"       "_s + QString::number(rateOf.value(it.key()), 'f', 2) +
                       u"%  "_s + money(amount);
    }
    journal << u"Ukupan iznos poreza: "_s + money(taxSum)
            << u"========================================"_s << u"PFR vrijeme: "_s + sdcTime
            << u"PFR broj računa: "_s + invoiceNumber
            << u"Brojač računa: "_s + QString::number(typeCounter) + u'/' +
                   QString::number(totalCounter) + ext
            << u"========================================"_s
            << (fiscal ? u"======== KRAJ FISKALNOG RAČUNA ========="_s
                       : u"======= OVO NIJE FISKALNI RAČUN ======="_s);
    const QString verificationUrl =
        u"https://suf.test.invalid/v/?vl="_s +
        QString::fromLatin1(invoiceNumber.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
    const QJsonObject result{{u"requestedBy"_s, u"ZAZOTEST"_s},
                             {u"signedBy"_s, u"ZAZOTEST"_s},
                             {u"sdcDateTime"_s, sdcTime},
                             {u"invoiceCounter"_s, QString(QString::number(typeCounter) + u'/' +
                                                           QString::number(totalCounter) + ext)},
                             {u"invoiceCounterExtension"_s, ext},
                             {u"invoiceNumber"_s, invoiceNumber},
                             {u"taxItems"_s, taxItems},
                             {u"verificationUrl"_s, verificationUrl},
                             {u"verificationQRCode"_s, QString()},
                             {u"journal"_s, QString(journal.join(u"\r\n"_s) + u"\r\n"_s)},
                             {u"messages"_s, u"Uspješno"_s},
                             {u"signature"_s, u"c2lnbmF0dXJl"_s},
                             {u"encryptedInternalData"_s, u"ZGF0YQ=="_s},
                             {u"totalCounter"_s, totalCounter},
                             {u"transactionTypeCounter"_s, typeCounter},
                             {u"totalAmount"_s, total},
                             {u"taxGroupRevision"_s, 1},
                             {u"businessName"_s, u"Zazo test d.o.o."_s},
                             {u"tin"_s, u"4400000000000"_s},
                             {u"locationName"_s, u"Prodavnica"_s},
                             {u"address"_s, u"Glavna 1"_s},
                             {u"district"_s, u"Banja Luka"_s},
                             {u"mrc"_s, u"00-0000-ZAZOTEST"_s}};
    const QByteArray body = QJsonDocument(result).toJson(QJsonDocument::Compact);
    // Kept before the fault is applied, so after a dropped or slow answer the client can still
    // fetch the document by look-up or by sending the same RequestId again.
    if (!requestId.isEmpty())
        m_answers.insert(requestId, body);
    Reply reply{200, body};
    if (fault == Fault::DropAfterIssuing)
        reply.drop = true;
    if (fault == Fault::SlowAnswer)
        reply.delayMs = m_slowMs;
    return reply;
}
