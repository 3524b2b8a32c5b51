/*
 * Builds the SQL conditions and ORDER BY terms for finding and listing articles, and maintains the
 * order keys that SQLite needs for the latter. articleContains extends the condition of
 * articleMatches, with fragments passed as parameters and column names pasted into the text.
 * writeMissingOrderKeys repeats writeOrderKeyPiece, which stores what bosnianOrderKey computes,
 * and articleOrder uses those columns only while orderKeysMissing finds no gap. The terms of
 * articleOrder and the index statements at the end must stay alike, or the planners can no longer
 * read along the indexes.
 */
#include "data/articlesearch.h"

#include "data/articlestretches.h"
#include "data/failure.h"

#include <QSqlError>
#include <QSqlQuery>

#include <unicode/ucol.h>

#include <memory>
#include <vector>

namespace zazo {

QString containsPattern(const QString &fragment)
{
    QString escaped;
    escaped.reserve(fragment.size() + 2);
    for (const QChar c : fragment) {
        // The backslash is escaped too, since it is itself the escape character: 5%_a becomes
        // %5\%\_a% and a\b becomes %a\\b%.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

namespace {

// An FTS5 phrase in one column: the fragment's trigrams in a row, quotes doubled.
QString trigramPhrase(QStringView column, const QString &fragment)
{
    // Inside quotes FTS5 takes operators and punctuation as text, and a quote is written twice:
    // the fragment ab"c in NazArt gives NazArt : "ab""c".
    QString quoted = fragment;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return column + u" : \"" + quoted + u'"';
}

struct CollatorCloser
{
    void operator()(UCollator *collator) const { ucol_close(collator); }
};

// ICU's "bs" rules with the settings QCollator gives them (normalization on, the
// locale's own strength), which the SQLite collation compares with.
UCollator *bosnianCollator()
{
    // One collator per thread, opened on first use and closed when the thread ends, so callers
    // must neither close it nor hand it to another thread. If opening throws, the variable stays
    // uninitialised and the next call tries again.
    thread_local const std::unique_ptr<UCollator, CollatorCloser> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *opened = ucol_open("bs", &status);
        if (U_SUCCESS(status))
            ucol_setAttribute(opened, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        // Covers both calls above: after a failed open the attribute is not set and `status` still
        // holds the first error.
        if (U_FAILURE(status))
            throw Failure(FailureCode::CannotOpenDatabase,
                          u"ICU has no Bosnian collation: " +
                              QString::fromLatin1(u_errorName(status)));
        return std::unique_ptr<UCollator, CollatorCloser>(opened);
    }();
    return collator.get();
}

} // namespace

SqlCondition articleMatches(Engine engine, QStringView column, const QString &fragment)
{
    if (fragment.isEmpty())
        return {};
    // ILIKE is PostgreSQL's comparison without regard to case; the cast gives it plain text
    // whatever the column's type. The C++ literal '\\' reaches the engine as a single backslash.
    if (engine == Engine::Postgres)
        return {u"CAST(" + column + u" AS TEXT) ILIKE ? ESCAPE '\\'", {containsPattern(fragment)}};
    return {column + u" LIKE ? ESCAPE '\\'", {containsPattern(fragment)}};
}

SqlCondition articleContains(Engine engine, QStringView column, const QString &fragment)
{
    SqlCondition condition = articleMatches(engine, column, fragment);
    // Counted in code points, not UTF-16 units, so a character outside the basic plane counts
    // once. An empty fragment fails this test as well, so no AND is added to an empty condition.
    if (engine == Engine::Sqlite && fragment.toUcs4().size() >= 3) {
        condition.sql += QStringLiteral(
            " AND id IN (SELECT rowid FROM artikal_trigram WHERE artikal_trigram MATCH ?)");
        // The parameters follow the placeholders: for "čaj" in NazArt first %čaj% for the LIKE,
        // then NazArt : "čaj" for the MATCH.
        condition.params << trigramPhrase(column, fragment);
    }
    return condition;
}

int trigramMatchCount(const QSqlDatabase &db, QStringView column, const QString &fragment,
                      int bound)
{
    if (fragment.toUcs4().size() < 3)
        return bound;
    QSqlQuery count(db);
    count.setForwardOnly(true);
    // The limit sits in the inner query, so counting stops at the bound: with a bound of 200, 5000
    // matches return 200, which then means 200 or more.
    if (!count.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM artikal_trigram "
                                      "WHERE artikal_trigram MATCH ? LIMIT ?)")))
        throw dialect::failureFrom(count.lastError(), Engine::Sqlite);
    count.addBindValue(trigramPhrase(column, fragment));
    count.addBindValue(bound);
    if (!count.exec() || !count.next())
        throw dialect::failureFrom(count.lastError(), Engine::Sqlite);
    return count.value(0).toInt();
}

bool orderKeysMissing(const QSqlDatabase &db)
{
    // PostgreSQL has no key columns to ask about.
    if (dialect::engineOf(db) != Engine::Sqlite)
        return false;
    QSqlQuery missing(db);
    // SifArtRed alone tells: both keys are written and cleared together, and NazArtRed is also
    // NULL for an article without a name.
    if (!missing.exec(QStringLiteral("SELECT 1 FROM Artikal WHERE SifArtRed IS NULL LIMIT 1")))
        throw dialect::failureFrom(missing.lastError(), Engine::Sqlite);
    return missing.next();
}

QStringList articleOrder(const QSqlDatabase &db, ArticleOrder by, OrderRead read)
{
    const Engine engine = dialect::engineOf(db);
    if (engine == Engine::Sqlite && !orderKeysMissing(db)) {
        // SQLite's own way of keeping an index out of a term: a unary plus.
        const QString off = read == OrderRead::Sorted ? QStringLiteral("+") : QString();
        return by == ArticleOrder::ByCode
                   ? QStringList{off + u"SifArtRed"}
                   : QStringList{off + u"(NazArt IS NULL)", off + u"NazArtRed", off + u"SifArtRed"};
    }
    if (engine == Engine::Postgres && read == OrderRead::Sorted) {
        // The same order in terms that are not the index's expressions, which PostgreSQL
        // has no other way of being kept off.
        const QString byCode = QStringLiteral("(CAST(SifArt AS TEXT) || '') COLLATE ") +
                               QLatin1StringView(dialect::bosnianCollation);
        return by == ArticleOrder::ByCode
                   ? QStringList{byCode}
                   : QStringList{QStringLiteral("CAST(NazArt IS NULL AS INTEGER)"),
                                 QStringLiteral("(CAST(NazArt AS TEXT) || '') COLLATE ") +
                                     QLatin1StringView(dialect::bosnianCollation),
                                 byCode};
    }
    // Reached by PostgreSQL when reading along the index, and by SQLite for either kind of read
    // while some row lacks its keys.
    const QString byCode = dialect::bosnianOrder(u"SifArt");
    if (by == ArticleOrder::ByCode)
        return {byCode};
    // PostgreSQL sorts names left empty last in an ascending order, so the index needs no
    // term of its own for them (one that a walk's end could not stop at).
    if (engine == Engine::Postgres)
        return {dialect::bosnianOrder(u"NazArt"), byCode};
    return {QStringLiteral("NazArt IS NULL"), dialect::bosnianOrder(u"NazArt"), byCode};
}

QByteArray bosnianOrderKey(QStringView text)
{
    UCollator *collator = bosnianCollator();
    const auto *units = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    // Most likely enough for a short text. ICU returns the full size needed even when the buffer
    // is too small, so a key of 90 bytes is computed a second time into a buffer of exactly 90.
    QByteArray key(64, Qt::Uninitialized);
    // The size returned counts the key's closing zero byte, which stays as the separator.
    int32_t size = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t *>(key.data()),
                                   static_cast<int32_t>(key.size()));
    if (size > key.size()) {
        key.resize(size);
        size =
            ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t *>(key.data()), size);
    }
    // Drops the unused rest of the buffer; left in, its arbitrary bytes would take part in the
    // order.
    key.resize(size);
    return key + text.toUtf8();
}

