#include "catalogue/articlelookupmodel.h"

#include "data/articlesearch.h"
#include "data/articlestretches.h"
#include "data/failure.h"
#include "data/recordset.h"

#include <algorithm>

namespace zazo {

int ArticleLookupModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArticleLookupModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return value(index.row(), index.column()).toString();
}

QVariant ArticleLookupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Code:
        return QStringLiteral("sifra artikla ");
    case Name:
        return QStringLiteral("Naziv artikla ");
    default:
        return {};
    }
}

namespace {

// How many of the stretches that may hold a fragment of one or two letters are read from
// the map at a time: most such fragments fill their page in the first few.
constexpr int stretchesAtATime = 8;

// The first stretches fill a page only where about one article in ten matches (a page in
// firstPageReach articles). A fragment whose pieces are in every one of them tells the map
// nothing, and when fewer articles than that hold its trigrams, walking the stretches
// would find too few: its trigram index is asked at once. The trigram index counts up to
// this many at most, so that a fragment found everywhere costs little to count; past it,
// the walk is tried first.
constexpr int trigramCountLimit = 10000;

// The fragment's pieces are in each of the first stretches of the order, and its matches
// are too few for a walk through them to fill a page. Only SQLite's trigram index counts
// them without reading the table. Throws Failure.
bool tooRareForTheWalk(const QSqlDatabase &db, ArticleOrder by, const QString &fragment)
{
    if (dialect::engineOf(db) != Engine::Sqlite)
        return false;
    const qlonglong sparse = articlesInStretches(db, by) * PagedQueryModel::pageSize /
                             ArticleLookupModel::firstPageReach;
    const int bound = static_cast<int>(std::min<qlonglong>(sparse, trigramCountLimit));
    return trigramMatchCount(
               db, by == ArticleOrder::ByCode ? QStringView(u"SifArt") : QStringView(u"NazArt"),
               fragment, bound) < bound;
}

// How many of the stretches that may hold a fragment of three letters or more are read
// before its trigram index is asked instead. Their pieces are pairs of letters, which a
// stretch may hold without the fragment, so a fragment found only in a stretch of the
// order, as the names of one kind of article lie together, may first pass stretches
// that hold none of its matches; the walk reaches past them. The trigram index would read
// and sort every match of such a fragment, and recheck every article that holds its
// trigrams: PostgreSQL's cuts them at spaces, so that for "n 1" it rechecks a third of
// the catalogue.
constexpr int longestWalk = 16;

// The first rows of the fragment's matches read from the stretches of the order that may
// hold them (articlestretches.h): a whole page, or every match when each such stretch was
// read. A fragment of three letters or more reads at most longestWalk stretches, as its
// trigram index serves it well where its matches are few everywhere; nothing when they are
// fewer than a page there, or when the map and its trigram index tell that they will be.
// Throws Failure.
std::optional<std::vector<QVariantList>>
firstRowsFromStretches(const QSqlDatabase &db, ArticleOrder by, const QString &fragment)
{
    const Engine engine = dialect::engineOf(db);
    const int reach =
        fragment.toUcs4().size() >= 3 ? ArticleLookupModel::firstPageReach / articlesPerStretch : 0;
    // PostgreSQL's trigram index tells no count without reading the table, so there a
    // longer fragment's walk begins with one stretch: where the map told nothing and the
    // first stretch holds too few matches for the stretches within reach to fill a page,
    // the fragment is taken to be few everywhere, and left to the trigram index.
    const bool probing = reach > 0 && engine == Engine::Postgres;
    StretchesHolding holding(db, by, fragment);
    std::vector<QVariantList> rows;
    for (int read = 0;;) {
        // A longer fragment's walk doubles the stretches it reads from the map at a time.
        const int count = reach == 0  ? stretchesAtATime
                          : read == 0 ? (probing ? 1 : reach)
                                      : std::min(read, longestWalk - read);
        const StretchesHolding::Runs next = holding.next(count);
        if (reach > 0 && read == 0 && next.stretches == count && holding.noneLeftOut() &&
            tooRareForTheWalk(db, by, fragment))
            return std::nullopt;
        for (const StretchRange &run : next.runs) {
            const int wanted = PagedQueryModel::pageSize - static_cast<int>(rows.size());
            const SqlCondition query = runMatches(engine, by, run, fragment, wanted);
            for (RecordSet found = RecordSet::open(db, query.sql, query.params); !found.eof();
                 found.moveNext())
                rows.push_back(
                    {found.value(QStringLiteral("SifArt")), found.value(QStringLiteral("NazArt"))});
            if (rows.size() == static_cast<size_t>(PagedQueryModel::pageSize))
                return rows;
        }
        if (next.stretches < count || next.runs.back().to.isEmpty())
            return rows;
        read += next.stretches;
        if (read == longestWalk ||
            (probing && read == 1 && holding.noneLeftOut() &&
             rows.size() * reach < static_cast<size_t>(PagedQueryModel::pageSize)))
            return std::nullopt;
    }
}

} // namespace

