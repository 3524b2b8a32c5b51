/*
 * Checks the journal in two passes over one database snapshot, and writes it out as JSON Lines.
 * walkChain goes through the entries in order, tests them against the hash before, stops at the
 * first break, and collects what the stored lines should digest to: one Expected per printed
 * receipt and per closed document. compareLines then reads Stavke, builds the same digests from
 * the rows and matches them, so it needs the maps walkChain filled. Both hand their findings to
 * report, which keeps the one of the lowest entry number for the verdict. The export reads the
 * same entries but tests none of them.
 */
#include "journal/verify.h"

#include "data/dialect.h"
#include "data/failure.h"
#include "data/rowreader.h"
#include "data/transactionguard.h"
#include "journal/canonical.h"
#include "journal/journal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <limits>
#include <map>

using namespace Qt::StringLiterals;

namespace zazo::journal {

namespace {

// An entry's fields in the order written, up to a fiscal answer, whose raw bytes end it.
struct EntryFields
{
    // A list rather than a map, because a name may repeat: a printed receipt has a "line" field
    // for every line, a start or import entry a "closed" field for every document.
    QList<std::pair<QByteArray, QByteArray>> fields;

    // Cuts the contents at newlines and each line at its first '=', so a value may hold more of
    // them: seq=7 followed by kind=racun gives (seq, 7) and (kind, racun). Values stay escaped, as
    // they were written. Empty contents give no fields.
    explicit EntryFields(const QByteArray &contents)
    {
        qsizetype start = 0;
        while (start < contents.size()) {
            // Tested only where a line starts. The raw answer may hold newlines and '=' signs of
            // its own; cut up like the rest, it could add false fields, such as one more "line".
            if (contents.sliced(start).startsWith("fiscal="))
                break;
            qsizetype end = contents.indexOf('\n', start);
            if (end < 0)
                end = contents.size();
            const QByteArray line = contents.sliced(start, end - start);
            const qsizetype equals = line.indexOf('=');
            fields.emplaceBack(line.left(equals), equals < 0 ? QByteArray() : line.mid(equals + 1));
            start = end + 1;
        }
    }
    // The first field of the name counts. An absent field and an empty one look the same to the
    // caller: both give an empty array.
    QByteArray value(QByteArrayView name) const
    {
        for (const auto &[fieldName, fieldValue] : fields)
            if (fieldName == name)
                return fieldValue;
        return {};
    }
    // Keeps the order written, which digestOf depends on: the same records in another order give
    // another digest.
    QList<QByteArray> values(QByteArrayView name) const
    {
        QList<QByteArray> found;
        for (const auto &[fieldName, fieldValue] : fields)
            if (fieldName == name)
                found << fieldValue;
        return found;
    }
};

// Packs both numbers into one hash key that can be taken apart again: document 3, receipt 12 gives
// 3 * 65536 + 12 = 196620, and 196620 / 65536 = 3, 196620 % 65536 = 12. This holds for receipt
// numbers from 0 to 65535; compareLines relies on it to name a receipt whose lines are gone.
qint64 receiptKey(qint64 document, qint64 receipt)
{
    return document * 65536 + receipt;
}

// For messages only: shown in this machine's time zone. Text that is not an ISO time gives an
// empty string.
QString time(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs)
        .toLocalTime()
        .toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

// What an entry concerns, as the message names it.
QString concernOf(const EntryFields &entry)
{
    const QByteArray kind = entry.value("kind");
    const QString document = QString::fromUtf8(entry.value("document"));
    if (kind == kind::receiptPrinted.toLatin1() || kind == kind::receiptCancelled.toLatin1() ||
        kind == kind::lineCorrected.toLatin1())
        return u"račun "_s + QString::fromUtf8(entry.value("receipt")) + u" dokumenta " + document;
    if (kind == kind::documentClosed.toLatin1())
        return u"zaključenje dokumenta "_s + document;
    return u"zapis vrste "_s + QString::fromUtf8(kind);
}

// What the stored lines must digest to according to one entry. seq is that entry's number, which
// ranks and names the problem; seen is set once the comparison has met the receipt or document, so
// those left unset have no stored lines.
struct Expected
{
    qint64 seq = 0;
    QByteArray digest;
    qint64 lines = 0;
    bool seen = false;
};

// The default number is the highest there is, so whatever is reported first replaces it. An empty
// text means no problem was found.
struct Problem
{
    qint64 seq = std::numeric_limits<qint64>::max();
    QString text;
};

// Every record is followed by a newline, exactly as compareLines feeds its running digests; a
// change to one must be made to the other, or untouched receipts stop matching. An empty list
// gives the SHA-256 of no input.
QByteArray digestOf(const QList<QByteArray> &records)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QByteArray &record : records) {
        digest.addData(record);
        digest.addData("\n");
    }
    return digest.result().toHex();
}

