/*
 * Runs one SQL statement directly through the engine's C library, SQLite's or libpq, over the
 * connection a QSqlDatabase already holds, and gives its rows forward only, with values typed as
 * QtSql would type them. RowReader picks a Source for the engine in its constructor and passes
 * every call on to it; next() has to return true before a column is read. SQLite computes a row
 * per step, while PostgreSQL gives one whole result or, inside a transaction, growing batches from
 * a cursor. A batch may be asked for ahead, so readers on one connection find each other through a
 * shared map and take it in before sending anything else. Engine errors leave through fail() as a
 * Failure.
 */
#include "data/rowreader.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/enginehandle.h"
#include "data/failure.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QTime>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zazo {

// What each engine supplies. Columns count from 0 and belong to the row the last successful next()
// reached. The views given by text() and read() point into the engine's memory, so they have to be
// used or copied before next() is called again.
class RowReader::Source
{
public:
    virtual ~Source() = default;
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual bool isNull(int column) const = 0;
    virtual QVariant value(int column) const = 0;
    virtual QByteArrayView text(int column) const = 0;

    // cells[i] receives columns[i], so cells must be at least as long as columns. Kind Other means
    // the cell carries nothing here, be it a null, a blob or a date: the caller asks value() for
    // it.
    virtual void read(std::span<const int> columns, std::span<RowReader::Cell> cells) const = 0;
};

