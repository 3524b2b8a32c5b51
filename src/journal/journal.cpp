/*
 * Keeps a chained journal in the table zazo_journal: an entry's hash covers the hash before it and
 * its own contents, so a later change to an entry shows when the chain is computed again. The
 * record functions gather rows into a Body of name=value lines and hand it to append, which reads
 * the newest entry and lets appendAfter number, hash and insert the next. No other entry may come
 * between that read and the insert. Where an entry holds a state from before a change, that state
 * has to be read before the change is made.
 */
#include "journal/journal.h"

#include "data/articlekey.h"
#include "data/dialect.h"
#include "data/recordset.h"
#include "data/rowreader.h"
#include "data/settings.h"
#include "data/transactionguard.h"
#include "journal/canonical.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMap>
#include <QSettings>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace zazo::journal {

namespace {

// One name for the whole process, created on first use and empty until setOperator is called.
QString &operatorSlot()
{
    static QString name;
    return name;
}

// Keeps the column order of the query, which the position constants and the record functions rely
// on.
QVariantList rowValues(const RowReader &row)
{
    QVariantList values;
    values.reserve(row.columnCount());
    for (int column = 0; column < row.columnCount(); ++column)
        values << row.value(column);
    return values;
}

// The fixed order makes digests repeatable and brings a document's lines together, which the
// grouping in digestClosedDocuments and the receipt count in recordDocumentClosed need. The
// condition goes in as SQL, with its values bound separately.
QString linesOf(const QString &condition)
{
    return u"SELECT "_s + lineColumns + u" FROM Stavke WHERE " + condition +
           u" ORDER BY BrDok, BrBlok, BrStavka";
}

QString receiptCondition()
{
    return dialect::numberEqualsText(u"BrDok") + u" AND " + dialect::numberEqualsText(u"BrBlok");
}

// Must follow the order of receiptCondition: the document's parameters first, then the receipt's.
QVariantList receiptParams(const QString &document, const QString &receipt)
{
    return dialect::numberEqualsTextParams(document) + dialect::numberEqualsTextParams(receipt);
}

// The payment flags' names, in the order of lineColumns from firstPaymentColumn on.
constexpr std::array paymentNames{"gotovina", "kartica", "cek", "virman"};

// The first flag equal to 1 names the payment: with column 12 at 0 and column 13 at 1 the result
// is kartica. With no flag set it is nema.
QByteArray paymentOf(const QVariantList &line)
{
    for (size_t kind = 0; kind < paymentNames.size(); ++kind)
        if (line.value(firstPaymentColumn + int(kind)).toInt() == 1)
            return paymentNames[kind];
    return "nema";
}

// An empty text binds as Null unless it has its own (empty) data.
QString nonNull(const QString &text)
{
    return text.isNull() ? u""_s : text;
}

// Positions in lineColumns, counted from 0: CijenaSaPDV, StopaPDV and BrBlok. They must move with
// any change to that list.
constexpr int amountColumn = 8;
constexpr int rateColumn = 9;
constexpr int receiptColumn = 1;

} // namespace

// Writes the bytes as they are. A value that may hold a line feed must come escaped or led by its
// length, or a reader could take the rest of it for another field.
Body &Body::field(const char *name, const QByteArray &value)
{
    m_bytes += name;
    m_bytes += '=';
    m_bytes += value;
    m_bytes += '\n';
    return *this;
}

Body &Body::field(const char *name, const QString &value)
{
    return field(name, escaped(value.toUtf8()));
}

Body &Body::append(const Body &fields)
{
    m_bytes += fields.m_bytes;
    return *this;
}

Body &Body::number(const char *name, qint64 value)
{
    return field(name, QByteArray::number(value));
}

void setOperator(const QString &name)
{
    operatorSlot() = name;
}

QString currentOperator()
{
    return operatorSlot();
}

// The setting wins; without it the machine's host name stands for the till.
QString tillName()
{
    const QString configured = AppSettings::store().value(u"journal/till"_s).toString();
    return configured.isEmpty() ? QSysInfo::machineHostName() : configured;
}

