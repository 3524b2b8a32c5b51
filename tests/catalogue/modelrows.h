#pragma once

#include "catalogue/pagedquerymodel.h"

#include <QStringList>

// Every row of a paged list, read to its end, by the first column's text.
inline QStringList allCodes(zazo::PagedQueryModel &model)
{
    while (model.canFetchMore({}))
        model.fetchMore({});
    QStringList codes;
    for (int row = 0; row < model.rowCount(); ++row)
        codes << model.value(row, 0).toString();
    return codes;
}
