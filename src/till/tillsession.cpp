/*
 * Holds the state of one till between the window's actions: the document, receipt and line numbers
 * it stands on, whether the stored lines are its own, the running total and a copy of the grid's
 * rows. Entering a line stores it first and then adopts the numbers it was really filed under;
 * printing reads the stored lines back, has them fiscalized when that is set up, writes the
 * printout file and the journal, and moves to the next receipt. Ownership and the count of stored
 * lines together decide whether a receipt may be read, changed or deleted here. The seller must
 * have been read before a printout, and an article looked up before its line is entered.
 */
#include "till/tillsession.h"

#include "access/access.h"
#include "data/backup.h"
#include "data/printoutfile.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "data/settings.h"
#include "journal/journal.h"
#include "till/boardstore.h"
#include "till/closingreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zazo::till {

namespace {

// The time of day as the lines and printouts keep it: whole seconds.
QTime timeOfDayNow()
{
    // The current time carries milliseconds; building a new time from three parts sets them to
    // zero, so 14:05:09.730 becomes 14:05:09.
    const QTime now = QTime::currentTime();
    return QTime(now.hour(), now.minute(), now.second());
}

ReceiptText::FiscalBlock fiscalBlock(const fiscal::IssuedDocument &document)
{
    return {document.journalLines(), document.verificationUrl};
}

// The cashier and the payment a stored request was sent with, for its printout again.
std::pair<QString, PaymentMethod> cashierAndPayment(const QByteArray &request)
{
    // Nothing in this chain throws: a request that does not parse gives an empty object, a missing
    // payment an undefined value, and the type ends up 0 with an empty cashier. Just the first
    // payment entry is read.
    const QJsonObject object = QJsonDocument::fromJson(request).object();
    const int type =
        object.value(u"payment"_s).toArray().at(0).toObject().value(u"paymentType"_s).toInt();
    // The mapping exists only from method to type, so it is searched backwards. If two methods
    // share a type, the earlier one in this list is taken; a type that matches none falls back to
    // cash.
    for (const PaymentMethod method :
         {PaymentMethod::Cash, PaymentMethod::Card, PaymentMethod::Cheque, PaymentMethod::Transfer})
        if (fiscal::paymentType(method) == type)
            return {object.value(u"cashier"_s).toString(), method};
    return {object.value(u"cashier"_s).toString(), PaymentMethod::Cash};
}

} // namespace

// The date is taken once here, not per line: enterLine files its lines under m_date, whatever day
// the clock shows by then.
Session::Session(const QSqlDatabase &db)
    : m_db(db)
    , m_date(QDate::currentDate())
{}

// Runs a change to this till's receipt. When another till has closed the document, the session
// moves on to the next one and the failure is still thrown, so the caller learns of the refusal
// while the numbers already point to a new receipt. The change is not tried again there.
template <typename Change> auto Session::changeOwnReceipt(Change change)
{
    try {
        return change();
    } catch (const Failure &failure) {
        if (failure.code() == documentClosedElsewhere)
            moveToNextDocument();
        throw;
    }
}

Session::~Session() = default;

// Three outcomes are kept apart: a working fiscalizer, none because the settings give no port, and
// a failed setup. The last is remembered as well as returned, because printReceipt throws it.
std::optional<Failure> Session::startFiscalization()
{
    m_fiscal.reset();
    m_fiscalSetupFailure.reset();
    try {
        const fiscal::FiscalSettings settings = fiscal::FiscalSettings::fromSettings();
        if (std::unique_ptr<fiscal::Port> port = fiscal::portFor(settings))
            m_fiscal = std::make_unique<fiscal::Fiscalizer>(m_db, settings, std::move(port));
        return std::nullopt;
    } catch (const Failure &failure) {
        m_fiscalSetupFailure = failure;
        return failure;
    }
}

// An asker is dropped when there is no fiscalizer, and startFiscalization replaces the fiscalizer,
// so this must be called after it, and again after each restart.
void Session::setPinAsker(fiscal::Fiscalizer::PinAsker asker)
{
    if (m_fiscal)
        m_fiscal->setPinAsker(std::move(asker));
}

void Session::setRefundAsker(fiscal::Fiscalizer::RefundAsker asker)
{
    if (m_fiscal)
        m_fiscal->setRefundAsker(std::move(asker));
}

