#pragma once

#include "data/failure.h"
#include "fiscal/fiscalizer.h"
#include "till/boardlayout.h"
#include "till/receiptstore.h"
#include "till/receipttext.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One till's sale without its window: the receipt being entered, its numbers and lines,
// the running total, the sale sign, the signed-in operator and the board category, and
// the operations the cashier's keys run on them. Operations return what happened or
// throw Failure; the window shows the messages, this class shows nothing.
//
// Several tills may share one database. A receipt belongs to the till that wrote its
// first line: only that till writes further lines into it, prints it, cancels it or
// discards it when it leaves; a till that owns no receipt deletes nothing.
namespace zazo::till {

// The numbers the next line is filed under: txtBrdok, txtBrblok and txtBrstavka.
struct ReceiptNumbers
{
    int document = 1;
    int receipt = 1;
    int nextLine = 1;
};

// checkQuantity: "UNESITE KOLICINU" for an empty box, "Niste kolicinu ispravno unijeli"
// for a text that is no number or a number above 888.
enum class QuantityCheck { Accepted, Empty, Invalid };

// checkOperator: an unknown code is refused with a message, a failed look-up without one.
enum class SignIn { Accepted, Unknown, Failed };

// How the receipt grid follows a line just written: the row at `row` (0 the top, the
// newest) replaced or a row inserted there, or the receipt read again as a whole.
struct GridChange
{
    enum class Kind { Reload, Insert, Replace };
    Kind kind = Kind::Reload;
    int row = 0;
    QStringList cells;
};

struct EnteredLine
{
    // The number of the line written, new or updated.
    int lineNumber = 0;
    // setLineQuantity replaced the quantity of a line already on the receipt.
    bool corrected = false;
    // The line is written but its article's Promet could not be moved ("Artikal sa tim
    // nazivom ne nalazi se u bazi podataka").
    bool turnoverFailed = false;
    GridChange grid;
};

// What the window shows of the payment when the receipt is printed.
struct Payment
{
    PaymentMethod method = PaymentMethod::Cash;
    QString paidText;   // txtUplata
    QString changeText; // txtKusur
};

// What the receipt printer needs of a fiscal receipt besides its lines: each verification
// address, printed as a QR code in place of its line (a refund's and its copy's), and the
// processor's answer verbatim.
struct FiscalPrint
{
    struct Code
    {
        int line = -1;
        QString verificationUrl;
    };
    QList<Code> codes;
    QByteArray answer;
};

// A receipt printed again from its stored fiscal answer.
struct StoredPrintout
{
    QStringList lines;
    FiscalPrint fiscal;
    PaymentMethod payment = PaymentMethod::Cash;
};

class Session
{
public:
    explicit Session(const QSqlDatabase &db);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Fiscalization as the settings give it ([fiscal] mode). With mode none, the default,
    // the till prints as it always has. A setting that cannot be read is the failure
    // returned, and then no receipt prints until it is put right.
    std::optional<Failure> startFiscalization();
    bool fiscalMode() const { return m_fiscal != nullptr || m_fiscalSetupFailure.has_value(); }
    void setPinAsker(fiscal::Fiscalizer::PinAsker asker);
    void setRefundAsker(fiscal::Fiscalizer::RefundAsker asker);
    // Start-up in fiscal mode: every unsettled fiscal request settled, and each receipt
    // that was issued but not printed written to the receipt file again from its stored
    // answer; their printouts are returned for the receipt printer. Throws Failure.
    std::vector<StoredPrintout> settleFiscalRequests();
    // The fiscal side of the receipt printReceipt wrote last; nothing outside fiscal mode.
    const std::optional<FiscalPrint> &lastFiscalPrint() const { return m_lastFiscalPrint; }
    // A refund is printed with a fiscal Copy of it under it, for the customer to sign; the
    // copy that could not be made is this failure, the refund being printed all the same.
    const std::optional<Failure> &refundCopyFailure() const { return m_refundCopyFailure; }

