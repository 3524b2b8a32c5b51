#include "reports/reportengine.h"

#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/regional.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

namespace zazo::reports {

Element &Element::size(double points)
{
    pointSize = points;
    return *this;
}

Element &Element::strong()
{
    bold = true;
    return *this;
}

Element &Element::centred()
{
    align = Align::Centre;
    return *this;
}

Element &Element::right()
{
    align = Align::Right;
    return *this;
}

Element &Element::tahoma()
{
    fontFamily = QStringLiteral("Tahoma");
    return *this;
}

Element &Element::at(int top, int boxHeight)
{
    y = top;
    height = boxHeight;
    return *this;
}

Element &Element::num()
{
    format = numberFormat.toString();
    align = Align::Right;
    return *this;
}

// The group is the name of a group header section. It is resolved to a level when the layout
// starts, so the header may be declared before or after this call.
Element &Element::sumOver(const QString &group)
{
    summary = Summary::Group;
    summaryGroup = group;
    return *this;
}

Element &Element::total()
{
    summary = Summary::Report;
    return *this;
}

Element &Element::asDate()
{
    dateValue = true;
    return *this;
}

Section::Section(SectionKind kind, QString name, int height, QString groupKey)
    : m_kind(kind)
    , m_name(std::move(name))
    , m_height(height)
    , m_groupKey(std::move(groupKey))
{}

Element &Section::label(const QString &caption, int x, int width)
{
    return namedLabel(QString(), caption, x, width);
}

Element &Section::namedLabel(const QString &name, const QString &caption, int x, int width)
{
    // A deque keeps references to its elements valid when more are appended, so the returned
    // element can still be changed after the next one is added.
    Element &e = m_elements.emplace_back();
    e.kind = ElementKind::Label;
    e.name = name;
    e.caption = caption;
    e.x = x;
    e.width = width;
    return e;
}

Element &Section::field(const QString &column, int x, int width)
{
    Element &e = m_elements.emplace_back();
    e.kind = ElementKind::Field;
    // The field is named after its column; Report::label therefore checks the kind as well as the
    // name.
    e.name = column;
    e.column = column;
    e.x = x;
    e.width = width;
    return e;
}

Element &Section::line(int x1, int y1, int x2, int y2)
{
    Element &e = m_elements.emplace_back();
    e.kind = ElementKind::Line;
    e.x = x1;
    e.y = y1;
    e.x2 = x2;
    e.y2 = y2;
    return e;
}

Element &Section::rectangle(int x1, int y1, int x2, int y2)
{
    Element &e = line(x1, y1, x2, y2);
    e.kind = ElementKind::Rectangle;
    return e;
}

// Takes the height given to the constructor, so the rule ends exactly at the section's bottom
// edge.
Element &Section::verticalRule(int x)
{
    return line(x, 0, x, m_height);
}

ReportRows::ReportRows(QStringList columns)
    : m_columns(std::move(columns))
{
    // Of two columns whose names differ only in case, the later one is found, as insert replaces
    // the earlier index.
    for (int i = 0; i < m_columns.size(); ++i)
        m_indexByLowerName.insert(m_columns.at(i).toLower(), i);
}

int ReportRows::columnIndex(const QString &column) const
{
    return m_indexByLowerName.value(column.toLower(), -1);
}

namespace {

// The date at the start of an engine's date text ("2024-01-03" or "2024-01-03 00:00:00").
QDate isoDate(const QString &text)
{
    // For "2024-01-03" the year is 2*1000 + 0*100 + 2*10 + 4 = 2024, the month 0*10 + 1 and the
    // day 0*10 + 3. Both lambdas index without a length check, so the size test has to come first
    // in the condition below.
    const auto digitAt = [&](qsizetype i) { return text.at(i).unicode() - u'0'; };
    const auto isDigit = [&](qsizetype i) { return text.at(i) >= u'0' && text.at(i) <= u'9'; };
    // The engines' own spelling read directly; anything else as the ISO reader reads it.
    if (text.size() >= 10 && text.at(4) == u'-' && text.at(7) == u'-' && isDigit(0) && isDigit(1) &&
        isDigit(2) && isDigit(3) && isDigit(5) && isDigit(6) && isDigit(8) && isDigit(9))
        return QDate(digitAt(0) * 1000 + digitAt(1) * 100 + digitAt(2) * 10 + digitAt(3),
                     digitAt(5) * 10 + digitAt(6), digitAt(8) * 10 + digitAt(9));
    // Text that is no ISO date gives an invalid QDate here, not an exception.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// A value's type read inline from the variant, UnknownType for a Null. QVariant's own
// calls per value (type, null test, conversion) cost as much as writing most texts, and a
// year of lines gives several million values.
int typeOf(const QVariant &value)
{
    const QVariant::Private &d = value.data_ptr();
    return d.is_null ? QMetaType::UnknownType : d.typeId();
}

template <typename T> const T &stored(const QVariant &value)
{
    return *static_cast<const T *>(value.constData());
}

// The number a value of one of the engines' number types holds; nothing for other types.
std::optional<double> storedNumber(const QVariant &value, int type)
{
    switch (type) {
    case QMetaType::Double:
        return stored<double>(value);
    case QMetaType::Float:
        return static_cast<double>(stored<float>(value));
    case QMetaType::Int:
        return stored<int>(value);
    case QMetaType::LongLong:
        return static_cast<double>(stored<qlonglong>(value));
    case QMetaType::Short:
        return stored<short>(value);
    case QMetaType::UInt:
        return stored<uint>(value);
    case QMetaType::ULongLong:
        return static_cast<double>(stored<qulonglong>(value));
    default:
        return std::nullopt;
    }
}

// A double's text in a field with the pattern, or its plain text without one.
void appendDouble(QString &out, const regional::NumberPattern *pattern, double value)
{
    if (!pattern)
        out += regional::float8Text(value);
    else
        regional::appendNumber(out, value, *pattern);
}

// A whole number's text in a field with the pattern, or its digits without one.
template <typename Whole>
void appendWhole(QString &out, const regional::NumberPattern *pattern, Whole value)
{
    if (pattern) {
        regional::appendNumber(out, static_cast<double>(value), *pattern);
        return;
    }
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += QLatin1StringView(digits, end - digits);
}

// fieldText's text appended to out; pattern is the field's format read once, or nullptr
// when the field has none.
void appendFieldText(QString &out, const Element &field, const regional::NumberPattern *pattern,
                     const QVariant &value)
{
    const int type = typeOf(value);
    if (type == QMetaType::UnknownType)
        return;
    if (field.dateValue) {
        if (type == QMetaType::QDate)
            out += regional::dateText(stored<QDate>(value));
        else if (type == QMetaType::QDateTime)
            out += regional::dateText(stored<QDateTime>(value).date());
        else if (type == QMetaType::QString)
            out += regional::dateText(isoDate(stored<QString>(value)));
        else if (!value.isNull())
            out += regional::dateText(isoDate(value.toString()));
        return;
    }
    switch (type) {
    case QMetaType::Double:
        appendDouble(out, pattern, stored<double>(value));
        return;
    case QMetaType::Float:
        if (!pattern)
            out += regional::float4Text(stored<float>(value));
        else
            regional::appendNumber(out, static_cast<double>(stored<float>(value)), *pattern);
        return;
    case QMetaType::Int:
        appendWhole(out, pattern, stored<int>(value));
        return;
    case QMetaType::LongLong:
        appendWhole(out, pattern, stored<qlonglong>(value));
        return;
    case QMetaType::Short:
        appendWhole(out, pattern, stored<short>(value));
        return;
    case QMetaType::UInt:
        appendWhole(out, pattern, stored<uint>(value));
        return;
    case QMetaType::ULongLong:
        appendWhole(out, pattern, stored<qulonglong>(value));
        return;
    case QMetaType::QString:
        out += stored<QString>(value);
        return;
    default:
        if (!value.isNull())
            out += value.toString();
        return;
    }
}

// Whether two rows have the same group key: the engines' key types compared directly,
// others as QVariant compares them.
bool sameKey(const QVariant &a, const QVariant &b)
{
    const int type = typeOf(a);
    if (type == typeOf(b)) {
        switch (type) {
        case QMetaType::Int:
            return stored<int>(a) == stored<int>(b);
        case QMetaType::LongLong:
            return stored<qlonglong>(a) == stored<qlonglong>(b);
        case QMetaType::QString:
            return stored<QString>(a) == stored<QString>(b);
        default:
            break;
        }
    }
    return a == b;
}

// The number a value adds to a sum; nothing for a Null or a text that is no number.
std::optional<double> numberToSum(const QVariant &value)
{
    const int type = typeOf(value);
    if (type == QMetaType::UnknownType)
        return std::nullopt;
    // The amounts of the lines, the most of what is summed.
    if (type == QMetaType::Double)
        return stored<double>(value);
    if (const std::optional<double> number = storedNumber(value, type))
        return number;
    bool ok = false;
    const double converted = value.isNull() ? 0.0 : value.toDouble(&ok);
    return ok ? std::optional<double>(converted) : std::nullopt;
}

// A sum's text: as fieldText writes a double.
void appendSum(QString &out, const Element &field, const regional::NumberPattern *pattern,
               double sum)
{
    if (field.dateValue)
        appendFieldText(out, field, pattern, QVariant(sum));
    else if (pattern)
        regional::appendNumber(out, sum, *pattern);
    else
        out += regional::float8Text(sum);
}

// Reads the pattern from its text. The layout does this once per field when binding, so that
// printing a row does not parse it again.
std::optional<regional::NumberPattern> patternOf(const Element &field)
{
    if (field.format.isEmpty())
        return std::nullopt;
    return regional::NumberPattern(field.format);
}

} // namespace

QString fieldText(const Element &field, const QVariant &value)
{
    QString text;
    const std::optional<regional::NumberPattern> pattern = patternOf(field);
    appendFieldText(text, field, pattern ? &*pattern : nullptr, value);
    return text;
}

RowBatch::RowBatch(int columns, int rows)
    : m_columns(columns)
{
    m_cells.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    // About a code and a name a row.
    m_texts.reserve(static_cast<size_t>(rows) * 32);
}

void RowBatch::setValue(int column, const QVariant &value)
{
    setValue(count() - 1, column, value);
}

void RowBatch::setValue(int row, int column, const QVariant &value)
{
    Cell &cell = cellAt(row, column);
    // The engines' numbers held inline; Nulls and every other type kept as they are.
    const QVariant::Private &d = value.data_ptr();
    const int type = d.is_null ? QMetaType::UnknownType : d.typeId();
    switch (type) {
    case QMetaType::Int:
        cell.kind = Kind::Int;
        cell.integer = stored<int>(value);
        return;
    case QMetaType::LongLong:
        cell.kind = Kind::LongLong;
        cell.longInteger = stored<qlonglong>(value);
        return;
    case QMetaType::Double:
        cell.kind = Kind::Double;
        cell.number = stored<double>(value);
        return;
    default:
        if (!value.isValid()) {
            cell.kind = Kind::Unset;
            return;
        }
        cell.kind = Kind::Variant;
        cell.at = m_values.size();
        m_values.push_back(value);
    }
}

QVariant RowBatch::value(int row, int column) const
{
    const Cell &cell = cellAt(row, column);
    switch (cell.kind) {
    case Kind::Unset:
        break;
    case Kind::Int:
        return cell.integer;
    case Kind::LongLong:
        return cell.longInteger;
    case Kind::Double:
        return cell.number;
    case Kind::Text:
        return QString::fromUtf8(m_texts.data() + cell.at, cell.length);
    case Kind::Variant:
        return m_values[cell.at];
    }
    return {};
}

// What the layout reads of a batch's values without making a QVariant of them.
struct RowCells
{
    using Kind = RowBatch::Kind;
    using Cell = RowBatch::Cell;