// One snapshot of the database for the whole check, rolled back at the end.
class ReadSnapshot
{
public:
    // Under Postgres' default isolation every statement sees what was committed before it, so a
    // receipt printed between the two passes would have lines but no entry. Repeatable read makes
    // all statements see one state.
    explicit ReadSnapshot(const QSqlDatabase &db)
        : m_db(db)
    {
        runStatement(db, dialect::engineOf(db) == Engine::Postgres
                             ? u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s
                             : u"BEGIN"_s);
    }
    // A Failure is caught here because an exception leaving a destructor ends the program.
    ~ReadSnapshot()
    {
        try {
            runStatement(m_db, u"ROLLBACK"_s);
        } catch (const Failure &) {
            // The connection is gone; so is the snapshot.
        }
    }
    // A copy would roll back a second time, when the transaction is already over.
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    QSqlDatabase m_db;
};

// Reads one receipt's lines again as canonical records, in line order. Called only for a receipt
// whose digest did not match, to find the line to name; it runs inside the same snapshot, so it
// sees the rows that were digested.
QList<QByteArray> currentReceiptRecords(const QSqlDatabase &db, qint64 document, qint64 receipt)
{
    RowReader lines(db,
                    u"SELECT "_s + lineColumns +
                        u" FROM Stavke WHERE BrDok = ? AND BrBlok = ? ORDER BY BrStavka",
                    {document, receipt}, RowReader::Rows::Few);
    QList<QByteArray> records;
    while (lines.next()) {
        QVariantList values;
        for (int column = 0; column < lines.columnCount(); ++column)
            values << lines.value(column);
        records << receiptRecord(values);
    }
    return records;
}

// The line number is the third tab-separated field of a record. A record with fewer fields gives
// an empty array, which toInt turns into 0.
QByteArray lineNumberOf(const QByteArray &record)
{
    return record.split('\t').value(2);
}

// Which line of the receipt differs from its entry: the first changed, deleted or added.
QString lineDifference(const QList<QByteArray> &entered, const QList<QByteArray> &stored)
{
    if (stored.isEmpty())
        return u"sve stavke su obrisane"_s;
    // Ordered by line number, so that begin() below is the lowest added line.
    std::map<int, QByteArray> now;
    for (const QByteArray &record : stored)
        now[lineNumberOf(record).toInt()] = record;
    for (const QByteArray &record : entered) {
        const int line = lineNumberOf(record).toInt();
        const auto found = now.find(line);
        if (found == now.end())
            return u"stavka "_s + QString::number(line) + u" je obrisana";
        if (found->second != record)
            return u"stavka "_s + QString::number(line) + u" je izmijenjena";
        now.erase(found);
    }
    if (!now.empty())
        return u"stavka "_s + QString::number(now.begin()->first) + u" je dodana";
    // Reached when the digests differ though no single line does, for example when two stored rows
    // share a line number and the map kept only the later one.
    return u"stavke su izmijenjene"_s;
}

// Holds the state of a single check: run() is meant to be called once, as the counters and maps
// are not reset at its start.
class Check
{
public:
    explicit Check(const QSqlDatabase &db)
        : m_db(db)
    {}

    Verdict run()
    {
        // Declared first, so it outlives the readers of both passes and rolls back after they are
        // closed.
        const ReadSnapshot snapshot(m_db);
        walkChain();
        if (m_entries == 0)
            return {false, u"NEISPRAVNO: dnevnik je prazan, nema ni početnog zapisa."_s};
        // Runs after a broken chain too: the entries before the break have set their expectations,
        // and a mismatch with one of them has a lower number than the break and so becomes the
        // verdict.
        compareLines();
        if (!m_problem.text.isEmpty())
            return {false, u"NEISPRAVNO: "_s + m_problem.text};
        return {true, u"ispravno: "_s + QString::number(m_entries) + u" zapisa, od " +
                          time(m_firstTime) + u" do " + time(m_lastTime) + u"; provjereno " +
                          QString::number(m_receipts.size()) + u" računa i " +
                          QString::number(m_documents.size()) + u" zaključenih dokumenata."};
    }

private:
    // Strictly lower, so of two problems of the same entry the first reported stays: after reports
    // for entries 12, 7 and 7 the second one stands.
    void report(qint64 seq, const QString &text)
    {
        if (seq < m_problem.seq)
            m_problem = {seq, text};
    }