std::vector<StoredPrintout> Session::settleFiscalRequests()
{
    std::vector<StoredPrintout> printouts;
    if (!m_fiscal)
        return printouts;
    // Requests still open are settled first, so that receipts whose answer arrives now are among
    // the unprinted ones gone through below.
    m_fiscal->settleUnsettled();
    for (const fiscal::IssuedReceipt &issued : m_fiscal->unprinted()) {
        const StoredLines stored = receiptLines(m_db, QString::number(issued.request.document),
                                                QString::number(issued.request.receipt));
        // The signed-in operator may be someone else by now, or nobody, so the cashier and payment
        // come from the request that was sent. The paid amount is not restored, which leaves its
        // line out of the printout.
        const auto [cashier, payment] = cashierAndPayment(issued.request.request);
        ReceiptText receipt = receiptOf(stored, payment, cashier);
        receipt.fiscal = fiscalBlock(issued.document);
        const QStringList lines = receipt.text();
        writePrintoutFile(AppSettings::receiptFile(), lines, QStringLiteral("files/receipt"));
        journal::recordReceiptPrinted(m_db, issued.request.document, issued.request.receipt,
                                      issued.request.answer);
        // Marked last: if writing the file or the journal entry throws, the receipt stays
        // unmarked.
        m_fiscal->markPrinted(issued);
        StoredPrintout printout;
        printout.lines = lines;
        printout.fiscal.codes = {{receipt.verificationLine(), issued.document.verificationUrl}};
        printout.fiscal.answer = issued.request.answer;
        printout.payment = payment;
        printouts.push_back(std::move(printout));
    }
    return printouts;
}

void Session::findNumbers()
{
    try {
        m_numbers.document = documentNumber(m_db);
    } catch (const Failure &) {
        // An empty Stavke starts the first document.
        m_numbers = {};
    }
    try {
        m_numbers.receipt = receiptNumberAfterStored(m_db, documentText());
    } catch (const Failure &) {
        m_numbers.receipt = 1;
    }
    try {
        m_numbers.nextLine = lineNumberAfterStored(m_db, documentText(), receiptText());
    } catch (const Failure &) {
        m_numbers.nextLine = 1;
    }
    // A number found here is only a proposal. The receipt becomes this till's when enterLine has
    // stored its first line.
    m_ownsReceipt = false;
    m_storedLines = 0;
    m_paymentStored = false;
    m_fiscalAnswerLost = false;
    m_shownRows.reset();
}

std::optional<Failure> Session::readSeller()
{
    try {
        m_seller = till::readSeller(m_db);
        return std::nullopt;
    } catch (const Failure &failure) {
        // Emptied so that a later printout cannot show details from an earlier read.
        m_seller = {};
        return failure;
    }
}

// If only the next line number differs, ownership, total and grid copy stay. Moving to another
// receipt gives them up, even for one this till wrote earlier: the next line entered is then
// treated as the start of a receipt.
void Session::moveTo(const ReceiptNumbers &numbers)
{
    const bool sameReceipt =
        numbers.document == m_numbers.document && numbers.receipt == m_numbers.receipt;
    m_numbers = numbers;
    if (sameReceipt)
        return;
    m_ownsReceipt = false;
    m_storedLines = 0;
    m_paymentStored = false;
    m_fiscalAnswerLost = false;
    m_runningTotal.reset();
    m_shownRows.reset();
}

QString Session::boardCategoryCode() const
{
    return m_boardCategory ? QString::number(*m_boardCategory) : u"a"_s;
}

std::vector<BoardRow> Session::categoryRows() const
{
    return till::categoryRows(m_db);
}

std::vector<BoardRow> Session::boardRows() const
{
    return slotRows(m_db, boardCategoryCode());
}

SignIn Session::signIn(const QString &typedCode)
{
    // Failed stands unless the check ran to its end: Unknown is set only when it found nobody.
    // Either refusal also signs out the operator who was signed in before.
    SignIn result = SignIn::Failed;
    try {
        if (const std::optional<access::Operator> found = access::signingIn(m_db, typedCode)) {
            m_operatorSignedIn = true;
            m_operatorName = found->name;
            journal::setOperator(found->name);
            return SignIn::Accepted;
        }
        result = SignIn::Unknown;
    } catch (const Failure &) {
        // A failed check refuses as an unknown code does.
    }
    m_operatorSignedIn = false;
    m_operatorName.clear();
    return result;
}

Article Session::lookUp(const QString &code)
{
    const Article article = lookUpArticle(m_db, code);
    // enterLine takes the rate from here instead of looking the article up again, so the look-up
    // must be for the same article.
    m_articleRate = article.rate;
    return article;
}

QuantityCheck Session::checkQuantity(const QString &text)
{
    if (text.isEmpty())
        return QuantityCheck::Empty;
    const std::optional<double> quantity = regional::parseNumber(text);
    // 888 itself passes. Negative numbers do too, since a storno line has a negative quantity.
    if (!quantity || !regional::fitsFloat4(*quantity) || *quantity > 888.0)
        return QuantityCheck::Invalid;
    return QuantityCheck::Accepted;
}