    static const Cell &at(const RowBatch &batch, int row, int column)
    {
        return batch.cellAt(row, column);
    }

    static QByteArrayView text(const RowBatch &batch, const Cell &cell)
    {
        return QByteArrayView(batch.m_texts.data() + cell.at, cell.length);
    }

    static const QVariant &variant(const RowBatch &batch, const Cell &cell)
    {
        return batch.m_values[cell.at];
    }

    // The batch emptied for rows of as many columns, its room kept.
    static void clear(RowBatch &batch, int columns)
    {
        batch.m_columns = columns;
        batch.m_cells.clear();
        batch.m_texts.clear();
        batch.m_values.clear();
        batch.m_writtenTexts.clear();
        batch.m_writtenEnds.clear();
    }

    static std::string &writtenTexts(RowBatch &batch) { return batch.m_writtenTexts; }
    static std::vector<int> &writtenEnds(RowBatch &batch) { return batch.m_writtenEnds; }
    static bool hasWrittenTexts(const RowBatch &batch) { return !batch.m_writtenEnds.empty(); }

    // Written texts of a row of as many written fields as given, count of them from the first
    // one after another, and where each ends in them.
    static QByteArrayView writtenTexts(const RowBatch &batch, int row, int fields, int first,
                                       int count, QVarLengthArray<int, 12> &ends)
    {
        const auto at = static_cast<size_t>(row * fields + first);
        const int start = at == 0 ? 0 : batch.m_writtenEnds[at - 1];
        for (size_t field = 0; field < static_cast<size_t>(count); ++field)
            ends.push_back(batch.m_writtenEnds[at + field] - start);
        return QByteArrayView(batch.m_writtenTexts.data() + start, count > 0 ? ends.back() : 0);
    }
};

namespace {

using Kind = RowCells::Kind;
using Cell = RowCells::Cell;

// One row of a batch.
struct RowRef
{
    const RowBatch *batch = nullptr;
    int row = 0;

