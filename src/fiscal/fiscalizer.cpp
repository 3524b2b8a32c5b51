/*
 * Takes receipts to the fiscal processor through m_port and keeps the requests stored in m_db in
 * step with its answers. fiscalize() first settles what other receipts left open, then asks after
 * this receipt's own earlier request, and only then builds, stores and sends one; copyOf() derives
 * its request from a signed one and shares send() and settleSent(). A request is stored before it
 * is sent, so a lost answer can be looked up by its RequestId. The processor's status and the PIN
 * are remembered between calls. A refusal, a lost answer or an unreachable processor ends in a
 * thrown Failure.
 */
#include "fiscal/fiscalizer.h"

#include "data/failure.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zazo::fiscal {

namespace {

// The cashier's message, with the technical cause under it when there is one.
Failure fiscalFailure(qint32 code, QString text, const QString &detail)
{
    if (!detail.isEmpty())
        text += u"\r\n"_s + detail;
    return Failure(code, text);
}

Failure notIssued(const QString &detail)
{
    return fiscalFailure(FailureCode::FiscalNotIssued,
                         u"Fiskalni procesor nije dostupan. Racun nije fiskalizovan i ostaje "
                         u"otvoren; pokusajte ponovo kad procesor proradi ili odustanite od "
                         u"racuna."_s,
                         detail);
}

// Kept apart from notIssued() because here the processor may have signed the receipt, so the
// request has to stay open until a lookup settles it.
Failure answerLost(const QString &detail)
{
    return fiscalFailure(FailureCode::FiscalUnknown,
                         u"Odgovor fiskalnog procesora nije stigao. Racun ostaje otvoren; "
                         u"pokusajte ponovo, racun se nece fiskalizovati dva puta."_s,
                         detail);
}

Failure refused(const QString &text)
{
    return Failure(FailureCode::FiscalRefused, text);
}

// The article an item field names: "items[2].labels[0]" is the third item.
int itemOfField(const QString &field)
{
    if (!field.startsWith(u"items["))
        return -1;
    // For "items[2].labels[0]" the first bracket closes at 7, so one character from position 6 is
    // read, giving index 2. Text that is no number gives -1, which settleSent() takes as no
    // article named.
    const qsizetype end = field.indexOf(u']');
    bool ok = false;
    const int index = field.mid(6, end - 6).toInt(&ok);
    return ok ? index : -1;
}

QString articleName(const printout::SaleLine &line)
{
    // The code stands in for a missing name both in messages and in the item sent to the
    // processor.
    return line.name.isEmpty() ? line.code : line.name;
}

} // namespace

bool isFiscalFailure(const Failure &failure)
{
    return failure.code() == FailureCode::FiscalNotIssued ||
           failure.code() == FailureCode::FiscalRefused ||
           failure.code() == FailureCode::FiscalUnknown;
}

// Keeps the order of the requests and leaves out those whose stored answer does not read as a
// signed document.
std::vector<IssuedReceipt> readIssued(const std::vector<StoredRequest> &requests)
{
    std::vector<IssuedReceipt> issued;
    for (const StoredRequest &request : requests)
        if (const std::optional<IssuedDocument> document = IssuedDocument::read(request.answer))
            issued.push_back({request, *document});
    return issued;
}

Fiscalizer::Fiscalizer(const QSqlDatabase &db, const FiscalSettings &settings,
                       std::unique_ptr<Port> port)
    : m_db(db)
    , m_settings(settings)
    , m_port(std::move(port))
{}

Fiscalizer::~Fiscalizer() = default;

const ProcessorStatus &Fiscalizer::currentStatus()
{
    // A reachable status is kept and reused; an unreachable one is asked for again at each call,
    // so a processor that comes back is noticed. The reference returned points into m_status and
    // does not outlive a reset of it.
    if (!m_status || !m_status->reachable) {
        m_status = m_port->status();
        if (!m_status->reachable)
            throw notIssued(m_status->detail);
    }
    return *m_status;
}

