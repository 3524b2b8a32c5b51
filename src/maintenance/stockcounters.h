#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The stock counters every article carries, rebuilt or reset for the whole catalogue in
// one statement each, so a run either completes or leaves the counters as they were.
// Failures throw Failure.
namespace zazo::stock {

// Told how far the recompute is, from 0 to 1. Returning false stops it.
using Progress = std::function<bool(double done)>;

// Sets every article's sold quantity to the sum of the quantities of all its lines, sales
// and storno alike, 0 for an article without lines. With no line at all the quantities
// become 0 and Failure(NoCurrentRecord) follows, as there was nothing to recompute from.
// The articles are done a piece at a time in one transaction, `progress` told after each
// piece; when it stops the recompute, the transaction is rolled back and every sold
// quantity stays as it was: returns false then, true when the recompute was stored.
bool recomputeSold(const QSqlDatabase &db, const Progress &progress = {});

// The zeroings keep every article's old value in their journal entry.
void zeroCounted(const QSqlDatabase &db);
void zeroIntake(const QSqlDatabase &db);
// How many articles a zeroing of the column (Zaduzenje, Inventura) changes.
int articlesToZero(const QSqlDatabase &db, const QString &column);

} // namespace zazo::stock