namespace {

// The engine's own handle of the connection, under the type name the driver gives it.
template <typename Handle>
Handle handleOf(const QSqlDatabase &db, std::initializer_list<const char *> typeNames)
{
    const Handle handle = engineHandle<Handle>(db.driver(), typeNames);
    if (!handle)
        throw Failure(FailureCode::CannotOpenDatabase,
                      QStringLiteral("The connection has no database handle"));
    return handle;
}

// The failure as a QSqlQuery's error would be reported, the connection opened again when the
// server was lost.
[[noreturn]] void fail(const QSqlDatabase &db, const QSqlError &error)
{
    // Translated first, before reopenIfLost() gets to touch the connection the error came from.
    const Failure failure = dialect::failureFrom(error, dialect::engineOf(db));
    // Qt lets a connection be used only in the thread that owns it. From another thread a lost
    // server is therefore recognised but not reconnected; in both cases the caller gets
    // CannotOpenDatabase with the original description.
    const bool ownThread = db.driver()->thread() == QThread::currentThread();
    if (ownThread ? reopenIfLost(db, error)
                  : dialect::engineOf(db) == Engine::Postgres && connectionLost(error))
        throw Failure(FailureCode::CannotOpenDatabase, failure.description());
    throw failure;
}

bool isNullParam(const QVariant &value)
{
    return value.isNull() || !value.isValid();
}

// A 4-byte float is read as QtSql reads it: double by default, or as the connection's
// numerical precision policy says.
QVariant numberAsPolicy(double number, QSql::NumericalPrecisionPolicy policy)
{
    // The integer policies cut the decimals off towards zero: 2.9 becomes 2 and -2.9 becomes -2.
    // HighPrecision ends in the default branch as a double, because postgresDouble() has already
    // returned a numeric as text by then.
    switch (policy) {
    case QSql::LowPrecisionInt32:
        return static_cast<int>(number);
    case QSql::LowPrecisionInt64:
        return static_cast<qlonglong>(number);
    default:
        return number;
    }
}

// A text the same as the column's text in the row before shares its string: dates, operators
// and units repeat from line to line, and a string made per value costs an allocation that
// another thread frees.
class RepeatedTexts
{
public:
    // Compares the raw UTF-8 bytes, so a repeated text costs neither a conversion nor an
    // allocation. For the rows "kom", "kom", "kg" the second call returns the first one's
    // QVariant, sharing its string, and the third replaces it.
    QVariant of(int column, QByteArrayView text)
    {
        if (static_cast<size_t>(column) >= m_last.size())
            m_last.resize(static_cast<size_t>(column) + 1);
        Last &last = m_last[static_cast<size_t>(column)];
        // The validity test matters for a fresh entry: its text is empty and would equal an empty
        // first value, which would then come back as an invalid QVariant instead of an empty
        // string.
        if (!last.value.isValid() || QByteArrayView(last.text) != text) {
            // Copied because the view's bytes are the engine's and are gone with the next row;
            // assign() reuses the room the string already has.
            last.text.assign(text.data(), static_cast<size_t>(text.size()));
            last.value = QString::fromUtf8(text);
        }
        return last.value;
    }

private:
    struct Last
    {
        std::string text;
        QVariant value;
    };
    std::vector<Last> m_last;
};

// Holds one prepared statement and steps it once per next(), so no rows beyond the current one are
// kept.
class SqliteSource final : public RowReader::Source
{
public:
    SqliteSource(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
        : m_db(db)
        , m_handle(handleOf<sqlite3 *>(db, {"sqlite3*"}))
        , m_policy(db.driver()->numericalPrecisionPolicy())
    {
        const QByteArray text = sql.toUtf8();
        // With no tail pointer given, only the first statement of the text is compiled.
        int code = sqlite3_prepare_v2(m_handle, text.constData(), static_cast<int>(text.size()),
                                      &m_statement, nullptr);
        if (code != SQLITE_OK)
            failWith(QStringLiteral("Unable to execute statement"), QSqlError::StatementError,
                     code);
        // SQLite reads a placeholder left unbound as NULL, so too few parameters would otherwise
        // change the result without an error.
        if (sqlite3_bind_parameter_count(m_statement) != params.size())
            fail(m_db, QSqlError(QStringLiteral("Parameter count mismatch"), QString(),
                                 QSqlError::StatementError));
        for (int i = 0; i < static_cast<int>(params.size()); ++i) {
            // SQLite numbers placeholders from 1, the list from 0.
            code = bind(i + 1, dialect::bindable(Engine::Sqlite, params.at(i)));
            if (code != SQLITE_OK)
                failWith(QStringLiteral("Unable to bind parameters"), QSqlError::StatementError,
                         code);
        }
        m_columns = sqlite3_column_count(m_statement);
    }

    // Finalizing also ends a read that was left before its last row, so the statement no longer
    // keeps it open.
    ~SqliteSource() override { sqlite3_finalize(m_statement); }

    bool next() override
    {
        // Stepping a finished statement again would make SQLite start it over from the first row;
        // the flag keeps next() false instead.
        if (m_done)
            return false;
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        // Set before the error is thrown as well, so a next() after a failure returns false rather
        // than running the statement once more.
        m_done = true;
        if (code == SQLITE_DONE)
            return false;
        // As QtSql reports a failed step: the statement's own code, from its reset.
        const int reset = sqlite3_reset(m_statement);
        // Just these two codes are replaced by the one the reset gives; any other, such as
        // SQLITE_BUSY, is passed on as the step returned it. failWith() does not return, which is
        // why no return follows.
        failWith(QStringLiteral("Unable to fetch row"), QSqlError::ConnectionError,
                 code == SQLITE_ERROR || code == SQLITE_CONSTRAINT ? reset : code);
    }

    int columnCount() const override { return m_columns; }

    bool isNull(int column) const override
    {
        return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
    }

    QVariant value(int column) const override
    {
        // SQLite types each value, not the column, so one column may give a number in one row and
        // a text in the next. The type is asked before any conversion, which could change it.
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return numberAsPolicy(sqlite3_column_double(m_statement, column), m_policy);
        case SQLITE_NULL:
            // A null carries no type of its own in SQLite, so it is a null QString whatever the
            // column was declared as.
            return QVariant(QMetaType::fromType<QString>());
        case SQLITE_BLOB:
            // The QByteArray takes a copy, as SQLite's own bytes last only as long as the row.
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                              sqlite3_column_bytes(m_statement, column));
        default:
            return m_texts.of(column, text(column));
        }
    }