    // Start-up: the numbers found from the stored lines, each step falling back to 1
    // without a message, and the seller row (the failure to report, if any; the seller
    // details are then empty).
    void findNumbers();
    std::optional<Failure> readSeller();

    const ReceiptNumbers &numbers() const { return m_numbers; }
    // Puts the till on other numbers, as a till opened on a database with other receipts
    // would find them; the receipt it was entering stays as stored and is no longer its
    // own. Another line number alone leaves the receipt as it is.
    void moveTo(const ReceiptNumbers &numbers);
    // The document date, txtDatum: today's date when the till opens.
    const QDate &date() const { return m_date; }
    const printout::SellerDetails &seller() const { return m_seller; }

    // Sale sign: +1 in sale mode, -1 in storno mode ("+" and "-").
    int saleSign() const { return m_saleSign; }
    void setSaleSign(int sign) { m_saleSign = sign < 0 ? -1 : 1; }

    // Board category: the chosen digit, nothing for none ("a").
    const std::optional<int> &boardCategory() const { return m_boardCategory; }
    void setBoardCategory(std::optional<int> category) { m_boardCategory = category; }
    // The category as the slot codes and the board's query write it: the digit or "a".
    QString boardCategoryCode() const;
    // The catalogue rows of the category buttons and of the board category's slots.
    // Throw Failure when the read fails.
    std::vector<BoardRow> categoryRows() const;
    std::vector<BoardRow> boardRows() const;

    // checkOperator: the operator flag and the name recorded on the lines (labelOperater).
    SignIn signIn(const QString &typedCode);
    bool operatorSignedIn() const { return m_operatorSignedIn; }
    const QString &operatorName() const { return m_operatorName; }
    // Printing with the print button signs the operator out: the next receipt's lines
    // need the code again.
    void clearOperatorName() { m_operatorName.clear(); }

    // lookUpArticle: the article's price, name and unit; its rate is kept for the next
    // line. Throws Failure for an unknown code or a failed read, and the rate stays.
    Article lookUp(const QString &code);
    double articleRate() const { return m_articleRate; }

    static QuantityCheck checkQuantity(const QString &text);
    // The quantity box's text in the mode of the sign: positive in sale mode, negative in
    // storno mode; nothing for a text that is no number yet (the box keeps it).
    static std::optional<QString> quantityInMode(const QString &text, int sign);
    // The quantity keypad in storno mode negates what it enters.
    static std::optional<QString> negatedQuantity(const QString &text);
    // addToLine and setLineQuantity: the code, the quantity text (read as a 4-byte float)
    // and the unit price as the price label shows it. The running total and the next line
    // number follow the stored line. Throws Failure when nothing was stored.
    EnteredLine enterLine(const QString &code, const QString &quantityText,
                          const QString &priceText, LineWrite mode);

    // The receipt grid's rows of the receipt shown, newest first, read from the database:
    // none while the till holds no line of it (see ownsReceipt), as another till may have
    // taken its number. The session follows them from there: the lines it writes later
    // into the same receipt come with the change of the grid that shows them
    // (EnteredLine::grid), since no other till writes into a receipt of this one. Throws
    // Failure.
    std::vector<QStringList> receiptRows();
    // The grid no longer shows the rows last read (it was emptied): the next line written
    // has the receipt read again.
    void forgetReceiptRows() { m_shownRows.reset(); }
    const RunningTotal &runningTotal() const { return m_runningTotal; }
    // The till wrote the receipt's first line and has neither printed nor cancelled it.
    bool ownsReceipt() const { return m_ownsReceipt; }

    // deleteReceiptLines: the lines of this till's receipt are deleted (none when it owns
    // none) and the till starts the receipt again from line 1 and a zero total. Throws
    // Failure, and then nothing is deleted and the receipt stays as it is.
    //
    // A receipt that another till's closing took in (its document is closed) is never
    // changed afterwards: a line entry, cancel, zero-line drop, payment or printout of it
    // throws Failure(documentClosedElsewhere), and the till stands on the next document.
    void cancelReceipt();

