/*
 * Talks to a fiscal processor over HTTP and sorts its answers into outcomes the till can act on.
 * Each call builds its request in requestFor, which adds the shared headers and TLS setup, and
 * sends it through exchange. The invoice calls then pass the answer to invoiceOutcome, which
 * separates a refusal or a failure to connect from an exchange whose result is not known. After an
 * Unknown from fiscalize, lookUp with the same request id asks what became of the invoice.
 * Settings and TLS configuration are set in the constructor and only read afterwards.
 */
#include "fiscal/taxcoreport.h"

#include "fiscal/fiscalanswer.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

namespace {

// The codes of a refusal: a modelState list of properties and their codes, or the
// Message and MessageDetails some processors answer with.
void readRefusal(const QByteArray &body, Outcome &outcome)
{
    // A body that is not JSON gives an empty object here, so the lookups below find nothing and
    // the raw text ends up as the detail.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.object();
    QJsonArray states = object.value(u"modelState"_s).toArray();
    if (states.isEmpty())
        states = object.value(u"ModelState"_s).toArray();
    // The first entry that carries an error decides the field and code, and the function returns
    // with the detail as the caller set it.
    for (const QJsonValue &state : std::as_const(states)) {
        const QJsonObject entry = state.toObject();
        const QJsonArray errors = entry.value(u"errors"_s).toArray();
        if (errors.isEmpty())
            continue;
        outcome.field = entry.value(u"property"_s).toString();
        // Going through QVariant takes the code as a JSON string or as a number;
        // QJsonValue::toString would turn a number into an empty text.
        outcome.code = errors.first().toVariant().toString();
        return;
    }
    const QString message =
        object.value(u"Message"_s).toString(object.value(u"message"_s).toString());
    const QString details =
        object.value(u"MessageDetails"_s).toString(object.value(u"messageDetails"_s).toString());
    outcome.detail = QString(message + u' ' + details).trimmed();
    // A code standing alone in the text ("2310") is the code.
    for (const QString &word : outcome.detail.split(u' ', Qt::SkipEmptyParts)) {
        // Full stops and commas are dropped first, so "2310." at the end of a sentence still
        // counts, while "12310" has five digits and does not.
        const QString digits = word.trimmed().remove(u'.').remove(u',');
        if (digits.size() == 4 && digits.front() == u'2' &&
            std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
            outcome.code = digits;
            break;
        }
    }
    if (outcome.detail.isEmpty())
        outcome.detail = QString::fromUtf8(body.left(200));
}

// The PIN's answer: the code as plain text, or as a JSON string.
QString plainCode(const QByteArray &body)
{
    // The quotes come off only as a pair: a single quote mark both starts and ends the text, and
    // the size test leaves it alone.
    QString text = QString::fromUtf8(body).trimmed();
    if (text.startsWith(u'"') && text.endsWith(u'"') && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    return text.trimmed();
}

} // namespace

// Tests reached before the status, as a request that never got to the processor cannot have issued
// anything. A 200 whose body IssuedDocument cannot read falls through to Unknown, since the
// invoice may exist all the same.
Outcome invoiceOutcome(const HttpAnswer &exchange)
{
    Outcome outcome;
    outcome.answer = exchange.body;
    outcome.detail = exchange.error;
    if (!exchange.reached) {
        outcome.kind = Outcome::Kind::NotIssued;
    } else if (exchange.status == 200 && IssuedDocument::read(exchange.body)) {
        outcome.kind = Outcome::Kind::Issued;
    } else if (exchange.status == 400) {
        outcome.kind = Outcome::Kind::Refused;
        readRefusal(exchange.body, outcome);
    } else {
        outcome.kind = Outcome::Kind::Unknown;
        if (outcome.detail.isEmpty())
            outcome.detail = u"HTTP "_s + QString::number(exchange.status);
    }
    return outcome;
}

TaxCorePort::TaxCorePort(const FiscalSettings &settings)
    : m_settings(settings)
{
    if (m_settings.certificate.isEmpty())
        return;
    // A virtual processor knows the till by its client certificate.
    QFile pfx(m_settings.certificate);
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    if (pfx.open(QIODevice::ReadOnly) &&
        QSslCertificate::importPkcs12(&pfx, &key, &certificate, &chain)) {
        // Starts from the default configuration to keep its authorities and protocol settings,
        // then adds the till's own key and certificate.
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl.setPrivateKey(key);
        m_ssl.setLocalCertificate(certificate);
        m_ssl.setLocalCertificateChain(chain.isEmpty() ? QList<QSslCertificate>{certificate}
                                                       : chain);
    }
}

HttpRequest TaxCorePort::requestFor(const QByteArray &method, const QString &path) const
{
    // Trailing slashes go because the paths start with one: a base ending in "/" would otherwise
    // give "//api".
    QString base = m_settings.url;
    while (base.endsWith(u'/'))
        base.chop(1);
    HttpRequest request;
    request.method = method;
    request.url = QUrl(base + path);
    request.headers = {{"Accept", "application/json"},
                       {"Accept-Language", m_settings.language.toUtf8()}};
    if (!m_settings.pac.isEmpty())
        request.headers.append(qMakePair(QByteArray("PAC"), m_settings.pac.toUtf8()));
    request.ssl = m_ssl;
    return request;
}

// Runs exchangeOnce on a worker thread and a local event loop here until it finishes. Timers and
// other events are still handled meanwhile, so code they reach must allow for a call in progress.
HttpAnswer TaxCorePort::exchange(const HttpRequest &request) const
{
    HttpAnswer answer;
    const int timeoutMs = m_settings.timeoutMs;
    const std::unique_ptr<QThread> worker(
        QThread::create([&] { answer = exchangeOnce(request, timeoutMs); }));
    QEventLoop waiting;
    // The queued connection posts the quit to this thread's event queue, so a worker that finishes
    // before exec starts still ends the loop. A direct call from the worker could come too early
    // and be lost.
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker writes answer by reference; the wait makes sure its thread has ended before the
    // answer is read and the thread object destroyed.
    worker->wait();
    return answer;
}

bool TaxCorePort::probe()
{
    return exchange(requestFor("GET", u"/api/v3/attention"_s)).status == 200;
}

ProcessorStatus TaxCorePort::status()
{
    const HttpAnswer answer = exchange(requestFor("GET", u"/api/v3/status"_s));
    ProcessorStatus status;
    status.answer = answer.body;
    status.detail = answer.error;
    if (answer.status != 200) {
        if (status.detail.isEmpty())
            status.detail = u"HTTP "_s + QString::number(answer.status);
        return status;
    }
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    // A 200 whose body is not a JSON object with content, such as a web page, does not count as
    // reachable.
    if (object.isEmpty()) {
        status.detail = u"Neispravan odgovor fiskalnog procesora"_s;
        return status;
    }
    status.reachable = true;
    for (const QJsonValue &code : object.value(u"gsc"_s).toArray())
        status.statusCodes << code.toVariant().toString();
    // The rates come either as a list of categories or as an object holding that list under
    // taxCategories; anything else leaves the labels empty.
    const QJsonValue current = object.value(u"currentTaxRates"_s);
    const QJsonArray categories = current.isArray()
                                      ? current.toArray()
                                      : current.toObject().value(u"taxCategories"_s).toArray();
    for (const QJsonValue &category : categories) {
        const QJsonObject entry = category.toObject();
        for (const QJsonValue &rate : entry.value(u"taxRates"_s).toArray()) {
            const QJsonObject rateEntry = rate.toObject();
            status.labels.append({rateEntry.value(u"label"_s).toString(),
                                  rateEntry.value(u"rate"_s).toDouble(),
                                  entry.value(u"name"_s).toString()});
        }
    }
    return status;
}

Outcome TaxCorePort::fiscalize(const QByteArray &request, const QString &requestId)
{
    HttpRequest post = requestFor("POST", u"/api/v3/invoices"_s);
    post.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // The id travels with the invoice so that lookUp can ask for it later under the same id.
    post.headers.append(qMakePair(QByteArray("RequestId"), QByteArray(requestId.toUtf8())));
    post.body = request;
    return invoiceOutcome(exchange(post));
}

Outcome TaxCorePort::lookUp(const QString &requestId)
{
    // Encoding keeps the id a single path segment: "12/3" becomes "12%2F3".
    const HttpAnswer answer = exchange(requestFor(
        "GET", u"/api/v3/invoices/"_s + QString::fromLatin1(QUrl::toPercentEncoding(requestId))));
    Outcome outcome;
    // Only a 404 gives NotIssued here: the processor was reached and answers that it has nothing
    // under this id.
    if (answer.status == 404) {
        outcome.kind = Outcome::Kind::NotIssued;
        outcome.answer = answer.body;
        return outcome;
    }
    outcome = invoiceOutcome(answer);
    // Not reaching the processor now says nothing of the request sent before.
    if (outcome.kind == Outcome::Kind::NotIssued || outcome.kind == Outcome::Kind::Refused)
        outcome.kind = Outcome::Kind::Unknown;
    return outcome;
}

// Reuses Outcome for the PIN: Issued means accepted. With a status of 0 there was no HTTP answer,
// so the result is Unknown if the processor was reached and NotIssued if it was not.
Outcome TaxCorePort::unlock(const QString &pin)
{
    HttpRequest post = requestFor("POST", u"/api/v3/pin"_s);
    post.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    post.body = pin.toUtf8();
    const HttpAnswer answer = exchange(post);
    Outcome outcome;
    outcome.detail = answer.error;
    if (answer.status == 0) {
        outcome.kind = answer.reached ? Outcome::Kind::Unknown : Outcome::Kind::NotIssued;
        return outcome;
    }
    outcome.code = plainCode(answer.body);
    // Status and code must both agree: a 200 carrying another code is a refusal, and that code
    // stays in outcome.code for the caller.
    outcome.kind = answer.status == 200 && outcome.code == Code::pinAccepted
                       ? Outcome::Kind::Issued
                       : Outcome::Kind::Refused;
    return outcome;
}

bool ProcessorStatus::pinRequired() const
{
    return statusCodes.contains(Code::pinRequired);
}

// Gives the first label whose rate lies within 0.0005, as doubles may differ in their last digits:
// 17.0004 finds the label of 17, 17.001 does not. No match gives an empty text.
QString ProcessorStatus::labelFor(double rate) const
{
    for (const TaxLabel &label : labels)
        if (std::abs(label.rate - rate) < 0.0005)
            return label.label;
    return {};
}

// Gives null for a mode other than TaxCore, so a caller must test the pointer before using it.
std::unique_ptr<Port> portFor(const FiscalSettings &settings)
{
    if (settings.mode == Mode::TaxCore)
        return std::make_unique<TaxCorePort>(settings);
    return nullptr;
}

} // namespace zazo::fiscal
