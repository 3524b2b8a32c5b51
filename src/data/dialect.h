#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlError;

namespace zazo {

class Failure;

enum class Engine { Sqlite, Postgres };

// The few places where SQLite and PostgreSQL differ, kept in one spot so that every
// window writes the same query text for both.
namespace dialect {

Engine engineOf(const QSqlDatabase &db);

// A date written into a query text by the program itself (never user text).
QString dateLiteral(const QDate &date);

// Converts a value to what the engine stores for it: dates and times of day as ISO
// text on SQLite, 4-byte floats widened exactly to doubles.
QVariant bindable(Engine engine, const QVariant &value);

// Document and receipt numbers typed or shown in boxes are compared as text: the
// condition holds when the column's number written as text equals the given text.
// The first half lets the engine use the column's index; the second keeps the text
// rule exact ("07" matches nothing).
QString numberEqualsText(QStringView column);
QVariantList numberEqualsTextParams(const QString &text);

// Names and codes are listed in Bosnian alphabetical order (c, č, ć, d, dž, đ, ... z, ž):
// ICU's "bs" rules, known to both engines under this name (SQLite: registered on each
// connection, installBosnianCollation; PostgreSQL: an ICU collation the schema creates).
inline constexpr char bosnianCollation[] = "bosanski";

// The column as an ORDER BY term in Bosnian order: "CAST(NazArt AS TEXT) COLLATE
// bosanski". The cast makes PostgreSQL order citext by its letters, case included, as
// SQLite does, so both engines give one order.
QString bosnianOrder(QStringView column);

// A 4-byte float column as a sum over it must take it to add up what the program reads
// row by row: PostgreSQL sends the float as its shortest text, which is read as the
// nearest double rather than the float widened; SQLite keeps the widened double itself.
QString floatAsRead(Engine engine, QStringView column);

// The failure a database error stands for, with the codes the error reporter knows.
Failure failureFrom(const QSqlError &error, Engine engine);

} // namespace dialect
} // namespace zazo
