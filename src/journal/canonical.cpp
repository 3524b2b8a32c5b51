/*
 * Turns database values into one fixed byte form and hashes it. appendValue writes a single value
 * by its type, record joins values with tabs, and receiptRecord and documentRecord choose which
 * columns of a line take part. Hashes already stored depend on these bytes, so a changed format
 * makes unchanged data compare as different.
 */
#include "journal/canonical.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>

using namespace Qt::StringLiterals;

namespace zazo::journal {

const QString lineColumns =
    u"BrDok, BrBlok, BrStavka, Datum, Vrijeme, SifArt, Kolicina, CijenaJed, CijenaSaPDV, "
    u"StopaPDV, Operater, Prodavac, IznosGotovina, IznosKartica, IznosCek, IznosVirman, Odobren"_s;

// The backslash is escaped as well, so a text that really holds \N comes out as \\N and cannot be
// taken for Null.
QByteArray escaped(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

template <typename Number> void appendShortest(QByteArray &out, Number number)
{
    // to_chars ignores the locale and picks the shortest digits for the given type: a float 0.1
    // gives 0.1, where widening it to double first would give 0.10000000149011612.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, error == std::errc() ? end - buffer : 0);
}

QString timeText(const QTime &time)
{
    return time.toString(time.msec() == 0 ? u"HH:mm:ss"_s : u"HH:mm:ss.zzz"_s);
}

} // namespace

void appendValue(QByteArray &out, const QVariant &value)
{
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out += value.toBool() ? "1" : "0";
        return;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out += QByteArray::number(value.toULongLong());
        return;
    case QMetaType::Float:
        appendShortest(out, value.toFloat());
        return;
    case QMetaType::Double:
        appendShortest(out, value.toDouble());
        return;
    case QMetaType::QDate:
        out += value.toDate().toString(Qt::ISODate).toLatin1();
        return;
    case QMetaType::QTime:
        out += timeText(value.toTime()).toLatin1();
        return;
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // The date and time are written as they stand, with no zone or offset.
        out += (moment.date().toString(Qt::ISODate) + u'T' + timeText(moment.time())).toLatin1();
        return;
    }
    case QMetaType::QByteArray:
        out += value.toByteArray().toHex();
        return;
    default:
        out += escaped(value.toString().toUtf8());
    }
}

QByteArray valueText(const QVariant &value)
{
    QByteArray out;
    appendValue(out, value);
    return out;
}

QByteArray record(const QVariantList &values)
{
    QByteArray out;
    out.reserve(128);
    for (qsizetype column = 0; column < values.size(); ++column) {
        if (column > 0)
            out += '\t';
        appendValue(out, values.at(column));
    }
    return out;
}

QByteArray receiptRecord(const QVariantList &values)
{
    return record(values.mid(0, lineColumnCount - 1));
}

QByteArray documentRecord(const QVariantList &values)
{
    // Columns 0 to 11 and then Odobren, 13 fields in all.
    return record(values.mid(0, firstPaymentColumn) << values.value(lineColumnCount - 1));
}

QByteArray sha256Hex(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace zazo::journal
