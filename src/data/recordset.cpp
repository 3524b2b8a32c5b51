/*
 * Copies a query's whole result into memory, then lets callers walk, read and edit those rows
 * without a cursor staying open. Every open path ends in read(), which fills the rows, the column
 * lookup and the deletion flags that the move and value methods work on. Edits gather in m_pending
 * until update() writes them as one INSERT or UPDATE keyed by "id", and the copy in memory changes
 * only after the database has accepted the statement. Statements run either through runQuery,
 * prepared afresh, or through runKept, which reuses a prepared one per thread, connection and
 * text.
 */
#include "data/recordset.h"

#include "data/connection.h"
#include "data/failure.h"
#include "data/regional.h"
#include "data/statementdeadline.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace zazo {

namespace {

const QString noCurrentRecord = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
    "requires a current record.");

// A record set reads all its rows at once. PostgreSQL hands the rows of a query read
// forward over one result at a time, each a result of its own; read whole they come in
// one. SQLite steps through its rows either way, and keeps a copy of them when not read
// forward.
bool readForward(const QSqlDatabase &db)
{
    return dialect::engineOf(db) == Engine::Sqlite;
}

// Parameters bind by position, so params must follow the order of the ? marks. The deadline is
// made before the prepare and outlives the run, since both failure paths hand it to
// statementFailure.
QSqlQuery runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                   bool forward)
{
    const Engine engine = dialect::engineOf(db);
    const StatementDeadline deadline(db);
    QSqlQuery query(db);
    // Qt wants this set before the statement is prepared or run.
    query.setForwardOnly(forward);
    if (!query.prepare(sql))
        throw statementFailure(db, query.lastError(), deadline);
    for (const QVariant &param : params)
        query.addBindValue(dialect::bindable(engine, param));
    if (!query.exec())
        throw statementFailure(db, query.lastError(), deadline);
    return query;
}

} // namespace

// The query comes back already run but standing before its first row, so the caller has to call
// next() before reading a value.
QSqlQuery forwardQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    return runQuery(db, sql, params, true);
}

namespace {

// Per thread, as a connection serves only the thread that opened it: connection name →
// statement text → the statement prepared on it.
using KeptStatements = QHash<QString, QHash<QString, QSqlQuery>>;

KeptStatements &keptStatements()
{
    thread_local KeptStatements kept;
    return kept;
}

// Runs the kept statement of the text, preparing it on first use. The caller finishes it
// once its rows are read, so that no statement holds a read of SQLite's file open.
QSqlQuery &runKept(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    requireOpen(db);
    const StatementDeadline deadline(db);
    // The first statement on a connection creates its inner map here.
    QHash<QString, QSqlQuery> &statements = keptStatements()[db.connectionName()];
    auto kept = statements.find(sql);
    if (kept == statements.end()) {
        QSqlQuery query(db);
        query.setForwardOnly(readForward(db));
        if (!query.prepare(sql))
            throw statementFailure(db, query.lastError(), deadline);
        // Stored only once prepared, so a text that fails to prepare leaves no entry and is
        // prepared again on the next call.
        kept = statements.insert(sql, query);
    }
    QSqlQuery &query = kept.value();
    const Engine engine = dialect::engineOf(db);
    // Binding by index overwrites the values of the previous run.
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, dialect::bindable(engine, params.at(i)));
    if (!query.exec()) {
        // Copied before finish(), which may clear the query's last error.
        const QSqlError error = query.lastError();
        query.finish();
        // A lost server forgets the statement kept here along with the rest.
        throw statementFailure(db, error, deadline);
    }
    // The reference points into the map: another text kept for this connection may move it, and
    // forgetKeptStatements destroys it. Callers therefore finish with it before running anything
    // else kept.
    return query;
}

} // namespace

void forgetKeptStatements(const QString &connectionName)
{
    // Reaches only the calling thread's statements, so it has to run on the thread that uses the
    // connection. An unknown name does nothing.
    keptStatements().remove(connectionName);
}

