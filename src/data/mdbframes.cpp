/*
 * Turns values into the bytes of the pipe protocol and back. A sender builds a payload with one of
 * the encode functions and wraps it with frame(); a receiver feeds raw bytes to FrameBuffer, takes
 * whole frames from next() and passes each payload to the decode function for its kind. Encoding
 * and decoding mirror each other field by field, so a change to one side needs the same change in
 * the other. Input that breaks a rule ends in a thrown Malformed, with no partial result returned.
 */
#include "data/mdbframes.h"

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>
#include <QtEndian>

#include <bit>
#include <cstring>

namespace zazo::mdbframes {

namespace {

// The byte written ahead of each value in a row. Both processes must agree on these numbers, and
// value() and putValue() must read and write the same bytes after each tag.
enum class Tag : quint8 {
    Null = 0,
    False = 1,
    True = 2,
    Int32 = 3,
    Float4 = 4,
    Float8 = 5,
    Text = 6,
    Date = 7,     // Julian day, 8 bytes
    Time = 8,     // milliseconds since midnight, 4 bytes
    DateTime = 9, // Julian day, 8 bytes, then milliseconds since midnight UTC, 4 bytes
    Bytes = 10,
};

constexpr qint64 msecsPerDay = 86400000;
// Each text is decoded whole: a sequence cut at its end is an error, not a pending state,
// and a leading byte order mark is kept as the character it is.
constexpr QStringDecoder::Flags decoderFlags =
    QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
// Access keeps dates from year 100 to 9999.
const qint64 firstDay = QDate(100, 1, 1).toJulianDay();
const qint64 lastDay = QDate(9999, 12, 31).toJulianDay();

bool isKind(char byte)
{
    // The cast is defined for any byte because Kind has a fixed underlying type. Without a default
    // label, a compiler can warn when a new kind is left out.
    switch (static_cast<Kind>(byte)) {
    case Kind::ListTables:
    case Kind::ListColumns:
    case Kind::ReadRows:
    case Kind::Opened:
    case Kind::Texts:
    case Kind::Row:
    case Kind::End:
    case Kind::Failed:
        return true;
    }
    return false;
}

// The template argument sets the width on the wire, which is why callers spell it out instead of
// letting it be deduced.
template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void putTag(QByteArray &out, Tag tag)
{
    out.append(static_cast<char>(tag));
}

void putBlob(QByteArray &out, QByteArrayView bytes)
{
    put<quint32>(out, static_cast<quint32>(bytes.size()));
    out.append(bytes.data(), bytes.size());
}

// Reads a payload front to back; every read checks what is left first.
class Reader
{
public:
    // Keeps a view, not a copy: the payload must outlive the Reader and whatever blob() returns.
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    template <typename T> T get()
    {
        need(sizeof(T));
        const T value = qFromLittleEndian<T>(m_bytes.data() + m_at);
        m_at += sizeof(T);
        return value;
    }

    QByteArrayView blob()
    {
        // The length is itself input. In a payload of 10 bytes that claims a blob of 7, only 6 are
        // left after the length field, so need() throws.
        const quint32 size = get<quint32>();
        need(size);
        const QByteArrayView bytes = m_bytes.sliced(m_at, size);
        m_at += size;
        return bytes;
    }

    QString text()
    {
        const QByteArrayView bytes = blob();
        QStringDecoder decoder(QStringDecoder::Utf8, decoderFlags);
        QString result = decoder.decode(bytes);
        if (decoder.hasError())
            throw Malformed{QStringLiteral("tekst nije UTF-8")};
        // An empty text stays apart from Null.
        return result.isNull() ? QStringLiteral("") : result;
    }