std::optional<QString> Session::quantityInMode(const QString &text, int sign)
{
    const std::optional<float> quantity = regional::parseFloat4(text);
    if (!quantity)
        return std::nullopt;
    // A negative sign asks for a negative quantity, any other for one that is not: "3" with sign
    // -1 becomes -3, "-3" with sign 1 becomes 3, and "-3" with sign -1 stays.
    const bool keep = sign < 0 ? *quantity < 0 : !(*quantity < 0);
    return regional::float4Text(keep ? *quantity : *quantity * -1);
}

std::optional<QString> Session::negatedQuantity(const QString &text)
{
    const std::optional<float> quantity = regional::parseFloat4(text);
    if (!quantity)
        return std::nullopt;
    return regional::float4Text(*quantity * -1);
}

EnteredLine Session::enterLine(const QString &code, const QString &quantityText,
                               const QString &priceText, LineWrite mode)
{
    // The processor may already have issued this receipt, so its lines must stay as they were
    // sent. The block ends when a repeated print succeeds or gets a definite refusal, or when the
    // receipt is cancelled.
    if (m_fiscalAnswerLost)
        throw Failure(FailureCode::FiscalUnknown,
                      u"Odgovor fiskalnog procesora za ovaj racun jos nije stigao: stampajte "
                      u"racun ponovo prije nego sto ga mijenjate, ili odustanite od njega."_s);
    LineEntry entry;
    entry.document = documentText();
    entry.receipt = receiptText();
    entry.lineNumber = QString::number(m_numbers.nextLine);
    entry.date = m_date.isValid() ? regional::dateText(m_date) : QString();
    entry.code = code;
    entry.quantity = textToFloat4(quantityText);
    entry.unitPrice = textToFloat4(priceText);
    entry.rate = m_articleRate;
    entry.operatorName = m_operatorName;
    entry.time = timeOfDayNow();
    // A receipt whose every line was dropped holds nothing of this till any more: its
    // number may have gone to another till meanwhile.
    entry.receiptOwned = m_ownsReceipt && m_storedLines > 0;

    // If this throws, nothing below runs, so the count and total never include a line that was not
    // stored.
    const WrittenLine written = changeOwnReceipt([&] { return writeLine(m_db, entry, mode); });
    if (!entry.receiptOwned) {
        m_ownsReceipt = true;
        m_storedLines = 0;
    }
    // The receipt may differ from the one shown: if another till took 12 first, the line is filed
    // under 13, say, and the session follows it there.
    m_numbers.document = written.document;
    m_numbers.receipt = written.receipt;
    if (!written.updatedExisting)
        ++m_storedLines;

    EnteredLine entered;
    entered.grid = followShownRows(written);
    entered.lineNumber = written.lineNumber;
    entered.corrected = written.updatedExisting && mode == LineWrite::SetQuantity;
    entered.turnoverFailed = written.turnoverFailure.has_value();
    // Correcting 2 x 1,50 to 3 x 1,50 takes off 3,00 and then adds 4,50 below. With AddQuantity
    // the entered quantity is just the increase, so nothing is taken off.
    if (entered.corrected)
        m_runningTotal.subtract(written.replacedAmount);
    m_numbers.nextLine = nextLineNumber(entry.lineNumber, written);
    m_runningTotal.add(lineAmount(entry.quantity, entry.unitPrice));
    return entered;
}

std::vector<QStringList> Session::receiptRows()
{
    // Cleared before the query, so that a failed read leaves no old rows for followShownRows to
    // work on.
    m_shownRows.reset();
    // A number this till holds no line under is free to any till: what is stored there
    // now may be another till's receipt. This till's first line there finds the receipt
    // empty under the lock, or goes to another receipt.
    ShownRows shown{m_numbers.document, m_numbers.receipt, {}};
    if (m_ownsReceipt && m_storedLines > 0)
        shown.rows = receiptGridRows(m_db, documentText(), receiptText());
    std::vector<QStringList> cells;
    cells.reserve(shown.rows.size());
    for (const GridRow &row : shown.rows)
        cells.push_back(row.cells);
    m_shownRows = std::move(shown);
    return cells;
}