// Two scalar subqueries, so that a statement reading other columns can bring the head along. On an
// empty journal they give Null while the row itself still comes, which is what headOf tests.
QString headColumns()
{
    return u"(SELECT seq FROM zazo_journal ORDER BY seq DESC LIMIT 1) AS JournalSeq, (SELECT hash "
           u"FROM zazo_journal ORDER BY seq DESC LIMIT 1) AS JournalHash"_s;
}

// The hash is stored as hex and turned back into raw bytes here, since appendAfter feeds raw bytes
// to the next hash.
Head headOf(const RecordSet &row)
{
    if (row.isNull(u"JournalSeq"_s))
        return {};
    return {row.value(u"JournalSeq"_s).toLongLong(),
            QByteArray::fromHex(row.text(u"JournalHash"_s).toLatin1())};
}

Head readHead(const QSqlDatabase &db)
{
    return headOf(RecordSet::openKept(db, u"SELECT "_s + headColumns()));
}

void append(const QSqlDatabase &db, QStringView kind, const Body &body, const QString &operatorName)
{
    appendAfter(db, readHead(db), kind, body, operatorName);
}

// The head must be the newest entry when the insert runs: an older one gives a seq already taken,
// which the primary key refuses.
void appendAfter(const QSqlDatabase &db, const Head &head, QStringView kind, const Body &body,
                 const QString &operatorName)
{
    const qint64 seq = head.seq + 1;
    // The first entry has no predecessor and hashes 32 zero bytes in its place, the length of a
    // SHA-256.
    const QByteArray previous = head.seq == 0 ? QByteArray(32, '\0') : head.hash;
    const QDateTime now = QDateTime::currentDateTime();
    // Fixing the offset makes the text carry it, as in 10:15:30.123+02:00; a plain local time
    // would be written without one.
    const QString time = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
    const QString till = tillName();
    Body contents;
    // These fields stand inside the hashed bytes, so the hash covers the number, time, till,
    // operator and kind as well as the body.
    contents.number("seq", seq)
        .field("time", time)
        .field("till", till)
        .field("operator", operatorName)
        .field("kind", kind.toString());
    const QByteArray bytes = contents.bytes() + body.bytes();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    hash.addData(bytes);
    // The very bytes that were hashed go into contents, so the hash can be computed again from
    // this row and the hash of the one before.
    executeKept(db,
                u"INSERT INTO zazo_journal (seq, written_at, till, operator_name, kind, contents, "
                u"hash) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {seq, time, nonNull(till), nonNull(operatorName), kind.toString(), bytes,
                 QString::fromLatin1(hash.result().toHex())});
}

// Gives the hash as stored, in hex, or an empty text for an empty journal.
QString headHash(const QSqlDatabase &db)
{
    const RecordSet head =
        RecordSet::open(db, u"SELECT hash FROM zazo_journal ORDER BY seq DESC LIMIT 1"_s);
    return head.recordCount() == 0 ? QString() : head.text(u"hash"_s);
}

// Reads the lines in document order and reports a document once the next begins: lines of 7, 7 and
// 9 give found(7, 2, ...) and then found(9, 1, ...). One line with Odobren = '1' brings in every
// line of its document.
void digestClosedDocuments(const QSqlDatabase &db, const DocumentFound &found)
{
    RowReader lines(db, linesOf(u"BrDok IN (SELECT BrDok FROM Stavke WHERE Odobren = '1')"_s), {},
                    RowReader::Rows::Ahead);
    std::optional<int> document;
    qint64 count = 0;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Also runs before the first document, where it only resets; the last document is reported by
    // the call after the loop.
    const auto finish = [&] {
        if (document)
            found(*document, count, digest.result().toHex());
        digest.reset();
        count = 0;
    };
    while (lines.next()) {
        const QVariantList values = rowValues(lines);
        const int number = values.constFirst().toInt();
        // An empty optional differs from every number, so the first line opens a group even for
        // document 0.
        if (document != number) {
            finish();
            document = number;
        }
        ++count;
        digest.addData(QByteArray(documentRecord(values) + '\n'));
    }
    finish();
}

