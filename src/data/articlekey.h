#pragma once

#include "data/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zazo {

// Article and operator codes are one code in every letter case: "čaj1" is the article
// "ČAJ1". Artikal keeps the code's case-folded form in SifArtKljuc, unique, and every
// lookup by code compares that column with the folded typed code. The data layer writes
// it with each new code, so the file stays plain enough for the sqlite3 shell to read
// and repair. Other programs write Artikal too (the sqlite3 shell, an accounting program on
// the shared PostgreSQL database): a trigger clears the key of a row whose code they
// change, and rows without a key get it when the program next opens the database or when a
// look-up by code finds nothing (writeKeysAfterMiss).
inline constexpr QStringView codeKeyColumn = u"SifArtKljuc";

// The code folded with Unicode's case folding, letter by letter.
QString codeKey(QStringView code);

// The routines below run inside the caller's transaction and throw Failure.

// Refuses, with a message naming them, codes of Artikal that differ only in letter case:
// the shop has to say which one is meant before they become one article.
void refuseCodesDifferingInCase(const QSqlDatabase &db);

// Writes the key of every Artikal row that has none.
void writeMissingCodeKeys(const QSqlDatabase &db);
// The same for at most `rows` of them, the first by id; returns how many it keyed.
qsizetype writeMissingCodeKeys(const QSqlDatabase &db, int rows);

// The schema's statements that keep the key true to the code whoever writes: a trigger
// that clears the key of a row whose code changes without its key (the program writes
// both together), and an index of the rows without a key, so that looking for them costs
// nothing while there are none.
QStringList codeKeyGuardStatements(Engine engine);

// A look-up by code found nothing: rows written meanwhile by another program may lack
// their key. Gives every row without one its key (and its order keys), in a transaction of
// its own, and returns whether any was written, so that the look-up is tried again. A row
// whose code differs only in letter case from another article's keeps no key and is not
// used; the Failure thrown once the others are written names it. Cheap while every row has
// its key.
bool writeKeysAfterMiss(const QSqlDatabase &db);

// Lines whose code differs from its article's only in letter case ("ab1" typed for the
// article "AB1" before codes had one identity) take the catalogue's spelling, so the
// reports, the recompute and the receipt copy see one article.
void spellLineCodesAsCatalogue(const QSqlDatabase &db);

} // namespace zazo
