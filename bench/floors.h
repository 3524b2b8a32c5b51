#pragma once

#include "harness.h"

namespace zazo::bench {

// The bare engine work the scenarios are held against, each run in its scenario's own
// loop (harness.h) through the engine's own API (bareengine.h).

// One durable insert of a line and its commit.
Floor commitFloor();
// The engine reading every row of `sql`; `what` names the floor in the table.
Floor queryFloor(const QString &what, const QString &sql);
// The engine reading every row of several queries, one after another.
Floor queriesFloor(const QString &what, const QStringList &sql);
// The set-based recompute of Promet, one statement.
Floor recomputeFloor();

} // namespace zazo::bench