namespace {

// Every closed document's digest, one "closed=" field each.
Body closedDocumentsBody(const QSqlDatabase &db)
{
    // The count stands ahead of the closed fields but is known only after the scan, so those are
    // gathered in a body of their own.
    Body closed;
    qint64 documents = 0;
    digestClosedDocuments(db, [&](int document, qint64 lines, const QByteArray &digest) {
        ++documents;
        closed.field("closed", QByteArray::number(document) + '\t' + QByteArray::number(lines) +
                                   '\t' + digest);
    });
    Body body;
    body.number("documents", documents).append(closed);
    return body;
}

} // namespace

// Can run again on a database that has the journal: the table and triggers are kept or replaced,
// and a start entry goes only into an empty table. That entry lists the digests of the documents
// already closed, the state the chain begins from.
void createJournal(const QSqlDatabase &db)
{
    const bool postgres = dialect::engineOf(db) == Engine::Postgres;
    // On SQLite the sequence number is the row's own key (INTEGER PRIMARY KEY).
    runStatement(db, u"CREATE TABLE IF NOT EXISTS zazo_journal (seq "_s +
                         (postgres ? u"BIGINT"_s : u"INTEGER"_s) +
                         u" PRIMARY KEY, written_at TEXT NOT NULL, till TEXT NOT NULL, "
                         u"operator_name TEXT NOT NULL, kind TEXT NOT NULL, contents " +
                         (postgres ? u"BYTEA"_s : u"BLOB"_s) + u" NOT NULL, hash TEXT NOT NULL)");
    // The program itself never changes or deletes an entry; a statement that tries is refused.
    if (postgres) {
        // The function comes first because the trigger below names it.
        runStatement(db, u"CREATE OR REPLACE FUNCTION zazo_journal_append_only() RETURNS trigger "
                         u"LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'zazo_journal is "
                         u"append-only'; END $$"_s);
        runStatement(
            db, u"CREATE OR REPLACE TRIGGER zazo_journal_append_only BEFORE UPDATE OR DELETE ON "
                u"zazo_journal FOR EACH ROW EXECUTE FUNCTION zazo_journal_append_only()"_s);
    } else {
        // A SQLite trigger takes a single event, so updates and deletes need one each.
        for (const QString &event : {u"UPDATE"_s, u"DELETE"_s})
            runStatement(db, u"CREATE TRIGGER IF NOT EXISTS zazo_journal_no_"_s + event.toLower() +
                                 u" BEFORE " + event +
                                 u" ON zazo_journal BEGIN SELECT RAISE(ABORT, 'zazo_journal is "
                                 u"append-only'); END");
    }
    // A file taken back to an older layout by hand may keep its chain: it goes on.
    if (RecordSet::open(db, u"SELECT seq FROM zazo_journal LIMIT 1"_s).recordCount() == 0)
        append(db, kind::start, closedDocumentsBody(db), QString());
}

void recordReceiptPrinted(const QSqlDatabase &db, int document, int receipt,
                          const QByteArray &fiscalAnswer)
{
    // Spans the reading of the lines and the insert, so the entry and the lines it describes
    // belong to one transaction.
    TransactionGuard transaction(db);
    RowReader lines(db, linesOf(u"BrDok = ? AND BrBlok = ?"_s), {document, receipt},
                    RowReader::Rows::Few);
    Body body;
    body.number("document", document).number("receipt", receipt);
    qint64 count = 0;
    double total = 0;
    QByteArray payment = "nema";
    QString operatorName;
    while (lines.next()) {
        const QVariantList values = rowValues(lines);
        if (count++ == 0) {
            // Payment and operator come from the first line and stand for the whole receipt.
            payment = paymentOf(values);
            operatorName = values.value(10).toString();
        }
        // Adds doubles in line order, and valueText writes the exact result: 0.1 and 0.2 give
        // 0.30000000000000004. Computing the total again needs the same order to give the same
        // text.
        total += values.value(amountColumn).toDouble();
        body.field("line", receiptRecord(values));
    }
    body.number("lines", count).field("total", valueText(total)).field("payment", payment);
    // The answer goes in raw, so its byte count leads it and tells a reader where it ends: hello
    // is written as 5:hello.
    if (!fiscalAnswer.isEmpty())
        body.field("fiscal", QByteArray::number(fiscalAnswer.size()) + ':' + fiscalAnswer);
    append(db, kind::receiptPrinted, body, operatorName);
    transaction.commit();
}