qsizetype writeOrderKeyPiece(const QSqlDatabase &db, StretchMarks marks)
{
    // The name stays a QVariant to keep a NULL apart from an empty text, which does get a key.
    struct Missing
    {
        qlonglong id;
        QString code;
        QVariant name;
    };
    // Prepared once and executed for each row. It sets only the key columns, so the trigger on
    // SifArt and NazArt does not clear them again.
    QSqlQuery update(db);
    if (!update.prepare(
            QStringLiteral("UPDATE Artikal SET SifArtRed = ?, NazArtRed = ? WHERE id = ?")))
        throw dialect::failureFrom(update.lastError(), Engine::Sqlite);
    // The piece is read whole before its rows are written, through the index of the rows
    // without keys.
    std::vector<Missing> missing;
    {
        // The block closes this read before the updates begin, which change the column its
        // condition tests.
        QSqlQuery read(db);
        read.setForwardOnly(true);
        if (!read.exec(u"SELECT id, SifArt, NazArt FROM Artikal WHERE SifArtRed IS NULL "
                       u"LIMIT " +
                       QString::number(orderKeyPiece)))
            throw dialect::failureFrom(read.lastError(), Engine::Sqlite);
        while (read.next())
            missing.push_back(
                {read.value(0).toLongLong(), read.value(1).toString(), read.value(2)});
    }
    std::vector<KeyedArticle> keyed;
    keyed.reserve(missing.size());
    for (const Missing &row : missing) {
        // An article without a name keeps an empty nameKey, by which markPieces knows to leave it
        // out of the order by name.
        KeyedArticle article{bosnianOrderKey(row.code), row.code, {}, {}};
        if (!row.name.isNull()) {
            article.name = row.name.toString();
            article.nameKey = bosnianOrderKey(article.name);
        }
        update.bindValue(0, article.codeKey);
        // A NULL typed as bytes, so the column holds NULL and not an empty blob.
        update.bindValue(1, row.name.isNull() ? QVariant(QMetaType::fromType<QByteArray>())
                                              : QVariant(article.nameKey));
        update.bindValue(2, row.id);
        if (!update.exec())
            throw dialect::failureFrom(update.lastError(), Engine::Sqlite);
        keyed.push_back(std::move(article));
    }
    // Needs the map's tables to exist, hence the caller's choice.
    if (marks == StretchMarks::Write)
        markPieces(db, keyed);
    return static_cast<qsizetype>(missing.size());
}

