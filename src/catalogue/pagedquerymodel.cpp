/*
 * Keeps the rows a query has given so far and reads the next page when the view calls fetchMore().
 * Both forms of setQuery() start over through reset(), and rows then enter through append(), which
 * judges by the length of a page whether more may follow. The number of rows held is the offset of
 * the next read, so m_rows must stay in the query's order with no row added or dropped.
 */
#include "catalogue/pagedquerymodel.h"

#include "data/failure.h"
#include "data/recordset.h"

namespace zazo {

PagedQueryModel::PagedQueryModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int PagedQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

bool PagedQueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_complete;
}

void PagedQueryModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        readPage();
}

bool PagedQueryModel::setQuery(const QSqlDatabase &db, const QString &sql,
                               const QVariantList &params,
                               const std::optional<FirstPage> &firstPage)
{
    reset(db, sql, params);
    if (firstPage) {
        std::optional<std::vector<QVariantList>> page =
            read(m_db, firstPage->sql + u" LIMIT ?", firstPage->params + QVariantList{pageSize});
        // A short or failed first page is thrown away, and readPage() starts the query itself at
        // offset 0.
        if (page && page->size() == static_cast<size_t>(pageSize)) {
            append(std::move(*page));
            return true;
        }
    }
    return readPage();
}

void PagedQueryModel::setQuery(const QSqlDatabase &db, const QString &sql,
                               const QVariantList &params, std::vector<QVariantList> firstRows)
{
    reset(db, sql, params);
    append(std::move(firstRows));
}

void PagedQueryModel::reset(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    beginResetModel();
    m_db = db;
    m_sql = sql + u" LIMIT ? OFFSET ?";
    m_params = params;
    m_rows.clear();
    m_complete = false;
    endResetModel();
}

void PagedQueryModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_complete = true;
    endResetModel();
}

QVariant PagedQueryModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QVariantList &values = m_rows[static_cast<size_t>(row)];
    return column >= 0 && column < values.size() ? values.at(column) : QVariant();
}

std::optional<std::vector<QVariantList>>
PagedQueryModel::read(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    std::vector<QVariantList> page;
    try {
        const RecordSet set = RecordSet::open(db, sql, params);
        for (RecordSet rows = set; !rows.eof(); rows.moveNext()) {
            QVariantList values;
            for (const QString &column : rows.columns())
                values << rows.value(column);
            page.push_back(std::move(values));
        }
    } catch (const Failure &) {
        // A failure halfway through drops the rows already read, so the caller gets a whole page
        // or nothing.
        return std::nullopt;
    }
    return page;
}

bool PagedQueryModel::readPage()
{
    std::optional<std::vector<QVariantList>> page =
        read(m_db, m_sql, m_params + QVariantList{pageSize, static_cast<int>(m_rows.size())});
    if (!page) {
        // Marking the list complete stops the view from asking again for a page that failed.
        m_complete = true;
        return false;
    }
    append(std::move(*page));
    return true;
}

void PagedQueryModel::append(std::vector<QVariantList> page)
{
    // With 450 rows the pages hold 200, 200 and 50, and the third ends the list. With 400 the
    // second page is full, so a third, empty read is needed to find the end.
    m_complete = page.size() < static_cast<size_t>(pageSize);
    // An empty page must not reach beginInsertRows(), whose last row would then lie before its
    // first.
    if (page.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (QVariantList &values : page)
        m_rows.push_back(std::move(values));
    endInsertRows();
}

} // namespace zazo
