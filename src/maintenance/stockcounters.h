#pragma once

#include <QSqlDatabase>

// The stock counters every article carries, rebuilt or reset for the whole catalogue in
// one statement each, so a run either completes or leaves the counters as they were.
// Failures throw Failure.
namespace zazo::stock {

// Sets every article's sold quantity to the sum of the quantities of all its lines, sales
// and storno alike, 0 for an article without lines. With no line at all the quantities
// become 0 and Failure(NoCurrentRecord) follows, as there was nothing to recompute from.
void recomputeSold(const QSqlDatabase &db);

void zeroCounted(const QSqlDatabase &db);
void zeroIntake(const QSqlDatabase &db);

} // namespace zazo::stock
