#pragma once

#include <QStringList>
#include <QVariantList>

#include <exception>
#include <functional>

namespace zazo {

// Thrown out of a long read or import that the user stopped; whatever it had begun is
// undone before it leaves.
class Cancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Tables read row by row from somewhere outside the program's database: an old
// database file, or a list held in memory by a test.
class RowSource
{
public:
    virtual ~RowSource() = default;

    virtual QStringList tables() const = 0;
    // Column names of a table, in the order its rows give the values.
    virtual QStringList columnNames(const QString &table) const = 0;
    // Calls onRow once per row, in the table's stored order.
    virtual void readRows(const QString &table,
                          const std::function<void(const QVariantList &row)> &onRow) const = 0;
};

} // namespace zazo