    // The engine's value of each column taken once, its type and contents read from it
    // without the statement's lock and error check per call (the value is the column's own,
    // and only this thread uses the connection meanwhile): as value() and text() read them.
    void read(std::span<const int> columns, std::span<RowReader::Cell> cells) const override
    {
        // Under the integer policies a float has to be cut by numberAsPolicy(), so it is marked
        // Other and left to value().
        const bool asDouble =
            m_policy != QSql::LowPrecisionInt32 && m_policy != QSql::LowPrecisionInt64;
        for (size_t i = 0; i < columns.size(); ++i) {
            sqlite3_value *value = sqlite3_column_value(m_statement, columns[i]);
            RowReader::Cell &cell = cells[i];
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                cell.kind = RowReader::Cell::Kind::LongLong;
                cell.longLong = sqlite3_value_int64(value);
                break;
            case SQLITE_FLOAT:
                cell.kind = asDouble ? RowReader::Cell::Kind::Double : RowReader::Cell::Kind::Other;
                if (asDouble)
                    cell.number = sqlite3_value_double(value);
                break;
            case SQLITE_TEXT: {
                cell.kind = RowReader::Cell::Kind::Text;
                // The text is asked for before its length, so that the length counts UTF-8 bytes.
                // A null pointer, as when memory runs out, becomes an empty view.
                const auto *chars = reinterpret_cast<const char *>(sqlite3_value_text(value));
                cell.text = QByteArrayView(chars, chars ? sqlite3_value_bytes(value) : 0);
                break;
            }
            default:
                cell.kind = RowReader::Cell::Kind::Other;
            }
        }
    }

    // Read after value(): SQLite converts a number in place when asked for its text.
    QByteArrayView text(int column) const override
    {
        // NULL gives a null pointer and so an empty view, the same as an empty text; isNull()
        // tells them apart.
        const auto *chars =
            reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(chars, chars ? sqlite3_column_bytes(m_statement, column) : 0);
    }