void Fiscalizer::unlockSecureElement()
{
    for (;;) {
        // A PIN that was accepted stays in m_pin, so a later unlock does not ask the cashier
        // again. No way to ask, a cancelled question and an empty answer all end in the same
        // refusal.
        if (m_pin.isEmpty()) {
            const std::optional<QString> typed = m_askPin ? m_askPin() : std::nullopt;
            if (!typed || typed->isEmpty())
                throw refused(u"Bez PIN-a bezbjednosnog elementa racun se ne moze "
                              u"fiskalizovati. Racun ostaje otvoren."_s);
            m_pin = *typed;
        }
        const Outcome answer = m_port->unlock(m_pin);
        if (answer.kind == Outcome::Kind::Issued) {
            // The remembered status still says that a PIN is required, so it is dropped and the
            // next currentStatus() reads it anew.
            m_status.reset();
            return;
        }
        // Forgotten before the answer is judged, so that no failing path leaves a rejected PIN to
        // be tried again; with m_pin empty the next turn of the loop asks the cashier.
        m_pin.clear();
        if (answer.kind != Outcome::Kind::Refused)
            throw notIssued(answer.detail);
        if (answer.code == Code::secureElementLocked)
            throw refused(u"Bezbjednosni element je zakljucan nakon pogresnih PIN-ova. "
                          u"Racun nije fiskalizovan."_s);
        if (answer.code != Code::wrongPin)
            throw refused(u"Fiskalni procesor nije prihvatio PIN (kod "_s + answer.code + u")."_s);
        // A wrong PIN: the cashier is asked again, the processor counts the tries.
    }
}

InvoiceRequest Fiscalizer::buildRequest(int document, int receipt,
                                        const QList<printout::SaleLine> &items,
                                        PaymentMethod payment, const QString &cashier)
{
    const bool anySale = std::any_of(items.begin(), items.end(),
                                     [](const printout::SaleLine &l) { return l.quantity > 0; });
    const bool anyReturn = std::any_of(items.begin(), items.end(),
                                       [](const printout::SaleLine &l) { return l.quantity < 0; });
    // One request carries a single transaction type, so quantities 2 and -1 cannot go together.
    // Lines of zero quantity count for neither side, and a receipt of nothing else goes as a sale.
    if (anySale && anyReturn)
        throw refused(u"Racun mijesa prodaju i povrat. Fiskalni racun je ili prodaja ili povrat: "
                      u"odustanite od storno stavki i izdajte povrat posebnim racunom."_s);
    const ProcessorStatus &status = currentStatus();
    if (status.pinRequired()) {
        unlockSecureElement();
        // Unlocking emptied m_status, so it is filled again here. The tax labels below are read
        // through m_status, not through the reference taken before the unlock.
        currentStatus();
    }
    InvoiceRequest request;
    request.invoiceType = m_settings.training ? InvoiceType::Training : InvoiceType::Normal;
    request.transactionType = anyReturn ? TransactionType::Refund : TransactionType::Sale;
    request.cashier = cashier;
    request.invoiceNumber = QString::number(document) + u'/' + QString::number(receipt);
    request.payment = payment;
    for (const printout::SaleLine &line : items) {
        const QString label = m_status->labelFor(line.rate());
        if (label.isEmpty())
            throw refused(u"Stopa PDV-a "_s + QString::number(line.rate()) + u"% artikla "_s +
                          articleName(line) +
                          u" nema poresku oznaku u fiskalnom procesoru. Racun nije "
                          u"fiskalizovan; ispravite stopu artikla."_s);
        InvoiceItem item;
        item.name = articleName(line);
        // The direction lies in the transaction type alone: a returned quantity of -2 goes out as
        // 2 in a refund.
        item.quantity = std::abs(line.quantity);
        item.unitPrice = line.unitPrice;
        // Rounded to whole cents per item: 0.333 at 2.99 is 0.99567, which becomes 1.00.
        item.totalAmount = std::round(item.quantity * item.unitPrice * 100.0) / 100.0;
        item.label = label;
        request.items.append(item);
    }
    // Asked while the request is still only in memory, so a cashier who gives no original leaves
    // nothing new stored or sent.
    if (request.transactionType == TransactionType::Refund) {
        const std::optional<RefundReference> original =
            m_askRefund ? m_askRefund(readIssued(issuedRequests(m_db))) : std::nullopt;
        if (!original || original->fiscalNumber.isEmpty())
            throw refused(u"Povrat se izdaje uz broj fiskalnog racuna koji se vraca. "
                          u"Povrat nije izdat."_s);
        request.referentDocumentNumber = original->fiscalNumber;
        request.referentDocumentDateTime = original->dateTime;
        request.buyerId = original->buyerId;
    }
    return request;
}

