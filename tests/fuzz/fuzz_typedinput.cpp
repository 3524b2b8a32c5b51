// Fuzzes what a user types into the tax invoice window (document and receipt numbers) and
// the report window (two dates), run as the windows run them against a small shop with a
// few receipts: every text reads only the receipt it names or nothing, a receipt with
// lines is found by its numbers as the till shows them, a date is refused or read as a
// valid date, and no query fails on what was typed.
#include "data/connection.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "reports/receiptcopy.h"
#include "reports/reportqueries.h"
#include "till/receiptstore.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

using namespace zazo;
namespace queries = zazo::reports::queries;

namespace {

[[noreturn]] void fail(const char *what, const QString &input)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(input));
    std::abort();
}

struct StoredReceipt
{
    const char16_t *document;
    const char16_t *receipt;
    const char16_t *date;
    const char16_t *code;
};

// Receipts whose numbers share digits (1, 12, 21) and one without a date, so a text that
// names one receipt must not find its neighbour.
constexpr StoredReceipt storedReceipts[] = {
    {u"1", u"1", u"30.12.2023", u"101"},    {u"1", u"2", u"31.12.2023", u"201"},
    {u"1", u"12", u"31.12.2023", u"1001"},  {u"2", u"1", u"01.01.2024", u"301"},
    {u"12", u"21", u"29.02.2024", u"1004"}, {u"12", u"22", u"", u"102"},
};

void fillReceipts(const QSqlDatabase &db)
{
    for (const StoredReceipt &stored : storedReceipts) {
        till::LineEntry entry;
        entry.document = QString::fromUtf16(stored.document);
        entry.receipt = QString::fromUtf16(stored.receipt);
        entry.lineNumber = QStringLiteral("1");
        entry.date = QString::fromUtf16(stored.date);
        entry.code = QString::fromUtf16(stored.code);
        entry.quantity = 2.0f;
        entry.unitPrice = 1.5f;
        entry.rate = 17;
        entry.operatorName = QStringLiteral("Amra Hodžić");
        entry.time = QTime(9, 30, 0);
        const till::WrittenLine written = till::writeLine(db, entry, till::LineWrite::AddQuantity);
        if (QString::number(written.document) != entry.document ||
            QString::number(written.receipt) != entry.receipt)
            fail("a shop receipt was filed under other numbers", entry.document);
    }
}

QSqlDatabase &shop()
{
    static QSqlDatabase db = [] {
        // A shop file of its own, made as a new shop is; the program makes no database
        // anywhere but in a file.
        static QTemporaryDir folder;
        ConnectionSettings settings;
        settings.driver = QStringLiteral("QSQLITE");
        settings.name = folder.filePath(QStringLiteral("fuzz.db"));
        Connection::create(settings, QStringLiteral("fuzz"));
        QSqlDatabase opened = QSqlDatabase::database(QStringLiteral("fuzz"));
        fillDemoShop(opened);
        fillReceipts(opened);
        return opened;
    }();
    return db;
}

void receiptNamed(const QString &document, const QString &receipt)
{
    const QVariantList parameters = queries::receiptParameters(document, receipt);
    const RecordSet check = RecordSet::open(shop(), queries::receiptCheck(), parameters);
    const bool stored = std::any_of(
        std::begin(storedReceipts), std::end(storedReceipts), [&](const StoredReceipt &r) {
            return document == QStringView(r.document) && receipt == QStringView(r.receipt);
        });
    if (stored != (check.recordCount() > 0))
        fail(stored ? "a stored receipt was not found" : "a receipt was found by other numbers",
             document + u'/' + receipt);
    (void)RecordSet::open(shop(), queries::invoice(), parameters);
    try {
        const reports::ReceiptCopy copy = reports::ReceiptCopy::read(shop(), document, receipt);
        // Numbers are compared as text: only the receipt typed exactly is found.
        if (QString::number(copy.documentNumber) != document ||
            QString::number(copy.receiptNumber) != receipt)
            fail("another receipt was found", document + u'/' + receipt);
        (void)copy.text();
    } catch (const Failure &failure) {
        if (failure.code() == FailureCode::NoCurrentRecord && check.recordCount() > 0)
            fail("a receipt with lines was not found", document + u'/' + receipt);
    }
}

void reportDates(const QString &fromText, const QString &toText)
{
    const std::optional<QDate> from = regional::parseDate(fromText);
    const std::optional<QDate> to = regional::parseDate(toText);
    if (!from || !to)
        return;
    if (!from->isValid() || !to->isValid())
        fail("an invalid date was read", fromText + u" - " + toText);
    for (const QString &sql :
         {queries::paymentMethodTurnover(*from, *to), queries::operatorTurnover(*from, *to),
          queries::dailyTurnover(*from, *to), queries::receiptTurnover(*from, *to),
          queries::articleTurnover(*from, *to)})
        (void)RecordSet::open(shop(), sql);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_typedinput";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Four fields, one per line: document, receipt, date from, date to.
    const QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
            .split(u'\n');
    const auto field = [&](qsizetype i) { return i < fields.size() ? fields[i] : QString(); };
    try {
        receiptNamed(field(0), field(1));
        reportDates(field(2), field(3));
    } catch (const Failure &failure) {
        fail("a query failed on typed text", failure.description());
    }
    return 0;
}
