#include "catalogue/articlelookupmodel.h"

#include "data/articlesearch.h"
#include "data/articlestretches.h"
#include "data/failure.h"
#include "data/recordset.h"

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

// The first rows of the fragment's matches read from the stretches of the order that may
// hold them (articlestretches.h): a whole page, or every match when each such stretch was
// read. A fragment of three letters or more reads only the first few stretches, as its
// trigram index serves it well where its matches are fewer than a page there; nothing
// when they are. Throws Failure.
std::optional<std::vector<QVariantList>> firstRowsFromStretches(const QSqlDatabase &db,
                                                                ArticleOrder by,
                                                                const QString &column,
                                                                const QString &fragment)
{
    const Engine engine = dialect::engineOf(db);
    const bool hasTrigrams = fragment.toUcs4().size() >= 3;
    const StretchRuns stretches =
        stretchesHolding(db, by, fragment,
                         hasTrigrams ? ArticleLookupModel::firstPageReach / articlesPerStretch : 0);
    const SqlCondition matches = articleMatches(engine, column, fragment);
    std::vector<QVariantList> rows;
    for (const StretchRange &run : stretches.runs) {
        const StretchRead read = stretchRead(engine, by, run);
        const int wanted = PagedQueryModel::pageSize - static_cast<int>(rows.size());
        for (RecordSet found = RecordSet::open(
                 db,
                 u"SELECT SifArt, NazArt FROM Artikal WHERE " + read.within.sql + u" AND " +
                     matches.sql + u" ORDER BY " + read.orderBy.join(u", ") + u" LIMIT ?",
                 read.within.params + matches.params + QVariantList{wanted});
             !found.eof(); found.moveNext())
            rows.push_back(
                {found.value(QStringLiteral("SifArt")), found.value(QStringLiteral("NazArt"))});
        if (rows.size() == static_cast<size_t>(PagedQueryModel::pageSize))
            return rows;
    }
    if (!stretches.all)
        return std::nullopt;
    return rows;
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
            firstRows = firstRowsFromStretches(db, orderBy, column, fragment);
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