RecordSet RecordSet::open(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    requireOpen(db);
    QSqlQuery query = runQuery(db, sql, params, readForward(db));
    return read(db, query);
}

RecordSet RecordSet::openKept(const QSqlDatabase &db, const QString &sql,
                              const QVariantList &params)
{
    QSqlQuery &query = runKept(db, sql, params);
    RecordSet set = read(db, query);
    // Ends the read but leaves the statement prepared; the rows are already copied into the set.
    query.finish();
    return set;
}

RecordSet RecordSet::read(const QSqlDatabase &db, QSqlQuery &query)
{
    RecordSet set;
    set.m_db = db;
    set.m_engine = dialect::engineOf(db);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        set.m_columns << record.fieldName(i);
        // When two columns share a name, the later one wins: with "id" at 0 and again at 1, a
        // lookup gives 1.
        set.m_columnByLowerName.insert(record.fieldName(i).toLower(), i);
    }
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        set.m_rows.push_back(std::move(row));
    }
    // Runs parallel to m_rows: both must grow together, and neither ever shrinks, so positions
    // stay valid after a delete.
    set.m_deleted.assign(set.m_rows.size(), false);
    set.m_liveCount = static_cast<int>(set.m_rows.size());
    return set;
}

RecordSet RecordSet::openTable(const QSqlDatabase &db, const QString &table, const QString &sql,
                               const QVariantList &params)
{
    RecordSet set = open(db, sql, params);
    set.m_table = table;
    return set;
}

int RecordSet::recordCount() const
{
    return m_liveCount;
}

bool RecordSet::eof() const
{
    // The position after the last row is m_rows.size(). An empty set starts at 0, which is already
    // that position.
    return m_position >= static_cast<int>(m_rows.size());
}

bool RecordSet::bof() const
{
    return m_position < 0 || m_liveCount == 0;
}

// Steps over deleted rows. With rows 0, 1, 2 and row 1 deleted, moving on from 0 starts at 1 and
// gives 2. Without a live row it ends at the row count going forward or at -1 going back.
int RecordSet::nextLivePosition(int from, int step) const
{
    int position = from;
    while (position >= 0 && position < static_cast<int>(m_rows.size()) &&
           m_deleted[static_cast<size_t>(position)])
        position += step;
    return position;
}

void RecordSet::moveFirst()
{
    // Every move drops assignments that update() has not written, and leaves a row begun with
    // addNew().
    cancelUpdate();
    m_position = nextLivePosition(0, 1);
}

void RecordSet::moveLast()
{
    cancelUpdate();
    const int last = nextLivePosition(static_cast<int>(m_rows.size()) - 1, -1);
    // With no live row left, the set goes to its end, so eof() is true, instead of to -1.
    m_position = last < 0 ? static_cast<int>(m_rows.size()) : last;
}

void RecordSet::moveNext()
{
    // Checked before cancelUpdate(), so a refused move keeps the pending changes.
    if (eof())
        throw Failure(FailureCode::NoCurrentRecord, noCurrentRecord);
    cancelUpdate();
    m_position = nextLivePosition(m_position + 1, 1);
}

void RecordSet::movePrevious()
{
    if (m_position < 0)
        throw Failure(FailureCode::NoCurrentRecord, noCurrentRecord);
    cancelUpdate();
    m_position = nextLivePosition(m_position - 1, -1);
}

bool RecordSet::hasColumn(const QString &column) const
{
    return m_columnByLowerName.contains(column.toLower());
}

int RecordSet::columnIndex(const QString &column) const
{
    const auto found = m_columnByLowerName.constFind(column.toLower());
    if (found == m_columnByLowerName.constEnd())
        throw Failure(FailureCode::ItemNotFound,
                      u"Item cannot be found in the collection corresponding to the requested "
                      u"name or ordinal: " +
                          column);
    return found.value();
}