Outcome Fiscalizer::send(const StoredRequest &stored)
{
    Outcome outcome = m_port->fiscalize(stored.request, stored.requestId);
    // A locked secure element signed nothing: unlocked, the same request goes again.
    if (outcome.kind == Outcome::Kind::Refused && outcome.code == Code::pinRequired) {
        // One retry only: if the processor asks for the PIN again, that refusal is returned as the
        // outcome.
        unlockSecureElement();
        outcome = m_port->fiscalize(stored.request, stored.requestId);
    }
    if (outcome.kind == Outcome::Kind::Unknown) {
        // Recorded before the lookup, so the store already knows the answer was lost if the lookup
        // does not come to an end.
        recordOutcome(m_db, stored.requestId, outcome);
        // The answer was lost: asked for, never sent again.
        outcome = m_port->lookUp(stored.requestId);
        // settleSent() withdraws a NotIssued request, which is right only for one that never
        // reached the processor. This one may have, so it stays Unknown and the next fiscalize()
        // asks after it again.
        if (outcome.kind == Outcome::Kind::NotIssued)
            outcome.kind = Outcome::Kind::Unknown;
    }
    return outcome;
}

IssuedReceipt Fiscalizer::settleSent(const StoredRequest &stored, Outcome outcome,
                                     const QList<printout::SaleLine> &items)
{
    // Recorded ahead of the switch because most branches throw, and the store must hold the
    // outcome either way.
    recordOutcome(m_db, stored.requestId, outcome);
    switch (outcome.kind) {
    case Outcome::Kind::Issued: {
        IssuedReceipt issued{stored, *IssuedDocument::read(outcome.answer)};
        // `stored` was read before the outcome was recorded, so the returned copy is brought up to
        // date by hand.
        issued.request.state = RequestState::Issued;
        issued.request.answer = outcome.answer;
        return issued;
    }
    case Outcome::Kind::NotIssued:
        // The processor was never reached: nothing was sent, so the receipt may change or
        // go without asking it first.
        withdrawRequest(m_db, stored.requestId);
        throw notIssued(outcome.detail);
    case Outcome::Kind::Unknown:
        throw answerLost(outcome.detail);
    case Outcome::Kind::Refused:
        break;
    }
    // The processor rejected labels taken from the remembered status; dropping it makes the next
    // attempt fetch the current ones.
    if (outcome.code == Code::invalidLabels)
        m_status.reset();
    QString text = u"Fiskalni procesor je odbio racun"_s;
    // The index comes from the processor, and copyOf() passes no items, so it is checked against
    // the list before it names an article. On a receipt of three lines, index 2 names the last one
    // and 3 names none.
    if (const int item = itemOfField(outcome.field); item >= 0 && item < items.size())
        text += u" zbog artikla "_s + articleName(items.at(item));
    if (!outcome.field.isEmpty())
        text += u" (polje "_s + outcome.field + u')';
    if (!outcome.code.isEmpty())
        text += u", kod "_s + outcome.code;
    text += u". Racun ostaje otvoren."_s;
    throw fiscalFailure(FailureCode::FiscalRefused, text, outcome.detail);
}

