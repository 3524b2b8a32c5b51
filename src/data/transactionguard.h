#pragma once

#include <QSqlDatabase>
#include <QString>

#include <utility>

// Every writer of Stavke or Artikal.Promet runs its writes inside one TransactionGuard:
// the tills' line writes, printing and closing, the stock recompute and zeroing, the
// import of an old database and the creation of the schema. So a series of writes stands
// or falls as one, and no other writer's statements come between them.
namespace zazo {

class Failure;

// Sends a statement as it is, without preparing it: transaction control and settings,
// which PostgreSQL does not prepare. Throws the Failure the database's error stands for;
// a PostgreSQL server that went away is opened again for the next operation and the
// failure is CannotOpenDatabase.
void runStatement(const QSqlDatabase &db, const QString &sql);

// One transaction that holds the writers' lock from its start to its end. SQLite takes
// the file's write lock at once (BEGIN IMMEDIATE), so a second writer waits for it instead
// of failing half way or writing from what it read before the first one's commit;
// PostgreSQL takes the one advisory lock all writers share, released with the
// transaction. Not committed, the transaction is rolled back when the guard goes.
class TransactionGuard
{
public:
    // Where the first undoable step's savepoint is set. A series that only reads before its
    // first step may have it set with the transaction's start, in the same round trip to
    // the server: undoing that step then reaches back to the start, which loses nothing.
    enum class FirstStep { OwnSavepoint, SavepointAtStart };

    explicit TransactionGuard(const QSqlDatabase &db, FirstStep first = FirstStep::OwnSavepoint);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();

    // A step whose failure is undone on its own, leaving the transaction usable for the
    // steps after it (PostgreSQL refuses every statement after a failed one otherwise).
    // The step's Failure is thrown on. A step that succeeds keeps its savepoint until the
    // transaction ends, which spares the server a round trip: a later step's savepoint of
    // the same name stands above it, so each undo reaches back to its own step only.
    template <typename Step> void runUndoable(Step step)
    {
        if (!std::exchange(m_savepointSetAhead, false))
            setSavepoint();
        runGuarded(step);
    }

    // A step undone together with the steps since the newest savepoint still standing, for
    // a caller that redoes their work after such a failure: it sets no savepoint of its
    // own, sparing the round trip, unless none stands.
    template <typename Step> void runUndoableWithEarlier(Step step)
    {
        m_savepointSetAhead = false;
        if (m_savepoints == 0)
            setSavepoint();
        runGuarded(step);
    }

private:
    template <typename Step> void runGuarded(Step step)
    {
        try {
            step();
        } catch (...) {
            undoStep();
            throw;
        }
    }
    void setSavepoint();
    void undoStep();

    QSqlDatabase m_db;
    bool m_done = false;
    bool m_savepointSetAhead = false;
    int m_savepoints = 0;
};

// The server went away in the middle of a guarded series: the transaction is gone with
// the old connection, so nothing more of it may run on the new one.
bool connectionGone(const Failure &failure);

} // namespace zazo
