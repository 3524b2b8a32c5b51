#pragma once

#include <QString>

// The floors' bare engine work, run on the engine's own API below Qt: on SQLite through
// libsqlite3 on the shop connection's handle, on PostgreSQL through libpq on the shop
// connection's PGconn. Failures stop the benchmark.
namespace zazo::bench::bare {

// How long the engine takes to hand over every row of `sql`, in ms. SQLite: sqlite3_step
// over a statement prepared once (the text the key), the rows stepped through and not
// converted. PostgreSQL: libpq's PQexec until the whole result has arrived, so the
// server's execution, the rows' texts and the wire count, and no client conversion does:
// a client that reads the rows cannot do with less.
double queryMilliseconds(const QString &sql);

// One statement run and committed on its own (autocommit), wall-clock time in ms.
double statementMilliseconds(const QString &sql);

} // namespace zazo::bench::bare