// The grid's rows are ordered by line number, highest first, and line numbers are unique
// within a receipt: a line written lands at the one place a full read would show it.
GridChange Session::followShownRows(const WrittenLine &written)
{
    GridChange change;
    if (!m_shownRows || m_shownRows->document != written.document ||
        m_shownRows->receipt != written.receipt) {
        m_shownRows.reset();
        return change;
    }
    std::vector<GridRow> &rows = m_shownRows->rows;
    const auto place = std::find_if(rows.begin(), rows.end(), [&](const GridRow &row) {
        return row.lineNumber <= written.lineNumber;
    });
    // The index is taken before the insertion below, which invalidates the iterator.
    change.row = static_cast<int>(place - rows.begin());
    change.cells = written.gridRow.cells;
    const bool present = place != rows.end() && place->lineNumber == written.lineNumber;
    if (present != written.updatedExisting) {
        // The stored receipt is not what the grid shows: read it again.
        m_shownRows.reset();
        change = {};
        return change;
    }
    if (present) {
        *place = written.gridRow;
        change.kind = GridChange::Kind::Replace;
    } else {
        rows.insert(place, written.gridRow);
        change.kind = GridChange::Kind::Insert;
    }
    return change;
}

// Clears the session's side only: the stored lines and the document and receipt numbers stay.
// cancelReceipt therefore deletes the lines beforehand, and printReceipt sets the next number
// afterwards.
void Session::startReceiptAgain()
{
    m_fiscalAnswerLost = false;
    m_shownRows.reset();
    m_ownsReceipt = false;
    m_storedLines = 0;
    m_paymentStored = false;
    m_runningTotal.reset();
    m_numbers.nextLine = 1;
}

void Session::cancelReceipt()
{
    // The fiscal request is withdrawn before the lines are deleted, so a failure there leaves the
    // receipt whole and still this till's.
    if (m_fiscal && m_ownsReceipt && m_storedLines > 0)
        m_fiscal->withdraw(m_numbers.document, m_numbers.receipt);
    if (m_ownsReceipt && m_storedLines > 0)
        changeOwnReceipt([&] { deleteReceiptLines(m_db, documentText(), receiptText()); });
    startReceiptAgain();
}

void Session::dropZeroLines()
{
    if (m_ownsReceipt && m_storedLines > 0) {
        const int dropped =
            changeOwnReceipt([&] { return deleteZeroLines(m_db, documentText(), receiptText()); });
        // When this reaches 0 the receipt no longer counts as this till's, and the next line
        // entered starts a receipt anew.
        m_storedLines -= dropped;
        if (dropped > 0)
            m_shownRows.reset();
    }
}

void Session::markPayment(PaymentMethod method)
{
    if (!m_ownsReceipt || m_storedLines == 0)
        return;
    changeOwnReceipt([&] { markPaymentMethod(m_db, documentText(), receiptText(), method); });
    // Set only after the store succeeded, since printReceipt relies on it to print a receipt that
    // another till's closing has taken in.
    m_paymentStored = true;
}

ReceiptText Session::receiptOf(const StoredLines &stored, PaymentMethod method,
                               const QString &operatorName) const
{
    ReceiptText receipt;
    receipt.heading = ReceiptHeading::fromSettings();
    receipt.seller = m_seller;
    receipt.documentNumber = stored.document;
    receipt.receiptNumber = stored.firstReceipt;
    receipt.date = stored.date;
    // The date comes from the stored lines but the time is that of printing, so a later printout
    // of the same receipt shows a different time.
    receipt.timeOfDay = timeOfDayNow();
    receipt.operatorName = operatorName;
    receipt.payment = method;
    receipt.items = stored.items;
    return receipt;
}