// Reads the lines from Stavke, so it must run while they are still there; when none are found no
// entry is written. It opens no transaction itself, unlike recordReceiptPrinted.
void recordReceiptCancelled(const QSqlDatabase &db, const QString &document, const QString &receipt)
{
    RowReader lines(db, linesOf(receiptCondition()), receiptParams(document, receipt),
                    RowReader::Rows::Few);
    Body body;
    qint64 count = 0;
    QString operatorName;
    while (lines.next()) {
        const QVariantList values = rowValues(lines);
        if (count++ == 0) {
            // The numbers are taken from the first row, as the database holds them, and not from
            // the texts passed in.
            body.field("document", valueText(values.value(0)))
                .field("receipt", valueText(values.value(receiptColumn)));
            operatorName = values.value(10).toString();
        }
        body.field("line", receiptRecord(values));
    }
    if (count == 0)
        return;
    body.number("lines", count);
    append(db, kind::receiptCancelled, body, operatorName);
}

// Takes a head the caller has already read, which saves a query here; nothing may be appended
// between that read and this call.
void recordLineCorrected(const QSqlDatabase &db, const LineCorrection &correction, const Head &head)
{
    Body body;
    body.number("document", correction.document)
        .number("receipt", correction.receipt)
        .number("line", correction.line)
        .field("code", correction.code)
        .field("before",
               valueText(correction.quantityBefore) + '\t' + valueText(correction.amountBefore))
        .field("after",
               valueText(correction.quantityAfter) + '\t' + valueText(correction.amountAfter));
    appendAfter(db, head, kind::lineCorrected, body, correction.operatorName);
}

void recordDocumentClosed(const QSqlDatabase &db, const QString &document)
{
    RowReader lines(db, linesOf(dialect::numberEqualsText(u"BrDok")),
                    dialect::numberEqualsTextParams(document), RowReader::Rows::Ahead);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // QMap sorts by rate, so the rate fields come out in ascending order whatever the order of the
    // lines.
    QMap<double, double> totalPerRate;
    QVariant number;
    QVariant lastReceipt;
    qint64 receipts = 0;
    qint64 count = 0;
    while (lines.next()) {
        const QVariantList values = rowValues(lines);
        number = values.constFirst();
        // A receipt counts when its number changes: 1, 1, 2 makes two. The test of count covers
        // the first line, when lastReceipt holds nothing yet.
        if (count++ == 0 || values.value(receiptColumn) != lastReceipt)
            ++receipts;
        lastReceipt = values.value(receiptColumn);
        totalPerRate[values.value(rateColumn).toDouble()] += values.value(amountColumn).toDouble();
        // The same bytes in the same order as in digestClosedDocuments, so this digest can be
        // compared with a closed field of the same document.
        digest.addData(QByteArray(documentRecord(values) + '\n'));
    }
    if (count == 0)
        return;
    Body body;
    body.field("document", valueText(number)).number("receipts", receipts).number("lines", count);
    for (auto rate = totalPerRate.cbegin(); rate != totalPerRate.cend(); ++rate)
        body.field("rate", valueText(rate.key()) + '\t' + valueText(rate.value()));
    body.field("digest", digest.result().toHex());
    append(db, kind::documentClosed, body);
}

