#pragma once

#include "data/settings.h"

#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>

// What the crash writer reported as committed, and the checks of the stored lines
// against it that every reliability test makes.
namespace reliability {

// A receipt: document and receipt number.
using ReceiptKey = std::pair<int, int>;

struct Reports
{
    // "line code" of every line reported written, per receipt.
    std::map<ReceiptKey, QSet<QString>> lines;
    QSet<ReceiptKey> printed;

    // Reads the writer's stdout; a last line cut off by a kill is not counted.
    void add(const QByteArray &output);
    int lineCount() const;
};

// Starts the crash writer on the database given; it writes as the till `tag`, signed in
// as the operator whose row is "K" + `tag` (see addWriterOperator). Its receipt file is in
// the test's temporary folder.
void startWriter(QProcess &process, const zazo::ConnectionSettings &database, const QString &tag,
                 int receipts, int linesPerReceipt, quint32 seed);

// The catalogue row the writer `tag` signs in with.
void addWriterOperator(const QString &tag);

// Empty when the stored lines agree with the reports: every reported line is stored
// under its number, printed receipts carry their payment and no line beyond the reported
// ones, every receipt holds the lines of one till, and every article's Promet equals the
// sum of its lines. Otherwise the first disagreement found.
QString disagreement(const QSqlDatabase &db, const Reports &reports);

// How many times the default sizes are run (ZAZO_RELIABILITY_SCALE, at least 1).
int scale();

} // namespace reliability
