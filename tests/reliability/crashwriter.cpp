// A till without a window: enters receipts through the till session on the database
// given, as a cashier would, and prints each step to stdout once it is committed, so that
// a test can kill it at any moment and check that what it reported survived.
//
//   crashwriter --driver QSQLITE --name FILE [--host H --port P --user U]
//               --tag TILL --receipt-file FILE [--receipts N] [--lines K] [--seed S]
//
// The till signs in with the operator code TILL (the catalogue row "K" + TILL).
//
// Output, one line per committed step:
//   L <document> <receipt> <line> <code>   a line written (new or updated)
//   P <document> <receipt>                  the receipt's payment stored (printed)
//   R <document> <receipt>                  a line refused: another till closed the document
// With --receipts 0 it enters receipts until it is killed.

#include "data/connection.h"
#include "data/failure.h"
#include "data/regional.h"
#include "data/settings.h"
#include "till/tillsession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>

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

// The till's settings for this run: its receipt file where the test wants it.
void useReceiptFile(const QString &path)
{
    AppSettings::initialise(path + u".ini"_s);
    AppSettings::store().setValue(u"files/receipt"_s, path);
}

int enterReceipts(const QCommandLineParser &options)
{
    ConnectionSettings settings;
    settings.driver = options.value(u"driver"_s);
    settings.name = options.value(u"name"_s);
    settings.host = options.value(u"host"_s);
    settings.port = options.value(u"port"_s).toInt();
    settings.user = options.value(u"user"_s);
    useReceiptFile(options.value(u"receipt-file"_s));
    Connection::open(settings);

    const QString tag = options.value(u"tag"_s);
    const int receipts = options.value(u"receipts"_s).toInt();
    const int linesPerReceipt = std::max(1, options.value(u"lines"_s).toInt());
    QRandomGenerator random(options.value(u"seed"_s).toUInt());

    // The till as it opens: the numbers found from the stored lines.
    till::Session session(prepareConnection());
    session.findNumbers();
    session.readSeller();
    for (int r = 0; receipts == 0 || r < receipts; ++r) {
        // The operator signs in for every receipt; the till's code is its tag.
        if (session.signIn(tag) != till::SignIn::Accepted)
            throw Failure(FailureCode::NoCurrentRecord, u"No operator "_s + tag);
        bool closedElsewhere = false;
        for (int k = 0; k < linesPerReceipt && !closedElsewhere; ++k) {
            const QString code = articleCodes.at(random.bounded(int(articleCodes.size())));
            const QString price = regional::money(session.lookUp(code).priceWithVat);
            const QString quantity = QString::number(random.bounded(1, 4));
            const till::LineWrite mode =
                k % 3 == 2 ? till::LineWrite::SetQuantity : till::LineWrite::AddQuantity;
            till::EnteredLine entered;
            try {
                entered = session.enterLine(code, quantity, price, mode);
            } catch (const Failure &failure) {
                // Another till closed the document with this receipt in it: the receipt
                // stays in that closing as it is, and the till goes on in the next document.
                if (failure.code() != till::documentClosedElsewhere)
                    throw;
                closedElsewhere = true;
                continue;
            }
            report(u"L %1 %2 %3 %4"_s.arg(session.numbers().document)
                       .arg(session.numbers().receipt)
                       .arg(entered.lineNumber)
                       .arg(code));
        }
        if (closedElsewhere)
            continue;
        // Printed as the print button prints: zero lines dropped, the payment stored, the
        // receipt written and the till on the next receipt.
        try {
            session.dropZeroLines();
            session.markPayment(PaymentMethod::Cash);
        } catch (const Failure &failure) {
            // A closing came before the payment: the receipt stays in it, unpaid.
            if (failure.code() != till::documentClosedElsewhere)
                throw;
            continue;
        }
        report(u"P %1 %2"_s.arg(session.numbers().document).arg(session.numbers().receipt));
        session.printReceipt({});
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    for (const char *name : {"driver", "name", "host", "port", "user", "tag", "receipt-file",
                             "receipts", "lines", "seed"})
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
