#pragma once

#include "data/articlesearch.h"
#include "data/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace zazo {

// The lookups' map of the catalogue: each order (by code, by name) is cut into stretches
// of about a thousand articles, and for each stretch the map knows which one- and
// two-letter pieces (letters folded as the engine's LIKE folds them) its codes or names
// hold. A fragment's matches can only lie in the stretches that hold all of its pieces,
// so the lookup reads those, along the order index, instead of the whole table.
//
// artikal_odsjek holds each stretch's first place in the order (OdNaziv, OdSifra: on
// SQLite the order keys, on PostgreSQL the texts, compared in the Bosnian collation) and
// how many articles were put in it; artikal_komad the pieces of each stretch. Every
// writer of Artikal keeps them in step: on SQLite writeMissingOrderKeys marks the pieces
// of the rows it gives keys to; on PostgreSQL triggers mark every row written, whoever
// writes it. A renamed or deleted article leaves its old marks behind, which costs only
// the reading of a stretch that holds no match. A stretch grown past twice its size is
// cut again (splitLargeStretches).
inline constexpr int articlesPerStretch = 1000;

// A run of consecutive stretches: the order terms' values where it begins (empty: at the
// beginning of the order) and where the next stretch begins (empty: at the end).
struct StretchRange
{
    QVariantList from;
    QVariantList to;
};

// The runs of stretches that may hold the fragment, in order, of the first `limit`
// stretches (0: all); `all` when no stretch was left out. Throws Failure.
struct StretchRuns
{
    std::vector<StretchRange> runs;
    bool all = true;
};
StretchRuns stretchesHolding(const QSqlDatabase &db, ArticleOrder by, const QString &fragment,
                             int limit = 0);

// The articles of a run, in the order by code or by name (articles without a name are in
// no stretch of the name order): a condition for a query on Artikal and the terms of its
// ORDER BY, which walk the order index.
struct StretchRead
{
    SqlCondition within;
    QStringList orderBy;
};
StretchRead stretchRead(Engine engine, ArticleOrder by, const StretchRange &range);

// On SQLite: marks the pieces of articles that have just been given their order keys.
struct KeyedArticle
{
    QByteArray codeKey;
    QString code;
    QByteArray nameKey; // empty when the article has no name
    QString name;
};
void markPieces(const QSqlDatabase &db, const std::vector<KeyedArticle> &articles);

// Cuts every stretch that holds more than twice `perStretch` articles into stretches of
// `perStretch`, its pieces read again from its articles. Throws Failure.
void splitLargeStretches(const QSqlDatabase &db, int perStretch = articlesPerStretch);

// Writes the map anew from the articles, both orders cut into stretches of `perStretch`.
// Throws Failure.
void rebuildStretchMap(const QSqlDatabase &db, int perStretch = articlesPerStretch);

// The schema's statements for the map: tables, indexes
// and on PostgreSQL the triggers; rebuildStretchMap then fills it.
QStringList stretchMapStatements(Engine engine);

} // namespace zazo
