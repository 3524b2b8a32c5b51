#include "till/receiptstore.h"

#include "data/articlekey.h"
#include "data/connection.h"
#include "data/dialect.h"
#include "data/paymentkinds.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "data/transactionguard.h"
#include "journal/journal.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace zazo::till {

namespace {

// "BrDok = <document> AND BrBlok = <receipt>", both compared as text.
QString receiptCondition(QStringView prefix = {})
{
    return dialect::numberEqualsText(QString(prefix + u"BrDok")) + u" AND " +
           dialect::numberEqualsText(QString(prefix + u"BrBlok"));
}

QVariantList receiptParams(const QString &document, const QString &receipt)
{
    return dialect::numberEqualsTextParams(document) + dialect::numberEqualsTextParams(receipt);
}

void moveTurnover(const QSqlDatabase &db, const QString &code, double change)
{
    const int changed =
        executeKept(db, u"UPDATE Artikal SET Promet = COALESCE(Promet, 0) + ? WHERE SifArt = ?"_s,
                    {change, code});
    if (changed == 0)
        throw Failure(FailureCode::NoCurrentRecord, u"No article with the code "_s + code);
}

QVariant dateValue(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QVariant(QMetaType::fromType<QDate>());
    const std::optional<QDate> date = regional::parseDate(text);
    if (!date)
        throw Failure(FailureCode::TypeMismatch, u"Type mismatch"_s);
    return *date;
}

QString cellText(const RecordSet &set, const QString &column, QString (*format)(double))
{
    const QVariant value = set.value(column);
    if (value.isNull())
        return {};
    if (!format)
        return value.toString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? format(number) : QString();
}

QString quantityText(double quantity)
{
    return regional::float4Text(static_cast<float>(quantity));
}

// The grid's row of the set's current line; its article's name is given, or read with it.
GridRow gridRowOf(const RecordSet &line, const QString &name)
{
    return {line.int16(u"BrStavka"_s),
            {cellText(line, u"SifArt"_s, nullptr), name,
             cellText(line, u"Kolicina"_s, quantityText),
             cellText(line, u"CijenaJed"_s, regional::money),
             cellText(line, u"CijenaSaPDV"_s, regional::money)}};
}

// What a line write gives back of the row it stored, as the grid reads it.
constexpr QStringView storedColumns =
    u" RETURNING BrStavka, SifArt, Kolicina, CijenaJed, CijenaSaPDV";

// Adds the line as a new row; returns it as the grid shows it.
GridRow insertLine(const QSqlDatabase &db, const LineEntry &entry, const QString &name)
{
    const RecordSet stored = RecordSet::openKept(
        db,
        u"INSERT INTO Stavke (BrDok, BrBlok, BrStavka, CijenaSaPDV, CijenaJed, Vrijeme, Prodavac, "
        u"Datum, SifArt, Kolicina, StopaPDV, Odobren, Operater) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        u"?, ?, ?, ?, ?)"_s +
            storedColumns,
        {int(textToInt16(entry.document)), int(textToInt16(entry.receipt)),
         int(textToInt16(entry.lineNumber)), lineAmount(entry.quantity, entry.unitPrice),
         entry.unitPrice, entry.time, u"1"_s, dateValue(entry.date), entry.code, entry.quantity,
         entry.rate, QString(u""_s), entry.operatorName});
    return gridRowOf(stored, name);
}