    const Cell &cell(int column) const { return RowCells::at(*batch, row, column); }
    QVariant value(int column) const { return batch->value(row, column); }
};

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text of the engine's UTF-8 appended as QString::fromUtf8 reads it, without a string of
// its own.
void appendUtf8(QString &out, QByteArrayView text)
{
    if (isAscii(text)) {
        out += QLatin1StringView(text.data(), text.size());
        return;
    }
    // A byte order mark at the start is dropped, as QString::fromUtf8 drops it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const qsizetype at = out.size();
    out.resize(at + utf8.requiredSpace(text.size()));
    const QChar *end = utf8.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

// appendFieldText of a batch's value.
void appendCellText(QString &out, const Element &field, const regional::NumberPattern *pattern,
                    const RowRef &row, int column)
{
    const Cell &cell = row.cell(column);
    if (field.dateValue && cell.kind != Kind::Unset) {
        appendFieldText(out, field, pattern, row.value(column));
        return;
    }
    switch (cell.kind) {
    case Kind::Unset:
        return;
    case Kind::Int:
        appendWhole(out, pattern, cell.integer);
        return;
    case Kind::LongLong:
        appendWhole(out, pattern, cell.longInteger);
        return;
    case Kind::Double:
        appendDouble(out, pattern, cell.number);
        return;
    case Kind::Text:
        appendUtf8(out, RowCells::text(*row.batch, cell));
        return;
    case Kind::Variant:
        appendFieldText(out, field, pattern, RowCells::variant(*row.batch, cell));
        return;
    }
}

// sameKey of two batches' values.
bool sameCellKey(const RowRef &a, const RowRef &b, int column)
{
    const Cell &x = a.cell(column);
    const Cell &y = b.cell(column);
    if (x.kind == y.kind) {
        switch (x.kind) {
        case Kind::Int:
            return x.integer == y.integer;
        case Kind::LongLong:
            return x.longInteger == y.longInteger;
        case Kind::Text: {
            const QByteArrayView p = RowCells::text(*a.batch, x);
            const QByteArrayView q = RowCells::text(*b.batch, y);
            // Bytes that are no UTF-8 may read as the same text.
            if (p == q || (isAscii(p) && isAscii(q)))
                return p == q;
            break;
        }
        case Kind::Variant:
            return sameKey(RowCells::variant(*a.batch, x), RowCells::variant(*b.batch, y));
        default:
            break;
        }
    }
    return sameKey(a.value(column), b.value(column));
}

// numberToSum of a batch's value.
std::optional<double> cellNumberToSum(const RowRef &row, int column)
{
    const Cell &cell = row.cell(column);
    switch (cell.kind) {
    case Kind::Unset:
        return std::nullopt;
    case Kind::Int:
        return cell.integer;
    case Kind::LongLong:
        return static_cast<double>(cell.longInteger);
    case Kind::Double:
        return cell.number;
    case Kind::Text:
        return numberToSum(row.value(column));
    case Kind::Variant:
        return numberToSum(RowCells::variant(*row.batch, cell));
    }
    return std::nullopt;
}

// Numbers take seven bits a byte, the high bit set on every byte but the last: at most
// five bytes.
constexpr qsizetype numberBytes = 5;

char *writeNumber(char *out, quint32 number)
{
    while (number >= 0x80) {
        *out++ = static_cast<char>((number & 0x7f) | 0x80);
        number >>= 7;
    }
    *out++ = static_cast<char>(number);
    return out;
}

quint32 readNumber(const char *&at)
{
    quint32 number = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<quint8>(*at++);
        number |= quint32(byte & 0x7f) << shift;
        if (byte < 0x80)
            return number;
    }
}

// The UTF-8 of a text, at most three bytes for each UTF-16 unit.
char *writeUtf8(char *out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t point = text[i].unicode();
        if (QChar::isHighSurrogate(point) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            point = QChar::surrogateToUcs4(static_cast<char16_t>(point), text[++i].unicode());
        else if (QChar::isSurrogate(point))
            point = QChar::ReplacementCharacter; // half a pair has no UTF-8
        if (point < 0x80) {
            *out++ = static_cast<char>(point);
        } else if (point < 0x800) {
            *out++ = static_cast<char>(0xc0 | (point >> 6));
            *out++ = static_cast<char>(0x80 | (point & 0x3f));
        } else if (point < 0x10000) {
            *out++ = static_cast<char>(0xe0 | (point >> 12));
            *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            *out++ = static_cast<char>(0x80 | (point & 0x3f));
        } else {
            *out++ = static_cast<char>(0xf0 | (point >> 18));
            *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3f));
            *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            *out++ = static_cast<char>(0x80 | (point & 0x3f));
        }
    }
    return out;
}

// The characters a text of digits and number signs is written in, two a byte.
constexpr char16_t packedAlphabet[] = u"0123456789.,- :/";

int packedCode(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    for (int code = 10; code < 16; ++code)
        if (packedAlphabet[code] == c)
            return code;
    return -1;
}

// A field's head: 0 for the text of the section's last placing on the page, else one more
// than its length shifted left by two, with its kind.
constexpr quint32 repeatedText = 0;
enum class TextKind : quint32 {
    Utf8,       // the length in bytes
    Packed,     // characters of packedAlphabet, two a byte; the length in characters
    PackedTail, // the UTF-8 (the length in bytes), then how many packed characters end it
};

// Where the run of packable characters that ends the text begins.
template <typename Text> qsizetype packedTailFrom(Text text)
{
    qsizetype from = text.size();
    while (from > 0 && packedCode(text[from - 1].unicode()) >= 0)
        --from;
    return from;
}

template <typename Text> char *writePacked(char *out, Text text)
{
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = packedCode(text[i].unicode());
        const int low = i + 1 < text.size() ? packedCode(text[i + 1].unicode()) : 0;
        *out++ = static_cast<char>((high << 4) | low);
    }
    return out;
}

void appendPacked(QString &text, const char *&at, quint32 length)
{
    const qsizetype first = text.size();
    text.resize(first + length);
    for (quint32 i = 0; i < length; ++i) {
        const auto byte = static_cast<quint8>(at[i / 2]);
        text[first + i] = QChar(packedAlphabet[i % 2 == 0 ? byte >> 4 : byte & 0x0f]);
    }
    at += (length + 1) / 2;
}

// An ASCII text's UTF-8: its bytes.
char *writeUtf8(char *out, QLatin1StringView ascii)
{
    return std::copy_n(ascii.data(), ascii.size(), out);
}

// Writes a field's head and text, a QStringView or a QLatin1StringView of ASCII only. A text in
// UTF-8 is written after one byte kept for its head, as nearly all need no more, and moved on
// in the rare case its head does.
template <typename Text> char *writeField(char *out, Text text)
{
    const qsizetype tail = packedTailFrom(text);
    const auto head = [](quint32 length, TextKind kind) {
        return 1 + ((length << 2) | static_cast<quint32>(kind));
    };
    if (tail == 0 && text.size() > 1)
        return writePacked(
            writeNumber(out, head(static_cast<quint32>(text.size()), TextKind::Packed)), text);
    // A short packable ending saves nothing over UTF-8.
    const bool packedTail = text.size() - tail >= 4;
    const Text utf8Part = packedTail ? text.first(tail) : text;
    char *const utf8 = out + 1;
    char *end = writeUtf8(utf8, utf8Part);
    const auto bytes = static_cast<quint32>(end - utf8);
    char headBytes[numberBytes];
    const auto headSize =
        writeNumber(headBytes, head(bytes, packedTail ? TextKind::PackedTail : TextKind::Utf8)) -
        headBytes;
    if (headSize > 1) {
        std::memmove(utf8 + headSize - 1, utf8, bytes);
        end += headSize - 1;
    }
    std::copy_n(headBytes, headSize, out);
    if (!packedTail)
        return end;
    const Text packed = text.sliced(tail);
    return writePacked(writeNumber(end, static_cast<quint32>(packed.size())), packed);
}