// An article that is not found gives an empty state, which recordArticle leaves out of its entry.
// The column order matters there too, as the first four are compared.
QByteArray articleState(const QSqlDatabase &db, const QString &code)
{
    RowReader article(db,
                      u"SELECT SifArt, CijenaSaPDV, CijenaBezPDV, StopaPDV, NazArt, JedMjere FROM "
                      u"Artikal WHERE SifArtKljuc = ?"_s,
                      {codeKey(code)}, RowReader::Rows::Few);
    if (!article.next())
        return {};
    return record(rowValues(article));
}

void recordArticle(const QSqlDatabase &db, QStringView kind, const QByteArray &before,
                   const QByteArray &after)
{
    // Code, the two prices and the rate lead the state; the name and unit follow.
    constexpr int tracked = 4;
    // Tabs inside a text are escaped, so the split yields whole columns. A change to the name or
    // unit alone writes no entry, while kinds other than articleChanged are written without this
    // test.
    if (kind == kind::articleChanged &&
        before.split('\t').mid(0, tracked) == after.split('\t').mid(0, tracked))
        return;
    Body body;
    if (!before.isEmpty())
        body.field("before", before);
    if (!after.isEmpty())
        body.field("after", after);
    append(db, kind, body);
}

// Must run before the column is zeroed, since it records the old values. The column goes into the
// SQL as text because a name cannot be a bound parameter. With nothing to zero, an entry is still
// written with articles=0.
int recordZeroing(const QSqlDatabase &db, QStringView kind, const QString &column)
{
    RowReader values(db,
                     u"SELECT SifArt, "_s + column + u" FROM Artikal WHERE " + column +
                         u" IS NOT NULL AND " + column + u" <> 0 ORDER BY id",
                     {}, RowReader::Rows::Ahead);
    Body body;
    int count = 0;
    while (values.next()) {
        ++count;
        body.field("was", record(rowValues(values)));
    }
    body.number("articles", count);
    append(db, kind, body);
    return count;
}

// With no rows, or no Promet set in them, SQL sums to Null, which valueText writes as \N.
QVariant soldSum(const QSqlDatabase &db)
{
    return RecordSet::open(db, u"SELECT SUM(Promet) AS Sold FROM Artikal"_s).value(u"Sold"_s);
}

// Call it after the recompute, with a soldBefore taken from soldSum ahead of it: the second sum is
// read here.
void recordRecompute(const QSqlDatabase &db, const QVariant &soldBefore)
{
    Body body;
    body.field("before", valueText(soldBefore)).field("after", valueText(soldSum(db)));
    append(db, kind::soldRecomputed, body);
}

// The digests are read at the time of the call, so it belongs after the import has written its
// rows.
void recordImport(const QSqlDatabase &db, const QString &summary)
{
    Body body;
    body.field("summary", summary).append(closedDocumentsBody(db));
    append(db, kind::import, body);
}

QByteArray sellerState(const QSqlDatabase &db)
{
    RowReader seller(db,
                     u"SELECT Sifra, Naziv, Mjesto, Adresa, PDVBroj, NemaPDV FROM Prodavac WHERE "
                     u"Sifra = '1'"_s,
                     {}, RowReader::Rows::Few);
    return seller.next() ? record(rowValues(seller)) : QByteArray();
}

// The caller takes before from sellerState ahead of the change; the new state is read here, so the
// change must already be made.
void recordSellerChanged(const QSqlDatabase &db, const QByteArray &before)
{
    Body body;
    body.field("before", before).field("after", sellerState(db));
    append(db, kind::sellerChanged, body);
}

namespace {

// Opens its own transaction so that reading the head and inserting the next entry go together.
void recordAccess(const QSqlDatabase &db, QStringView kind, const Body &body)
{
    TransactionGuard transaction(db);
    append(db, kind, body);
    transaction.commit();
}

} // namespace

void recordManagerSignIn(const QSqlDatabase &db, const QString &window)
{
    recordAccess(db, kind::managerSignIn, Body().field("window", window));
}

// The entry holds the window and the attempt number, not the PIN that was typed.
void recordPinRefused(const QSqlDatabase &db, const QString &window, int attempt)
{
    recordAccess(db, kind::pinRefused, Body().field("window", window).number("attempt", attempt));
}

} // namespace zazo::journal
