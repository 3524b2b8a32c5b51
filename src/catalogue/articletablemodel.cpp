/*
 * Serves the article query to the grid view as nine columns. refill runs the select, data answers
 * the view through cellText, and cellText formats the two prices itself and leaves the other
 * columns to fieldText. The select list, the Column order and the headers must stay in step,
 * because cells are read by position.
 */
#include "catalogue/articletablemodel.h"

#include "catalogue/articleprices.h"
#include "data/dialect.h"
#include "data/regional.h"

namespace zazo {

int ArticleTableModel::columnCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no columns of its own.
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArticleTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    // Both prices come last in Column, so one comparison covers them.
    if (role == Qt::TextAlignmentRole && index.column() >= PriceWithoutVat)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case Code:
        return QStringLiteral("Šifra artikla");
    case Name:
        return QStringLiteral("Naziv artikla");
    case Intake:
        return QStringLiteral("Zaduženje");
    case Sold:
        return QStringLiteral("Promet");
    case Counted:
        return QStringLiteral("Inventura");
    case Unit:
        return QStringLiteral("J/M");
    case Rate:
        return QStringLiteral("Stopa PDV");
    case PriceWithoutVat:
        return QStringLiteral("Bez PDV");
    case PriceWithVat:
        return QStringLiteral("Sa PDV");
    default:
        return {};
    }
}

bool ArticleTableModel::refill(const QSqlDatabase &db)
{
    // The select list follows the Column order; codes in Bosnian order.
    return setQuery(db, u"SELECT SifArt, NazArt, Zaduzenje, Promet, Inventura, JedMjere, "
                        u"StopaPDV, CijenaBezPDV, CijenaSaPDV FROM Artikal ORDER BY " +
                            dialect::bosnianOrder(u"SifArt"));
}

QString ArticleTableModel::cellText(int row, int column) const
{
    if (column == PriceWithoutVat || column == PriceWithVat) {
        // A missing price stays blank instead of showing as zero.
        const QVariant v = value(row, column);
        return v.isNull() ? QString() : regional::money(v.toDouble());
    }
    return fieldText(row, column);
}

QString ArticleTableModel::fieldText(int row, int column) const
{
    const QVariant v = value(row, column);
    if (v.isNull())
        return {};
    // The text columns bypass the number formatting, so a code such as 0012 keeps its leading
    // zeros.
    switch (column) {
    case Code:
    case Name:
    case Unit:
        return v.toString();
    default:
        return prices::storedNumberText(v);
    }
}

} // namespace zazo
