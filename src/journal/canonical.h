#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <QVariantList>

// The canonical bytes of the journal's entries: what is hashed, exported and compared.
// A value is written as the database gives it back, so that what the till stored and what
// is read again later give the same bytes exactly: a whole number in decimal, a floating
// number in the shortest text that reads back as the same double, a date as yyyy-MM-dd, a
// time as HH:mm:ss (with .zzz when it has milliseconds), a text in UTF-8 with backslash,
// tab, line feed and carriage return escaped (\\ \t \n \r), and Null as \N.
namespace zazo::journal {

// The columns of a line's record, in their fixed order; Odobren last.
extern const QString lineColumns;
inline constexpr int lineColumnCount = 17;

QByteArray escaped(QByteArrayView text);
void appendValue(QByteArray &out, const QVariant &value);
QByteArray valueText(const QVariant &value);

// Values separated by tabs.
QByteArray record(const QVariantList &values);
// A line's records from its values in the order of lineColumns. A printed receipt's record
// holds every column but Odobren, which the closing sets afterwards. A closed document's
// record holds Odobren and leaves out the payment flags: a receipt another till was still
// entering is paid and printed after the closing took its lines in, and its own entry
// covers them.
QByteArray receiptRecord(const QVariantList &values);
QByteArray documentRecord(const QVariantList &values);
// IznosGotovina, the first payment flag, in the order of lineColumns.
inline constexpr int firstPaymentColumn = 12;

// SHA-256 of the bytes, as 64 lower-case hex digits.
QByteArray sha256Hex(QByteArrayView bytes);

} // namespace zazo::journal
