#pragma once

#include "data/dialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

namespace zazo {

struct SqlCondition
{
    QString sql;
    QVariantList params;
};

// The LIKE pattern that finds a fragment anywhere in a text, the fragment taken literally:
// "%" and "_" typed by the user are escaped with a backslash (queries add ESCAPE '\').
QString containsPattern(const QString &fragment);

// The LIKE of the lookups on its own: the rows of Artikal whose column contains the
// fragment, letters compared without regard to case. An empty fragment is no condition.
SqlCondition articleMatches(Engine engine, QStringView column, const QString &fragment);

// The rows of Artikal whose column (SifArt or NazArt) contains the fragment, letters
// compared without regard to case: the LIKE of the lookups, served by a trigram index.
// On SQLite the FTS5 table artikal_trigram narrows the rows down to those that hold the
// fragment's trigrams and the program's LIKE keeps the exact ones; on PostgreSQL ILIKE on
// the column as text uses the pg_trgm index. A fragment shorter than three letters has no
// trigram and is a scan, as it was. An empty fragment is no condition.
SqlCondition articleContains(Engine engine, QStringView column, const QString &fragment);

// On SQLite, how many rows of Artikal hold the fragment's trigrams in the column (SifArt or
// NazArt), counted up to `bound` in the trigram index alone: about how many the LIKE of
// articleContains finds (PostgreSQL's trigram index tells no count without reading the
// table). A fragment of fewer than three letters has no trigram, so any row may hold it:
// the count is the bound. Throws Failure.
int trigramMatchCount(const QSqlDatabase &db, QStringView column, const QString &fragment,
                      int bound);

// The lookups list articles in Bosnian order by code, or by name (names left empty last,
// equal names by code), along an index that holds that order, so the first page of a
// long list is read without sorting the catalogue. On PostgreSQL the index is on the
// columns in the Bosnian collation. SQLite's indexes cannot name the collation the program
// registers (the sqlite3 shell could no longer write the table), so Artikal keeps each
// code's and name's order key (SifArtRed, NazArtRed) and the index is on those; while a
// row lacks its keys (written from outside the program since it last opened the file)
// the order is the collation's, which is the same order, without the index. The terms of
// the ORDER BY, first to last. Throws Failure.
//
// Walking the index pays one read of the table per article passed (the index holds the
// keys, not the texts), so it only pays where matches come soon; Sorted keeps the
// planners off the index: they read the table through once and sort the matches.
enum class ArticleOrder { ByCode, ByName };
enum class OrderRead { AlongIndex, Sorted };
QStringList articleOrder(const QSqlDatabase &db, ArticleOrder by,
                         OrderRead read = OrderRead::AlongIndex);

// On SQLite, some row lacks its order keys (written from outside since the program last
// opened the file): articleOrder then gives the collation's order, without the index.
bool orderKeysMissing(const QSqlDatabase &db);

// Bytes whose plain byte order is the Bosnian order of the texts, ties between texts the
// rules call equal broken by their bytes, as the collation does: ICU's sort key with
// the collator's settings, a zero byte (which no sort key holds), the text in UTF-8.
QByteArray bosnianOrderKey(QStringView text);

// Writes the order keys of every Artikal row that has none (on SQLite; PostgreSQL's index
// keeps itself) and marks their pieces in the lookups' map (articlestretches.h), then cuts
// the map's stretches that have grown too long. New rows come without keys and a trigger
// clears them when a code or name changes, whoever writes, so every writer of Artikal
// calls this before it commits; rows written from outside the program get them when the
// program next opens the file. Runs inside the caller's transaction; throws Failure.
// The schema's older steps write the keys before the map exists (StretchMarks::NotYet).
enum class StretchMarks { Write, NotYet };
void writeMissingOrderKeys(const QSqlDatabase &db, StretchMarks marks = StretchMarks::Write);
// One piece of that work on SQLite: the order keys of at most orderKeyPiece rows, their
// pieces marked, no stretch cut. Returns how many rows it gave keys to.
inline constexpr int orderKeyPiece = 5000;
qsizetype writeOrderKeyPiece(const QSqlDatabase &db, StretchMarks marks = StretchMarks::Write);

// The schema's statements for the order keys: first the columns and the trigger, then,
// once writeMissingOrderKeys has filled them, the indexes (the one by name on its own too).
QStringList orderKeyColumnStatements(Engine engine);
QStringList orderIndexStatements(Engine engine);
QString nameOrderIndexStatement(Engine engine);

} // namespace zazo