private:
    [[noreturn]] void failWith(const QString &what, QSqlError::ErrorType type, int code)
    {
        // The message belongs to the handle's latest call, so it is copied here before the
        // connection is used for anything else.
        fail(m_db, QSqlError(what, QString::fromUtf8(sqlite3_errmsg(m_handle)), type,
                             QString::number(code)));
    }

    // As QtSql binds each type.
    int bind(int position, const QVariant &value)
    {
        if (isNullParam(value))
            return sqlite3_bind_null(m_statement, position);
        switch (value.userType()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; they are freed when
            // this function returns, long before the statement is stepped.
            return sqlite3_bind_blob(m_statement, position, bytes.constData(),
                                     static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(m_statement, position, value.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(m_statement, position, value.toDouble());
        // An unsigned int can pass the signed 32-bit range: 4000000000 needs the 64-bit call.
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(m_statement, position, value.toLongLong());
        // SQLite has no date type, so dates and times are bound as text, for example
        // 2024-05-03T08:15:00.250. SQL compares them as text, which works only against values
        // stored in the same form.
        case QMetaType::QDateTime:
            return bindText(position, value.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return bindText(position, value.toTime().toString(u"hh:mm:ss.zzz"));
        default:
            // Dates arrive here too, since QVariant writes a QDate as yyyy-MM-dd.
            return bindText(position, value.toString());
        }
    }

    int bindText(int position, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text(m_statement, position, utf8.constData(),
                                 static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }

    QSqlDatabase m_db;
    sqlite3 *m_handle;
    QSql::NumericalPrecisionPolicy m_policy;
    sqlite3_stmt *m_statement = nullptr;
    int m_columns = 0;
    bool m_done = false;
    // Mutable because value() is const but remembers the last text of each column.
    mutable RepeatedTexts m_texts;
};

// The type numbers of PostgreSQL's built-in types, as the server sends them.
enum PostgresType : Oid {
    boolType = 16,
    byteaType = 17,
    int8Type = 20,
    int2Type = 21,
    int4Type = 23,
    regprocType = 24,
    xidType = 28,
    cidType = 29,
    float4Type = 700,
    float8Type = 701,
    abstimeType = 702,
    reltimeType = 703,
    dateType = 1082,
    timeType = 1083,
    timestampType = 1114,
    timestamptzType = 1184,
    timetzType = 1266,
    numericType = 1700,
    oidType = 2278,
};

// The type QtSql gives a column of the server's type; text for every other.
QMetaType metaTypeOf(Oid type)
{
    // Steers both the parser value() chooses and the type its nulls carry. A type not listed comes
    // out as the text the server wrote.
    switch (type) {
    case boolType:
        return QMetaType::fromType<bool>();
    case int8Type:
        return QMetaType::fromType<qlonglong>();
    case int2Type:
    case int4Type:
    case oidType:
    case regprocType:
    case xidType:
    case cidType:
        return QMetaType::fromType<int>();
    case numericType:
    case float4Type:
    case float8Type:
        return QMetaType::fromType<double>();
    case abstimeType:
    case reltimeType:
    case dateType:
        return QMetaType::fromType<QDate>();
    case timeType:
    case timetzType:
        return QMetaType::fromType<QTime>();
    case timestampType:
    case timestamptzType:
        return QMetaType::fromType<QDateTime>();
    case byteaType:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// "yyyy-mm-dd", as the server writes dates in the ISO style QtSql sets.
QDate isoDate(QByteArrayView text)
{
    // Reads the digits in place, without making a QString per date, and gives -1 at the first
    // character that is not a digit. The size test below comes first and keeps every position
    // inside the text.
    const auto digits = [&](int from, int count) {
        int number = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = text.at(i);
            if (c < '0' || c > '9')
                return -1;
            number = number * 10 + (c - '0');
        }
        return number;
    };
    if (text.size() == 10 && text.at(4) == '-' && text.at(7) == '-') {
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    // Texts of another shape, such as "infinity", are left to Qt, which gives an invalid date for
    // what it cannot read.
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

QVariant postgresDouble(QByteArrayView text, Oid type, QSql::NumericalPrecisionPolicy policy)
{
    // A numeric may have more digits than a double can hold, so under HighPrecision it stays the
    // server's text.
    if (type == numericType && policy == QSql::HighPrecision)
        return QString::fromLatin1(text);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A text that is no number, or a numeric too large for a double, matches none of the names
    // below and gives an invalid QVariant.
    if (error != std::errc() || end == text.data()) {
        if (text.compare("NaN", Qt::CaseInsensitive) == 0)
            number = std::numeric_limits<double>::quiet_NaN();
        else if (text.compare("Infinity", Qt::CaseInsensitive) == 0)
            number = std::numeric_limits<double>::infinity();
        else if (text.compare("-Infinity", Qt::CaseInsensitive) == 0)
            number = -std::numeric_limits<double>::infinity();
        else
            return {};
    }
    // The policy is applied to numeric alone: under LowPrecisionInt32 a numeric 2.75 gives 2,
    // while a float8 2.75 stays 2.75.
    if (type == numericType)
        return numberAsPolicy(number, policy);
    return number;
}

QVariant postgresDateTime(QByteArrayView text)
{
    const QString written = QString::fromLatin1(text);
    // Skips the ten characters of the date and the separator, so that the dashes of "2024-05-03
    // 08:15:00" are not taken for the sign of a zone offset. The minimum keeps shorter texts
    // within range.
    const QStringView time = QStringView(written).sliced(std::min<qsizetype>(11, written.size()));
    if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
        return QDateTime::fromString(written, Qt::ISODate);
    // A time without a zone is read as UTC, the counterpart of postgresParam(), which writes times
    // in UTC.
    return QDateTime::fromString(written + u'Z', Qt::ISODate);
}

// "?" placeholders as the server numbers them, outside quoted text and names.
QByteArray numberedPlaceholders(const QString &sql)
{
    // "WHERE a = ? AND b = '?' AND c = ?" becomes "WHERE a = $1 AND b = '?' AND c = $2". A doubled
    // quote, as in 'it''s ?', closes the quoted text and opens it again at once, so the question
    // mark after it is still left alone.
    QString numbered;
    numbered.reserve(sql.size() + 16);
    QChar quote;
    int count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            numbered += u'$' + QString::number(++count);
            continue;
        }
        numbered += c;
    }
    return numbered.toUtf8();
}

// A parameter's text, read by the server as the type the statement gives its placeholder,
// as QtSql's prepared statements have it.
QByteArray postgresParam(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
        // The shortest text that reads back as the same double: 0.1 is sent as 0.1, with no stray
        // digits.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(u"hh:mm:ss.zzz").toLatin1();
    case QMetaType::QDateTime:
        // Turned to UTC first. For a timestamp without time zone the server ignores the zone mark
        // and stores the UTC clock time, which postgresDateTime() reads back as UTC.
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toLatin1();
    default:
        return value.toString().toUtf8();
    }
}

class PostgresSource;

// The reader whose next batch is on its way over each connection: a statement of another
// reader takes that batch in first, as the connection answers one statement at a time.
class BatchesOnTheWay
{
public:
    // There is one entry per connection. fetch() calls connectionFree() before it sends, so no
    // waiting reader is overwritten here.
    void sent(PGconn *connection, PostgresSource *source)
    {
        const std::lock_guard lock(m_mutex);
        m_sources[connection] = source;
    }

    // The reader that was waiting for a batch over the connection, which it is to take in
    // now; nullptr when there is none.
    PostgresSource *take(PGconn *connection)
    {
        // The lock guards the map, which readers in several threads share, and not the connection
        // itself. Erasing the entry makes sure that a batch is taken in once.
        const std::lock_guard lock(m_mutex);
        const auto found = m_sources.find(connection);
        if (found == m_sources.end())
            return nullptr;
        PostgresSource *source = found->second;
        m_sources.erase(found);
        return source;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<PGconn *, PostgresSource *> m_sources;
};

BatchesOnTheWay &batchesOnTheWay()
{
    // One map for the whole program, made on first use, because readers know nothing of each other
    // except the connection they share.
    static BatchesOnTheWay batches;
    return batches;
}

// Works in one of two ways: the whole result at once, with m_more staying false, or a cursor read
// by fetch() in batches. m_row indexes m_result, the batch being read. While a batch is on its
// way, batchesOnTheWay() holds this object's address, so the object must not move.
class PostgresSource final : public RowReader::Source
{
public:
    PostgresSource(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                   RowReader::Rows rows)
        : m_db(db)
        , m_connection(handleOf<PGconn *>(db, {"PGconn*", "pg_conn*"}))
        , m_policy(db.driver()->numericalPrecisionPolicy())
        , m_ahead(rows == RowReader::Rows::Ahead)
    {
        // Must come before the first statement: libpq throws away unread results when PQexec
        // starts, and another reader would lose its batch.
        connectionFree();
        // texts owns the bytes that values points into, so it has to live until PQexecParams has
        // returned.
        std::vector<QByteArray> texts;
        texts.reserve(params.size());
        std::vector<const char *> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const QVariant &param : params) {
            const QVariant value = dialect::bindable(Engine::Postgres, param);
            const bool binary = value.userType() == QMetaType::QByteArray;
            texts.push_back(isNullParam(value) ? QByteArray()
                            : binary           ? value.toByteArray()
                                               : postgresParam(value));
            // A null pointer is libpq's mark for NULL. An empty text keeps a valid pointer and so
            // stays an empty text.
            values.push_back(isNullParam(value) ? nullptr : texts.back().constData());
            lengths.push_back(static_cast<int>(texts.back().size()));
            // Byte arrays go in binary form and need no escaping. libpq uses the length for these
            // alone; a text ends at its null character.
            formats.push_back(binary ? 1 : 0);
        }
        QByteArray statement = numberedPlaceholders(sql);
        // A cursor lives in a transaction only; outside one the rows come in one result.
        const bool cursor =
            rows != RowReader::Rows::Few && PQtransactionStatus(m_connection) == PQTRANS_INTRANS;
        if (cursor) {
            // Counted over the whole program, so two readers open in the same transaction do not
            // declare the same cursor name; atomic because they may be made in different threads.
            static std::atomic<int> cursors = 0;
            m_cursor = "zazo_rows_" + QByteArray::number(++cursors);
            // DECLARE accepts a SELECT or VALUES query, so inside a transaction a writing
            // statement with RETURNING has to be run with Rows::Few.
            statement = "DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + statement;
            // The server plans a cursor for its first rows unless told otherwise; planned
            // for all of them, it runs the plan the statement itself would run.
            PGresult *planned = PQexec(m_connection, "SET LOCAL cursor_tuple_fraction = 1");
            check(planned, PGRES_COMMAND_OK, "Unable to create query");
            PQclear(planned);
        }
        // No parameter types are given, so the server infers them from the statement. The final 0
        // asks for the results as text, which all the parsing in value() relies on.
        PGresult *result =
            PQexecParams(m_connection, statement.constData(), static_cast<int>(params.size()),
                         nullptr, values.data(), lengths.data(), formats.data(), 0);
        if (cursor) {
            check(result, PGRES_COMMAND_OK, "Unable to create query");
            PQclear(result);
            m_declared = true;
            fetch();
        } else {
            take(result);
        }
    }

    ~PostgresSource() override
    {
        PQclear(m_result);
        // The batch on its way may be this reader's own. Taking it in removes this object's
        // address from the map and may fill m_arrived, so m_arrived is cleared only after this,
        // and CLOSE finds the connection free.
        connectionFree();
        PQclear(m_arrived);
        // The end of a transaction drops the cursor by itself, and in a failed transaction the
        // server would refuse CLOSE, so it is sent only while the transaction is in order.
        if (m_declared && PQtransactionStatus(m_connection) == PQTRANS_INTRANS)
            PQclear(PQexec(m_connection, QByteArray("CLOSE " + m_cursor).constData()));
    }

    bool next() override
    {
        if (++m_row < m_rows) {
            // What the server has written of the next batch is taken off the socket, so that
            // it goes on writing.
            if (m_onTheWay && m_row % 256 == 0)
                PQconsumeInput(m_connection);
            return true;
        }
        // m_more is false from the start without a cursor, and after the first batch that was not
        // full.
        if (!m_more)
            return false;
        fetch();
        // take() leaves m_row at -1, but this call already stands for the first row of the new
        // batch.
        m_row = 0;
        return m_rows > 0;
    }

    int columnCount() const override { return static_cast<int>(m_types.size()); }

    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column); }

    void read(std::span<const int> columns, std::span<RowReader::Cell> cells) const override
    {
        for (size_t i = 0; i < columns.size(); ++i) {
            const int column = columns[i];
            RowReader::Cell &cell = cells[i];
            // A null fails both tests and comes out as Other. So does a numeric under
            // HighPrecision, whose text value() gives.
            if (const std::optional<double> number = doubleValue(column)) {
                cell.kind = RowReader::Cell::Kind::Double;
                cell.number = *number;
            } else if (isText(column)) {
                cell.kind = RowReader::Cell::Kind::Text;
                cell.text = text(column);
            } else {
                cell.kind = RowReader::Cell::Kind::Other;
            }
        }
    }

    QVariant value(int column) const override
    {
        const Oid type = m_types[column];
        // Has to come before any parsing: libpq gives an empty text for NULL, and front() needs at
        // least one character.
        if (PQgetisnull(m_result, m_row, column))
            return QVariant(metaTypeOf(type), nullptr);
        const QByteArrayView written = text(column);
        switch (metaTypeOf(type).id()) {
        case QMetaType::Bool:
            return QVariant(written.front() == 't');
        case QMetaType::LongLong:
            return int8(written);
        case QMetaType::Int: {
            int number = 0;
            std::from_chars(written.data(), written.data() + written.size(), number);
            return number;
        }
        case QMetaType::Double:
            return postgresDouble(written, type, m_policy);
        case QMetaType::QDate:
            return isoDate(written);
        case QMetaType::QTime:
            return QTime::fromString(QString::fromLatin1(written), Qt::ISODate);
        case QMetaType::QDateTime:
            return postgresDateTime(written);
        case QMetaType::QByteArray: {
            size_t length = 0;
            // libpq allocates the unescaped bytes; they are copied into the QByteArray and then
            // freed with libpq's own function.
            unsigned char *bytes =
                PQunescapeBytea(reinterpret_cast<const unsigned char *>(written.data()), &length);
            QByteArray unescaped(reinterpret_cast<const char *>(bytes),
                                 static_cast<qsizetype>(length));
            PQfreemem(bytes);
            return unescaped;
        }
        default:
            return m_texts.of(column, written);
        }
    }

    QByteArrayView text(int column) const override
    {
        // The view points into m_result and ends when a new batch replaces it, which any next()
        // may do.
        return QByteArrayView(PQgetvalue(m_result, m_row, column),
                              PQgetlength(m_result, m_row, column));
    }

private:
    // Negative numbers as signed, others as unsigned, as QtSql gives them.
    static QVariant int8(QByteArrayView written)
    {
        // The type in the QVariant follows the sign of each value, so one column can hold both
        // qlonglong and qulonglong.
        const char *end = written.data() + written.size();
        if (written.front() == '-') {
            qlonglong number = 0;
            std::from_chars(written.data(), end, number);
            return number;
        }
        qulonglong number = 0;
        std::from_chars(written.data(), end, number);
        return number;
    }

    // On success the result stays the caller's. On failure it is cleared here, after the state and
    // message have been copied from it, and the function does not return. A null result, as when
    // memory runs out, counts as a failure with an empty state.
    void check(PGresult *result, ExecStatusType expected, const char *what)
    {
        if (result && PQresultStatus(result) == expected)
            return;
        const QString state =
            result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
        QString message = QString::fromUtf8(PQerrorMessage(m_connection));
        if (result)
            message += u'(' + state + u')';
        PQclear(result);
        fail(m_db, QSqlError(u"QPSQL: " + QString::fromLatin1(what), message,
                             QSqlError::StatementError, state));
    }

    void take(PGresult *result)
    {
        // Checked before the old result is cleared, so a failed batch leaves m_result as it was. A
        // statement that returns no rows at all, such as INSERT without RETURNING, fails here too.
        check(result, PGRES_TUPLES_OK, "Unable to get result");
        PQclear(m_result);
        m_result = result;
        m_rows = PQntuples(result);
        m_row = -1;
        // Read from the first result only, as every batch of a cursor has the same columns. It is
        // filled even when there are no rows, so columnCount() works then as well.
        if (m_types.empty()) {
            for (int i = 0; i < PQnfields(result); ++i)
                m_types.push_back(PQftype(result, i));
        }
    }

    bool isText(int column) const
    {
        return metaTypeOf(m_types[column]).id() == QMetaType::QString && !isNull(column);
    }

    // What postgresDouble gives as a double; the rare texts it reads otherwise (NaN,
    // Infinity) are left to value().
    std::optional<double> doubleValue(int column) const
    {
        const Oid type = m_types[column];
        // The two float types ignore the policy; a numeric counts as a double only under
        // LowPrecisionDouble, and value() handles its other forms.
        const bool asDouble = type == float4Type || type == float8Type ||
                              (type == numericType && m_policy == QSql::LowPrecisionDouble);
        if (!asDouble || isNull(column))
            return std::nullopt;
        const QByteArrayView written = text(column);
        double number = 0;
        const auto [end, error] =
            std::from_chars(written.data(), written.data() + written.size(), number);
        if (error != std::errc() || end == written.data())
            return std::nullopt;
        return number;
    }

    // Takes in the batch on its way over the connection: the connection is free then.
    void arrive()
    {
        m_onTheWay = false;
        PGresult *first = nullptr;
        // libpq accepts no new statement until PQgetResult has returned null, so the loop runs to
        // the end and waits for the server if it must. The first result is kept and any later one
        // cleared.
        while (PGresult *result = PQgetResult(m_connection)) {
            if (first)
                PQclear(result);
            else
                first = result;
        }
        m_arrived = first;
        // Set even when the batch failed. The error is then raised by the next fetch() of the
        // reader that asked for it, not in the statement that happened to need the connection.
        m_arrivedBatch = true;
    }

    // Before a statement over the connection: a reader's batch on its way is taken in first.
    void connectionFree()
    {
        // The waiting reader may be this one. Anything new that sends a statement over the
        // connection here has to call this first, as the constructor, fetch() and the destructor
        // do.
        if (PostgresSource *waiting = batchesOnTheWay().take(m_connection))
            waiting->arrive();
    }

    QByteArray fetchStatement() const
    {
        return "FETCH FORWARD " + QByteArray::number(m_batch) + " FROM " + m_cursor;
    }

    // Small batches first, so that a report's first page waits for few rows.
    void fetch()
    {
        connectionFree();
        // Set either by the call above or earlier, when another reader needed the connection. If
        // it is not set, nothing was asked for ahead and the batch is requested now.
        if (m_arrivedBatch) {
            m_arrivedBatch = false;
            // Emptied by the exchange because take() owns the result from here on; the destructor
            // would otherwise clear it a second time.
            take(std::exchange(m_arrived, nullptr));
        } else {
            take(PQexec(m_connection, fetchStatement().constData()));
        }
        // A full batch means there may be more: with exactly 256 rows one further fetch finds none
        // and next() returns false. It has to be compared before m_batch grows, while that is
        // still the size this batch was asked with.
        m_more = m_rows == m_batch;
        // Batches grow 256, 1024, 4096, 16384 and stay there. The statement sent below already
        // uses the new size, which the next fetch() compares with.
        m_batch = std::min(m_batch * 4, 16384);
        // A failed send leaves the next fetch to ask again, and to report the failure.
        if (m_more && m_ahead && PQsendQuery(m_connection, fetchStatement().constData()) == 1) {
            m_onTheWay = true;
            batchesOnTheWay().sent(m_connection, this);
        }
    }

    QSqlDatabase m_db;
    PGconn *m_connection;
    QSql::NumericalPrecisionPolicy m_policy;
    QByteArray m_cursor;
    bool m_declared = false;
    PGresult *m_result = nullptr;
    std::vector<Oid> m_types;
    int m_rows = 0;
    // -1 until the first next(), which moves it to row 0.
    int m_row = -1;
    int m_batch = 256;
    bool m_more = false;
    bool m_ahead;
    // The next batch, asked for and not taken in yet; taken in (Null when the connection
    // failed meanwhile), once this reader or another statement needed the connection.
    bool m_onTheWay = false;
    // Kept apart from m_arrived because a null result that has arrived is a failure to report, not
    // a batch still to be asked for.
    bool m_arrivedBatch = false;
    PGresult *m_arrived = nullptr;
    mutable RepeatedTexts m_texts;
};

} // namespace

