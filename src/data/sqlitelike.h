#pragma once

#include <QChar>
#include <QStringView>

#include <optional>
#include <string>

class QSqlDatabase;
struct sqlite3;

namespace zazo {

// LIKE as SQL has it: "%" matches any run of characters, "_" exactly one character, and
// the escape character, when given, makes the character after it literal (a pattern
// ending in it matches nothing). Letters compare with Unicode case folding, so "šećer"
// finds "Šećer" just as "sol" finds "Sol".
bool likeMatches(QStringView text, QStringView pattern, std::optional<QChar> escape = {});

// A text's characters as likeMatches compares them: each code point case folded.
std::u32string likeFolded(QStringView text);

// SQLite's own like() folds ASCII letters only, and Bosnian article names start with Č, Ć,
// Š, Ž and Đ as often as not; PostgreSQL's citext folds them all. Replaces like() on an
// open SQLite connection with likeMatches(), in both its forms (with and without ESCAPE).
// A LIKE then no longer uses an index, which no query here expects. Throws Failure when
// the connection is not SQLite's or SQLite refuses the function.
void installUnicodeLike(const QSqlDatabase &db);

// tekst_iz_reda(key): the text an order key of Artikal (articlesearch.h: the sort key, a
// zero byte, the text in UTF-8) was made from, so that a query along the order index tests
// the text in the index itself instead of reading the table. Registered on an open SQLite
// connection; throws Failure as installUnicodeLike does.
void installOrderKeyText(const QSqlDatabase &db);

// Bosnian alphabetical order (c, č, ć, d, dž, đ, ... z, ž), ICU's "bs" rules through
// QCollator, registered on an open SQLite connection as dialect::bosnianCollation. Only
// queries name it, never the schema, so the sqlite3 shell still reads every table and
// index of the file. Throws Failure as installUnicodeLike does.
void installBosnianCollation(const QSqlDatabase &db);

// The SQLite library's own handle of a QSQLITE connection (Qt's driver runs on the same
// system libsqlite3). Throws Failure(CannotOpenDatabase) for any other connection.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

} // namespace zazo
