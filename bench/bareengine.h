#pragma once

#include <QString>

// The floors' bare engine work, run on the engine's own API below Qt: on SQLite through
// libsqlite3 on the shop connection's handle, on PostgreSQL through libpq on the shop
// connection's PGconn. Failures stop the benchmark.
namespace zazo::bench::bare {

// How long the engine takes to produce every row of `sql`, in ms. SQLite: sqlite3_step
// over a statement prepared once (the text the key), the rows stepped through and not
// converted. PostgreSQL: the server's execution time reported by EXPLAIN (ANALYZE), so
// neither the wire nor the client's conversions count.
double queryMilliseconds(const QString &sql);

// One statement run and committed on its own (autocommit), wall-clock time in ms.
double statementMilliseconds(const QString &sql);

} // namespace zazo::bench::bare