// Returns how many requests are still open. An outcome that settles nothing is counted instead of
// thrown, so another receipt's trouble does not stop the one being printed. `except` leaves out
// the receipt that fiscalize() handles itself, with its present items.
int Fiscalizer::settleUnsettled(std::optional<std::pair<int, int>> except)
{
    int left = 0;
    for (const StoredRequest &stored : unsettledRequests(m_db)) {
        if (except && except->first == stored.document && except->second == stored.receipt)
            continue;
        // The lookup goes first, and only a request the processor does not have is posted, with
        // its stored text and its old RequestId.
        Outcome outcome = m_port->lookUp(stored.requestId);
        if (outcome.kind == Outcome::Kind::NotIssued)
            outcome = m_port->fiscalize(stored.request, stored.requestId);
        if (outcome.kind == Outcome::Kind::Unknown || outcome.kind == Outcome::Kind::NotIssued) {
            ++left;
            continue;
        }
        // A refusal of a PIN-locked element leaves the request for the receipt's own print.
        if (outcome.kind == Outcome::Kind::Refused && outcome.code == Code::pinRequired) {
            ++left;
            continue;
        }
        recordOutcome(m_db, stored.requestId, outcome);
    }
    return left;
}

IssuedReceipt Fiscalizer::fiscalize(int document, int receipt,
                                    const QList<printout::SaleLine> &items, PaymentMethod payment,
                                    const QString &cashier)
{
    settleUnsettled(std::pair{document, receipt});
    const std::optional<StoredRequest> latest = latestRequest(m_db, document, receipt);
    // A receipt already signed gives back its stored document, so calling again, say after a
    // failed print, does not sign it twice.
    if (latest && latest->state == RequestState::Issued)
        return {*latest, *IssuedDocument::read(latest->answer)};
    const bool unsettled = latest && (latest->state == RequestState::Pending ||
                                      latest->state == RequestState::Unknown);
    if (unsettled) {
        // This receipt's request went out before: its answer is asked for, never posted
        // again while the processor may have it.
        const Outcome found = m_port->lookUp(latest->requestId);
        if (found.kind == Outcome::Kind::Issued)
            return settleSent(*latest, found, items);
        if (found.kind == Outcome::Kind::Unknown) {
            recordOutcome(m_db, latest->requestId, found);
            throw answerLost(found.detail);
        }
    }
    // Built before the store is touched: when this throws, over a missing tax label for instance,
    // an earlier request stays as it was. A lookup that found the request refused also arrives
    // here.
    const InvoiceRequest request = buildRequest(document, receipt, items, payment, cashier);
    const QByteArray json = request.json();
    StoredRequest stored;
    if (unsettled) {
        // The processor never received it: it goes with the receipt as it stands now,
        // under the same RequestId.
        replaceRequest(m_db, latest->requestId, json);
        // Only the text changes; the copy keeps the RequestId, under which send() posts it and
        // looks it up.
        stored = *latest;
        stored.request = json;
    } else {
        stored = storeRequest(m_db, document, receipt, request.invoiceType, request.transactionType,
                              json);
    }
    return settleSent(stored, send(stored), items);
}

