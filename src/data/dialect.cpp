/*
 * Hides the differences between the two engines behind a few functions. One group builds pieces of
 * query text and the values bound to them; the other turns an engine's error into a Failure with a
 * code that does not depend on the engine. Nothing is kept between calls: the engine is worked out
 * from the connection's driver name and passed in where the answer depends on it.
 */
#include "data/dialect.h"

#include "data/failure.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>
#include <QTime>

namespace zazo::dialect {

Engine engineOf(const QSqlDatabase &db)
{
    // Any driver other than QPSQL is treated as SQLite.
    return db.driverName() == u"QPSQL" ? Engine::Postgres : Engine::Sqlite;
}

QString dateLiteral(const QDate &date)
{
    // The fixed pattern keeps the text independent of the locale: 5 March 2024 gives '2024-03-05',
    // quotes included.
    return u'\'' + date.toString(u"yyyy-MM-dd") + u'\'';
}

QVariant bindable(Engine engine, const QVariant &value)
{
    // A null has to leave here, as the conversions below would turn it into a value, such as 0 for
    // a float.
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::Float:
        return QVariant(static_cast<double>(value.toFloat()));
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(value.toInt());
    case QMetaType::QDate:
        if (engine == Engine::Sqlite)
            return value.toDate().toString(Qt::ISODate);
        return value;
    case QMetaType::QTime:
        // Both engines get the time as text, and milliseconds are dropped.
        return value.toTime().toString(u"HH:mm:ss");
    default:
        return value;
    }
}

QString numberEqualsText(QStringView column)
{
    // The two placeholders take the two values of numberEqualsTextParams, in that order.
    return u'(' + column + u" = ? AND CAST(" + column + u" AS TEXT) = ?)";
}

QVariantList numberEqualsTextParams(const QString &text)
{
    bool ok = false;
    // "07" parses as 7 and passes the first half of the condition, but the stored 7 written as
    // text is "7", so the second half rejects it. "12a" does not parse and binds Null, which can
    // never make the condition true.
    const qlonglong number = text.toLongLong(&ok);
    // Outside the 2-byte range no stored number can match; binding Null keeps the
    // engine from refusing the comparison.
    const bool fits = ok && number >= -32768 && number <= 32767;
    return {fits ? QVariant(number) : QVariant(), text};
}

QString bosnianOrder(QStringView column)
{
    return u"CAST(" + column + u" AS TEXT) COLLATE " + QLatin1StringView(bosnianCollation);
}

QString floatAsRead(Engine engine, QStringView column)
{
    // A stored 0.1 is summed as 0.1 this way, not as the widened 0.10000000149011612.
    if (engine == Engine::Postgres)
        return u"CAST(CAST(" + column + u" AS TEXT) AS DOUBLE PRECISION)";
    return column.toString();
}

namespace {

bool mentions(const QString &text, QStringView what)
{
    return text.contains(what, Qt::CaseInsensitive);
}

// Tells a repeated receipt line from any other repeated key by the table or index name in the
// engine's message.
Failure uniqueViolation(const QString &description)
{
    if (mentions(description, u"stavke"))
        return Failure(FailureCode::IntegrityViolation, description);
    return Failure(FailureCode::DuplicateKey, description);
}

Failure fromSqlite(const QSqlError &error, const QString &description)
{
    const int extended = error.nativeErrorCode().toInt();
    // The low byte of an extended code is its primary code: 2067, a unique constraint, gives 19.
    const int primary = extended & 0xff;
    switch (primary) {
    case 19: // SQLITE_CONSTRAINT
        if (mentions(description, u"UNIQUE"))
            return uniqueViolation(description);
        return Failure(FailureCode::MultipleStepFailed, description);
    case 13: // SQLITE_FULL
        return Failure(FailureCode::DatabaseDiskFull, description);
    case 8: // SQLITE_READONLY
        return Failure(FailureCode::ReadOnlyDatabase, description);
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return Failure(FailureCode::DatabaseLocked, description);
    case 14: // SQLITE_CANTOPEN
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return Failure(FailureCode::CannotOpenDatabase, description);
    case 10: // SQLITE_IOERR
        return Failure(FailureCode::DeviceIo, description);
    case 20: // SQLITE_MISMATCH
        return Failure(FailureCode::TypeMismatch, description);
    default:
        break;
    }
    // Reached when the number says nothing useful; the message text and the error type decide
    // instead.
    if (mentions(description, u"UNIQUE constraint failed"))
        return uniqueViolation(description);
    if (error.type() == QSqlError::ConnectionError)
        return Failure(FailureCode::CannotOpenDatabase, description);
    return Failure(FailureCode::CommandFailed, description);
}

Failure fromPostgres(const QSqlError &error, const QString &description)
{
    const QString state = error.nativeErrorCode();
    // Must stay ahead of the test for the whole class "23" below, which would swallow it.
    if (state == u"23505")
        return uniqueViolation(description);
    if (state == u"22003")
        return Failure(FailureCode::Overflow, description);
    if (state == u"22P02")
        return Failure(FailureCode::TypeMismatch, description);
    if (state == u"22007" || state == u"22008" || state.startsWith(u"23"))
        return Failure(FailureCode::MultipleStepFailed, description);
    if (state == u"53100")
        return Failure(FailureCode::DatabaseDiskFull, description);
    if (state == u"25006")
        return Failure(FailureCode::ReadOnlyDatabase, description);
    if (state == u"55P03" || state == u"40P01")
        return Failure(FailureCode::DatabaseLocked, description);
    if (state.startsWith(u"08") || state.startsWith(u"57P") || state.startsWith(u"28") ||
        error.type() == QSqlError::ConnectionError)
        return Failure(FailureCode::CannotOpenDatabase, description);
    return Failure(FailureCode::CommandFailed, description);
}

} // namespace

Failure failureFrom(const QSqlError &error, Engine engine)
{
    QString description = error.databaseText().trimmed();
    if (description.isEmpty())
        description = error.text().trimmed();
    return engine == Engine::Postgres ? fromPostgres(error, description)
                                      : fromSqlite(error, description);
}

} // namespace zazo::dialect