// Reads a field's text written by writeField (not a repeated one).
QString readField(const char *&at, quint32 head)
{
    const quint32 length = (head - 1) >> 2;
    const auto kind = static_cast<TextKind>((head - 1) & 3);
    if (kind == TextKind::Packed) {
        QString text;
        appendPacked(text, at, length);
        return text;
    }
    QString text = QString::fromUtf8(at, length);
    at += length;
    if (kind == TextKind::PackedTail)
        appendPacked(text, at, readNumber(at));
    return text;
}

// A section's top as the step from the one before on the page, in pixels of 15 twips
// (the low bit clear) where it is a whole number of them ahead, in twips (zigzag, the low bit
// set) otherwise.
quint32 topStep(int lastTop, int top)
{
    const int step = top - lastTop;
    if (step >= 0 && step % 15 == 0)
        return static_cast<quint32>(step / 15) << 1;
    const auto zigzag = step >= 0 ? static_cast<quint32>(step) << 1
                                  : ((static_cast<quint32>(-(step + 1))) << 1) | 1;
    return (zigzag << 1) | 1;
}

int topAfter(int lastTop, quint32 step)
{
    if ((step & 1) == 0)
        return lastTop + static_cast<int>(step >> 1) * 15;
    const quint32 zigzag = step >> 1;
    return lastTop +
           ((zigzag & 1) ? -static_cast<int>(zigzag >> 1) - 1 : static_cast<int>(zigzag >> 1));
}

} // namespace

Page::const_iterator::const_iterator(const char *at, const char *end)
    : m_at(at)
    , m_next(at)
    , m_end(end)
{
    ++*this;
}

Page::const_iterator &Page::const_iterator::operator++()
{
    m_at = m_next;
    if (m_at == m_end)
        return *this;
    const char *read = m_at;
    const quint32 sectionWord = readNumber(read);
    m_placed.section = static_cast<int>(sectionWord >> 1);
    m_placed.top = topAfter(m_placed.top, readNumber(read));
    const auto section = static_cast<size_t>(m_placed.section);
    if (m_lastTexts.size() <= section)
        m_lastTexts.resize(section + 1);
    QStringList &texts = m_lastTexts[section];
    if (sectionWord & 1)
        texts.fill(QString(), readNumber(read));
    for (QString &text : texts) {
        const quint32 head = readNumber(read);
        if (head != repeatedText)
            text = readField(read, head);
    }
    m_placed.fieldTexts = texts;
    m_next = read;
    return *this;
}

Page::const_iterator Page::begin() const
{
    return {m_at, m_at + m_bytes};
}

Page::const_iterator Page::end() const
{
    return {m_at + m_bytes, m_at + m_bytes};
}

namespace {

// PageWriter::appendWritten of a QStringView, or of a QLatin1StringView of ASCII only.
template <typename Text> void appendWrittenText(std::string &out, Text text)
{
    // Written into room for the longest it can be, on the stack for most texts.
    constexpr qsizetype shortText = 100;
    if (text.size() <= shortText) {
        char room[2 * numberBytes + 3 * shortText];
        out.append(room, static_cast<size_t>(writeField(room, text) - room));
        return;
    }
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(2 * numberBytes + 3 * text.size()));
    char *const first = out.data();
    out.resize(static_cast<size_t>(writeField(first + at, text) - first));
}

} // namespace

void PageWriter::appendWritten(std::string &out, QStringView text)
{
    appendWrittenText(out, text);
}

// A section's placing begun on the page, in room for its fields' texts of at most textBytes:
// its index, its top and the count of its fields where that is not the count of the section's
// last placing on the page (a section's first placing holding none is that too). Returns
// where the texts go; the placing ends with the page cut to where they end.
char *PageWriter::beginPlacing(int section, int top, qsizetype fields, qsizetype textBytes,
                               bool &newCount)
{
    // Written into room for the longest it can be, then cut to what it took; the room is
    // kept for the next page.
    const qsizetype used = m_page.size();
    const qsizetype most = numberBytes * 3 + textBytes;
    if (m_page.capacity() < used + most)
        m_page.reserve(std::max(2 * m_page.capacity(), used + most));
    m_page.resize(used + most);
    char *out = m_page.data() + used;
    if (m_lastTexts.size() <= static_cast<size_t>(section))
        m_lastTexts.resize(static_cast<size_t>(section) + 1);
    const LastPlacing &last = m_lastTexts[static_cast<size_t>(section)];
    const size_t lastCount = last.isWritten ? last.written.size() : last.texts.size();
    newCount = lastCount != static_cast<size_t>(fields);
    out = writeNumber(out, (static_cast<quint32>(section) << 1) | (newCount ? 1 : 0));
    out = writeNumber(out, topStep(m_lastTop, top));
    m_lastTop = top;
    if (newCount)
        out = writeNumber(out, static_cast<quint32>(fields));
    ++m_sections;
    return out;
}

void PageWriter::add(int section, int top, QStringView texts, const QVarLengthArray<int, 12> &ends)
{
    bool newCount = false;
    char *out = beginPlacing(section, top, ends.size(),
                             numberBytes * ends.size() + 3 * texts.size(), newCount);
    LastPlacing &last = m_lastTexts[static_cast<size_t>(section)];
    // The last placing's texts are read first when the page is read, so a repeat of a field
    // of the section's first placing is its empty text.
    if (newCount)
        last.texts.assign(static_cast<size_t>(ends.size()), QString());
    else if (last.isWritten) {
        last.texts.resize(last.written.size());
        std::transform(last.written.cbegin(), last.written.cend(), last.texts.begin(),
                       [](const std::string &written) {
                           const char *at = written.data();
                           return readField(at, readNumber(at));
                       });
    }
    last.isWritten = false;
    int start = 0;
    for (qsizetype field = 0; field < ends.size(); ++field) {
        const QStringView text = texts.sliced(start, ends[field] - start);
        start = ends[field];
        QString &lastText = last.texts[static_cast<size_t>(field)];
        if (text == lastText) {
            out = writeNumber(out, repeatedText);
            continue;
        }
        lastText.resize(0);
        lastText.append(text);
        out = writeField(out, text);
    }
    m_page.resize(out - m_page.constData());
}