    void walkChain()
    {
        RowReader entries(m_db,
                          u"SELECT seq, written_at, till, operator_name, kind, contents, hash "
                          u"FROM zazo_journal ORDER BY seq"_s,
                          {}, RowReader::Rows::Ahead);
        // The chain is hashed over raw bytes, not hex digits: 32 bytes of the previous hash, then
        // the contents.
        QByteArray previous(32, '\0');
        qint64 expectedSeq = 1;
        while (entries.next()) {
            const qint64 seq = entries.value(0).toLongLong();
            const QByteArray contents = entries.value(5).toByteArray();
            const EntryFields entry(contents);
            // Numbers run from 1 without gaps. With entries 1, 2 and 4, expectedSeq is 3 when 4
            // arrives, and the gap is reported under 3, the missing number. Nothing later can be
            // tested, since entry 4 was hashed onto the missing one.
            if (seq != expectedSeq) {
                // The hint is built before report is entered. This order matters, because
                // missingReceiptHint clears m_problem when it is done.
                report(expectedSeq, u"lanac je prekinut: zapis br. "_s +
                                        QString::number(expectedSeq) + u" nedostaje (poslije br. " +
                                        QString::number(expectedSeq - 1) + u" slijedi br. " +
                                        QString::number(seq) + u")" + missingReceiptHint());
                return;
            }
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(previous);
            hash.addData(contents);
            const QByteArray stored = entries.value(6).toString().toLatin1();
            // The hash covers only the contents, while the table repeats the header in columns of
            // its own. Comparing the two catches a column changed by itself, such as another
            // operator name over untouched contents. The columns are escaped first, to have the
            // form the contents use.
            const bool headerMatches =
                entry.value("seq") == QByteArray::number(seq) &&
                entry.value("time") == escaped(entries.value(1).toString().toUtf8()) &&
                entry.value("till") == escaped(entries.value(2).toString().toUtf8()) &&
                entry.value("operator") == escaped(entries.value(3).toString().toUtf8()) &&
                entry.value("kind") == escaped(entries.value(4).toString().toUtf8());
            if (hash.result().toHex() != stored || !headerMatches) {
                report(seq, u"lanac je prekinut kod zapisa br. "_s + QString::number(seq) + u" (" +
                                concernOf(entry) + u", " + time(entries.value(1).toString()) +
                                u"): zapis je izmijenjen, njegov hash se ne slaže s lancem.");
                return;
            }
            // Equal to the computed hash at this point, so the next link starts from a tested
            // value.
            previous = QByteArray::fromHex(stored);
            if (m_entries++ == 0)
                m_firstTime = entries.value(1).toString();
            m_lastTime = entries.value(1).toString();
            expectFrom(seq, entry);
            ++expectedSeq;
        }
    }

    // Turns an entry that passed into expectations for compareLines. A later entry for the same
    // receipt or document replaces the earlier one, so the lines are held to the latest. Kinds not
    // named here set no expectation; they count as links of the chain only.
    void expectFrom(qint64 seq, const EntryFields &entry)
    {
        const QByteArray kind = entry.value("kind");
        if (kind == kind::start.toLatin1() || kind == kind::import.toLatin1()) {
            // What was there before is gone or was never journaled: the entry's digests of
            // the closed documents are the new starting point.
            m_receipts.clear();
            m_documents.clear();
            m_startedDocuments.clear();
            // A "closed" value is document, line count and digest, separated by tabs: 12, 340 and
            // a digest make m_documents[12] = {seq, digest, 340}. Mind that Expected takes the
            // digest before the count.
            for (const QByteArray &closed : entry.values("closed")) {
                const QList<QByteArray> parts = closed.split('\t');
                m_startedDocuments.insert(parts.value(0).toLongLong());
                m_documents[parts.value(0).toLongLong()] = {seq, parts.value(2),
                                                            parts.value(1).toLongLong()};
            }
        } else if (kind == kind::receiptPrinted.toLatin1()) {
            const QList<QByteArray> records = entry.values("line");
            m_receipts[receiptKey(entry.value("document").toLongLong(),
                                  entry.value("receipt").toLongLong())] = {seq, digestOf(records),
                                                                           records.size()};
        } else if (kind == kind::documentClosed.toLatin1()) {
            m_documents[entry.value("document").toLongLong()] = {seq, entry.value("digest"),
                                                                 entry.value("lines").toLongLong()};
        }
    }

