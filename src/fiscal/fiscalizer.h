#pragma once

#include "data/failure.h"
#include "fiscal/fiscalanswer.h"
#include "fiscal/fiscalport.h"
#include "fiscal/invoicerequest.h"
#include "fiscal/outbox.h"
#include "till/salelines.h"

#include <QSqlDatabase>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zazo::fiscal {

// A signed receipt: its stored request and the reading of the processor's answer.
struct IssuedReceipt
{
    StoredRequest request;
    IssuedDocument document;
};

// The original fiscal receipt a refund refers to, and the buyer where the processor
// wants one.
struct RefundReference
{
    QString fiscalNumber;
    QString dateTime;
    QString buyerId;
};

// The till session's fiscal side: receipts fiscalized through the outbox, so that no
// request is sent twice and none is lost, and the PIN asked of the cashier when the
// secure element wants it. Failures carry the Bosnian message for the cashier
// (FailureCode::FiscalNotIssued, FiscalRefused, FiscalUnknown).
class Fiscalizer
{
public:
    // Asks the cashier for the secure element's PIN; nothing when they give up.
    using PinAsker = std::function<std::optional<QString>()>;
    // Asks for the original of a refund; nothing when the cashier gives up.
    using RefundAsker =
        std::function<std::optional<RefundReference>(const std::vector<IssuedReceipt> &issued)>;

    Fiscalizer(const QSqlDatabase &db, const FiscalSettings &settings, std::unique_ptr<Port> port);
    ~Fiscalizer();

    void setPinAsker(PinAsker asker) { m_askPin = std::move(asker); }
    void setRefundAsker(RefundAsker asker) { m_askRefund = std::move(asker); }

    // Every unsettled request asked for by its RequestId (but those of the receipt
    // `except`, document and receipt); one the processor never received is sent now, as it
    // was stored. Returns how many stay unsettled (the processor could not be asked).
    int settleUnsettled(std::optional<std::pair<int, int>> except = std::nullopt);

    // The receipt fiscalized, or its earlier answer when it was issued already. Throws
    // Failure, and then the receipt stays open as stored.
    IssuedReceipt fiscalize(int document, int receipt, const QList<printout::SaleLine> &items,
                            PaymentMethod payment, const QString &cashier);

    // A fiscal Copy of the receipt's issued document, for a copy printed later: the same
    // items and payment, referring to the original. Throws Failure when the receipt has no
    // issued document or the copy is not issued.
    IssuedReceipt copyOf(int document, int receipt);
    // The copy printed under a refund: one issued for it and not printed yet (its printout
    // failed), or a new one.
    IssuedReceipt refundCopyOf(int document, int receipt);

    // Before a receipt's lines are deleted: a request it left pending is withdrawn when
    // the processor never received it. Throws Failure when the receipt was issued or its
    // request cannot be settled now.
    void withdraw(int document, int receipt);

    // Issued receipts whose printout was not made (the till stopped after signing).
    std::vector<IssuedReceipt> unprinted() const;
    void markPrinted(const IssuedReceipt &issued) const;

    // The taxes per tax label of the document's issued Normal receipts, refunds subtracted.
    std::map<QString, double> taxTotals(int document) const;

private:
    const ProcessorStatus &currentStatus();
    void unlockSecureElement();
    InvoiceRequest buildRequest(int document, int receipt, const QList<printout::SaleLine> &items,
                                PaymentMethod payment, const QString &cashier);
    Outcome send(const StoredRequest &stored);
    IssuedReceipt settleSent(const StoredRequest &stored, Outcome outcome,
                             const QList<printout::SaleLine> &items);

    QSqlDatabase m_db;
    FiscalSettings m_settings;
    std::unique_ptr<Port> m_port;
    std::optional<ProcessorStatus> m_status;
    PinAsker m_askPin;
    RefundAsker m_askRefund;
    // Kept in memory only, for the processor's next request of it.
    QString m_pin;
};

std::vector<IssuedReceipt> readIssued(const std::vector<StoredRequest> &requests);

// A failure of the fiscal side, whose description is the cashier's message.
bool isFiscalFailure(const Failure &failure);

} // namespace zazo::fiscal
