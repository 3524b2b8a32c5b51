#include "data/sqlitelike.h"

#include "data/dialect.h"
#include "data/enginehandle.h"
#include "data/failure.h"

#include <QCollator>
#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace zazo {

namespace {

struct Token
{
    enum Kind { Literal, One, Any };
    Kind kind;
    char32_t c = 0;
};

// Empty when the pattern ends in the escape character. The escape and the wildcards are
// taken as written, as SQLite does; only the literals fold.
std::optional<QList<Token>> tokens(QStringView pattern, std::optional<QChar> escape)
{
    const QList<uint> chars = pattern.toUcs4();
    QList<Token> out;
    out.reserve(chars.size());
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        // The escape is checked first: ESCAPE '%' makes "%%" a literal percent sign.
        if (escape && c == escape->unicode()) {
            if (++i == chars.size())
                return std::nullopt;
            out.append(Token{Token::Literal, QChar::toCaseFolded(static_cast<char32_t>(chars[i]))});
        } else if (c == U'%') {
            out.append(Token{Token::Any});
        } else if (c == U'_') {
            out.append(Token{Token::One});
        } else {
            out.append(Token{Token::Literal, QChar::toCaseFolded(c)});
        }
    }
    return out;
}

// Walks text and pattern once, going back only to just after the last "%", so a
// pattern full of "%" typed into a lookup cannot take exponential time.
bool matches(const std::vector<char32_t> &text, const QList<Token> &pattern)
{
    const qsizetype size = static_cast<qsizetype>(text.size());
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype starText = 0;
    while (t < size) {
        if (p < pattern.size() && pattern[p].kind == Token::Any) {
            starAt = p++;
            starText = t;
        } else if (p < pattern.size() &&
                   (pattern[p].kind == Token::One || pattern[p].c == text[t])) {
            ++p;
            ++t;
        } else if (starAt >= 0) {
            p = starAt + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p].kind == Token::Any)
        ++p;
    return p == pattern.size();
}

// Folds one code point at a time, so "_" stands for one character of the text whatever
// the folding of it would be as a string.
void appendFolded(QStringView text, std::vector<char32_t> &out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.push_back(QChar::toCaseFolded(c));
    }
}

// What the LIKE of one connection reuses from row to row: the buffers the texts are
// decoded and folded into, so a scan of the catalogue allocates nothing per row.
struct LikeBuffers
{
    QStringDecoder decoder{QStringDecoder::Utf8};
    std::vector<QChar> utf16;
    std::vector<char32_t> folded;

    // The UTF-8 text SQLite hands over, folded. Plain ASCII, most codes and names, folds
    // without decoding.
    const std::vector<char32_t> &fold(const unsigned char *text, int size)
    {
        folded.clear();
        if (std::all_of(text, text + size, [](unsigned char b) { return b < 0x80; })) {
            for (int i = 0; i < size; ++i)
                folded.push_back(text[i] >= 'A' && text[i] <= 'Z' ? text[i] | 0x20 : text[i]);
            return folded;
        }
        // UTF-8 never gives more UTF-16 units than bytes.
        if (utf16.size() < static_cast<size_t>(size))
            utf16.resize(static_cast<size_t>(size));
        const QChar *end = decoder.appendToBuffer(
            utf16.data(), QByteArrayView(reinterpret_cast<const char *>(text), size));
        decoder.resetState();
        appendFolded(QStringView(utf16.data(), end - utf16.data()), folded);
        return folded;
    }
};

// A pattern read once per statement (SQLite keeps it with the statement's constant
// argument) instead of once per row.
struct ReadPattern
{
    std::optional<QChar> escape;
    std::optional<QList<Token>> tokens;
};

void deleteReadPattern(void *pattern)
{
    delete static_cast<ReadPattern *>(pattern);
}

QString textOf(sqlite3_value *value)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                             sqlite3_value_bytes(value));
}

