#pragma once

#include "data/dialect.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <vector>

namespace zazo {

// A static, client-side set of rows read at once from a query: the record count is
// exact as soon as it is open, and the set starts on its first row. Columns are found
// by name without regard to case. When the set is bound to a table (and selects its
// "id" column), the current row can be changed, a row added or the current row
// deleted; each such change is written to the database at once.
//
// Every failure throws Failure with the code the error reporter knows: a column read
// while there is no current row is 3021, an unknown column 3265, a Null read as a
// value 94.
class RecordSet
{
public:
    RecordSet() = default;

    static RecordSet open(const QSqlDatabase &db, const QString &sql,
                          const QVariantList &params = {});
    // The same, for a query run over and over on the connection: kept prepared (see
    // executeKept).
    static RecordSet openKept(const QSqlDatabase &db, const QString &sql,
                              const QVariantList &params = {});
    // The same, ready for changes to rows of `table`.
    static RecordSet openTable(const QSqlDatabase &db, const QString &table, const QString &sql,
                               const QVariantList &params = {});

    int recordCount() const;
    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    const QStringList &columns() const { return m_columns; }
    bool hasColumn(const QString &column) const;

    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const;
    QString text(const QString &column) const;
    float float4(const QString &column) const;
    double float8(const QString &column) const;
    int int16(const QString &column) const;
    QDate date(const QString &column) const;
    QTime time(const QString &column) const;

    // Begins a new row; setValue fills it and update() inserts it.
    void addNew();
    // Assigns a column of the current (or new) row; written by update().
    void setValue(const QString &column, const QVariant &value);
    void update();
    // Cancels the changes not yet written.
    void cancelUpdate();
    void deleteCurrent();

private:
    static RecordSet read(const QSqlDatabase &db, QSqlQuery &query);
    int columnIndex(const QString &column) const;
    const QVariantList &currentRow() const;
    void requireTable() const;
    void insertPending();
    void updatePending();
    int nextLivePosition(int from, int step) const;

    QSqlDatabase m_db;
    Engine m_engine = Engine::Sqlite;
    QString m_table;
    QStringList m_columns;
    QHash<QString, int> m_columnByLowerName;
    std::vector<QVariantList> m_rows;
    std::vector<bool> m_deleted;
    int m_liveCount = 0;
    int m_position = 0;
    bool m_adding = false;
    QHash<int, QVariant> m_pending; // column index → value not yet written
    QVariantList m_newRow;
};

// Runs a query with bound parameters, its rows to be read once forward; for reading many
// rows without keeping them in a record set.
QSqlQuery forwardQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});

// Runs a statement with bound parameters; returns the number of rows it changed.
int execute(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// The same for one of the few statements a window runs over and over (the till's line
// writes): prepared once per connection and kept, so that each later run is a single
// round trip to a server instead of a prepare, a run and a release. Only for a fixed set
// of texts: every text keeps a statement on the connection until it closes.
int executeKept(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {});
// The statements kept for the named connection go: a server forgets them with its
// session, so the connection code calls this before it closes or opens a connection again.
void forgetKeptStatements(const QString &connectionName);

// Conversions the windows make before writing typed columns: numbers read by the
// regional settings, 2-byte integers rounded half to even and refused above 32767.
qint16 toInt16(double value);
qint16 textToInt16(const QString &text);
float textToFloat4(const QString &text);
double textToDouble(const QString &text);

} // namespace zazo
