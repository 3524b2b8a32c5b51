#include "data/transactionguard.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/statementdeadline.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace zazo {

namespace {

// The key of the PostgreSQL advisory lock that all writers share.
constexpr qint64 writersLock = 0x5A415A4F; // "ZAZO"

} // namespace

void runStatement(const QSqlDatabase &db, const QString &sql)
{
    requireOpen(db);
    const StatementDeadline deadline(db);
    QSqlQuery query(db);
    // PostgreSQL runs a text of several statements at once and answers each: a failure
    // after the first is in a later answer.
    if (query.exec(sql)) {
        while (query.nextResult()) {
        }
        if (query.lastError().type() == QSqlError::NoError)
            return;
    }
    throw statementFailure(db, query.lastError(), deadline);
}

bool connectionGone(const Failure &failure)
{
    return failure.code() == FailureCode::CannotOpenDatabase;
}

TransactionGuard::TransactionGuard(const QSqlDatabase &db, FirstStep first)
    : m_db(db)
    , m_savepointSetAhead(first == FirstStep::SavepointAtStart)
    , m_savepoints(m_savepointSetAhead ? 1 : 0)
{
    if (dialect::engineOf(m_db) == Engine::Sqlite) {
        runStatement(m_db, QStringLiteral("BEGIN IMMEDIATE"));
        if (m_savepointSetAhead)
            runStatement(m_db, QStringLiteral("SAVEPOINT guarded_step"));
        return;
    }
    // One round trip to the server: the lock, and the first step's savepoint when asked
    // for, come with the transaction's start.
    try {
        runStatement(m_db, u"BEGIN; SELECT pg_advisory_xact_lock(" + QString::number(writersLock) +
                               u')' +
                               (m_savepointSetAhead ? u"; SAVEPOINT guarded_step"_s : QString()));
    } catch (const Failure &failure) {
        if (!connectionGone(failure))
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

TransactionGuard::~TransactionGuard()
{
    // A connection closed under the transaction took it along.
    if (m_done || !m_db.isOpen())
        return;
    try {
        runStatement(m_db, QStringLiteral("ROLLBACK"));
    } catch (const Failure &) {
        // The connection is gone; the engine drops the transaction with it.
    }
}

void TransactionGuard::commit()
{
    runStatement(m_db, QStringLiteral("COMMIT"));
    m_done = true;
}

void TransactionGuard::setSavepoint()
{
    runStatement(m_db, QStringLiteral("SAVEPOINT guarded_step"));
    ++m_savepoints;
}

void TransactionGuard::undoStep()
{
    --m_savepoints;
    try {
        runStatement(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT guarded_step"));
        runStatement(m_db, QStringLiteral("RELEASE SAVEPOINT guarded_step"));
    } catch (const Failure &) {
        // The connection is gone with the whole transaction; the step's own failure says why.
    }
}

} // namespace zazo