// The printouts' lines: the line's own columns and its article's name, unit and current
// rate; an article gone from the catalogue leaves those empty.
StoredLines storedLines(const QSqlDatabase &db, const QString &condition,
                        const QVariantList &params)
{
    RecordSet set = RecordSet::open(
        db,
        u"SELECT s.SifArt, s.BrDok, s.BrBlok, s.BrStavka, s.Datum, s.Kolicina, s.CijenaSaPDV, "
        u"s.Odobren, s.Vrijeme, s.CijenaJed, s.StopaPDV AS LineRate, a.NazArt, a.JedMjere, "
        u"a.StopaPDV AS ArticleRate FROM Stavke s LEFT JOIN Artikal a ON s.SifArt = a.SifArt "
        u"WHERE "_s +
            condition + u" ORDER BY s.BrDok, s.BrBlok, s.BrStavka",
        params);
    StoredLines lines;
    if (set.eof())
        return lines;
    lines.document = set.int16(u"BrDok"_s);
    lines.firstReceipt = set.int16(u"BrBlok"_s);
    lines.date = set.isNull(u"Datum"_s) ? QDate() : set.date(u"Datum"_s);
    lines.items.reserve(set.recordCount());
    for (; !set.eof(); set.moveNext()) {
        printout::SaleLine item;
        item.code = set.value(u"SifArt"_s).toString();
        item.name = set.value(u"NazArt"_s).toString();
        item.unit = set.value(u"JedMjere"_s).toString();
        item.quantity = set.isNull(u"Kolicina"_s) ? 0.0 : double(set.float4(u"Kolicina"_s));
        item.unitPrice = set.isNull(u"CijenaJed"_s) ? 0.0 : double(set.float4(u"CijenaJed"_s));
        if (!set.isNull(u"ArticleRate"_s))
            item.catalogueRate = set.float8(u"ArticleRate"_s);
        item.storedRate = set.isNull(u"LineRate"_s) ? 0.0 : set.float8(u"LineRate"_s);
        lines.items << item;
        const int receipt = set.int16(u"BrBlok"_s);
        if (lines.receipts == 0 || receipt != lines.lastReceipt)
            ++lines.receipts;
        lines.lastReceipt = receipt;
    }
    return lines;
}

} // namespace

printout::SellerDetails readSeller(const QSqlDatabase &db)
{
    const RecordSet row =
        RecordSet::open(db, u"SELECT * FROM Prodavac WHERE Sifra = '1' LIMIT 1"_s);
    return {row.text(u"Sifra"_s),  row.text(u"Naziv"_s),   row.text(u"Mjesto"_s),
            row.text(u"Adresa"_s), row.text(u"PDVBroj"_s), row.text(u"NemaPDV"_s)};
}

int documentNumber(const QSqlDatabase &db)
{
    const RecordSet last = RecordSet::openKept(
        db, u"SELECT BrDok, Odobren, Datum FROM Stavke ORDER BY BrDok DESC LIMIT 1"_s);
    const int document = last.int16(u"BrDok"_s);
    const bool closed = last.value(u"Odobren"_s).toString() == u"1";
    return closed ? document + 1 : document;
}

int receiptNumberAfterStored(const QSqlDatabase &db, const QString &document)
{
    const RecordSet highest = RecordSet::openKept(
        db,
        u"SELECT BrDok, BrBlok, Odobren FROM Stavke WHERE "_s +
            dialect::numberEqualsText(u"BrDok") + u" ORDER BY BrBlok DESC LIMIT 1",
        dialect::numberEqualsTextParams(document));
    return highest.recordCount() <= 0 ? 1 : highest.int16(u"BrBlok"_s) + 1;
}

int lineNumberAfterStored(const QSqlDatabase &db, const QString &document, const QString &receipt)
{
    const RecordSet highest =
        RecordSet::openKept(db,
                            u"SELECT BrDok, BrBlok, BrStavka FROM Stavke WHERE "_s +
                                receiptCondition() + u" ORDER BY BrStavka DESC LIMIT 1",
                            receiptParams(document, receipt));
    return highest.recordCount() <= 0 ? 1 : highest.int16(u"BrStavka"_s) + 1;
}

namespace {

// The row of the code's key; a miss gives the rows another program wrote meanwhile their
// keys and looks once more.
RecordSet byCodeKey(const QSqlDatabase &db, const QString &sql, const QString &code)
{
    RecordSet row = RecordSet::openKept(db, sql, {codeKey(code)});
    if (row.recordCount() == 0 && writeKeysAfterMiss(db))
        row = RecordSet::openKept(db, sql, {codeKey(code)});
    return row;
}

} // namespace

Article lookUpArticle(const QSqlDatabase &db, const QString &code)
{
    const RecordSet row = byCodeKey(db,
                                    u"SELECT SifArt, NazArt, JedMjere, CijenaSaPDV, StopaPDV "
                                    u"FROM Artikal WHERE SifArtKljuc = ? LIMIT 1"_s,
                                    code);
    Article article;
    article.priceWithVat = row.float4(u"CijenaSaPDV"_s);
    article.name = row.text(u"NazArt"_s);
    article.unit = row.text(u"JedMjere"_s);
    article.rate = row.float8(u"StopaPDV"_s);
    return article;
}

std::optional<QString> operatorName(const QSqlDatabase &db, const QString &typedCode)
{
    const RecordSet row = byCodeKey(
        db, u"SELECT NazArt FROM Artikal WHERE SifArtKljuc = ? LIMIT 1"_s, u"K"_s + typedCode);
    if (row.recordCount() == 0)
        return std::nullopt;
    return row.text(u"NazArt"_s);
}