    // Printing: the zero lines dropped and the payment method stored on this till's
    // receipt (nothing without one). Throw Failure.
    void dropZeroLines();
    void markPayment(PaymentMethod method);
    // printReceipt: writes the receipt text of this till's receipt to the receipt file and
    // moves on to the next receipt; returns the lines written, for the receipt printer.
    // Throws Failure, and then the receipt stays open as it is stored. In fiscal mode the
    // receipt is fiscalized first and counts as printed only once it is issued; one
    // issued before is printed from its stored answer, never fiscalized again.
    QStringList printReceipt(const Payment &payment);
    // The payment of this till's receipt is stored but the receipt is not printed (its
    // printout failed): leaving the till now would discard a receipt the customer may
    // have paid.
    bool paidButUnprinted() const { return m_storedLines > 0 && m_paymentStored; }

    // printClosingReport: closes every line of the document shown under the writers' lock
    // and writes the closing report from them. Returns the document closed, nothing when
    // it had no lines (another till may have closed it). Throws Failure when the lines
    // could not be closed, and then none is; a report that cannot be written is the
    // failure in reportFailure, the document being closed all the same.
    struct Closing
    {
        std::optional<int> document;
        QList<printout::SaleLine> items; // the lines closed, as the report reads them
        int receipts = 0;                // the receipts they make
        double total = 0;                // their value with VAT, as the report sums it
        QStringList report;              // the report's lines, empty when it failed
        std::optional<Failure> reportFailure;
    };
    Closing closeDocument();
    // After a closing: the numbers of the next document, line 1 and a zero total.
    void moveToNextDocument();
    // The copy of the database kept after a closing, made in the background;
    // `finished` runs on `receiver`'s thread when it is done (startBackupAfterClosing).
    void backUpClosedDocument(int document, QObject *receiver,
                              std::function<void(const std::optional<Failure> &)> finished) const;

private:
    // Runs a change of this till's receipt. When another till has closed its document, the
    // receipt stays in that closing unchanged, and the till moves on to the next document
    // before the refusal goes on to the caller.
    template <typename Change> auto changeOwnReceipt(Change change);
    QString documentText() const { return QString::number(m_numbers.document); }
    QString receiptText() const { return QString::number(m_numbers.receipt); }
    void startReceiptAgain();
    GridChange followShownRows(const WrittenLine &written);
    ReceiptText receiptOf(const StoredLines &stored, PaymentMethod method,
                          const QString &operatorName) const;

    QSqlDatabase m_db;
    std::unique_ptr<fiscal::Fiscalizer> m_fiscal;
    std::optional<Failure> m_fiscalSetupFailure;
    std::optional<FiscalPrint> m_lastFiscalPrint;
    std::optional<Failure> m_refundCopyFailure;
    // The processor's answer to this till's receipt was lost: the receipt takes no line
    // until it is printed (the answer found) or cancelled, so that what the processor may
    // have signed stays what is stored.
    bool m_fiscalAnswerLost = false;
    ReceiptNumbers m_numbers;
    QDate m_date;
    printout::SellerDetails m_seller;
    int m_saleSign = 1;
    std::optional<int> m_boardCategory;
    bool m_operatorSignedIn = false;
    QString m_operatorName;
    double m_articleRate = 0;
    RunningTotal m_runningTotal;
    bool m_ownsReceipt = false;
    // Rows this till stored in its receipt and has not deleted since.
    int m_storedLines = 0;
    bool m_paymentStored = false;
    // The rows of the receipt the grid shows, as last read and followed since.
    struct ShownRows
    {
        int document = 0;
        int receipt = 0;
        std::vector<GridRow> rows;
    };
    std::optional<ShownRows> m_shownRows;
};

} // namespace zazo::till