const QVariantList &RecordSet::currentRow() const
{
    // A row being added takes precedence over the position, which still marks the row that was
    // current before.
    if (m_adding)
        return m_newRow;
    // After deleteCurrent() the position stays on the deleted row, so reads fail until the caller
    // moves.
    if (m_position < 0 || eof() || m_deleted[static_cast<size_t>(m_position)])
        throw Failure(FailureCode::NoCurrentRecord, noCurrentRecord);
    return m_rows[static_cast<size_t>(m_position)];
}

QVariant RecordSet::value(const QString &column) const
{
    const int index = columnIndex(column);
    const QVariantList &row = currentRow();
    // An assigned value is seen at once, before update() writes it.
    const auto pending = m_pending.constFind(index);
    return pending != m_pending.constEnd() ? pending.value() : row.at(index);
}

bool RecordSet::isNull(const QString &column) const
{
    return value(column).isNull();
}

namespace {

QVariant requireValue(const QVariant &v)
{
    if (v.isNull())
        throw Failure(FailureCode::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return v;
}

// Text converts with a point as decimal mark whatever the regional settings: "2.5" is read, while
// "2,5" is a type mismatch. Typed text goes through textToDouble instead.
double numberOf(const QVariant &v)
{
    bool ok = false;
    const double number = requireValue(v).toDouble(&ok);
    if (!ok)
        throw Failure(FailureCode::TypeMismatch, QStringLiteral("Type mismatch"));
    return number;
}

} // namespace

QString RecordSet::text(const QString &column) const
{
    return requireValue(value(column)).toString();
}

float RecordSet::float4(const QString &column) const
{
    return static_cast<float>(numberOf(value(column)));
}

double RecordSet::float8(const QString &column) const
{
    return numberOf(value(column));
}

int RecordSet::int16(const QString &column) const
{
    return toInt16(numberOf(value(column)));
}

QDate RecordSet::date(const QString &column) const
{
    const QVariant v = requireValue(value(column));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // The first ten characters hold the ISO date, so text with a time after it still gives its
    // date.
    const QDate parsed = QDate::fromString(v.toString().left(10), Qt::ISODate);
    if (!parsed.isValid())
        throw Failure(FailureCode::TypeMismatch, QStringLiteral("Type mismatch"));
    return parsed;
}

QTime RecordSet::time(const QString &column) const
{
    const QVariant v = requireValue(value(column));
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    const QTime parsed = QTime::fromString(v.toString(), Qt::ISODate);
    if (!parsed.isValid())
        throw Failure(FailureCode::TypeMismatch, QStringLiteral("Type mismatch"));
    return parsed;
}

void RecordSet::requireTable() const
{
    if (m_table.isEmpty())
        throw Failure(FailureCode::CommandFailed,
                      QStringLiteral("The record set cannot be changed: it is not bound to a "
                                     "table"));
}

void RecordSet::addNew()
{
    requireTable();
    cancelUpdate();
    m_adding = true;
    // One Null per column, so columns can be read before they are assigned.
    m_newRow = QVariantList(m_columns.size());
}

void RecordSet::setValue(const QString &column, const QVariant &value)
{
    requireTable();
    const int index = columnIndex(column);
    // The lookup of "id" also refuses a set whose query did not select that column.
    if (index == columnIndex(QStringLiteral("id")))
        throw Failure(FailureCode::CommandFailed, QStringLiteral("The row key cannot be set"));
    // Called only for its exception when there is no row to change.
    currentRow();
    m_pending.insert(index, value);
}

void RecordSet::cancelUpdate()
{
    m_pending.clear();
    m_adding = false;
    m_newRow.clear();
}

void RecordSet::update()
{
    requireTable();
    // A new row is inserted even with nothing assigned; an existing row without changes costs no
    // statement.
    if (m_adding)
        insertPending();
    else if (!m_pending.isEmpty())
        updatePending();
}

void RecordSet::insertPending()
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    // The hash has no fixed order, so names and values are collected in one pass to stay matched.
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        names << m_columns.at(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    const QString sql = names.isEmpty()
                            ? QString(u"INSERT INTO " + m_table + u" DEFAULT VALUES RETURNING id")
                            : QString(u"INSERT INTO " + m_table + u" (" + names.join(u", ") +
                                      u") VALUES (" + marks.join(u", ") + u") RETURNING id");
    // If this throws, the new row and its values stay pending, and update() can be called again.
    QSqlQuery query = forwardQuery(m_db, sql, params);
    if (!query.next())
        throw dialect::failureFrom(query.lastError(), m_engine);
    QVariantList row = m_newRow;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        row[it.key()] = it.value();
    // Only the key is read back: columns left unassigned stay Null in memory, even where the
    // database filled in a default.
    row[columnIndex(QStringLiteral("id"))] = query.value(0);
    m_rows.push_back(std::move(row));
    m_deleted.push_back(false);
    ++m_liveCount;
    cancelUpdate();
    // The new row becomes current at the end of the set, whatever order the query sorted by.
    m_position = static_cast<int>(m_rows.size()) - 1;
}

void RecordSet::updatePending()
{
    const QVariant id = currentRow().at(columnIndex(QStringLiteral("id")));
    QStringList assignments;
    QVariantList params;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        assignments << m_columns.at(it.key()) + u" = ?";
        params << it.value();
    }
    // The key comes last, as its mark follows those of the SET list.
    params << id;
    const QString sql =
        u"UPDATE " + m_table + u" SET " + assignments.join(u", ") + u" WHERE id = ?";
    // No row matched the key, so the row is gone from the table; the pending values are kept.
    if (execute(m_db, sql, params) == 0)
        throw Failure(FailureCode::RowNoLongerFound,
                      QStringLiteral("Row cannot be located for updating"));
    QVariantList &row = m_rows[static_cast<size_t>(m_position)];
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        row[it.key()] = it.value();
    m_pending.clear();
}