float lineAmount(float quantity, float unitPrice)
{
    return quantity * unitPrice;
}

int nextLineNumber(const QString &shownNumber, const WrittenLine &written)
{
    const int following = written.lineNumber + 1;
    return written.updatedExisting ? std::max(shownNumber.toInt(), following) : following;
}

namespace {

// Closing marks every line of a document at once, so any one line tells.
bool documentClosed(const QSqlDatabase &db, const QString &document)
{
    const RecordSet line = RecordSet::openKept(
        db,
        u"SELECT Odobren FROM Stavke WHERE "_s + dialect::numberEqualsText(u"BrDok") + u" LIMIT 1",
        dialect::numberEqualsTextParams(document));
    return line.recordCount() > 0 && line.value(u"Odobren"_s).toString() == u"1";
}

Failure closedElsewhere(const QString &document, const QString &receipt)
{
    return Failure(documentClosedElsewhere,
                   u"Dokument "_s + document + u" je zakljucen na drugoj kasi, a racun " +
                       document + u'/' + receipt +
                       u" je usao u taj zakljucak i ostaje u njemu kakav jeste. Nista nije "
                       u"obrisano ni promijenjeno. Kasa prelazi na novi dokument.");
}

// The receipt number a new receipt is filed under, refused when it does not fit.
QString receiptNumberToFile(int receipt, const QString &document)
{
    if (receipt > std::numeric_limits<qint16>::max())
        throw Failure(documentFull,
                      u"Dokument "_s + document + u" je pun: ima " +
                          QString::number(std::numeric_limits<qint16>::max()) +
                          u" racuna. Zakljucite dan, pa nastavite prodaju na novom dokumentu.");
    return QString::number(receipt);
}

// Runs under the tills' lock: the numbers the entry is filed under. A receipt this till
// owns keeps its numbers; a line that starts a receipt takes the number shown only while
// no till has written into it, and moves on to the next document when the one shown was
// closed meanwhile. What it needs of the catalogue and of the receipt shown is read in
// one query, as it runs for every line.
struct FiledEntry
{
    LineEntry entry;
    // NazArt of the article whose SifArt the line carries, as the grid joins them; empty
    // for none.
    QString articleName;
    // The article's line already on the receipt: LineId, BrStavka, Kolicina and CijenaSaPDV.
    std::optional<RecordSet> articleLine;
    // The journal's newest entry, which a corrected line's entry chains onto.
    journal::Head journalHead;
};

FiledEntry filedEntry(const QSqlDatabase &db, const LineEntry &entry)
{
    const RecordSet state = RecordSet::openKept(
        db,
        u"SELECT k.SifArt, (SELECT NazArt FROM Artikal a WHERE a.SifArt = COALESCE(k.SifArt, ?)) "
        u"AS NazArt, (SELECT Odobren FROM Stavke WHERE "_s +
            dialect::numberEqualsText(u"BrDok") +
            u" LIMIT 1) AS Odobren, (SELECT 1 FROM Stavke WHERE " + receiptCondition() +
            u" LIMIT 1) AS AnyLine, s.id AS LineId, s.BrStavka, s.Kolicina, s.CijenaSaPDV, " +
            journal::headColumns() +
            u" FROM (SELECT (SELECT SifArt FROM Artikal WHERE SifArtKljuc = ? LIMIT 1) AS SifArt) "
            u"k "
            u"LEFT JOIN Stavke s ON " +
            receiptCondition(u"s.") + u" AND s.SifArt = COALESCE(k.SifArt, ?) LIMIT 1",
        QVariantList{entry.code} + dialect::numberEqualsTextParams(entry.document) +
            receiptParams(entry.document, entry.receipt) + QVariantList{codeKey(entry.code)} +
            receiptParams(entry.document, entry.receipt) + QVariantList{entry.code});
    FiledEntry filedLine{entry, state.value(u"NazArt"_s).toString(), std::nullopt,
                         journal::headOf(state)};
    LineEntry &filed = filedLine.entry;
    // The line carries the catalogue's spelling of the code, whatever case was typed, so
    // the receipt, the reports and the recompute see one article.
    if (!state.isNull(u"SifArt"_s))
        filed.code = state.text(u"SifArt"_s);
    if (state.value(u"Odobren"_s).toString() != u"1") {
        if (!entry.receiptOwned && !state.isNull(u"AnyLine"_s)) {
            filed.receipt =
                receiptNumberToFile(receiptNumberAfterStored(db, entry.document), entry.document);
            // A receipt taken anew holds no line yet.
            filed.lineNumber = u"1"_s;
        } else {
            filed.receipt = receiptNumberToFile(entry.receipt.toInt(), entry.document);
            if (!state.isNull(u"LineId"_s))
                filedLine.articleLine = state;
        }
        return filedLine;
    }
    if (entry.receiptOwned)
        throw closedElsewhere(entry.document, entry.receipt);
    filed.document = QString::number(documentNumber(db));
    filed.receipt =
        receiptNumberToFile(receiptNumberAfterStored(db, filed.document), filed.document);
    filed.lineNumber = u"1"_s;
    return filedLine;
}

// Moves the article's Promet as an undoable step: its failure is given back, the line
// being kept without it.
std::optional<Failure> turnoverMoved(TransactionGuard &transaction, const QSqlDatabase &db,
                                     const QString &code, double change)
{
    try {
        transaction.runUndoable([&] { moveTurnover(db, code, change); });
        return std::nullopt;
    } catch (const Failure &failure) {
        if (connectionGone(failure))
            throw;
        return failure;
    }
}

} // namespace

