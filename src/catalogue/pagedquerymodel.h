#pragma once

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QVariantList>

#include <optional>
#include <vector>

namespace zazo {

// The rows of a query, read a page at a time as the view scrolls down to them, so that a
// list of the whole catalogue fills at once however many articles it holds. The query
// must give a stable order; pages are read with LIMIT and OFFSET. Reading fails silently,
// as the lists of the catalogue do: the rows read so far stay.
class PagedQueryModel : public QAbstractTableModel
{
public:
    static constexpr int pageSize = 200;

    explicit PagedQueryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // A query that may read the first page faster than the query itself: when it gives a
    // whole page, its rows are the query's first page (whoever writes it makes sure of
    // that); when it gives less, the first page is read from the query.
    struct FirstPage
    {
        QString sql;
        QVariantList params;
    };

    // Replaces the rows by the first page of the query. False when the query failed; the
    // list is then empty.
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {},
                  const std::optional<FirstPage> &firstPage = {});
    // Replaces the rows by the query's first rows, read by other means: a whole page,
    // or fewer when they are all of the query's rows.
    void setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                  std::vector<QVariantList> firstRows);
    void clear();

    // Every row of the query has been read.
    bool isComplete() const { return m_complete; }
    // A column of a row read, by its place in the select list.
    QVariant value(int row, int column) const;

private:
    // The rows of a query, or nothing when it failed.
    static std::optional<std::vector<QVariantList>> read(const QSqlDatabase &db, const QString &sql,
                                                         const QVariantList &params);
    void reset(const QSqlDatabase &db, const QString &sql, const QVariantList &params);
    bool readPage();
    void append(std::vector<QVariantList> page);

    QSqlDatabase m_db;
    QString m_sql;
    QVariantList m_params;
    std::vector<QVariantList> m_rows;
    bool m_complete = true;
};

} // namespace zazo