void RecordSet::deleteCurrent()
{
    requireTable();
    // Must come before currentRow(), which would otherwise return the row being added, with no key
    // yet.
    cancelUpdate();
    const QVariant id = currentRow().at(columnIndex(QStringLiteral("id")));
    if (execute(m_db, u"DELETE FROM " + m_table + u" WHERE id = ?", {id}) == 0)
        throw Failure(FailureCode::RowNoLongerFound,
                      QStringLiteral("Row cannot be located for deleting"));
    m_deleted[static_cast<size_t>(m_position)] = true;
    --m_liveCount;
}

int execute(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery query = forwardQuery(db, sql, params);
    return query.numRowsAffected();
}

int executeKept(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery &query = runKept(db, sql, params);
    // Read before finish(), after which the query is inactive and Qt gives -1.
    const int changed = query.numRowsAffected();
    query.finish();
    return changed;
}

qint16 toInt16(double value)
{
    const double rounded = std::nearbyint(value); // half to even, as 2-byte conversion rounds
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // test follows the rounding: 32767.4 gives 32767, but 32767.5 rounds to 32768 and overflows.
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        throw Failure(FailureCode::Overflow, QStringLiteral("Overflow"));
    return static_cast<qint16>(rounded);
}

// "1.234,5" gives 1234.5; "2.5" and empty text are a type mismatch.
double textToDouble(const QString &text)
{
    const std::optional<double> number = regional::parseNumber(text);
    if (!number)
        throw Failure(FailureCode::TypeMismatch, QStringLiteral("Type mismatch"));
    return *number;
}

qint16 textToInt16(const QString &text)
{
    return toInt16(textToDouble(text));
}

float textToFloat4(const QString &text)
{
    const double number = textToDouble(text);
    // Tested while still a double, as converting a value beyond the range of float is undefined in
    // C++.
    if (std::fabs(number) > 3.402823466e38)
        throw Failure(FailureCode::Overflow, QStringLiteral("Overflow"));
    return static_cast<float>(number);
}

} // namespace zazo
