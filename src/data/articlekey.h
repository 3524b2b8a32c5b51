#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringView>

namespace zazo {

// Article and operator codes are one code in every letter case: "čaj1" is the article
// "ČAJ1". Artikal keeps the code's case-folded form in SifArtKljuc, unique, and every
// lookup by code compares that column with the folded typed code. The data layer writes
// it with each new code, so the file stays plain enough for the sqlite3 shell to read
// and repair; rows written without it get it when the program next opens the file.
inline constexpr QStringView codeKeyColumn = u"SifArtKljuc";

// The code folded with Unicode's case folding, letter by letter.
QString codeKey(QStringView code);

// The routines below run inside the caller's transaction and throw Failure.

// Refuses, with a message naming them, codes of Artikal that differ only in letter case:
// the shop has to say which one is meant before they become one article.
void refuseCodesDifferingInCase(const QSqlDatabase &db);

// Writes the key of every Artikal row that has none.
void writeMissingCodeKeys(const QSqlDatabase &db);

// Lines whose code differs from its article's only in letter case ("ab1" typed for the
// article "AB1" before codes had one identity) take the catalogue's spelling, so the
// reports, the recompute and the receipt copy see one article.
void spellLineCodesAsCatalogue(const QSqlDatabase &db);

} // namespace zazo