void PageWriter::addWritten(int section, int top, QByteArrayView written,
                            const QVarLengthArray<int, 12> &ends)
{
    bool newCount = false;
    char *out = beginPlacing(section, top, ends.size(), written.size(), newCount);
    LastPlacing &last = m_lastTexts[static_cast<size_t>(section)];
    if (newCount) {
        static const std::string emptyText = [] {
            std::string text;
            appendWritten(text, {});
            return text;
        }();
        last.written.assign(static_cast<size_t>(ends.size()), emptyText);
    } else if (!last.isWritten) {
        last.written.resize(last.texts.size());
        for (size_t field = 0; field < last.texts.size(); ++field) {
            last.written[field].clear();
            appendWritten(last.written[field], last.texts[field]);
        }
    }
    last.isWritten = true;
    int start = 0;
    for (qsizetype field = 0; field < ends.size(); ++field) {
        const QByteArrayView text = written.sliced(start, ends[field] - start);
        start = ends[field];
        // Texts are the same where they are written the same.
        std::string &lastText = last.written[static_cast<size_t>(field)];
        if (text == QByteArrayView(lastText)) {
            out = writeNumber(out, repeatedText);
            continue;
        }
        lastText.assign(text.data(), static_cast<size_t>(text.size()));
        out = std::copy_n(text.data(), text.size(), out);
    }
    m_page.resize(out - m_page.constData());
}

Page PageWriter::finishPage()
{
    // The pages go one after another into blocks of 256 KB, so that thousands of them take
    // few allocations and leave no gaps between them.
    constexpr qsizetype blockSize = 256 * 1024;
    const qsizetype bytes = m_page.size();
    if (m_blockUsed + bytes > m_blockSize) {
        m_blockSize = std::max(blockSize, bytes);
        m_block = std::make_shared_for_overwrite<char[]>(static_cast<size_t>(m_blockSize));
        m_blockUsed = 0;
    }
    Page page;
    page.m_block = m_block;
    page.m_at = m_block.get() + m_blockUsed;
    page.m_bytes = static_cast<int>(bytes);
    page.m_sections = m_sections;
    std::copy_n(m_page.constData(), bytes, m_block.get() + m_blockUsed);
    m_blockUsed += bytes;
    m_page.resize(0);
    m_sections = 0;
    m_lastTop = 0;
    m_lastTexts.clear();
    return page;
}

Report::Report(QString name, QString caption, int bodyWidth)
    : m_name(std::move(name))
    , m_caption(std::move(caption))
    , m_bodyWidth(bodyWidth)
{}

Section &Report::add(SectionKind kind, const QString &name, int height, const QString &key)
{
    // The deque keeps earlier sections in place, so a layout may hold several section references
    // while it declares more.
    return m_sections.emplace_back(kind, name, height, key);
}

Section &Report::reportHeader(int height)
{
    return add(SectionKind::ReportHeader, QStringLiteral("ReportHeader"), height);
}

Section &Report::pageHeader(int height)
{
    return add(SectionKind::PageHeader, QStringLiteral("PageHeader"), height);
}

Section &Report::groupHeader(const QString &name, const QString &key, int height)
{
    return add(SectionKind::GroupHeader, name, height, key);
}

Section &Report::detail(int height)
{
    return add(SectionKind::Detail, QStringLiteral("Detail"), height);
}

Section &Report::groupFooter(const QString &name, const QString &headerName, int height)
{
    // Keyed by the footer's name, so footers of one report need different names; a repeated name
    // would overwrite the header of the first.
    m_headerOfFooter.insert(name, headerName);
    return add(SectionKind::GroupFooter, name, height);
}

Section &Report::pageFooter(int height)
{
    return add(SectionKind::PageFooter, QStringLiteral("PageFooter"), height);
}

Section &Report::reportFooter(int height)
{
    return add(SectionKind::ReportFooter, QStringLiteral("ReportFooter"), height);
}

Element *Report::label(const QString &name)
{
    // Searches in declaration order and returns the first match. The pointer leads into the report
    // itself, so a changed caption shows only in layouts started afterwards.
    for (Section &section : m_sections) {
        for (Element &element : section.elements()) {
            if (element.kind == ElementKind::Label && element.name == name)
                return &element;
        }
    }
    return nullptr;
}

std::vector<const Section *> Report::ofKind(SectionKind kind) const
{
    // The pointers lead into the report's own sections and hold as long as the report does.
    std::vector<const Section *> found;
    for (const Section &section : m_sections) {
        if (section.kind() == kind)
            found.push_back(&section);
    }
    return found;
}

std::vector<Section> Report::sectionsInPrintingOrder() const
{
    // Returns copies, so the page model does not depend on the report's lifetime. Within one kind
    // the declared order is kept, which is what makes the group headers come out outermost first.
    std::vector<Section> order;
    for (SectionKind kind :
         {SectionKind::ReportHeader, SectionKind::PageHeader, SectionKind::GroupHeader,
          SectionKind::Detail, SectionKind::GroupFooter, SectionKind::PageFooter,
          SectionKind::ReportFooter}) {
        for (const Section *section : ofKind(kind))
            order.push_back(*section);
    }
    return order;
}

void Report::takeCaptionsAtStart(QList<std::pair<QString, QString>> labelsAndControls,
                                 CallerTexts caller)
{
    // Both arguments are moved into the handler because it runs after this call has returned.
    // Setting it replaces an earlier start handler.
    setReportStart([labelsAndControls = std::move(labelsAndControls),
                    caller = std::move(caller)](Report &report) {
        for (const auto &[labelName, control] : labelsAndControls) {
            // A name without a label is passed over, and its control is not read.
            if (Element *target = report.label(labelName))
                target->caption = caller(control);
        }
    });
}

PageModel Report::run()
{
    if (!m_dataControl.connection.isOpen())
        throw Failure(FailureCode::CannotOpenDatabase, QStringLiteral("The database is not open"));
    // A year of lines is several hundred thousand rows: they go from the forward-only query
    // straight into the layout, and only the columns the layout prints are read.
    QSqlQuery query =
        forwardQuery(m_dataControl.connection, m_dataControl.source, m_dataControl.parameters);
    const QSqlRecord record = query.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    // The columns must be known first, since the layout binds to them and then tells which ones it
    // reads.
    ReportLayout layout(*this, columns);
    const int count = record.count();
    while (query.next()) {
        QVariantList row;
        row.reserve(count);
        // Unread columns get a Null placeholder instead of being left out, because bindings
        // address the row by column number.
        for (int i = 0; i < count; ++i)
            row.append(layout.reads(i) ? query.value(i) : QVariant());
        layout.add(std::move(row));
    }
    // next() returns false at the end of the rows and also on an error. Without this test a query
    // that broke off halfway would give a shorter report that looks complete.
    if (query.lastError().isValid())
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(m_dataControl.connection));
    layout.finish();
    return layout.takeModel();
}

namespace {

// One level of grouping, with its sections as indexes into the model; -1 for the footer means that
// none is printed.
struct Group
{
    int header = -1;
    int footer = -1;
    int keyColumn = -1; // -1: one group over all rows
};

struct Accumulator
{
    int group = -1; // -1: the whole report
    double sum = 0.0;
    // Tells a sum of 0 from a sum that has met no number; the latter prints as empty text.
    bool any = false;
};

// The sums over one column: its value is read once a row for all of them.
struct SummedColumn
{
    int column = -1;
    std::vector<int> accumulators;
};

// Ties a field to its column and, for a sum, to its accumulator. The element pointer leads into
// the sections held by the layouter's model, so those sections must not change once the fields are
// bound.
struct FieldBinding
{
    const Element *element = nullptr;
    int column = -1;
    int accumulator = -1;
    std::optional<regional::NumberPattern> pattern;
    const regional::NumberPattern *format() const { return pattern ? &*pattern : nullptr; }
};

[[noreturn]] void noSuchColumn(const QString &column)
{
    throw Failure(FailureCode::ItemNotFound,
                  QStringLiteral("Item cannot be found in the collection corresponding to "
                                 "the requested name or ordinal: ") +
                      column);
}

} // namespace