    // One pass over the lines, grouped by document and receipt as they come. The sorting is
    // essential: it keeps each group together and feeds the digests in the order the entries used.
    void compareLines()
    {
        RowReader lines(
            m_db, u"SELECT "_s + lineColumns + u" FROM Stavke ORDER BY BrDok, BrBlok, BrStavka", {},
            RowReader::Rows::Ahead);
        // Empty until the first row. An empty optional differs from every number, so the first row
        // goes through the same "group ended" steps as the others, and these do nothing without a
        // previous group.
        std::optional<qint64> document;
        std::optional<qint64> receipt;
        bool documentClosed = false;
        bool receiptPaid = false;
        qint64 documentLines = 0;
        QCryptographicHash receiptDigest(QCryptographicHash::Sha256);
        QCryptographicHash documentDigest(QCryptographicHash::Sha256);
        QVariantList values;
        const auto endReceipt = [&] {
            if (document && receipt)
                checkReceipt(*document, *receipt, receiptDigest.result().toHex(), receiptPaid);
            receiptDigest.reset();
            receiptPaid = false;
        };
        const auto endDocument = [&] {
            if (document)
                checkDocument(*document, documentClosed, documentLines,
                              documentDigest.result().toHex());
            documentDigest.reset();
            documentClosed = false;
            documentLines = 0;
        };
        while (lines.next()) {
            values.clear();
            for (int column = 0; column < lineColumnCount; ++column)
                values << lines.value(column);
            const qint64 lineDocument = values.at(0).toLongLong();
            const qint64 lineReceipt = values.at(1).toLongLong();
            // The document is compared as well, since receipt numbers may repeat across documents:
            // for rows (5, 2) and (6, 2) the receipt ends although its number stays 2. endReceipt
            // has to come before document is overwritten, because it still reports under the old
            // one.
            if (lineDocument != document || lineReceipt != receipt)
                endReceipt();
            if (lineDocument != document) {
                endDocument();
                document = lineDocument;
            }
            receipt = lineReceipt;
            // Each row goes into both digests, in the form each kind of entry uses: receiptRecord
            // for a printed receipt, documentRecord for a closing.
            receiptDigest.addData(QByteArray(receiptRecord(values) + '\n'));
            documentDigest.addData(QByteArray(documentRecord(values) + '\n'));
            ++documentLines;
            // The payment columns end just before the last column, which is the closed mark. A 1
            // in one of them on one line makes the whole receipt paid, and likewise one marked
            // line makes the document closed.
            for (int payment = firstPaymentColumn; payment < lineColumnCount - 1; ++payment)
                receiptPaid = receiptPaid || values.at(payment).toInt() == 1;
            documentClosed = documentClosed || values.at(lineColumnCount - 1).toString() == u"1";
        }
        // No row follows the last group to end it. With an empty table both calls find no group
        // and do nothing.
        endReceipt();
        endDocument();
        // Expected receipts without a stored line. They are compared with the digest of no
        // records, so an entry that listed lines does not match and lineDifference reports them
        // all as deleted.
        for (auto found = m_receipts.cbegin(); found != m_receipts.cend(); ++found)
            if (!found->seen)
                checkReceipt(found.key() / 65536, found.key() % 65536, digestOf({}), true);
        for (auto found = m_documents.cbegin(); found != m_documents.cend(); ++found)
            if (!found->seen)
                report(found->seq, u"dokument "_s + QString::number(found.key()) +
                                       u" ne odgovara zapisu br. " + QString::number(found->seq) +
                                       u": sve njegove stavke su obrisane.");
    }

    // Compares one receipt with its entry. A receipt without an entry is not reported as a
    // problem; the first paid one is only remembered, for missingReceiptHint.
    void checkReceipt(qint64 document, qint64 receipt, const QByteArray &digest, bool paid)
    {
        const auto found = m_receipts.find(receiptKey(document, receipt));
        if (found == m_receipts.end()) {
            // A paid receipt is printed next; one in a document the start of the chain
            // digested was printed before the journal.
            if (paid && !m_unjournaledReceipt && !m_startedDocuments.contains(document))
                m_unjournaledReceipt = {document, receipt};
            return;
        }
        found->seen = true;
        if (found->digest == digest)
            return;
        // Only digests are kept from the first pass, so the entry's own lines are read again here,
        // on a mismatch, to tell which line differs.
        report(found->seq, u"račun "_s + QString::number(receipt) + u" dokumenta " +
                               QString::number(document) + u" ne odgovara zapisu br. " +
                               QString::number(found->seq) + u": " +
                               lineDifference(enteredRecords(found->seq),
                                              currentReceiptRecords(m_db, document, receipt)) +
                               u'.');
    }