WrittenLine writeLine(const QSqlDatabase &db, const LineEntry &shownEntry, LineWrite mode)
{
    // Filing the entry only reads, so the first step's undo may reach back to the start.
    TransactionGuard transaction(db, TransactionGuard::FirstStep::SavepointAtStart);
    const FiledEntry filed = filedEntry(db, shownEntry);
    const LineEntry &entry = filed.entry;
    const bool adding = mode == LineWrite::AddQuantity;
    const float amount = lineAmount(entry.quantity, entry.unitPrice);
    // What the article's line is to hold is known before it is written, so its Promet moves
    // first and the line's write needs no savepoint of its own: when that write fails, its
    // undo takes the Promet back with it and the fallback below moves it again.
    const RecordSet *articleLine = filed.articleLine ? &*filed.articleLine : nullptr;
    float storedQuantity = 0;
    float storedAmount = 0;
    if (articleLine) {
        try {
            storedQuantity = articleLine->float4(u"Kolicina"_s);
            storedAmount = articleLine->float4(u"CijenaSaPDV"_s);
        } catch (const Failure &) {
            // A line another program left without its quantity or amount takes nothing
            // more: the entry goes into a row of its own, as when the line's write fails.
            articleLine = nullptr;
            storedQuantity = 0;
        }
    }
    const float quantity = articleLine && adding ? storedQuantity + entry.quantity : entry.quantity;
    WrittenLine written;
    written.turnoverFailure =
        turnoverMoved(transaction, db, entry.code, double(quantity) - double(storedQuantity));
    try {
        transaction.runUndoableWithEarlier([&] {
            if (!articleLine) {
                written.gridRow = insertLine(db, entry, filed.articleName);
                written.lineNumber = written.gridRow.lineNumber;
                return;
            }
            const RecordSet &line = *articleLine;
            const RecordSet stored = RecordSet::openKept(
                db,
                u"UPDATE Stavke SET Kolicina = ?, CijenaSaPDV = ? WHERE id = ?"_s + storedColumns,
                {quantity, adding ? storedAmount + amount : amount, line.value(u"LineId"_s)});
            if (stored.recordCount() == 0)
                throw Failure(FailureCode::RowNoLongerFound,
                              u"Row cannot be located for updating"_s);
            written.gridRow = gridRowOf(stored, filed.articleName);
            written.lineNumber = written.gridRow.lineNumber;
            written.updatedExisting = true;
            written.replacedAmount = adding ? 0.0f : storedAmount;
            journal::recordLineCorrected(db,
                                         {textToInt16(entry.document), textToInt16(entry.receipt),
                                          written.lineNumber, entry.code, line.value(u"Kolicina"_s),
                                          line.value(u"CijenaSaPDV"_s), stored.value(u"Kolicina"_s),
                                          stored.value(u"CijenaSaPDV"_s), entry.operatorName},
                                         filed.journalHead);
        });
    } catch (const Failure &failure) {
        if (connectionGone(failure))
            throw;
        // The line is kept as a row of its own rather than lost.
        written = {};
        written.gridRow = insertLine(db, entry, filed.articleName);
        written.lineNumber = written.gridRow.lineNumber;
        written.turnoverFailure = turnoverMoved(transaction, db, entry.code, entry.quantity);
    }
    written.document = textToInt16(entry.document);
    written.receipt = textToInt16(entry.receipt);
    transaction.commit();
    return written;
}