// Takes the rows one at a time, placing sections on pages as they print.
class ReportLayout::Layouter
{
public:
    Layouter(PageModel model, const QStringList &columns,
             const QHash<QString, QString> &headerOfFooter, int bodyWidth);
    void add(const std::shared_ptr<const RowBatch> &batch, int row);
    // A batch of one row for a row given as a list: one of two kept for it, the one the
    // previous row is not in.
    const std::shared_ptr<RowBatch> &spareBatch(int columns);
    void finish();
    void writeRowTexts(RowBatch &batch, int index) const;

    PageModel m_model;
    std::vector<bool> m_read; // per column

private:
    int sectionIndex(SectionKind kind) const;
    int columnOf(const QString &column) const;
    void bindFields();
    // row: the row printed first on the page, whose fields the page header shows.
    void startPage(const RowRef *row);
    void finishPage();
    void place(int section, const RowRef *row);
    // A section of a row whose batch holds its texts written.
    void placeWritten(int section, const RowRef &row);
    void printFooters(int fromLevel, const RowRef &lastRow);

    QHash<QString, int> m_columnByLowerName;
    std::vector<Group> m_groups; // outermost first
    int m_keyedLevels = 0;       // the groups whose key changes print or sum something
    std::vector<Accumulator> m_accumulators;
    std::vector<SummedColumn> m_summedColumns;
    std::vector<std::vector<FieldBinding>> m_fields; // per section
    int m_reportHeader, m_pageHeader, m_detail, m_pageFooter, m_reportFooter;
    // Per section: the first of its fields among those written for each row (rowTextsOf), or
    // -1 when it prints nothing of a row; and how many fields are written for each row.
    std::vector<int> m_firstWrittenField;
    int m_writtenFields = 0;
    int m_bodyBottom;
    int m_y = 0;
    bool m_pageHasContent = false;
    bool m_started = false;
    // The previous row, its batch kept for it.
    std::shared_ptr<const RowBatch> m_previousBatch;
    RowRef m_previous;
    std::shared_ptr<RowBatch> m_spares[2];
    QString m_texts;       // the placed section's texts while they are written
    std::string m_written; // a written section's texts, with its sums
    PageWriter m_page;     // the page being written, put in the model once finished
};

ReportLayout::Layouter::Layouter(PageModel model, const QStringList &columns,
                                 const QHash<QString, QString> &headerOfFooter, int bodyWidth)
    : m_model(std::move(model))
    , m_read(static_cast<size_t>(columns.size()), false)
    , m_reportHeader(sectionIndex(SectionKind::ReportHeader))
    , m_pageHeader(sectionIndex(SectionKind::PageHeader))
    , m_detail(sectionIndex(SectionKind::Detail))
    , m_pageFooter(sectionIndex(SectionKind::PageFooter))
    , m_reportFooter(sectionIndex(SectionKind::ReportFooter))
{
    for (int i = 0; i < columns.size(); ++i)
        m_columnByLowerName.insert(columns.at(i).toLower(), i);
    m_model.leftMargin = (pageWidthTwips - bodyWidth) / 2;
    const int footerHeight =
        m_pageFooter < 0 ? 0 : m_model.sections[static_cast<size_t>(m_pageFooter)].height();
    m_bodyBottom = pageHeightTwips - pageBottomMarginTwips - footerHeight;

    QHash<QString, int> groupByHeader;
    for (int i = 0; i < static_cast<int>(m_model.sections.size()); ++i) {
        const Section &section = m_model.sections[static_cast<size_t>(i)];
        if (section.kind() != SectionKind::GroupHeader)
            continue;
        Group group;
        group.header = i;
        if (!section.groupKey().isEmpty()) {
            group.keyColumn = m_columnByLowerName.value(section.groupKey().toLower(), -1);
            if (group.keyColumn < 0)
                throw Failure(FailureCode::ItemNotFound,
                              QStringLiteral("Item cannot be found in the collection "
                                             "corresponding to the requested name or ordinal."));
        }
        groupByHeader.insert(section.name(), static_cast<int>(m_groups.size()));
        m_groups.push_back(group);
    }
    for (int i = 0; i < static_cast<int>(m_model.sections.size()); ++i) {
        const Section &section = m_model.sections[static_cast<size_t>(i)];
        if (section.kind() == SectionKind::GroupFooter) {
            const auto group = groupByHeader.constFind(headerOfFooter.value(section.name()));
            if (group != groupByHeader.constEnd())
                m_groups[static_cast<size_t>(*group)].footer = i;
        }
    }
    bindFields();
    // The sections that print a row's values: the detail for each row, a group's header with
    // its first row and its footer with its last.
    m_firstWrittenField.assign(m_model.sections.size(), -1);
    for (size_t i = 0; i < m_model.sections.size(); ++i) {
        const Section &section = m_model.sections[i];
        const bool perRow = section.kind() == SectionKind::Detail ||
                            section.kind() == SectionKind::GroupHeader ||
                            section.kind() == SectionKind::GroupFooter;
        const auto fields = static_cast<int>(
            std::count_if(m_fields[i].cbegin(), m_fields[i].cend(),
                          [](const FieldBinding &binding) { return binding.accumulator < 0; }));
        if (perRow && section.height() > 0 && fields > 0) {
            m_firstWrittenField[i] = m_writtenFields;
            m_writtenFields += fields;
        }
    }
    // Sums over a group restart with its header; the group is found by its header's name.
    for (auto &sectionFields : m_fields) {
        for (FieldBinding &binding : sectionFields) {
            if (binding.accumulator >= 0 && binding.element->summary == Summary::Group)
                m_accumulators[static_cast<size_t>(binding.accumulator)].group =
                    groupByHeader.value(binding.element->summaryGroup, -1);
        }
    }
    // A group whose header and footer print nothing and that no sum covers changes nothing
    // when its key changes: the keys are compared down to the innermost group that prints.
    const auto sectionPrints = [&](int section) {
        return section >= 0 && m_model.sections[static_cast<size_t>(section)].height() > 0;
    };
    for (int level = 0; level < static_cast<int>(m_groups.size()); ++level) {
        const Group &group = m_groups[static_cast<size_t>(level)];
        const bool summed = std::any_of(m_accumulators.cbegin(), m_accumulators.cend(),
                                        [&](const Accumulator &a) { return a.group == level; });
        if (sectionPrints(group.header) || sectionPrints(group.footer) || summed)
            m_keyedLevels = level + 1;
    }
    for (int level = 0; level < m_keyedLevels; ++level) {
        const int key = m_groups[static_cast<size_t>(level)].keyColumn;
        if (key >= 0)
            m_read[static_cast<size_t>(key)] = true;
    }
}