// SQLite calls like(pattern, text[, escape]) for "text LIKE pattern [ESCAPE escape]".
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return; // NULL in, NULL out, as with the built-in LIKE
    std::optional<QChar> escape;
    if (argc == 3) {
        const QString given = textOf(argv[2]);
        if (given.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = given.front();
    }
    auto *kept = static_cast<ReadPattern *>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<ReadPattern> read;
    if (!kept || kept->escape != escape) {
        read = std::make_unique<ReadPattern>(ReadPattern{escape, tokens(textOf(argv[0]), escape)});
        kept = read.get();
    }
    const auto *text = sqlite3_value_text(argv[1]);
    const int size = sqlite3_value_bytes(argv[1]);
    auto *buffers = static_cast<LikeBuffers *>(sqlite3_user_data(context));
    const bool found = kept->tokens && matches(buffers->fold(text, size), *kept->tokens);
    // Handed over last: SQLite may free it at once when it cannot keep it.
    if (read)
        sqlite3_set_auxdata(context, 0, read.release(), deleteReadPattern);
    sqlite3_result_int(context, found ? 1 : 0);
}

// Plain ASCII letters, digits and spaces, without the pairs "lj" and "nj", which are
// letters of their own in Bosnian.
bool isPlainAscii(const unsigned char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        const unsigned char lower = text[i] | 0x20; // digits and the space have the bit already
        if (!(lower == ' ' || (lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'z')))
            return false;
        if (lower == 'j' && i > 0 && ((text[i - 1] | 0x20) == 'l' || (text[i - 1] | 0x20) == 'n'))
            return false;
    }
    return true;
}

