#include "data/sqlitelike.h"

#include "data/dialect.h"
#include "data/failure.h"

#include <QCollator>
#include <QList>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace zazo {

namespace {

struct Token
{
    enum Kind { Literal, One, Any };
    Kind kind;
    char32_t c = 0;
};

// Folds one code point at a time, so "_" stands for one character of the text whatever
// the folding of it would be as a string.
QList<char32_t> folded(QStringView text)
{
    QList<char32_t> out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        out.append(QChar::toCaseFolded(c));
    return out;
}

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
bool matches(const QList<char32_t> &text, const QList<Token> &pattern)
{
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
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
    sqlite3_result_int(context, likeMatches(textOf(argv[1]), textOf(argv[0]), escape) ? 1 : 0);
}

// Bytes break the ties of texts the rules call equal, as PostgreSQL's deterministic ICU
// collations do, so both engines give one order.
int compareBosnian(void *collator, int leftSize, const void *left, int rightSize, const void *right)
{
    const auto *bosnian = static_cast<const QCollator *>(collator);
    const int order =
        bosnian->compare(QString::fromUtf8(static_cast<const char *>(left), leftSize),
                         QString::fromUtf8(static_cast<const char *>(right), rightSize));
    if (order != 0)
        return order;
    const int bytes = std::memcmp(left, right, static_cast<size_t>(std::min(leftSize, rightSize)));
    return bytes != 0 ? bytes : leftSize - rightSize;
}

void deleteCollator(void *collator)
{
    delete static_cast<QCollator *>(collator);
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Failure(FailureCode::CannotOpenDatabase,
                      QStringLiteral("The connection has no SQLite handle"));
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

bool likeMatches(QStringView text, QStringView pattern, std::optional<QChar> escape)
{
    const std::optional<QList<Token>> parsed = tokens(pattern, escape);
    return parsed && matches(folded(text), *parsed);
}

void installUnicodeLike(const QSqlDatabase &db)
{
    sqlite3 *sqlite = sqliteHandle(db);
    for (const int argc : {2, 3}) {
        const int rc =
            sqlite3_create_function_v2(sqlite, "like", argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       nullptr, likeFunction, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw Failure(FailureCode::CannotOpenDatabase,
                          u"SQLite refused the LIKE function: " +
                              QString::fromUtf8(sqlite3_errstr(rc)));
    }
}

void installBosnianCollation(const QSqlDatabase &db)
{
    // One collator per connection: a connection is used by one thread at a time, a
    // collator shared between threads is not safe.
    auto *collator = new QCollator(
        QLocale(QLocale::Bosnian, QLocale::LatinScript, QLocale::BosniaAndHerzegowina));
    const int rc =
        sqlite3_create_collation_v2(sqliteHandle(db), dialect::bosnianCollation, SQLITE_UTF8,
                                    collator, compareBosnian, deleteCollator);
    if (rc != SQLITE_OK) {
        delete collator;
        throw Failure(FailureCode::CannotOpenDatabase, u"SQLite refused the Bosnian collation: " +
                                                           QString::fromUtf8(sqlite3_errstr(rc)));
    }
}

} // namespace zazo