int ReportLayout::Layouter::sectionIndex(SectionKind kind) const
{
    for (int i = 0; i < static_cast<int>(m_model.sections.size()); ++i) {
        if (m_model.sections[static_cast<size_t>(i)].kind() == kind)
            return i;
    }
    return -1;
}

int ReportLayout::Layouter::columnOf(const QString &column) const
{
    const int index = m_columnByLowerName.value(column.toLower(), -1);
    if (index < 0)
        noSuchColumn(column);
    return index;
}

void ReportLayout::Layouter::bindFields()
{
    m_fields.resize(m_model.sections.size());
    for (size_t i = 0; i < m_model.sections.size(); ++i) {
        for (const Element &element : m_model.sections[i].elements()) {
            if (element.kind != ElementKind::Field)
                continue;
            FieldBinding binding{&element, columnOf(element.column), -1, patternOf(element)};
            m_read[static_cast<size_t>(binding.column)] = true;
            if (element.summary != Summary::None) {
                binding.accumulator = static_cast<int>(m_accumulators.size());
                m_accumulators.push_back({-1, 0.0, false});
                const auto summed =
                    std::find_if(m_summedColumns.begin(), m_summedColumns.end(),
                                 [&](const SummedColumn &c) { return c.column == binding.column; });
                if (summed == m_summedColumns.end())
                    m_summedColumns.push_back({binding.column, {binding.accumulator}});
                else
                    summed->accumulators.push_back(binding.accumulator);
            }
            m_fields[i].push_back(binding);
        }
    }
}

void ReportLayout::Layouter::startPage(const RowRef *row)
{
    if (!m_model.pages.empty())
        m_model.pages.back() = m_page.finishPage();
    m_model.pages.emplace_back();
    m_y = pageTopMarginTwips;
    m_pageHasContent = false;
    if (m_model.pages.size() == 1 && m_reportHeader >= 0)
        place(m_reportHeader, row);
    if (m_pageHeader >= 0)
        place(m_pageHeader, row);
    m_pageHasContent = false;
}

void ReportLayout::Layouter::finishPage()
{
    if (m_pageFooter < 0)
        return;
    // The footer goes to its fixed place at the bottom, and the running position is put back
    // afterwards. No row is passed, so its plain fields stay empty.
    const int top = m_y;
    m_y = m_bodyBottom;
    place(m_pageFooter, nullptr);
    m_y = top;
}

void ReportLayout::Layouter::place(int section, const RowRef *row)
{
    const Section &s = m_model.sections[static_cast<size_t>(section)];
    if (s.height() <= 0)
        return;
    const bool fixedPlace = section == m_pageFooter || section == m_pageHeader ||
                            (section == m_reportHeader && !m_pageHasContent);
    // A section that does not fit goes to the next page; one taller than a whole page is
    // printed where it is rather than pushed on for ever.
    if (!fixedPlace && m_y + s.height() > m_bodyBottom && m_pageHasContent) {
        finishPage();
        startPage(row);
    }
    if (row && m_firstWrittenField[static_cast<size_t>(section)] >= 0 &&
        RowCells::hasWrittenTexts(*row->batch)) {
        placeWritten(section, *row);
    } else {
        // The texts are written into one reused buffer, then into the page.
        m_texts.resize(0);
        QVarLengthArray<int, 12> ends;
        for (const FieldBinding &binding : m_fields[static_cast<size_t>(section)]) {
            if (binding.accumulator >= 0) {
                const Accumulator &a = m_accumulators[static_cast<size_t>(binding.accumulator)];
                if (a.any)
                    appendSum(m_texts, *binding.element, binding.format(), a.sum);
            } else if (row) {
                appendCellText(m_texts, *binding.element, binding.format(), *row, binding.column);
            }
            ends.push_back(static_cast<int>(m_texts.size()));
        }
        m_page.add(section, m_y, m_texts, ends);
    }
    m_y += s.height();
    if (section != m_pageHeader && section != m_pageFooter)
        m_pageHasContent = true;
}

void ReportLayout::Layouter::placeWritten(int section, const RowRef &row)
{
    const std::vector<FieldBinding> &fields = m_fields[static_cast<size_t>(section)];
    int field = m_firstWrittenField[static_cast<size_t>(section)];
    QVarLengthArray<int, 12> ends;
    // Without sums the row's texts are the section's as they are.
    if (std::none_of(fields.cbegin(), fields.cend(),
                     [](const FieldBinding &binding) { return binding.accumulator >= 0; })) {
        m_page.addWritten(section, m_y,
                          RowCells::writtenTexts(*row.batch, row.row, m_writtenFields, field,
                                                 static_cast<int>(fields.size()), ends),
                          ends);
        return;
    }
    m_written.clear();
    for (const FieldBinding &binding : fields) {
        if (binding.accumulator >= 0) {
            m_texts.resize(0);
            const Accumulator &a = m_accumulators[static_cast<size_t>(binding.accumulator)];
            if (a.any)
                appendSum(m_texts, *binding.element, binding.format(), a.sum);
            PageWriter::appendWritten(m_written, m_texts);
        } else {
            QVarLengthArray<int, 12> end;
            const QByteArrayView text =
                RowCells::writtenTexts(*row.batch, row.row, m_writtenFields, field++, 1, end);
            m_written.append(text.data(), static_cast<size_t>(text.size()));
        }
        ends.push_back(static_cast<int>(m_written.size()));
    }
    m_page.addWritten(section, m_y, m_written, ends);
}

void ReportLayout::Layouter::writeRowTexts(RowBatch &batch, int index) const
{
    if (m_writtenFields == 0)
        return;
    // The reading thread's own buffer: the layout's are in use meanwhile.
    thread_local QString text;
    const RowRef row{&batch, index};
    std::string &written = RowCells::writtenTexts(batch);
    std::vector<int> &ends = RowCells::writtenEnds(batch);
    for (size_t section = 0; section < m_fields.size(); ++section) {
        if (m_firstWrittenField[section] < 0)
            continue;
        for (const FieldBinding &binding : m_fields[section]) {
            if (binding.accumulator >= 0)
                continue;
            // An ASCII text, most of them, written from the engine's bytes as they are.
            const Cell &cell = row.cell(binding.column);
            const bool plainText = cell.kind == Kind::Text && !binding.element->dateValue;
            if (plainText && isAscii(RowCells::text(batch, cell))) {
                const QByteArrayView bytes = RowCells::text(batch, cell);
                appendWrittenText(written, QLatin1StringView(bytes.data(), bytes.size()));
            } else {
                text.resize(0);
                appendCellText(text, *binding.element, binding.format(), row, binding.column);
                PageWriter::appendWritten(written, text);
            }
            ends.push_back(static_cast<int>(written.size()));
        }
    }
}

void ReportLayout::Layouter::printFooters(int fromLevel, const RowRef &lastRow)
{
    for (int level = static_cast<int>(m_groups.size()) - 1; level >= fromLevel; --level) {
        const int footer = m_groups[static_cast<size_t>(level)].footer;
        if (footer >= 0)
            place(footer, &lastRow);
    }
}