// Codes are mostly plain ASCII, and a report by code sorts every line of a year. For such
// texts the rules come down to this: the texts compared without regard to case (space,
// then digits, then letters), then the first letter that differs in case only, lower
// case first.
int comparePlainAscii(const unsigned char *left, int leftSize, const unsigned char *right,
                      int rightSize)
{
    const int common = std::min(leftSize, rightSize);
    for (int i = 0; i < common; ++i) {
        const unsigned char a = left[i] | 0x20;
        const unsigned char b = right[i] | 0x20;
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (leftSize != rightSize)
        return leftSize < rightSize ? -1 : 1;
    for (int i = 0; i < common; ++i)
        if (left[i] != right[i])
            return left[i] > right[i] ? -1 : 1;
    return 0;
}

// One per connection, so nothing is shared between threads: the collator and the
// buffers the texts are decoded into, reused from one comparison to the next.
struct BosnianCollation
{
    QCollator collator{
        QLocale(QLocale::Bosnian, QLocale::LatinScript, QLocale::BosniaAndHerzegowina)};
    QStringDecoder decoder{QStringDecoder::Utf8};
    std::vector<QChar> left;
    std::vector<QChar> right;

    QStringView decoded(std::vector<QChar> &buffer, const void *text, int size)
    {
        // UTF-8 never gives more UTF-16 units than bytes.
        if (buffer.size() < static_cast<size_t>(size))
            buffer.resize(static_cast<size_t>(size));
        const QChar *end = decoder.appendToBuffer(
            buffer.data(), QByteArrayView(static_cast<const char *>(text), size));
        decoder.resetState();
        return QStringView(buffer.data(), end - buffer.data());
    }
};

bool isAsciiLetterDigitOrSpace(unsigned char c)
{
    const unsigned char lower = c | 0x20;
    return lower == ' ' || (lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'z');
}

// Names share long beginnings ("Mlijeko 0,5 l 12", "Mlijeko 1 kg 7"). Where the texts first
// differ in two ASCII letters, digits or spaces that differ beyond case, those two settle
// the order: what comes before is the same, and the letters that pair up in Bosnian (lj,
// nj, dž) sort right after their first letter, so only a "j" after "l" or "n" can tip it.
std::optional<int> compareAtFirstDifference(const unsigned char *left, int leftSize,
                                            const unsigned char *right, int rightSize)
{
    const int common = std::min(leftSize, rightSize);
    int i = 0;
    while (i < common && left[i] == right[i])
        ++i;
    if (i == common || !isAsciiLetterDigitOrSpace(left[i]) || !isAsciiLetterDigitOrSpace(right[i]))
        return std::nullopt;
    const unsigned char a = left[i] | 0x20;
    const unsigned char b = right[i] | 0x20;
    if (a == b)
        return std::nullopt;
    const unsigned char before = i > 0 ? left[i - 1] | 0x20 : 0;
    if ((before == 'l' || before == 'n') && (a == 'j' || b == 'j'))
        return std::nullopt;
    return a < b ? -1 : 1;
}

// Bytes break the ties of texts the rules call equal, as PostgreSQL's deterministic ICU
// collations do, so both engines give one order.
int compareBosnian(void *collation, int leftSize, const void *left, int rightSize,
                   const void *right)
{
    const auto *leftBytes = static_cast<const unsigned char *>(left);
    const auto *rightBytes = static_cast<const unsigned char *>(right);
    if (isPlainAscii(leftBytes, leftSize) && isPlainAscii(rightBytes, rightSize))
        return comparePlainAscii(leftBytes, leftSize, rightBytes, rightSize);
    if (const std::optional<int> settled =
            compareAtFirstDifference(leftBytes, leftSize, rightBytes, rightSize))
        return *settled;
    auto *bosnian = static_cast<BosnianCollation *>(collation);
    const int order = bosnian->collator.compare(bosnian->decoded(bosnian->left, left, leftSize),
                                                bosnian->decoded(bosnian->right, right, rightSize));
    if (order != 0)
        return order;
    const int bytes = std::memcmp(left, right, static_cast<size_t>(std::min(leftSize, rightSize)));
    return bytes != 0 ? bytes : leftSize - rightSize;
}

void deleteCollation(void *collation)
{
    delete static_cast<BosnianCollation *>(collation);
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    sqlite3 *handle = engineHandle<sqlite3 *>(db.driver(), {"sqlite3*"});
    if (!handle)
        throw Failure(FailureCode::CannotOpenDatabase,
                      QStringLiteral("The connection has no SQLite handle"));
    return handle;
}

bool likeMatches(QStringView text, QStringView pattern, std::optional<QChar> escape)
{
    const std::optional<QList<Token>> parsed = tokens(pattern, escape);
    if (!parsed)
        return false;
    std::vector<char32_t> folded;
    folded.reserve(static_cast<size_t>(text.size()));
    appendFolded(text, folded);
    return matches(folded, *parsed);
}

std::u32string likeFolded(QStringView text)
{
    std::vector<char32_t> folded;
    folded.reserve(static_cast<size_t>(text.size()));
    appendFolded(text, folded);
    return {folded.begin(), folded.end()};
}

void installUnicodeLike(const QSqlDatabase &db)
{
    sqlite3 *sqlite = sqliteHandle(db);
    for (const int argc : {2, 3}) {
        // Each form has buffers of its own, freed with the connection.
        auto *buffers = new LikeBuffers;
        const int rc = sqlite3_create_function_v2(
            sqlite, "like", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, buffers, likeFunction,
            nullptr, nullptr, [](void *p) { delete static_cast<LikeBuffers *>(p); });
        if (rc != SQLITE_OK)
            throw Failure(FailureCode::CannotOpenDatabase,
                          u"SQLite refused the LIKE function: " +
                              QString::fromUtf8(sqlite3_errstr(rc)));
    }
}

namespace {

void orderKeyText(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB)
        return; // NULL: the row has no key
    const auto *key = static_cast<const char *>(sqlite3_value_blob(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const void *zero = key ? std::memchr(key, 0, static_cast<size_t>(size)) : nullptr;
    if (!zero)
        return;
    const char *text = static_cast<const char *>(zero) + 1;
    sqlite3_result_text(context, text, static_cast<int>(key + size - text), SQLITE_TRANSIENT);
}

} // namespace

void installOrderKeyText(const QSqlDatabase &db)
{
    const int rc = sqlite3_create_function_v2(sqliteHandle(db), "tekst_iz_reda", 1,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              orderKeyText, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw Failure(FailureCode::CannotOpenDatabase, u"SQLite refused the order keys' text: " +
                                                           QString::fromUtf8(sqlite3_errstr(rc)));
}

void installBosnianCollation(const QSqlDatabase &db)
{
    auto *collation = new BosnianCollation;
    const int rc =
        sqlite3_create_collation_v2(sqliteHandle(db), dialect::bosnianCollation, SQLITE_UTF8,
                                    collation, compareBosnian, deleteCollation);
    if (rc != SQLITE_OK) {
        delete collation;
        throw Failure(FailureCode::CannotOpenDatabase, u"SQLite refused the Bosnian collation: " +
                                                           QString::fromUtf8(sqlite3_errstr(rc)));
    }
}

} // namespace zazo
