// A till without a window: enters receipts through the till's own write path on the
// database given, and prints each step to stdout once it is committed, so that a test
// can kill it at any moment and check that what it reported survived.
//
//   crashwriter --driver QSQLITE --name FILE [--host H --port P --user U]
//               --tag TILL [--receipts N] [--lines K] [--seed S]
//
// Output, one line per committed step:
//   L <document> <receipt> <line> <code>   a line written (new or updated)
//   P <document> <receipt>                  the receipt's payment stored (printed)
//   R <document> <receipt>                  a line refused: another till closed the document
// With --receipts 0 it enters receipts until it is killed.

#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "till/receiptstore.h"
#include "till/receipttext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

const QStringList articleCodes{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s};

void report(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

int enterReceipts(const QCommandLineParser &options)
{
    ConnectionSettings settings;
    settings.driver = options.value(u"driver"_s);
    settings.name = options.value(u"name"_s);
    settings.host = options.value(u"host"_s);
    settings.port = options.value(u"port"_s).toInt();
    settings.user = options.value(u"user"_s);
    Connection::open(settings);
    const QSqlDatabase db = prepareConnection();

    const QString tag = options.value(u"tag"_s);
    const int receipts = options.value(u"receipts"_s).toInt();
    const int linesPerReceipt = std::max(1, options.value(u"lines"_s).toInt());
    QRandomGenerator random(options.value(u"seed"_s).toUInt());

    // The numbers the till finds when it opens.
    int document = 1;
    int receipt = 1;
    try {
        document = till::documentNumber(db);
        receipt = till::receiptNumberAfterStored(db, QString::number(document));
    } catch (const Failure &) {
        // An empty Stavke starts the first document.
    }
    for (int r = 0; receipts == 0 || r < receipts; ++r) {
        QString lineNumber = u"1"_s;
        for (int k = 0; k < linesPerReceipt; ++k) {
            till::LineEntry entry;
            entry.document = QString::number(document);
            entry.receipt = QString::number(receipt);
            entry.lineNumber = lineNumber;
            entry.date = u"17.05.2010"_s;
            entry.code = articleCodes.at(random.bounded(int(articleCodes.size())));
            entry.quantity = float(random.bounded(1, 4));
            entry.unitPrice = 1.5f;
            entry.rate = 17;
            entry.operatorName = tag;
            entry.time = QTime(12, 0);
            const till::LineWrite mode =
                k % 3 == 2 ? till::LineWrite::SetQuantity : till::LineWrite::AddQuantity;
            till::WrittenLine written;
            try {
                written = till::writeLine(db, entry, mode);
            } catch (const Failure &failure) {
                // Another till closed the document: the cashier prints what the receipt
                // holds and goes on with a new one.
                if (failure.code() != till::documentClosedElsewhere)
                    throw;
                report(u"R %1 %2"_s.arg(document).arg(receipt));
                break;
            }
            document = written.document;
            receipt = written.receipt;
            report(u"L %1 %2 %3 %4"_s.arg(document)
                       .arg(receipt)
                       .arg(written.lineNumber)
                       .arg(entry.code));
            lineNumber = QString::number(till::nextLineNumber(lineNumber, written));
        }
        // Printed, as the print button stores it.
        till::deleteZeroLines(db, QString::number(document), QString::number(receipt));
        till::markPaymentMethod(db, QString::number(document), QString::number(receipt),
                                PaymentMethod::Cash);
        report(u"P %1 %2"_s.arg(document).arg(receipt));
        ++receipt;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    for (const char *name :
         {"driver", "name", "host", "port", "user", "tag", "receipts", "lines", "seed"})
        options.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), u"value"_s));
    options.process(app);
    try {
        const int status = enterReceipts(options);
        Connection::close();
        return status;
    } catch (const Failure &failure) {
        std::fprintf(stderr, "crashwriter: %s\n", failure.what());
        return 1;
    }
}