const std::shared_ptr<RowBatch> &ReportLayout::Layouter::spareBatch(int columns)
{
    std::shared_ptr<RowBatch> &spare = m_spares[m_spares[0] == m_previousBatch ? 1 : 0];
    if (!spare)
        spare = std::make_shared<RowBatch>(columns, 1);
    RowCells::clear(*spare, columns);
    return spare;
}

void ReportLayout::Layouter::add(const std::shared_ptr<const RowBatch> &batch, int index)
{
    const RowRef row{batch.get(), index};
    const int groupCount = static_cast<int>(m_groups.size());
    int firstNew = 0;
    if (!m_started) {
        m_started = true;
        startPage(&row);
    } else {
        firstNew = groupCount;
        for (int level = 0; level < m_keyedLevels; ++level) {
            const int key = m_groups[static_cast<size_t>(level)].keyColumn;
            if (key >= 0 && !sameCellKey(m_previous, row, key)) {
                firstNew = level;
                break;
            }
        }
        printFooters(firstNew, m_previous);
    }
    // Sums over a group restart where it does; most rows start no group.
    if (firstNew < groupCount) {
        for (Accumulator &a : m_accumulators) {
            if (a.group >= firstNew) {
                a.sum = 0.0;
                a.any = false;
            }
        }
    }
    for (int level = firstNew; level < groupCount; ++level)
        place(m_groups[static_cast<size_t>(level)].header, &row);
    for (const SummedColumn &summed : m_summedColumns) {
        const std::optional<double> number = cellNumberToSum(row, summed.column);
        if (!number)
            continue;
        for (const int accumulator : summed.accumulators) {
            Accumulator &a = m_accumulators[static_cast<size_t>(accumulator)];
            a.sum += *number;
            a.any = true;
        }
    }
    if (m_detail >= 0)
        place(m_detail, &row);
    if (m_previousBatch != batch)
        m_previousBatch = batch;
    m_previous = row;
}

void ReportLayout::Layouter::finish()
{
    if (!m_started)
        startPage(nullptr);
    else
        printFooters(0, m_previous);
    if (m_reportFooter >= 0)
        place(m_reportFooter, m_started ? &m_previous : nullptr);
    finishPage();
    m_model.pages.back() = m_page.finishPage();
}

ReportLayout::ReportLayout(Report &report, const QStringList &columns)
{
    // Has to run before the sections are copied below, or the captions it sets would miss the
    // model.
    if (report.m_reportStart)
        report.m_reportStart(report);
    PageModel model;
    model.caption = report.caption();
    model.sections = report.sectionsInPrintingOrder();
    m_layouter = std::make_unique<Layouter>(std::move(model), columns, report.m_headerOfFooter,
                                            report.bodyWidth());
}

// Defined here, where Layouter is a complete type; the unique_ptr could not delete it from the
// header.
ReportLayout::~ReportLayout() = default;

bool ReportLayout::reads(int column) const
{
    return m_layouter->m_read.at(static_cast<size_t>(column));
}

void ReportLayout::writeRowTexts(RowBatch &batch, int row) const
{
    m_layouter->writeRowTexts(batch, row);
}

void ReportLayout::add(QVariantList row)
{
    const std::shared_ptr<RowBatch> &batch = m_layouter->spareBatch(static_cast<int>(row.size()));
    batch->addRow();
    for (int i = 0; i < static_cast<int>(row.size()); ++i)
        batch->setValue(i, row.at(i));
    m_layouter->add(batch, 0);
}

void ReportLayout::add(const std::shared_ptr<const RowBatch> &batch, int row)
{
    m_layouter->add(batch, row);
}

void ReportLayout::finish()
{
    m_layouter->finish();
    m_finished = true;
}

const PageModel &ReportLayout::model() const
{
    return m_layouter->m_model;
}

PageModel ReportLayout::takeModel()
{
    // Empties the layout's model, so this is the last call to make on a layout.
    return std::move(m_layouter->m_model);
}

int ReportLayout::finishedPages() const
{
    const int pages = m_layouter->m_model.pageCount();
    // The last page may still receive sections until finish is called: of 3 pages, 2 are finished.
    // Before the first row there are no pages, and max keeps the result at 0.
    return m_finished ? pages : std::max(0, pages - 1);
}

PageModel Report::layout(const ReportRows &rows)
{
    ReportLayout layout(*this, rows.columns());
    // add takes its row by value, so the rows are copied and can be laid out again.
    for (const QVariantList &row : rows.rows())
        layout.add(row);
    layout.finish();
    return layout.takeModel();
}

std::vector<PageItem> PageModel::items(int page) const
{
    std::vector<PageItem> result;
    // Pages count from 0, and at() throws for a number out of range. The items point to elements
    // of this model, which must outlive them.
    for (const PlacedSection &placed : pages.at(static_cast<size_t>(page))) {
        const Section &section = sections[static_cast<size_t>(placed.section)];
        // Counts the fields only, as labels, lines and rectangles have no entry in fieldTexts.
        size_t field = 0;
        for (const Element &element : section.elements()) {
            PageItem item;
            item.element = &element;
            const int left = leftMargin + element.x;
            const int top = placed.top + element.y;
            switch (element.kind) {
            case ElementKind::Label:
            case ElementKind::Field:
                // A height of -1 reaches to the section's bottom: with y 40 in a section of 225
                // the box is 185 high.
                item.box =
                    QRect(left, top, element.width,
                          element.height >= 0 ? element.height : section.height() - element.y);
                item.text = element.kind == ElementKind::Label ? element.caption
                                                               : placed.fieldTexts[field++];
                break;
            case ElementKind::Line:
                item.rule = QLine(left, top, leftMargin + element.x2, placed.top + element.y2);
                break;
            case ElementKind::Rectangle:
                // A rectangle is stored as two corners and becomes a position and a size: corners
                // (0, 0) and (9270, 510) give a box 9270 wide and 510 high.
                item.box = QRect(left, top, element.x2 - element.x, element.y2 - element.y);
                break;
            }
            result.push_back(std::move(item));
        }
    }
    return result;
}

QStringList PageModel::sectionNames(int page) const
{
    QStringList names;
    for (const PlacedSection &placed : pages.at(static_cast<size_t>(page)))
        names << sections[static_cast<size_t>(placed.section)].name();
    return names;
}

QStringList PageModel::texts(int page, const QString &sectionName) const
{
    QStringList lines;
    for (const PlacedSection &placed : pages.at(static_cast<size_t>(page))) {
        const Section &section = sections[static_cast<size_t>(placed.section)];
        // A section can print many times on one page, so each placing with this name adds its own
        // line.
        if (section.name() != sectionName)
            continue;
        QStringList parts;
        size_t field = 0;
        for (const Element &element : section.elements()) {
            if (element.kind == ElementKind::Label)
                parts << element.caption;
            else if (element.kind == ElementKind::Field)
                parts << placed.fieldTexts[field++];
        }
        lines << parts.join(u" | ");
    }
    return lines;
}

} // namespace zazo::reports
