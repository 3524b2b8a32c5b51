#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <span>

namespace zazo {

// Reads the rows of one SELECT over the connection QtSql opened, straight from the engine's
// own library: a report reads up to a million rows, and QtSql's per-value work cost more than
// the engine's. Each value is the QVariant a forward-only QSqlQuery gives for it (the same
// type, value and typed Null). PostgreSQL rows come a batch at a time from a cursor inside
// the connection's open transaction (all at once outside one), so the connection serves other
// statements between rows, as a SQLite connection does. "?" placeholders take params, bound
// as QtSql binds them. A reader may run on another thread than the one that opened the
// connection while that one leaves the connection alone; a lost server is then reported
// without opening the connection again there (QtSql's objects belong to their thread).
class RowReader
{
public:
    // Few rows (a count, a name) are read at once rather than over a cursor. Ahead: many rows,
    // PostgreSQL's next batch asked for while this one is read, so that the server writes it
    // meanwhile; until the reader is done only other RowReaders may use the connection.
    enum class Rows { Many, Few, Ahead };

    // Throws Failure, as a failed QSqlQuery would be reported.
    RowReader(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {},
              Rows rows = Rows::Many);
    ~RowReader();
    RowReader(RowReader &&) noexcept;
    RowReader &operator=(RowReader &&) noexcept;

    // Steps to the next row; false after the last. Throws Failure.
    bool next();
    int columnCount() const;
    bool isNull(int column) const;
    QVariant value(int column) const;
    // The value's text in UTF-8, valid until the next step; empty for Null. For keys looked up
    // by their spelling without a QString per row.
    QByteArrayView text(int column) const;

    // A value read without a QVariant: a whole number or a double as value() would give it, a
    // text as text() has it; Other for every other value, which value() reads.
    struct Cell
    {
        enum class Kind : quint8 { Other, LongLong, Double, Text };
        Kind kind = Kind::Other;
        qlonglong longLong = 0;
        double number = 0;
        QByteArrayView text;
    };
    // The values of the row's columns in one pass: cells[i] is the value of columns[i]. A report
    // reads millions of values, and a call through the reader for each cost more than the
    // engine's own reading of them.
    void read(std::span<const int> columns, std::span<Cell> cells) const;

    class Source;

private:
    std::unique_ptr<Source> m_source;
};

} // namespace zazo