// PostgreSQL runs the statement here, so its errors come from the constructor. SQLite only
// prepares and binds it, so errors of running it come from next().
RowReader::RowReader(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                     Rows rows)
{
    // Not opened again here: a connection the server closed has lost the caller's transaction.
    if (!db.isOpen())
        fail(db, QSqlError(QStringLiteral("The database is not open"), QString(),
                           QSqlError::ConnectionError));
    // rows matters to PostgreSQL alone; SQLite steps through its rows one by one in any case.
    if (dialect::engineOf(db) == Engine::Postgres)
        m_source = std::make_unique<PostgresSource>(db, sql, params, rows);
    else
        m_source = std::make_unique<SqliteSource>(db, sql, params);
}

// Defined here, where Source is a complete type, as deleting it requires.
RowReader::~RowReader() = default;
// A move hands over the pointer while the Source stays at its address, which batchesOnTheWay() may
// be holding.
RowReader::RowReader(RowReader &&) noexcept = default;
RowReader &RowReader::operator=(RowReader &&) noexcept = default;

bool RowReader::next()
{
    return m_source->next();
}

int RowReader::columnCount() const
{
    return m_source->columnCount();
}

bool RowReader::isNull(int column) const
{
    return m_source->isNull(column);
}

QVariant RowReader::value(int column) const
{
    return m_source->value(column);
}

// Fills many columns in one call without making a QVariant for each, unlike value(). Text cells
// are views and hold only until next() is called.
void RowReader::read(std::span<const int> columns, std::span<Cell> cells) const
{
    m_source->read(columns, cells);
}

QByteArrayView RowReader::text(int column) const
{
    return m_source->text(column);
}

} // namespace zazo
