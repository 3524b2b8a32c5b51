#include "catalogue/articlelookupmodel.h"

#include "data/articlesearch.h"
#include "data/failure.h"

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

bool ArticleLookupModel::filter(const QSqlDatabase &db, Filter by, const QString &fragment)
{
    const Engine engine = dialect::engineOf(db);
    const QString column =
        by == Filter::ByCode ? QStringLiteral("SifArt") : QStringLiteral("NazArt");
    const ArticleOrder orderBy = by == Filter::ByCode ? ArticleOrder::ByCode : ArticleOrder::ByName;
    QStringList order;
    QStringList sorted;
    try {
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
