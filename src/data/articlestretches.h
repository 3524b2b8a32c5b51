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

// The stretches of an order that may hold a fragment, read from the map a few at a time,
// in order, so that a fragment whose page fills in its first stretches reads no more of
// the map than those.
class StretchesHolding
{
public:
    // Throws Failure.
    StretchesHolding(const QSqlDatabase &db, ArticleOrder by, const QString &fragment);

    // The next `count` stretches that may hold the fragment, as runs of consecutive ones;
    // fewer than `count` when no more do. Throws Failure.
    struct Runs
    {
        std::vector<StretchRange> runs;
        int stretches = 0;
    };
    Runs next(int count);

    // Every stretch read so far follows the one before it from the beginning of the order:
    // the fragment's pieces left none out there.
    bool noneLeftOut() const { return m_noneLeftOut; }

private:
    QSqlDatabase m_db;
    ArticleOrder m_by;
    QVariantList m_pieces;
    // Whether any stretch has been asked for, and where the stretch after the last one read
    // begins (empty: at the beginning of the order before any, then the end of it).
    bool m_started = false;
    QVariantList m_reached;
    bool m_noneLeftOut = true;
};

// About how many articles the stretches of an order hold: those put in them, a renamed or
// deleted article still counted where it was. Throws Failure.
qlonglong articlesInStretches(const QSqlDatabase &db, ArticleOrder by);

// The articles of a run, in the order by code or by name (articles without a name are in
// no stretch of the name order): a condition for a query on Artikal, the terms of its
// ORDER BY, which walk the order index, and the code's or name's text for a condition
// tested in the index where the engine's index holds it.
struct StretchRead
{
    SqlCondition within;
    QStringList orderBy;
    QString text;
};
StretchRead stretchRead(Engine engine, ArticleOrder by, const StretchRange &range);

// Up to `limit` articles of a run whose code or name (as the order is) contains the
// fragment, in the order: the query of one step of the walk. A run that ends on either
// side is tested on an expression the trigram index does not hold: walking its few
// stretches along the order index costs a millisecond or two, while PostgreSQL's trigram
// index, which cuts a fragment's trigrams at spaces, may take far longer to gather the
// articles that hold them ("rek 1": 12 ms for a million articles), and its planner cannot
// tell. Over the whole order (a catalogue of one stretch) a fragment of three letters or
// more is tested on the column as its trigram index holds it, so that the planner may take
// that index; a shorter one has no trigram and stays off it, since it would read the whole
// index.
SqlCondition runMatches(Engine engine, ArticleOrder by, const StretchRange &range,
                        const QString &fragment, int limit);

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
