#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>

// The journal: an append-only chain of entries, one for every change an owner or an
// auditor must be able to trust afterwards (a receipt printed, a document closed, a price
// changed, the stock counters zeroed...). Each entry is written in the same guarded
// transaction as its change, under the writers' lock all tills share, so several tills on
// one database make one chain. An entry's contents are canonical bytes (canonical.h): a
// header of its sequence number, time, till, operator and kind, then the kind's own
// fields; its hash is SHA-256 of the previous entry's hash (32 zero bytes before the first)
// followed by the contents. Changing, dropping or adding an entry breaks every hash after
// it; zazo --verify (verify.h) walks the chain and compares the stored lines with it.
namespace zazo {
class RecordSet;
}

namespace zazo::journal {

namespace kind {
inline constexpr QStringView start = u"pocetak";
inline constexpr QStringView receiptPrinted = u"racun";
inline constexpr QStringView receiptCancelled = u"racun_otkazan";
inline constexpr QStringView lineCorrected = u"stavka_ispravljena";
inline constexpr QStringView documentClosed = u"dokument_zakljucen";
inline constexpr QStringView articleAdded = u"artikal_dodan";
inline constexpr QStringView articleChanged = u"artikal_izmijenjen";
inline constexpr QStringView articleDeleted = u"artikal_obrisan";
inline constexpr QStringView intakeZeroed = u"zaduzenje_nulirano";
inline constexpr QStringView countedZeroed = u"inventura_nulirana";
inline constexpr QStringView soldRecomputed = u"promet_preracunat";
inline constexpr QStringView import = u"uvoz";
inline constexpr QStringView sellerChanged = u"prodavac_izmijenjen";
inline constexpr QStringView managerSignIn = u"prijava_menadzera";
inline constexpr QStringView pinRefused = u"pin_odbijen";
} // namespace kind

// The entry's own fields, one "name=value" line each: a text is escaped (canonical.h), bytes
// go as they are (a record, a digest, a number).
class Body
{
public:
    Body &field(const char *name, const QByteArray &value);
    Body &field(const char *name, const QString &value);
    Body &number(const char *name, qint64 value);
    Body &append(const Body &fields);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The operator entries are written for when the change carries none of its own: the one
// signed in at the till, or the manager who opened a back-office window.
void setOperator(const QString &name);
QString currentOperator();
// The till's name in the entries: the setting journal/till, else the machine's host name.
QString tillName();

// Appends an entry; the caller holds a TransactionGuard and commits it with its change.
void append(const QSqlDatabase &db, QStringView kind, const Body &body,
            const QString &operatorName = currentOperator());

// The newest entry, which the next one chains onto: its number, 0 for an empty chain, and
// its hash.
struct Head
{
    qint64 seq = 0;
    QByteArray hash;
};
// The head read along with a query of the caller's own, under the writers' lock, saving an
// entry written for every line its own read: subqueries for the query's select list,
// named JournalSeq and JournalHash, and the head a row of them gives.
QString headColumns();
Head headOf(const RecordSet &row);
Head readHead(const QSqlDatabase &db);
// An entry appended after the head read under the same lock, no entry written since.
void appendAfter(const QSqlDatabase &db, const Head &head, QStringView kind, const Body &body,
                 const QString &operatorName);
// The hash of the newest entry, 64 hex digits; empty when the chain is empty.
QString headHash(const QSqlDatabase &db);

// The table and the chain's first entry: it digests every closed document's lines, so a
// database made before the journal has them covered from the start. Runs inside the
// schema's transaction; a journal that is there already stays as it is.
void createJournal(const QSqlDatabase &db);

// Each of these reads what it records from the database, so the entry holds the values
// the database stores.
// In a transaction of its own, after the receipt's printout was written: its lines,
// payment and total, and the fiscal device's answer verbatim when there is one.
void recordReceiptPrinted(const QSqlDatabase &db, int document, int receipt,
                          const QByteArray &fiscalAnswer);
// Inside the caller's transaction, before the lines go: the lines deleted (nothing is
// written for a receipt without lines).
void recordReceiptCancelled(const QSqlDatabase &db, const QString &document,
                            const QString &receipt);
struct LineCorrection
{
    int document = 0;
    int receipt = 0;
    int line = 0;
    QString code;
    QVariant quantityBefore, amountBefore, quantityAfter, amountAfter;
    QString operatorName;
};
// The head is read in the same transaction before the line changed (headColumns).
void recordLineCorrected(const QSqlDatabase &db, const LineCorrection &correction,
                         const Head &head);
// Inside the closing's transaction, once its lines are marked: the totals per rate, the
// receipt count and the digest of the lines.
void recordDocumentClosed(const QSqlDatabase &db, const QString &document);
// An article's code, name, unit, prices and rate before and after (an empty side for an
// article added or deleted), written only when one of code, prices or rate changed or the
// article came or went. Inside the caller's transaction; empty for no article of the code.
QByteArray articleState(const QSqlDatabase &db, const QString &code);
void recordArticle(const QSqlDatabase &db, QStringView kind, const QByteArray &before,
                   const QByteArray &after);
// Before a zeroing, inside its transaction: every article's value of the column that is
// not zero yet, so the owner can see what was there. Returns how many there are.
int recordZeroing(const QSqlDatabase &db, QStringView kind, const QString &column);
// After a recompute, inside its transaction: the sold quantities' sum before and after.
void recordRecompute(const QSqlDatabase &db, const QVariant &soldBefore);
QVariant soldSum(const QSqlDatabase &db);
// After an import, inside its transaction: what it brought, and the digest of every closed
// document as it now stands (the lines before it are gone).
void recordImport(const QSqlDatabase &db, const QString &summary);
// The seller row '1' as it stands, for the entry of a change to it.
QByteArray sellerState(const QSqlDatabase &db);
void recordSellerChanged(const QSqlDatabase &db, const QByteArray &before);
// In a transaction of their own.
void recordManagerSignIn(const QSqlDatabase &db, const QString &window);
void recordPinRefused(const QSqlDatabase &db, const QString &window, int attempt);

// The documents with a closed line, each with its line count and the digest of its lines
// (every column, Odobren too, in the order of receipt and line): calls found for each,
// reading the lines in one pass.
using DocumentFound = std::function<void(int document, qint64 lines, const QByteArray &digest)>;
void digestClosedDocuments(const QSqlDatabase &db, const DocumentFound &found);

} // namespace zazo::journal