void refuseIfClosed(const QSqlDatabase &db, const QString &document, const QString &receipt)
{
    if (documentClosed(db, document))
        throw closedElsewhere(document, receipt);
}

int deleteReceiptLines(const QSqlDatabase &db, const QString &document, const QString &receipt)
{
    TransactionGuard transaction(db);
    refuseIfClosed(db, document, receipt);
    journal::recordReceiptCancelled(db, document, receipt);
    RecordSet lines =
        RecordSet::openTable(db, u"Stavke"_s, u"SELECT * FROM Stavke WHERE "_s + receiptCondition(),
                             receiptParams(document, receipt));
    const int count = lines.recordCount();
    while (!lines.eof()) {
        const QVariant quantity = lines.value(u"Kolicina"_s);
        const QString code = lines.value(u"SifArt"_s).toString();
        lines.deleteCurrent();
        // An article deleted from the catalogue has no Promet left to put back.
        if (!quantity.isNull() && quantity.toDouble() != 0.0)
            execute(db, u"UPDATE Artikal SET Promet = COALESCE(Promet, 0) - ? WHERE SifArt = ?"_s,
                    {quantity.toDouble(), code});
        lines.moveNext();
    }
    transaction.commit();
    return count;
}

std::vector<GridRow> receiptGridRows(const QSqlDatabase &db, const QString &document,
                                     const QString &receipt)
{
    RecordSet lines = RecordSet::openKept(
        db,
        u"SELECT s.BrDok, s.BrBlok, s.BrStavka, s.Datum, s.SifArt, s.Kolicina, s.CijenaSaPDV, "
        u"s.CijenaJed, a.NazArt FROM Stavke s LEFT JOIN Artikal a ON s.SifArt = a.SifArt "
        u"WHERE "_s +
            receiptCondition(u"s.") + u" ORDER BY s.BrDok, s.BrBlok, s.BrStavka DESC",
        receiptParams(document, receipt));
    std::vector<GridRow> rows;
    rows.reserve(static_cast<size_t>(lines.recordCount()));
    for (; !lines.eof(); lines.moveNext())
        rows.push_back(gridRowOf(lines, cellText(lines, u"NazArt"_s, nullptr)));
    return rows;
}

int deleteZeroLines(const QSqlDatabase &db, const QString &document, const QString &receipt)
{
    TransactionGuard transaction(db);
    refuseIfClosed(db, document, receipt);
    const int dropped =
        executeKept(db, u"DELETE FROM Stavke WHERE "_s + receiptCondition() + u" AND Kolicina = 0",
                    receiptParams(document, receipt));
    transaction.commit();
    return dropped;
}

int markPaymentMethod(const QSqlDatabase &db, const QString &document, const QString &receipt,
                      PaymentMethod method)
{
    // The chosen kind's flag is 1, the others 0.
    QStringList assignments;
    QVariantList flags;
    for (size_t kind = 0; kind < paymentKinds.size(); ++kind) {
        assignments << paymentKinds[kind].flagColumn.toString() + u" = ?";
        flags << (kind == static_cast<size_t>(method) ? 1 : 0);
    }
    TransactionGuard transaction(db);
    refuseIfClosed(db, document, receipt);
    const int marked = executeKept(
        db, u"UPDATE Stavke SET "_s + assignments.join(u", ") + u" WHERE " + receiptCondition(),
        flags + receiptParams(document, receipt));
    transaction.commit();
    return marked;
}

StoredLines receiptLines(const QSqlDatabase &db, const QString &document, const QString &receipt)
{
    return storedLines(db, receiptCondition(u"s."), receiptParams(document, receipt));
}

StoredLines closeDocument(const QSqlDatabase &db, const QString &document)
{
    TransactionGuard transaction(db);
    // Another till closed it and printed its report; this till only moves on.
    if (documentClosed(db, document))
        return {};
    const QVariantList params = dialect::numberEqualsTextParams(document);
    execute(db, u"UPDATE Stavke SET Odobren = '1' WHERE "_s + dialect::numberEqualsText(u"BrDok"),
            params);
    journal::recordDocumentClosed(db, document);
    StoredLines lines = storedLines(db, dialect::numberEqualsText(u"s.BrDok"), params);
    transaction.commit();
    return lines;
}

QString RunningTotal::text() const
{
    return regional::formatNumber(m_total.toDouble(), regional::totalPattern);
}

} // namespace zazo::till