    void finish() const
    {
        // Leftover bytes mean that the two sides disagree about the layout, so they are refused
        // even though the fields read well.
        if (m_at != m_bytes.size())
            throw Malformed{QStringLiteral("visak bajtova na kraju okvira")};
    }

private:
    void need(qsizetype size) const
    {
        // Subtracting cannot overflow, since m_at never passes the end, whereas m_at + size could.
        // The negative test covers a 32-bit qsizetype, where a large 4-byte length turns negative.
        if (size < 0 || size > m_bytes.size() - m_at)
            throw Malformed{QStringLiteral("okvir je prekratak")};
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

QDate day(qint64 julianDay)
{
    if (julianDay < firstDay || julianDay > lastDay)
        throw Malformed{QStringLiteral("datum izvan raspona")};
    return QDate::fromJulianDay(julianDay);
}

QTime timeOfDay(qint32 msecs)
{
    // 86399999 is 23:59:59.999 and is accepted; 86400000 would already be the next day.
    if (msecs < 0 || msecs >= msecsPerDay)
        throw Malformed{QStringLiteral("vrijeme izvan raspona")};
    return QTime::fromMSecsSinceStartOfDay(msecs);
}

// The tag decides how many bytes follow, so an unknown one cannot be skipped: the switch falls
// through to the throw at the end.
QVariant value(Reader &in)
{
    switch (static_cast<Tag>(in.get<quint8>())) {
    case Tag::Null:
        return {};
    case Tag::False:
        return QVariant(false);
    case Tag::True:
        return QVariant(true);
    case Tag::Int32:
        return QVariant(static_cast<int>(in.get<qint32>()));
    case Tag::Float4:
        return QVariant(std::bit_cast<float>(in.get<quint32>()));
    case Tag::Float8:
        return QVariant(std::bit_cast<double>(in.get<quint64>()));
    case Tag::Text:
        return QVariant(in.text());
    case Tag::Date:
        return QVariant(day(in.get<qint64>()));
    case Tag::Time:
        return QVariant(timeOfDay(in.get<qint32>()));
    case Tag::DateTime: {
        // Read in a statement of its own because the order in which call arguments are evaluated
        // is not fixed, and the day comes first in the bytes.
        const QDate date = day(in.get<qint64>());
        return QVariant(QDateTime(date, timeOfDay(in.get<qint32>()), Qt::UTC));
    }
    case Tag::Bytes: {
        const QByteArrayView bytes = in.blob();
        // Copied out, since the view ends with the payload.
        return QVariant(QByteArray(bytes.data(), bytes.size()));
    }
    }
    throw Malformed{QStringLiteral("nepoznata vrsta vrijednosti")};
}

void putValue(QByteArray &out, const QVariant &value)
{
    // A null variant of text or byte type goes on as an empty Text or Bytes value; other nulls
    // become the bare Null tag.
    if (value.isNull() && value.typeId() != QMetaType::QString &&
        value.typeId() != QMetaType::QByteArray) {
        putTag(out, Tag::Null);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        putTag(out, value.toBool() ? Tag::True : Tag::False);
        return;
    case QMetaType::Int:
        putTag(out, Tag::Int32);
        put<qint32>(out, value.toInt());
        return;
    case QMetaType::Float:
        putTag(out, Tag::Float4);
        // The bit pattern travels, not a rounded or printed number, so the receiver gets exactly
        // the same float.
        put<quint32>(out, std::bit_cast<quint32>(value.toFloat()));
        return;
    case QMetaType::Double:
        putTag(out, Tag::Float8);
        put<quint64>(out, std::bit_cast<quint64>(value.toDouble()));
        return;
    case QMetaType::QString:
        putTag(out, Tag::Text);
        putBlob(out, value.toString().toUtf8());
        return;
    case QMetaType::QDate:
        putTag(out, Tag::Date);
        put<qint64>(out, value.toDate().toJulianDay());
        return;
    case QMetaType::QTime:
        putTag(out, Tag::Time);
        put<qint32>(out, value.toTime().msecsSinceStartOfDay());
        return;
    case QMetaType::QDateTime: {
        // The tag carries no time zone, so the moment is moved to UTC first; value() rebuilds it
        // as UTC.
        const QDateTime utc = value.toDateTime().toUTC();
        putTag(out, Tag::DateTime);
        put<qint64>(out, utc.date().toJulianDay());
        put<qint32>(out, utc.time().msecsSinceStartOfDay());
        return;
    }
    case QMetaType::QByteArray:
        putTag(out, Tag::Bytes);
        putBlob(out, value.toByteArray());
        return;
    default:
        // The reader gives none other; sending Null would hide the fault.
        throw Malformed{u"vrijednost vrste " + QString::fromLatin1(value.typeName()) +
                        u" se ne moze poslati"};
    }
}

} // namespace

QByteArray frame(Kind kind, QByteArrayView payload)
{
    // The same bound that next() enforces, so an oversized frame fails at its sender.
    if (payload.size() > maxPayload)
        throw Malformed{QStringLiteral("okvir je prevelik")};
    QByteArray out;
    out.reserve(headerSize + payload.size());
    out.append(static_cast<char>(kind));
    put<quint32>(out, static_cast<quint32>(payload.size()));
    out.append(payload.data(), payload.size());
    return out;
}

QByteArray encodeText(const QString &text)
{
    return text.toUtf8();
}

QByteArray encodeTexts(const QStringList &texts)
{
    QByteArray out;
    put<quint32>(out, static_cast<quint32>(texts.size()));
    for (const QString &text : texts)
        putBlob(out, text.toUtf8());
    return out;
}

// The count takes two bytes, then come the tagged values. The row (5, Null) is 8 bytes: 02 00 for
// the count, 03 05 00 00 00 for the number, 00 for Null.
QByteArray encodeRow(const QVariantList &values)
{
    QByteArray out;
    put<quint16>(out, static_cast<quint16>(values.size()));
    for (const QVariant &value : values)
        putValue(out, value);
    return out;
}

QByteArray encodeCount(quint64 count)
{
    QByteArray out;
    put<quint64>(out, count);
    return out;
}

QByteArray encodeFailure(qint32 code, const QString &description)
{
    QByteArray out;
    put<qint32>(out, code);
    putBlob(out, description.toUtf8());
    return out;
}

// The payload is the text itself, with no length ahead of it, unlike the texts inside other
// payloads.
QString decodeText(QByteArrayView payload)
{
    QStringDecoder decoder(QStringDecoder::Utf8, decoderFlags);
    QString text = decoder.decode(payload);
    if (decoder.hasError())
        throw Malformed{QStringLiteral("tekst nije UTF-8")};
    return text;
}

QStringList decodeTexts(QByteArrayView payload)
{
    Reader in(payload);
    const quint32 count = in.get<quint32>();
    // Checked before the loop, so a wild count is refused without reading a single name.
    if (count > maxTexts)
        throw Malformed{QStringLiteral("previse naziva")};
    QStringList texts;
    for (quint32 i = 0; i < count; ++i)
        texts << in.text();
    in.finish();
    return texts;
}

QVariantList decodeRow(QByteArrayView payload)
{
    Reader in(payload);
    const quint16 count = in.get<quint16>();
    if (count > maxValues)
        throw Malformed{QStringLiteral("previse vrijednosti u redu")};
    QVariantList values;
    values.reserve(count);
    for (quint16 i = 0; i < count; ++i)
        values << value(in);
    in.finish();
    return values;
}

quint64 decodeCount(QByteArrayView payload)
{
    Reader in(payload);
    const quint64 count = in.get<quint64>();
    in.finish();
    return count;
}

FailureReply decodeFailure(QByteArrayView payload)
{
    Reader in(payload);
    FailureReply reply{in.get<qint32>(), {}};
    reply.description = in.text();
    in.finish();
    return reply;
}

void FrameBuffer::append(QByteArrayView bytes)
{
    // What was handed out already is dropped once it is the larger part, so the buffer
    // stays about one frame long however many rows pass through it.
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        // The bytes moved down are about as many as those dropped, or fewer: with 600 of 1000
        // handed out, 400 move. That keeps the total cost in step with the bytes received.
        m_bytes.remove(0, m_start);
        m_start = 0;
    }
    m_bytes.append(bytes.data(), bytes.size());
}

// Gives one frame per call, or nothing while the frame is incomplete, so a caller repeats it after
// each append until it comes back empty. When it throws, m_start has not moved, and a further call
// meets the same bytes again.
std::optional<Frame> FrameBuffer::next()
{
    const qsizetype available = m_bytes.size() - m_start;
    if (available < headerSize)
        return std::nullopt;
    const char *header = m_bytes.constData() + m_start;
    if (!isKind(header[0]))
        throw Malformed{QStringLiteral("nepoznata vrsta okvira")};
    const quint32 length = qFromLittleEndian<quint32>(header + 1);
    if (length > static_cast<quint32>(maxPayload))
        throw Malformed{QStringLiteral("okvir je prevelik")};
    if (available - headerSize < static_cast<qsizetype>(length))
        return std::nullopt;
    // sliced() copies the payload, so the frame stays valid when append() later shifts the buffer.
    Frame result{static_cast<Kind>(header[0]),
                 m_bytes.sliced(m_start + headerSize, static_cast<qsizetype>(length))};
    // Header and payload are passed together: a payload of 10 bytes advances the start by 15.
    m_start += headerSize + static_cast<qsizetype>(length);
    return result;
}

} // namespace zazo::mdbframes
