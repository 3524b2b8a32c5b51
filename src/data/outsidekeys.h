#pragma once

#include <QSqlDatabase>

#include <functional>

namespace zazo {

// Rows of Artikal written from outside the program (another program, the sqlite3 shell)
// come without their code key and, on SQLite, without their order keys. Every opening
// of the database but the program's start-up writes them at once (Schema::ensure); the
// start-up writes them here, a batch at a time, with its progress shown.

// The rows of a batch: each batch is one transaction, so other tills wait for one batch
// at most, and work stopped between batches leaves no row half keyed.
inline constexpr int outsideKeysBatch = 5000;

// How many rows lack a key. Throws Failure.
int articlesWithoutKeys(const QSqlDatabase &db);

// Refuses codes that differ only in letter case, as an opening does, before writing
// anything; then writes the keys a batch at a time until no row lacks them, calling
// batchDone with the rows keyed so far after each batch: when it returns false the rest
// is left to the look-ups that miss and to the next start. Throws Failure.
void writeOutsideKeys(const QSqlDatabase &db, const std::function<bool(int keyed)> &batchDone);

} // namespace zazo
