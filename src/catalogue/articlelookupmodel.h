#pragma once

#include "catalogue/pagedquerymodel.h"

namespace zazo {

// The two-column list of the lookup dialogs: every article whose code, or whose name,
// contains the typed fragment, ordered by that column.
class ArticleLookupModel : public PagedQueryModel
{
public:
    enum Column { Code, Name, ColumnCount };
    enum class Filter { ByCode, ByName };

    // How many articles, from the beginning of the order or of the stretches that may
    // hold the fragment, the first page is looked for among before the fragment's own
    // index is asked.
    static constexpr int firstPageReach = 2000;

    using PagedQueryModel::PagedQueryModel;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Refills the list; an empty fragment lists every article. False when the query
    // failed, leaving the list empty.
    bool filter(const QSqlDatabase &db, Filter by, const QString &fragment);

    QString code(int row) const;
    QString name(int row) const;
};

} // namespace zazo
