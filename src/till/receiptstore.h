#pragma once

#include "data/currency.h"
#include "data/failure.h"
#include "till/receipttext.h"
#include "till/salelines.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

// The till's reading and writing of Stavke and Artikal, without any widget: the numbers
// a receipt is filed under, the article and operator look-ups, and the line writes that
// keep Artikal.Promet in step with the stored lines. Document and receipt numbers arrive
// as the texts the till's boxes show and are compared as text.
namespace zazo::till {

// The seller's own details, the row '1' of Prodavac, as the printouts use them. Throws
// Failure when the row is missing or one of its columns is empty (Null).
printout::SellerDetails readSeller(const QSqlDatabase &db);

// The document the till works on: the highest stored one while it is open, the one after
// it once it is closed. Throws Failure when there is no stored line (or the read fails).
int documentNumber(const QSqlDatabase &db);
// One above the highest receipt of the document, 1 when it has none.
int receiptNumberAfterStored(const QSqlDatabase &db, const QString &document);
// One above the highest line of the receipt, 1 when it has none.
int lineNumberAfterStored(const QSqlDatabase &db, const QString &document, const QString &receipt);

struct Article
{
    float priceWithVat = 0;
    QString name;
    QString unit;
    double rate = 0;
};

// Throws Failure(NoCurrentRecord) for an unknown code and Failure(InvalidUseOfNull) when
// a column the till shows is empty.
Article lookUpArticle(const QSqlDatabase &db, const QString &code);

// The name of the operator whose code is typed: the row "K" + code; nothing when there is
// no such row. Throws Failure when the read fails or the name is empty (Null).
std::optional<QString> operatorName(const QSqlDatabase &db, const QString &typedCode);

// The line amount with VAT as the till stores it: a 4-byte float product.
float lineAmount(float quantity, float unitPrice);

struct LineEntry
{
    QString document;
    QString receipt;
    QString lineNumber; // the number a new line gets
    QString date;       // dd.MM.yyyy, or empty for no date
    QString code;
    float quantity = 0;
    float unitPrice = 0;
    double rate = 0;
    QString operatorName;
    QTime time;
    // The receipt is this till's: it wrote the receipt's first line and the line is
    // still stored. Otherwise the line starts the receipt (see writeLine).
    bool receiptOwned = false;
};

enum class LineWrite {
    AddQuantity, // an article button: the quantity adds to the article's line
    SetQuantity, // typed entry and corrections: the quantity replaces the line's
};

// One row of the till's receipt grid: the line it shows and its cells, code, name,
// quantity, unit price and amount. An empty column (a deleted article's name) is an empty
// text.
struct GridRow
{
    int lineNumber = 0;
    QStringList cells;

    bool operator==(const GridRow &) const = default;
};

struct WrittenLine
{
    // The receipt the line was filed under: the one the till showed, unless another till
    // took that number first or closed its document (see writeLine).
    int document = 0;
    int receipt = 0;
    int lineNumber = 0;
    bool updatedExisting = false;
    // The amount the line had before a SetQuantity replaced it (0 for a new line).
    float replacedAmount = 0;
    // Set when the line was written but its article's Promet could not be moved.
    std::optional<Failure> turnoverFailure;
    // The line as the receipt grid shows it now, from the values the engine stored.
    GridRow gridRow;
};

// The number the next new line gets: the one after the line just added. A corrected line
// leaves the number as it was, since lines after it exist already and numbers are unique
// within a receipt.
int nextLineNumber(const QString &shownNumber, const WrittenLine &written);

// Refusal of a change to a receipt whose document another till closed meanwhile: its
// lines went into that closing and stay there as they were, so the closing report always
// equals the stored day. No line is added, corrected, dropped, paid or deleted.
inline constexpr qint32 documentClosedElsewhere = 3197;
// Refusal of a line once the document holds its last receipt number (BrBlok is a 2-byte
// number): the day is closed before the till sells on, so no two receipts merge.
inline constexpr qint32 documentFull = 3198;

// Throws Failure(documentClosedElsewhere) when the document of the receipt is closed.
void refuseIfClosed(const QSqlDatabase &db, const QString &document, const QString &receipt);

// Writes the article's line of the receipt (one line per article) and moves the
// article's Promet by what the line's quantity changed, in one transaction, so a crash
// never leaves a line without its Promet or the other way round. When finding or storing
// the article's line fails, the line is written as a new row instead; when that fails
// too, nothing is stored and the Failure is thrown.
//
// Several tills may share the database, and a receipt belongs to the till that wrote its
// first line. So the receipt number is taken when a till writes the first line of a
// receipt, under the lock all writers share: when the receipt shown already holds lines
// (another till took the number), the line goes to the receipt after the highest of the
// document; when the document was closed meanwhile, to the document the till would now
// open. On a single till neither happens and the numbers are those the till shows. A
// later line goes only into the till's own receipt, and is refused with
// Failure(documentClosedElsewhere) once another till has closed its document.
WrittenLine writeLine(const QSqlDatabase &db, const LineEntry &entry, LineWrite mode);

// Deletes every line of the receipt and takes their quantities off their articles'
// Promet, in one transaction. Returns the number of lines deleted; throws Failure, and
// then nothing is deleted: Failure(documentClosedElsewhere) for a closed document.
int deleteReceiptLines(const QSqlDatabase &db, const QString &document, const QString &receipt);

// The lines of the receipt as the till's grid shows them, newest (highest line number)
// first. Throws Failure when the query fails.
std::vector<GridRow> receiptGridRows(const QSqlDatabase &db, const QString &document,
                                     const QString &receipt);

// The stored lines of a receipt or a document joined to their articles, as the printouts
// read them.
struct StoredLines
{
    QList<printout::SaleLine> items;
    int document = 0;     // BrDok of the first line
    int firstReceipt = 0; // BrBlok of the first line
    int lastReceipt = 0;  // BrBlok of the last line, the highest of a document
    int receipts = 0;     // the receipts the lines belong to
    QDate date;           // Datum of the first line; null when it has none
};

// Lines of quantity 0 are corrections to nothing: they are dropped before the receipt is
// printed. Their Promet has nothing to give back. Returns the number of lines dropped.
int deleteZeroLines(const QSqlDatabase &db, const QString &document, const QString &receipt);

// Stores the payment method on every line of the receipt: its flag 1, the other three 0,
// in one statement, so no line is left with another method. Returns the lines marked.
int markPaymentMethod(const QSqlDatabase &db, const QString &document, const QString &receipt,
                      PaymentMethod method);

// The lines of the receipt in the order they were entered.
StoredLines receiptLines(const QSqlDatabase &db, const QString &document, const QString &receipt);

// Marks every line of the document approved and reads them back for the closing report, in
// the order of receipt and line numbers, in one transaction: the report shows exactly the
// lines that were closed, and a failure closes none of them. It holds the lock the tills'
// line writes share, so a line written at that moment is either in the closing or
// refused afterwards (see writeLine). A document another till has closed already gives no
// lines, as one without lines does: its report was printed there.
StoredLines closeDocument(const QSqlDatabase &db, const QString &document);

// The running total of the receipt being entered: line amounts in fixed point.
class RunningTotal
{
public:
    void add(float amount) { m_total += Currency::fromDouble(amount); }
    void subtract(float amount) { m_total -= Currency::fromDouble(amount); }
    void reset() { m_total = {}; }
    Currency value() const { return m_total; }
    // As the till's total label shows it.
    QString text() const;

private:
    Currency m_total;
};

} // namespace zazo::till