bool ArticleLookupModel::filter(const QSqlDatabase &db, Filter by, const QString &fragment)
{
    const Engine engine = dialect::engineOf(db);
    const QString column =
        by == Filter::ByCode ? QStringLiteral("SifArt") : QStringLiteral("NazArt");
    const ArticleOrder orderBy = by == Filter::ByCode ? ArticleOrder::ByCode : ArticleOrder::ByName;
    QStringList order;
    QStringList sorted;
    bool keysMissing = false;
    try {
        keysMissing = orderKeysMissing(db);
        order = articleOrder(db, orderBy);
        sorted = articleOrder(db, orderBy, OrderRead::Sorted);
    } catch (const Failure &) {
        clear();
        return false;
    }
    const SqlCondition contains = articleContains(engine, column, fragment);
    QString sql = QStringLiteral("SELECT SifArt, NazArt FROM Artikal");
    if (contains.sql.isEmpty())
        return setQuery(db, sql + u" ORDER BY " + order.join(u", "));
    sql += u" WHERE " + contains.sql + u" ORDER BY " + sorted.join(u", ");
    // While every article has its order keys, the map of the order's stretches knows
    // where the fragment's matches can lie.
    if (!keysMissing) {
        std::optional<std::vector<QVariantList>> firstRows;
        try {
            firstRows = firstRowsFromStretches(db, orderBy, fragment);
        } catch (const Failure &) {
            clear();
            return false;
        }
        if (firstRows) {
            setQuery(db, sql, contains.params, std::move(*firstRows));
            return true;
        }
        return setQuery(db, sql, contains.params);
    }
    // A fragment that many articles hold fills the first page from the beginning of the
    // order: the articles are read along the order index, a limited number of them, and
    // the first page of those that match is the first page of all. A rarer fragment finds
    // fewer than a page there and is left to its own index, or to one read of the table
    // with the matches sorted.
    QStringList ordered;
    QStringList orderedBy;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString name = u"o" + QString::number(i);
        ordered << order.at(i) + u" AS " + name;
        orderedBy << name;
    }
    const SqlCondition matches = articleMatches(engine, column, fragment);
    PagedQueryModel::FirstPage firstPage{u"SELECT SifArt, NazArt FROM (SELECT SifArt, NazArt, " +
                                             ordered.join(u", ") + u" FROM Artikal ORDER BY " +
                                             order.join(u", ") + u" LIMIT ?) AS w WHERE " +
                                             matches.sql + u" ORDER BY " + orderedBy.join(u", "),
                                         QVariantList{firstPageReach} + matches.params};
    return setQuery(db, sql, contains.params, firstPage);
}

QString ArticleLookupModel::code(int row) const
{
    return value(row, Code).toString();
}

QString ArticleLookupModel::name(int row) const
{
    return value(row, Name).toString();
}

} // namespace zazo