void writeMissingOrderKeys(const QSqlDatabase &db, StretchMarks marks)
{
    // A full piece means that more rows may follow: 12000 rows are done in pieces of 5000, 5000
    // and 2000, and exactly 5000 take a second, empty pass. The loop ends because each row written
    // gets a SifArtRed, even for an empty code, and so leaves the set being read.
    if (dialect::engineOf(db) == Engine::Sqlite)
        while (writeOrderKeyPiece(db, marks) == orderKeyPiece) {
        }
    // Outside the SQLite branch on purpose: on PostgreSQL triggers mark the pieces and grow the
    // counts, but the stretches are cut only here.
    if (marks == StretchMarks::Write)
        splitLargeStretches(db);
}

QStringList orderKeyColumnStatements(Engine engine)
{
    if (engine == Engine::Postgres)
        return {};
    // To be executed in this order, since the index and the trigger use the new columns. The
    // trigger clears both keys even when only the name changes, because the search for missing
    // keys looks at SifArtRed alone. Its own update touches neither SifArt nor NazArt, so it does
    // not fire itself.
    return {QStringLiteral("ALTER TABLE Artikal ADD COLUMN SifArtRed BLOB"),
            QStringLiteral("ALTER TABLE Artikal ADD COLUMN NazArtRed BLOB"),
            QStringLiteral("CREATE INDEX artikal_red_missing ON Artikal (id) "
                           "WHERE SifArtRed IS NULL"),
            // Only the sqlite3 shell's SQL runs here, so it keeps working on the file.
            QStringLiteral("CREATE TRIGGER artikal_red_stale AFTER UPDATE OF SifArt, NazArt "
                           "ON Artikal BEGIN UPDATE Artikal SET SifArtRed = NULL, "
                           "NazArtRed = NULL WHERE id = new.id; END")};
}

// On PostgreSQL the index is on the expression that articleOrder sorts by, on SQLite on the stored
// key.
QStringList orderIndexStatements(Engine engine)
{
    if (engine == Engine::Postgres)
        return {u"CREATE INDEX artikal_sifart_red ON Artikal ((" +
                    dialect::bosnianOrder(u"SifArt") + u"))",
                nameOrderIndexStatement(engine)};
    return {QStringLiteral("CREATE INDEX artikal_sifart_red ON Artikal (SifArtRed)"),
            nameOrderIndexStatement(engine)};
}

QString nameOrderIndexStatement(Engine engine)
{
    if (engine == Engine::Postgres)
        return u"CREATE INDEX artikal_nazart_red ON Artikal ((" + dialect::bosnianOrder(u"NazArt") +
               u"), (" + dialect::bosnianOrder(u"SifArt") + u"))";
    // The same three terms, in the same order, as articleOrder gives by name; the last one orders
    // articles of equal name by code without a sort.
    return QStringLiteral("CREATE INDEX artikal_nazart_red ON Artikal "
                          "(NazArt IS NULL, NazArtRed, SifArtRed)");
}

} // namespace zazo