    void checkDocument(qint64 document, bool closed, qint64 lines, const QByteArray &digest)
    {
        const auto found = m_documents.find(document);
        if (found == m_documents.end()) {
            // There is no entry number to rank this by. One below the maximum still replaces the
            // initial Problem but gives way to any problem that belongs to an entry.
            if (closed)
                report(std::numeric_limits<qint64>::max() - 1,
                       u"dokument "_s + QString::number(document) +
                           u" je zaključen, a dnevnik nema zapis o njegovom zaključenju.");
            return;
        }
        found->seen = true;
        // The message gives both counts: 340 entered and 338 stored shows that lines are gone,
        // while equal counts point to changed values.
        if (found->digest != digest)
            report(found->seq, u"dokument "_s + QString::number(document) +
                                   u" ne odgovara zapisu br. " + QString::number(found->seq) +
                                   u": stavke su izmijenjene nakon zaključenja (u zapisu " +
                                   QString::number(found->lines) + u", u bazi " +
                                   QString::number(lines) + u" stavki).");
    }

    QList<QByteArray> enteredRecords(qint64 seq) const
    {
        RowReader entry(m_db, u"SELECT contents FROM zazo_journal WHERE seq = ?"_s, {seq},
                        RowReader::Rows::Few);
        return entry.next() ? EntryFields(entry.value(0).toByteArray()).values("line")
                            : QList<QByteArray>();
    }

    // A dropped entry cannot say what it was; a printed receipt left without its entry may.
    QString missingReceiptHint()
    {
        // Borrows compareLines for its side effect, the first paid receipt without an entry. The
        // problems it reports on the way are dropped, so that the gap is what walkChain reports
        // next.
        m_unjournaledReceipt.reset();
        compareLines();
        m_problem = {};
        if (!m_unjournaledReceipt)
            return {};
        return u"; račun "_s + QString::number(m_unjournaledReceipt->second) + u" dokumenta " +
               QString::number(m_unjournaledReceipt->first) + u" nema svoj zapis";
    }

    QSqlDatabase m_db;
    qint64 m_entries = 0;
    QString m_firstTime;
    QString m_lastTime;
    QHash<qint64, Expected> m_receipts;
    QHash<qint64, Expected> m_documents;
    // Documents digested by the latest start or import entry; their receipts may have no entry of
    // their own.
    QSet<qint64> m_startedDocuments;
    // Document first, then receipt.
    std::optional<std::pair<qint64, qint64>> m_unjournaledReceipt;
    Problem m_problem;
};

} // namespace

Verdict verify(const QSqlDatabase &db)
{
    return Check(db).run();
}

// Both bounds are inclusive. A range without entries still writes an empty file and returns 0.
qint64 exportJournal(const QSqlDatabase &db, const QString &file, const QDate &from,
                     const QDate &to)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so an exception
    // before that leaves an earlier export as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw Failure(FailureCode::PathNotFound, out.errorString());
    const ReadSnapshot snapshot(db);
    RowReader entries(db,
                      u"SELECT seq, written_at, till, operator_name, kind, contents, hash FROM "
                      u"zazo_journal ORDER BY seq"_s,
                      {}, RowReader::Rows::Ahead);
    // The hex form of the 32 zero bytes that precede the first entry.
    QString previous = QString(64, u'0');
    qint64 written = 0;
    while (entries.next()) {
        const QString time = entries.value(1).toString();
        // The day is the one in the stored text, its first ten characters, not converted to this
        // machine's time zone as the verdict's times are.
        const QDate day = QDate::fromString(time.left(10), Qt::ISODate);
        const QString hash = entries.value(6).toString();
        if ((from.isNull() || day >= from) && (to.isNull() || day <= to)) {
            const QByteArray contents = entries.value(5).toByteArray();
            const QJsonObject object{{u"seq"_s, entries.value(0).toLongLong()},
                                     {u"time"_s, time},
                                     {u"till"_s, entries.value(2).toString()},
                                     {u"operator"_s, entries.value(3).toString()},
                                     {u"kind"_s, entries.value(4).toString()},
                                     {u"previous"_s, previous},
                                     {u"hash"_s, hash},
                                     {u"contents"_s, QString::fromLatin1(contents.toBase64())},
                                     {u"text"_s, QString::fromUtf8(contents)}};
            // Compact JSON has no line breaks of its own, which keeps one entry to a line.
            // QJsonObject sorts its keys, so they come out by name and not in the order above.
            out.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
            ++written;
        }
        // Moved on for skipped entries too: an export that starts at entry 50 gives the hash of
        // entry 49 as its "previous".
        previous = hash;
    }
    // A failed write above is not tested there; QSaveFile remembers it and commit() then returns
    // false.
    if (!out.commit())
        throw Failure(FailureCode::DeviceIo, out.errorString());
    return written;
}

} // namespace zazo::journal
