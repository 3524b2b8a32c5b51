#include "catalogue/articlelookupmodel.h"

#include "data/articlesearch.h"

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
    const bool byCode = by == Filter::ByCode;
    const QString column = byCode ? QStringLiteral("SifArt") : QStringLiteral("NazArt");
    const SqlCondition contains = articleContains(dialect::engineOf(db), column, fragment);
    QString sql = QStringLiteral("SELECT SifArt, NazArt FROM Artikal");
    if (!contains.sql.isEmpty())
        sql += u" WHERE " + contains.sql;
    // In Bosnian order. The code is unique, so it settles the order of equal names page
    // after page; names left empty go last on both engines.
    const QString byCodeOrder = dialect::bosnianOrder(u"SifArt");
    if (byCode)
        sql += u" ORDER BY " + byCodeOrder;
    else
        sql +=
            u" ORDER BY NazArt IS NULL, " + dialect::bosnianOrder(u"NazArt") + u", " + byCodeOrder;
    return setQuery(db, sql, contains.params);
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
