#include "catalogue/articlelookupmodel.h"

namespace zazo {

QString containsPattern(const QString &fragment)
{
    QString escaped;
    escaped.reserve(fragment.size() + 2);
    for (const QChar c : fragment) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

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
    QString sql = QStringLiteral("SELECT SifArt, NazArt FROM Artikal");
    QVariantList params;
    if (!fragment.isEmpty()) {
        sql += byCode ? QStringLiteral(" WHERE SifArt LIKE ? ESCAPE '\\'")
                      : QStringLiteral(" WHERE NazArt LIKE ? ESCAPE '\\'");
        params << containsPattern(fragment);
    }
    // The code is unique, so it settles the order of equal names page after page; names
    // left empty go last on both engines.
    sql += byCode ? QStringLiteral(" ORDER BY SifArt")
                  : QStringLiteral(" ORDER BY NazArt IS NULL, NazArt, SifArt");
    return setQuery(db, sql, params);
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
