// Fuzzes what a user types into the tax invoice window (document and receipt numbers) and
// the report window (two dates), run as the windows run them against a small shop in an
// in-memory database: every text reads only the receipt it names or nothing, a date is
// refused or read as a valid date, and no query fails on what was typed.
#include "data/connection.h"
#include "data/demodata.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/regional.h"
#include "reports/receiptcopy.h"
#include "reports/reportqueries.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zazo;
namespace queries = zazo::reports::queries;

namespace {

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
        return opened;
    }();
    return db;
}

[[noreturn]] void fail(const char *what, const QString &input)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(input));
    std::abort();
}

void receiptNamed(const QString &document, const QString &receipt)
{
    const QVariantList parameters = queries::receiptParameters(document, receipt);
    const RecordSet check = RecordSet::open(shop(), queries::receiptCheck(), parameters);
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
