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

// One round of a test that kills a till at a random moment. The moment comes from the
// run's seed and from timing, so a round that fails says, as it ends, which round of
// which seed it was and where its kill fell: enough to replay it.
class KillRound
{
public:
    KillRound(quint32 seed, int round)
        : m_seed(seed)
        , m_round(round)
    {}
    ~KillRound();
    KillRound(const KillRound &) = delete;
    KillRound &operator=(const KillRound &) = delete;

    void killedAt(const QString &point) { m_point = point; }

private:
    quint32 m_seed;
    int m_round;
    QString m_point = QStringLiteral("not reached");
};

} // namespace reliability
