#pragma once

#include "data/failure.h"

#include <QSqlDatabase>
#include <QSqlError>

class QSqlDriver;
#include <QString>

#include <cstdint>

namespace zazo {

// The windows wait for every statement of the main connection: a PostgreSQL server that
// stops answering (frozen, or the network gone without a word) would hold the till for as
// long as it stays silent, as libpq waits for an answer without end and a stopped server
// process leaves the keepalives answered by its machine. A statement under a deadline is
// watched from a thread of its own, which shuts the connection's socket once the deadline
// passes: libpq then reports the connection lost, and the till tells the cashier.

// Puts the statements of an open PostgreSQL connection under a deadline: the server
// cancels one that runs longer than `seconds` (statement_timeout), and one whose answer has
// not come a moment after that has its connection cut. Kept while the connection is opened
// again after a loss; dropped when it closes. Throws Failure.
void boundStatements(const QSqlDatabase &db, int seconds);
// After the connection was opened again: the server's side of the bound set once more.
void rebindStatements(const QSqlDatabase &db);
void forgetStatementBound(const QString &connectionName);

// Watches one statement (its preparation, run and reading) on a connection under a
// deadline; does nothing on any other.
class StatementDeadline
{
public:
    explicit StatementDeadline(const QSqlDatabase &db);
    // The same for a query's connection, known by its driver.
    explicit StatementDeadline(const QSqlDriver *driver);
    ~StatementDeadline();
    StatementDeadline(const StatementDeadline &) = delete;
    StatementDeadline &operator=(const StatementDeadline &) = delete;

    // Whether the answer did not come in time and the connection was cut.
    bool passed() const;

private:
    std::uint64_t m_ticket = 0;
};

// The failure a cashier reads when the server went away in the middle of an operation,
// naming the server, with the driver's words below.
Failure serverAwayFailure(const QSqlDatabase &db, const QString &detail);

// Before a statement: a connection left closed by a lost server is opened again. Throws the
// failure to report when it cannot be.
void requireOpen(const QSqlDatabase &db);

// The failure of a statement watched by the deadline. One whose deadline passed leaves its
// connection closed, to be opened at the next operation: the server is likely still
// silent, and opening it again now would keep the cashier waiting once more before the
// message. A server that went away otherwise is opened again at once (reopenIfLost).
Failure statementFailure(const QSqlDatabase &db, const QSqlError &error,
                         const StatementDeadline &deadline);

} // namespace zazo
