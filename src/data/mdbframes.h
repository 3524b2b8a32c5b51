#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace zazo {

// The Access reader runs in a process of its own (zazo-mdbreader) and talks to the program
// over two pipes in frames: a kind byte, a 4-byte little-endian length and the payload.
// The program trusts nothing the reader sends: every frame is checked against its kind,
// its length bound and the types and ranges of its values before it is used, and any
// frame that fails a check ends the reading as a damaged file.
namespace mdbframes {

enum class Kind : char {
    // Program to reader.
    ListTables = 'L',
    ListColumns = 'C', // payload: the table name
    ReadRows = 'R',    // payload: the table name
    // Reader to program.
    Opened = 'O', // payload: the format's name
    Texts = 'T',  // payload: table or column names
    Row = 'W',    // payload: the values of one row
    End = 'E',    // payload: the number of rows sent
    Failed = 'F', // payload: failure code and description
};

// A row of the old program never comes near this; a larger frame is a reader gone astray.
inline constexpr qsizetype maxPayload = 64 * 1024 * 1024;
inline constexpr qsizetype headerSize = 5;
// More than any table or catalogue of a Jet file holds.
inline constexpr qsizetype maxTexts = 100000;
inline constexpr qsizetype maxValues = 256;

struct Frame
{
    Kind kind;
    QByteArray payload;
};

// Thrown for any frame that breaks the format: the caller treats the reader as failed.
struct Malformed
{
    QString what;
};

QByteArray frame(Kind kind, QByteArrayView payload = {});

QByteArray encodeText(const QString &text);
QByteArray encodeTexts(const QStringList &texts);
// Null, bool, int, float, double, QString, QDate, QTime, a UTC QDateTime and QByteArray:
// the types the Access reader gives.
QByteArray encodeRow(const QVariantList &values);
QByteArray encodeCount(quint64 count);
QByteArray encodeFailure(qint32 code, const QString &description);

QString decodeText(QByteArrayView payload);
QStringList decodeTexts(QByteArrayView payload);
QVariantList decodeRow(QByteArrayView payload);
quint64 decodeCount(QByteArrayView payload);
struct FailureReply
{
    qint32 code;
    QString description;
};
FailureReply decodeFailure(QByteArrayView payload);

// Collects bytes as they come from a pipe and hands out whole frames. A header with an
// unknown kind or a length above the bound throws Malformed at once, before its payload
// is waited for.
class FrameBuffer
{
public:
    void append(QByteArrayView bytes);
    std::optional<Frame> next();
    bool empty() const { return m_bytes.size() == m_start; }

private:
    QByteArray m_bytes;
    qsizetype m_start = 0;
};

} // namespace mdbframes

} // namespace zazo
