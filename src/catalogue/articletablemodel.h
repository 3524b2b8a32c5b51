#pragma once

#include "catalogue/pagedquerymodel.h"

namespace zazo {

// The grid of all articles in article maintenance, ordered by code.
class ArticleTableModel : public PagedQueryModel
{
public:
    enum Column {
        Code,
        Name,
        Intake,
        Sold,
        Counted,
        Unit,
        Rate,
        PriceWithoutVat,
        PriceWithVat,
        ColumnCount
    };

    using PagedQueryModel::PagedQueryModel;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    bool refill(const QSqlDatabase &db);

    // A cell as the grid shows it: counters and the rate as plain text, prices in the
    // money format, an empty cell for a column that holds no value.
    QString cellText(int row, int column) const;
    // A cell as the entry fields take it: prices as plain text too, so that a correction
    // stores them as they are rather than rounded to the cents shown.
    QString fieldText(int row, int column) const;
};

} // namespace zazo
