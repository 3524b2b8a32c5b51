#pragma once

#include "fiscal/fiscalport.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The fiscal requests of the till, kept so that no receipt is lost and none fiscalized
// twice: each request is stored with its RequestId before it is sent, and the processor's
// answer verbatim once it comes. A request whose answer was lost is asked for by its
// RequestId; one still unsettled at start-up, or before the next receipt, is settled first.
namespace zazo::fiscal {

enum class RequestState { Pending, Issued, Refused, Unknown };

// The invoice and transaction types of TaxCore's invoice request.
enum class InvoiceType { Normal = 0, ProForma = 1, Copy = 2, Training = 3, Advance = 4 };
enum class TransactionType { Sale = 0, Refund = 1 };

struct StoredRequest
{
    qint64 id = 0;
    int document = 0; // BrDok and BrBlok of the receipt
    int receipt = 0;
    QString requestId;
    InvoiceType invoiceType = InvoiceType::Normal;
    TransactionType transactionType = TransactionType::Sale;
    QByteArray request;
    RequestState state = RequestState::Pending;
    QByteArray answer;
    bool printed = false;
};

// The outbox's table and index, schema version 9.
QStringList outboxStatements(bool postgres);

// Stores a new request as pending under the writers' lock and returns it with its
// RequestId. Throws Failure, and then nothing was stored and nothing may be sent.
StoredRequest storeRequest(const QSqlDatabase &db, int document, int receipt, InvoiceType type,
                           TransactionType transaction, const QByteArray &request);
// A pending request the processor never received goes out again under the same RequestId
// with the receipt as it stands now.
void replaceRequest(const QSqlDatabase &db, const QString &requestId, const QByteArray &request);

// Keeps what the processor answered: Issued and Refused settle the request with the answer
// verbatim; Unknown marks it to be asked for; NotIssued leaves it pending.
void recordOutcome(const QSqlDatabase &db, const QString &requestId, const Outcome &outcome);
void markPrinted(const QSqlDatabase &db, const QString &requestId);
// An unsettled request the processor never received goes, with the receipt it was for.
void withdrawRequest(const QSqlDatabase &db, const QString &requestId);

// Requests still pending or unknown, oldest first.
std::vector<StoredRequest> unsettledRequests(const QSqlDatabase &db);
// The latest request of a receipt, of any state; copies made later left out.
std::optional<StoredRequest> latestRequest(const QSqlDatabase &db, int document, int receipt);
// Issued requests of a document whose receipt was not printed yet, oldest first.
std::vector<StoredRequest> issuedUnprinted(const QSqlDatabase &db);
// The issued requests, newest first; of one document when given.
std::vector<StoredRequest> issuedRequests(const QSqlDatabase &db, std::optional<int> document = {});
std::optional<StoredRequest> requestById(const QSqlDatabase &db, const QString &requestId);

} // namespace zazo::fiscal