IssuedReceipt Fiscalizer::copyOf(int document, int receipt)
{
    // Called without an exception, so a request of this very receipt whose answer was lost can be
    // settled first and then found below as the original.
    settleUnsettled();
    std::optional<IssuedReceipt> original;
    // Copies are passed over, so a copy always refers to the original document; if several match,
    // the last in the list is taken.
    for (const IssuedReceipt &issued : readIssued(issuedRequests(m_db, document)))
        if (issued.request.receipt == receipt && issued.request.invoiceType != InvoiceType::Copy)
            original = issued;
    if (!original)
        throw refused(u"Racun "_s + QString::number(document) + u'/' + QString::number(receipt) +
                      u" nije fiskalizovan: nema fiskalnog racuna cija bi se kopija izdala."_s);
    // Starts from the request as it was signed, not from the receipt's present lines. insert()
    // replaces a field already there, so the copy of a refund refers to the refund and no longer
    // to the sale behind it.
    QJsonObject request = QJsonDocument::fromJson(original->request.request).object();
    request.insert(u"invoiceType"_s, static_cast<int>(InvoiceType::Copy));
    request.insert(u"referentDocumentNumber"_s, original->document.invoiceNumber);
    request.insert(u"referentDocumentDT"_s, original->document.sdcDateTime);
    const StoredRequest stored =
        storeRequest(m_db, document, receipt, InvoiceType::Copy, original->request.transactionType,
                     QJsonDocument(request).toJson(QJsonDocument::Compact));
    return settleSent(stored, send(stored), {});
}

IssuedReceipt Fiscalizer::refundCopyOf(int document, int receipt)
{
    // A copy that was signed but not yet printed is handed out again, so repeating a failed print
    // does not have another one signed.
    for (const IssuedReceipt &issued : readIssued(issuedRequests(m_db, document)))
        if (issued.request.receipt == receipt && issued.request.invoiceType == InvoiceType::Copy &&
            !issued.request.printed)
            return issued;
    return copyOf(document, receipt);
}

void Fiscalizer::withdraw(int document, int receipt)
{
    const std::optional<StoredRequest> latest = latestRequest(m_db, document, receipt);
    // With no request, or a refused one, there is nothing signed to protect, and the processor
    // need not be asked.
    if (!latest || latest->state == RequestState::Refused)
        return;
    if (latest->state == RequestState::Issued)
        throw refused(u"Racun je vec fiskalizovan i ne moze se otkazati; stampajte ga."_s);
    const Outcome outcome = m_port->lookUp(latest->requestId);
    if (outcome.kind == Outcome::Kind::NotIssued) {
        withdrawRequest(m_db, latest->requestId);
        return;
    }
    // Stored even though the withdrawal fails: a document found signed here is then at hand for
    // printing.
    recordOutcome(m_db, latest->requestId, outcome);
    if (outcome.kind == Outcome::Kind::Issued)
        throw refused(u"Racun je vec fiskalizovan i ne moze se otkazati; stampajte ga."_s);
    throw fiscalFailure(FailureCode::FiscalUnknown,
                        u"Fiskalni procesor jos nije potvrdio da racun nije fiskalizovan. Racun "
                        u"se moze otkazati kad procesor odgovori."_s,
                        outcome.detail);
}

std::vector<IssuedReceipt> Fiscalizer::unprinted() const
{
    return readIssued(issuedUnprinted(m_db));
}

void Fiscalizer::markPrinted(const IssuedReceipt &issued) const
{
    // The qualifier is needed: inside the class the plain name would find this member, not the
    // function that writes to the database.
    fiscal::markPrinted(m_db, issued.request.requestId);
}

std::map<QString, double> Fiscalizer::taxTotals(int document) const
{
    std::map<QString, double> totals;
    for (const IssuedReceipt &issued : readIssued(issuedRequests(m_db, document))) {
        // Training documents do not count, and a copy would add the tax of its original a second
        // time.
        if (issued.request.invoiceType != InvoiceType::Normal)
            continue;
        // Refunds are sent with positive quantities, so their tax is subtracted here: 1.70 from a
        // sale and 0.34 from a refund under one label leave 1.36.
        const double sign = issued.request.transactionType == TransactionType::Refund ? -1 : 1;
        for (const TaxAmount &tax : issued.document.taxItems)
            totals[tax.label] += sign * tax.amount;
    }
    return totals;
}

} // namespace zazo::fiscal