// The session moves on only at the very end. A failure before that leaves the receipt and its
// lines in place to be printed again, except when its document was closed elsewhere, which moves
// the session to the next one.
QStringList Session::printReceipt(const Payment &payment)
{
    // After the document's last receipt number the next one does not exist: the till then
    // takes no further line (documentFull) until the day is closed.
    const int nextReceipt = m_numbers.receipt + 1;
    // Only this till's own lines are printed; a receipt without any reads as one whose
    // lines are gone.
    StoredLines stored;
    if (m_ownsReceipt && m_storedLines > 0)
        stored = changeOwnReceipt([&] {
            // A receipt whose payment was stored before another till's closing took it in
            // went into that closing as paid, and is printed; any other stays unprinted.
            if (!m_paymentStored)
                refuseIfClosed(m_db, documentText(), receiptText());
            return receiptLines(m_db, documentText(), receiptText());
        });
    ReceiptText receipt = receiptOf(stored, payment.method, m_operatorName);
    receipt.paidText = payment.paidText;
    receipt.changeText = payment.changeText;
    // A setup that failed stops the printing here, so the receipt does not go out as a non-fiscal
    // one.
    if (m_fiscalSetupFailure)
        throw *m_fiscalSetupFailure;
    std::optional<fiscal::IssuedReceipt> issued;
    if (m_fiscal) {
        // receipt.text() makes the same check, but only after the processor would have been sent a
        // receipt without items.
        printout::requireItems(stored.items);
        try {
            issued = m_fiscal->fiscalize(m_numbers.document, m_numbers.receipt, stored.items,
                                         payment.method, m_operatorName);
        } catch (const Failure &failure) {
            // Assigned on every failure: a definite refusal clears an earlier lost answer, and
            // lines can be entered again.
            m_fiscalAnswerLost = failure.code() == FailureCode::FiscalUnknown;
            throw;
        }
        receipt.fiscal = fiscalBlock(issued->document);
    }
    QStringList lines = receipt.text();
    m_lastFiscalPrint.reset();
    m_refundCopyFailure.reset();
    std::optional<fiscal::IssuedReceipt> refundCopy;
    if (issued) {
        m_lastFiscalPrint =
            FiscalPrint{{{receipt.verificationLine(), issued->document.verificationUrl}}, {}};
        if (issued->request.transactionType == fiscal::TransactionType::Refund) {
            // The refund itself is already issued at this point, so a failure of its copy is kept
            // for the caller instead of stopping the printout.
            try {
                refundCopy = m_fiscal->refundCopyOf(m_numbers.document, m_numbers.receipt);
                ReceiptText copy = receiptOf(stored, payment.method, m_operatorName);
                copy.fiscal = fiscalBlock(refundCopy->document);
                // The copy follows the receipt in one list, so its line is shifted by the
                // receipt's length, taken before the copy is appended. With a journal of 20 lines
                // and no paid amount the receipt has 42 lines and its address at index 30; the
                // copy's address is then at 72.
                m_lastFiscalPrint->codes.append({int(lines.size()) + copy.verificationLine(),
                                                 refundCopy->document.verificationUrl});
                lines += copy.text();
            } catch (const Failure &failure) {
                m_refundCopyFailure = failure;
            }
        }
    }
    writePrintoutFile(AppSettings::receiptFile(), lines, QStringLiteral("files/receipt"));
    // The processor's answer verbatim, empty outside fiscal mode.
    const QByteArray fiscalAnswer = issued ? issued->request.answer : QByteArray();
    if (!stored.items.isEmpty())
        journal::recordReceiptPrinted(m_db, stored.document, stored.firstReceipt, fiscalAnswer);
    if (issued) {
        m_lastFiscalPrint->answer = fiscalAnswer;
        m_fiscal->markPrinted(*issued);
    }
    if (refundCopy)
        m_fiscal->markPrinted(*refundCopy);
    startReceiptAgain();
    m_numbers.receipt = nextReceipt;
    return lines;
}

Session::Closing Session::closeDocument()
{
    // The lines are closed once this returns, so a later failure is handed back in the result
    // rather than thrown. The session stays on the closed document until moveToNextDocument is
    // called.
    const StoredLines closed = till::closeDocument(m_db, documentText());
    Closing closing;
    if (closed.items.isEmpty())
        return closing;
    closing.document = closed.document;
    closing.items = closed.items;
    closing.receipts = closed.receipts;
    try {
        ClosingReport report;
        report.heading = ClosingHeading::fromSettings();
        report.seller = m_seller;
        report.documentNumber = closed.document;
        report.lastReceiptNumber = closed.lastReceipt;
        report.date = closed.date;
        report.timeOfDay = timeOfDayNow();
        report.items = closed.items;
        if (m_fiscal)
            report.fiscalTotals = m_fiscal->taxTotals(closed.document);
        if (AppSettings::store().value(u"journal/printHead"_s, false).toBool())
            report.journalHead = journal::headHash(m_db);
        const QStringList text = report.text();
        closing.total = report.total();
        writePrintoutFile(AppSettings::closingFile(), text, QStringLiteral("files/closing"));
        // Filled only after the file is written: a failed write leaves the report text unset
        // beside the failure.
        closing.report = text;
    } catch (const Failure &failure) {
        closing.reportFailure = failure;
    }
    return closing;
}

void Session::moveToNextDocument()
{
    findNumbers();
    m_runningTotal.reset();
}

void Session::backUpClosedDocument(
    int document, QObject *receiver,
    std::function<void(const std::optional<Failure> &)> finished) const
{
    // Dated by the clock at the moment of the call, not by m_date, which was read when the session
    // was made.
    startBackupAfterClosing(m_db, document, QDate::currentDate(), receiver, std::move(finished));
}

} // namespace zazo::till
