#include "data/articlestretches.h"

#include "data/failure.h"
#include "data/sqlitelike.h"
#include "data/statementdeadline.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>

namespace zazo {

namespace {

int columnOf(ArticleOrder by)
{
    return by == ArticleOrder::ByCode ? 0 : 1;
}

// How each engine names an order's terms. The article's side: `keys` (what the order
// index holds), `read` (what a stretch's first place is written as), `folded` (the text
// whose pieces are marked, folded by the engine where the engine folds), `text` (the
// column's text as a walk along the index tests it: on SQLite from the key in the index,
// on PostgreSQL in a form the trigram index does not answer, which would sort its matches).
// The map's side: `bounds`, compared as the keys are. Articles without a name come last
// in the order by name and in no stretch of it, so a walk of that order leaves them out
// (`nameKnown`: on SQLite a condition on the index's first term, which its planner puts
// before a range on the rest; PostgreSQL's index holds them last without such a term).
// PostgreSQL's planner guesses a range of two terms compared as a row, without the
// statistics of either, as a good part of the table (`rowRangeGuessed`).
struct OrderTerms
{
    bool nameOrder;
    bool rowRangeGuessed;
    QString nameKnown;
    QStringList keys;
    QStringList read;
    QString folded;
    QString text;
    QStringList bounds;
};

OrderTerms termsFor(Engine engine, ArticleOrder by)
{
    const QString collate =
        QStringLiteral(" COLLATE ") + QLatin1StringView(dialect::bosnianCollation);
    if (engine == Engine::Postgres) {
        if (by == ArticleOrder::ByCode)
            return {false,
                    false,
                    {},
                    {dialect::bosnianOrder(u"SifArt")},
                    {QStringLiteral("CAST(SifArt AS TEXT)")},
                    QStringLiteral("lower(CAST(SifArt AS TEXT))"),
                    QStringLiteral("(CAST(SifArt AS TEXT) || '')"),
                    {u"OdSifra" + collate}};
        return {true,
                true,
                QStringLiteral("NazArt IS NOT NULL"),
                {dialect::bosnianOrder(u"NazArt"), dialect::bosnianOrder(u"SifArt")},
                {QStringLiteral("CAST(NazArt AS TEXT)"), QStringLiteral("CAST(SifArt AS TEXT)")},
                QStringLiteral("lower(CAST(NazArt AS TEXT))"),
                QStringLiteral("(CAST(NazArt AS TEXT) || '')"),
                {u"OdNaziv" + collate, u"OdSifra" + collate}};
    }
    if (by == ArticleOrder::ByCode)
        return {false,
                false,
                {},
                {QStringLiteral("SifArtRed")},
                {QStringLiteral("SifArtRed")},
                QStringLiteral("SifArt"),
                QStringLiteral("tekst_iz_reda(SifArtRed)"),
                {QStringLiteral("OdSifra")}};
    return {true,
            false,
            QStringLiteral("(NazArt IS NULL) = 0"),
            {QStringLiteral("NazArtRed"), QStringLiteral("SifArtRed")},
            {QStringLiteral("NazArtRed"), QStringLiteral("SifArtRed")},
            QStringLiteral("NazArt"),
            QStringLiteral("tekst_iz_reda(NazArtRed)"),
            {QStringLiteral("OdNaziv"), QStringLiteral("OdSifra")}};
}

QString row(const QStringList &terms)
{
    return u'(' + terms.join(u", ") + u')';
}

QString marks(qsizetype count)
{
    return row(QStringList(count, QStringLiteral("?")));
}

// The map is read while a window waits: its statements are watched as the windows' own.
QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    const StatementDeadline deadline(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
    return query;
}

void run(QSqlQuery &query, const QVariantList &params)
{
    for (qsizetype i = 0; i < params.size(); ++i)
        query.bindValue(static_cast<int>(i), params.at(i));
    const StatementDeadline deadline(query.driver());
    if (!query.exec())
        throw dialect::failureFrom(query.lastError(),
                                   query.driver()->dbmsType() == QSqlDriver::PostgreSQL
                                       ? Engine::Postgres
                                       : Engine::Sqlite);
}

// The articles of a run of stretches, from its beginning or from just after it. Where the
// planner guesses the range of a row, `firstTermAlone` writes it on the first term alone
// too, which it estimates from that term's statistics (and, both being counted, as
// narrower than it is).
StretchRead within(const OrderTerms &terms, const StretchRange &range, bool fromIncluded,
                   bool firstTermAlone = false)
{
    QStringList conditions;
    QVariantList params;
    if (!terms.nameKnown.isEmpty())
        conditions << terms.nameKnown;
    const auto boundary = [&](const QString &comparison, const QString &firstTermComparison,
                              const QVariantList &values) {
        conditions << row(terms.keys) + comparison + marks(values.size());
        params << values;
        if (firstTermAlone && terms.rowRangeGuessed) {
            conditions << terms.keys.constFirst() + firstTermComparison + u'?';
            params << values.constFirst();
        }
    };
    if (!range.from.isEmpty())
        boundary(fromIncluded ? QStringLiteral(" >= ") : QStringLiteral(" > "),
                 QStringLiteral(" >= "), range.from);
    if (!range.to.isEmpty())
        boundary(QStringLiteral(" < "), QStringLiteral(" <= "), range.to);
    if (conditions.isEmpty())
        conditions << QStringLiteral("1 = 1");
    return {{conditions.join(u" AND "), params}, terms.keys, terms.text};
}

// The one- and two-letter pieces of a folded text.
void addPieces(const std::u32string &folded, std::set<QString> &pieces)
{
    for (size_t i = 0; i < folded.size(); ++i) {
        pieces.insert(QString::fromUcs4(&folded[i], 1));
        if (i + 1 < folded.size())
            pieces.insert(QString::fromUcs4(&folded[i], 2));
    }
}

std::u32string ucs4(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return {points.begin(), points.end()};
}

// A fragment's characters folded as the engine's LIKE folds them: SQLite's is the
// program's; PostgreSQL's ILIKE compares the lower case of both sides.
std::u32string foldedFragment(const QSqlDatabase &db, const QString &fragment)
{
    if (dialect::engineOf(db) == Engine::Sqlite)
        return likeFolded(fragment);
    QSqlQuery lower = prepared(db, QStringLiteral("SELECT lower(CAST(? AS TEXT))"));
    run(lower, {fragment});
    return lower.next() ? ucs4(lower.value(0).toString()) : ucs4(fragment);
}

// Every stretch of an order with where it and the next one begin, in order.
QString stretchesInOrder(Engine engine, ArticleOrder by)
{
    const OrderTerms terms = termsFor(engine, by);
    QStringList columns{QStringLiteral("id")};
    QStringList order;
    for (qsizetype i = 0; i < terms.bounds.size(); ++i) {
        columns << terms.bounds.at(i) + u" AS f" + QString::number(i);
        order << terms.bounds.at(i);
    }
    for (qsizetype i = 0; i < terms.bounds.size(); ++i)
        columns << u"LEAD(" + terms.bounds.at(i) + u") OVER w AS t" + QString::number(i);
    return u"SELECT " + columns.join(u", ") + u" FROM artikal_odsjek WHERE Kolona = " +
           QString::number(columnOf(by)) + u" WINDOW w AS (ORDER BY " + order.join(u", ") + u")";
}

// The first `?` stretches of an order that hold every one of `pieces` pieces, from the
// beginning of the order or from where a stretch begins, each with where it and the next
// stretch begin.
QString holdingStretches(Engine engine, ArticleOrder by, qsizetype pieces, bool from)
{
    const OrderTerms terms = termsFor(engine, by);
    const QString column = QString::number(columnOf(by));
    const auto bounds = [&terms](QStringView table) {
        QStringList qualified;
        for (const QString &bound : terms.bounds)
            qualified << table + u'.' + bound;
        return qualified;
    };
    const QStringList own = bounds(u"o");
    const QStringList after = bounds(u"n");
    const qsizetype width = terms.bounds.size();
    QStringList firsts;
    QStringList begins;
    for (qsizetype i = 0; i < width; ++i) {
        firsts << own.at(i) + u" AS f" + QString::number(i);
        begins << u"s.f" + QString::number(i);
    }
    QString holding =
        u"SELECT " + firsts.join(u", ") + u" FROM artikal_odsjek o WHERE o.Kolona = " + column;
    if (from)
        holding += u" AND " + row(own) + u" >= " + marks(width);
    // A piece or two are looked up for each stretch along the order, so the query stops at
    // the last stretch it gives. More would have PostgreSQL's planner weigh the joins of
    // them all (milliseconds for six); their stretches are then gathered in one pass.
    constexpr qsizetype piecesLookedUp = 2;
    if (pieces <= piecesLookedUp) {
        for (qsizetype i = 0; i < pieces; ++i)
            holding += u" AND EXISTS (SELECT 1 FROM artikal_komad k WHERE k.Kolona = " + column +
                       u" AND k.Komad = ? AND k.Odsjek = o.id)";
    } else {
        holding += u" AND o.id IN (SELECT Odsjek FROM artikal_komad WHERE Kolona = " + column +
                   u" AND Komad IN " + marks(pieces) + u" GROUP BY Odsjek HAVING COUNT(*) = " +
                   QString::number(pieces) + u')';
    }
    holding += u" ORDER BY " + own.join(u", ") + u" LIMIT ?";
    QStringList columns = begins;
    for (qsizetype i = 0; i < width; ++i)
        columns << u"(SELECT " + after.at(i) + u" FROM artikal_odsjek n WHERE n.Kolona = " +
                       column + u" AND " + row(after) + u" > " + row(begins) + u" ORDER BY " +
                       after.join(u", ") + u" LIMIT 1) AS t" + QString::number(i);
    return u"SELECT " + columns.join(u", ") + u" FROM (" + holding + u") AS s ORDER BY " +
           begins.join(u", ");
}

// A range's end read from a stretch row (columns from `first` on); empty at the
// beginning or the end of the order, and where the first stretch begins (before
// everything).
QVariantList boundAt(const QSqlQuery &query, int first, qsizetype count)
{
    QVariantList bound;
    for (int i = 0; i < count; ++i) {
        const QVariant value = query.value(first + i);
        if (value.isNull())
            return {};
        bound << value;
    }
    const QVariant &leading = bound.constFirst();
    if (leading.toByteArray().isEmpty())
        return {};
    return bound;
}

void insertPieces(const QSqlDatabase &db, int column, qlonglong stretch,
                  const std::set<QString> &pieces)
{
    constexpr int perStatement = 500;
    auto piece = pieces.begin();
    while (piece != pieces.end()) {
        QVariantList params;
        int rows = 0;
        for (; piece != pieces.end() && rows < perStatement; ++piece, ++rows)
            params << column << *piece << stretch;
        QStringList values(rows, QStringLiteral("(?, ?, ?)"));
        QSqlQuery insert =
            prepared(db, u"INSERT INTO artikal_komad (Kolona, Komad, Odsjek) VALUES " +
                             values.join(u", ") + u" ON CONFLICT DO NOTHING");
        run(insert, params);
    }
}

// Reads the articles of one stretch again along the order, cuts them into stretches of
// perStretch (the first keeps its place and number) and writes their pieces anew.
void splitStretch(const QSqlDatabase &db, qlonglong id, ArticleOrder by, int perStretch)
{
    const Engine engine = dialect::engineOf(db);
    const OrderTerms terms = termsFor(engine, by);
    const int column = columnOf(by);
    QSqlQuery stretch =
        prepared(db, u"SELECT * FROM (" + stretchesInOrder(engine, by) + u") AS s WHERE s.id = ?");
    run(stretch, {id});
    if (!stretch.next())
        return;
    const qsizetype width = terms.bounds.size();
    const QVariantList from = boundAt(stretch, 1, width);
    const QVariantList to = boundAt(stretch, 1 + static_cast<int>(width), width);
    stretch.finish();

    QSqlQuery nextId = prepared(db, QStringLiteral("SELECT MAX(id) FROM artikal_odsjek"));
    run(nextId, {});
    qlonglong newId = nextId.next() ? nextId.value(0).toLongLong() : 0;
    nextId.finish();

    QSqlQuery forget = prepared(db, QStringLiteral("DELETE FROM artikal_komad WHERE Odsjek = ?"));
    run(forget, {id});
    QVariantList after = from;
    bool inclusive = true;
    qlonglong current = id;
    for (;;) {
        const StretchRead read = within(terms, StretchRange{after, to}, inclusive);
        QSqlQuery articles =
            prepared(db, u"SELECT " + terms.read.join(u", ") + u", " + terms.folded +
                             u" FROM Artikal WHERE " + read.within.sql + u" ORDER BY " +
                             read.orderBy.join(u", ") + u" LIMIT ?");
        run(articles, read.within.params + QVariantList{perStretch});
        std::set<QString> pieces;
        QVariantList first;
        QVariantList last;
        int count = 0;
        while (articles.next()) {
            last.clear();
            for (qsizetype i = 0; i < width; ++i)
                last << articles.value(static_cast<int>(i));
            if (count++ == 0)
                first = last;
            const QString text = articles.value(static_cast<int>(width)).toString();
            addPieces(engine == Engine::Sqlite ? likeFolded(text) : ucs4(text), pieces);
        }
        articles.finish();
        if (current == id) {
            QSqlQuery size = prepared(db, QStringLiteral("UPDATE artikal_odsjek SET Broj = ? "
                                                         "WHERE id = ?"));
            run(size, {count, id});
        } else if (count > 0) {
            QSqlQuery add = prepared(db, QStringLiteral("INSERT INTO artikal_odsjek (id, Kolona, "
                                                        "OdNaziv, OdSifra, Broj) VALUES "
                                                        "(?, ?, ?, ?, ?)"));
            run(add, {current, column, terms.nameOrder ? first.at(0) : QVariant(),
                      first.at(width - 1), count});
        }
        insertPieces(db, column, current, pieces);
        if (count < perStretch)
            return;
        after = last;
        inclusive = false;
        current = ++newId;
    }
}

} // namespace

StretchesHolding::StretchesHolding(const QSqlDatabase &db, ArticleOrder by, const QString &fragment)
    : m_db(db)
    , m_by(by)
{
    const std::u32string folded = foldedFragment(db, fragment);
    std::set<QString> pieces;
    if (folded.size() == 1)
        pieces.insert(QString::fromUcs4(folded.data(), 1));
    for (size_t i = 0; i + 1 < folded.size(); ++i)
        pieces.insert(QString::fromUcs4(&folded[i], 2));
    for (const QString &piece : pieces)
        m_pieces << piece;
}

StretchesHolding::Runs StretchesHolding::next(int count)
{
    Runs found;
    if (m_started && m_reached.isEmpty())
        return found;
    const Engine engine = dialect::engineOf(m_db);
    const qsizetype width = termsFor(engine, m_by).bounds.size();
    QSqlQuery stretches =
        prepared(m_db, holdingStretches(engine, m_by, m_pieces.size(), m_started));
    run(stretches, m_reached + m_pieces + QVariantList{count});
    m_started = true;
    std::vector<StretchRange> &ranges = found.runs;
    constexpr int stretchesPerRun = 4;
    int runLength = 0;
    while (stretches.next()) {
        ++found.stretches;
        StretchRange range{boundAt(stretches, 0, width),
                           boundAt(stretches, static_cast<int>(width), width)};
        m_noneLeftOut = m_noneLeftOut && range.from == m_reached;
        m_reached = range.to;
        // A stretch that begins where the last run ends lengthens it, up to a length the
        // planners still walk along the index rather than read the table for.
        if (!ranges.empty() && !ranges.back().to.isEmpty() && ranges.back().to == range.from &&
            runLength < stretchesPerRun) {
            ranges.back().to = range.to;
            ++runLength;
        } else {
            ranges.push_back(std::move(range));
            runLength = 1;
        }
    }
    return found;
}

qlonglong articlesInStretches(const QSqlDatabase &db, ArticleOrder by)
{
    QSqlQuery sum = prepared(db, QStringLiteral("SELECT SUM(Broj) FROM artikal_odsjek WHERE "
                                                "Kolona = ?"));
    run(sum, {columnOf(by)});
    return sum.next() ? sum.value(0).toLongLong() : 0;
}

StretchRead stretchRead(Engine engine, ArticleOrder by, const StretchRange &range)
{
    return within(termsFor(engine, by), range, true);
}

SqlCondition runMatches(Engine engine, ArticleOrder by, const StretchRange &range,
                        const QString &fragment, int limit)
{
    const bool longer = fragment.toUcs4().size() >= 3;
    const bool trigrams =
        engine == Engine::Postgres && longer && range.from.isEmpty() && range.to.isEmpty();
    // The planner expects few articles to hold a longer fragment, so with the range guessed
    // wide it would read the whole table rather than walk the run; a shorter one it expects
    // often, and walks the run to the first of them, which a narrow range would have it
    // read and sort whole.
    const StretchRead run = within(termsFor(engine, by), range, true, longer);
    const QString tested = !trigrams                    ? run.text
                           : by == ArticleOrder::ByCode ? QStringLiteral("SifArt")
                                                        : QStringLiteral("NazArt");
    const SqlCondition matches = articleMatches(engine, tested, fragment);
    return {u"SELECT SifArt, NazArt FROM Artikal WHERE " + run.within.sql + u" AND " + matches.sql +
                u" ORDER BY " + run.orderBy.join(u", ") + u" LIMIT ?",
            run.within.params + matches.params + QVariantList{limit}};
}

void markPieces(const QSqlDatabase &db, const std::vector<KeyedArticle> &articles)
{
    if (articles.empty())
        return;
    QSqlQuery codeStretch =
        prepared(db, QStringLiteral("SELECT id FROM artikal_odsjek WHERE Kolona = 0 AND "
                                    "OdSifra <= ? ORDER BY OdSifra DESC LIMIT 1"));
    QSqlQuery nameStretch = prepared(
        db, QStringLiteral("SELECT id FROM artikal_odsjek WHERE Kolona = 1 AND (OdNaziv, "
                           "OdSifra) <= (?, ?) ORDER BY OdNaziv DESC, OdSifra DESC LIMIT 1"));
    std::map<std::pair<int, qlonglong>, std::set<QString>> pieces;
    std::map<qlonglong, int> added;
    auto stretchOf = [](QSqlQuery &query, const QVariantList &key) {
        run(query, key);
        const qlonglong id = query.next() ? query.value(0).toLongLong() : 0;
        query.finish();
        return id;
    };
    for (const KeyedArticle &article : articles) {
        const qlonglong code = stretchOf(codeStretch, {article.codeKey});
        addPieces(likeFolded(article.code), pieces[{0, code}]);
        ++added[code];
        if (article.nameKey.isEmpty())
            continue;
        const qlonglong name = stretchOf(nameStretch, {article.nameKey, article.codeKey});
        addPieces(likeFolded(article.name), pieces[{1, name}]);
        ++added[name];
    }
    for (const auto &[stretch, its] : pieces)
        insertPieces(db, stretch.first, stretch.second, its);
    QSqlQuery grow =
        prepared(db, QStringLiteral("UPDATE artikal_odsjek SET Broj = Broj + ? WHERE id = ?"));
    for (const auto &[stretch, count] : added)
        run(grow, {count, stretch});
}

void splitLargeStretches(const QSqlDatabase &db, int perStretch)
{
    std::vector<std::pair<qlonglong, int>> large;
    {
        QSqlQuery read =
            prepared(db, QStringLiteral("SELECT id, Kolona FROM artikal_odsjek WHERE Broj > ?"));
        run(read, {2 * perStretch});
        while (read.next())
            large.emplace_back(read.value(0).toLongLong(), read.value(1).toInt());
    }
    for (const auto &[id, column] : large)
        splitStretch(db, id, column == 0 ? ArticleOrder::ByCode : ArticleOrder::ByName, perStretch);
}

void rebuildStretchMap(const QSqlDatabase &db, int perStretch)
{
    const bool postgres = dialect::engineOf(db) == Engine::Postgres;
    const QString empty = postgres ? QStringLiteral("''") : QStringLiteral("x''");
    for (const QString &statement : QStringList{
             QStringLiteral("DELETE FROM artikal_komad"),
             QStringLiteral("DELETE FROM artikal_odsjek"),
             QStringLiteral("INSERT INTO artikal_odsjek (id, Kolona, OdNaziv, OdSifra, Broj) "
                            "VALUES (1, 0, NULL, %1, 0), (2, 1, %1, %1, 0)")
                 .arg(empty)}) {
        QSqlQuery query = prepared(db, statement);
        run(query, {});
    }
    splitStretch(db, 1, ArticleOrder::ByCode, perStretch);
    splitStretch(db, 2, ArticleOrder::ByName, perStretch);
}

namespace {

// The PostgreSQL trigger's work for the rows of `source` (SifArt, NazArt): their pieces
// marked in the stretch each falls in, and the stretches' counts grown.
QString markingStatement(const QString &source)
{
    const QString collate =
        QStringLiteral(" COLLATE ") + QLatin1StringView(dialect::bosnianCollation);
    const QString code = u"(CAST(n.SifArt AS TEXT)" + collate + u')';
    const QString name = u"(CAST(n.NazArt AS TEXT)" + collate + u')';
    return u"WITH k AS (SELECT 0 AS Kolona, lower(CAST(n.SifArt AS TEXT)) AS t, (SELECT o.id "
           u"FROM artikal_odsjek o WHERE o.Kolona = 0 AND (o.OdSifra" +
           collate + u") <= " + code + u" ORDER BY (o.OdSifra" + collate +
           u") DESC LIMIT 1) AS Odsjek FROM " + source +
           u" n UNION ALL SELECT 1, lower(CAST(n.NazArt AS TEXT)), (SELECT o.id FROM "
           u"artikal_odsjek o WHERE o.Kolona = 1 AND (o.OdNaziv" +
           collate + u", o.OdSifra" + collate + u") <= (" + name + u", " + code +
           u") ORDER BY (o.OdNaziv" + collate + u") DESC, (o.OdSifra" + collate +
           u") DESC LIMIT 1) FROM " + source +
           u" n WHERE n.NazArt IS NOT NULL), m AS (INSERT INTO artikal_komad (Kolona, Komad, "
           u"Odsjek) SELECT DISTINCT k.Kolona, substr(k.t, g.i, w.d), k.Odsjek FROM k, "
           u"generate_series(1, length(k.t)) AS g(i), (VALUES (1), (2)) AS w(d) ON CONFLICT DO "
           u"NOTHING) UPDATE artikal_odsjek o SET Broj = o.Broj + c.n FROM (SELECT Odsjek, "
           u"COUNT(*) AS n FROM k GROUP BY Odsjek) AS c WHERE o.id = c.Odsjek";
}

} // namespace

QStringList stretchMapStatements(Engine engine)
{
    if (engine == Engine::Postgres) {
        const QString collate =
            QStringLiteral(" COLLATE ") + QLatin1StringView(dialect::bosnianCollation);
        return {
            QStringLiteral("CREATE TABLE artikal_odsjek (id bigint PRIMARY KEY, Kolona integer "
                           "NOT NULL, OdNaziv text, OdSifra text NOT NULL, Broj bigint NOT NULL)"),
            u"CREATE INDEX artikal_odsjek_sifra ON artikal_odsjek ((OdSifra" + collate +
                u")) WHERE Kolona = 0",
            u"CREATE INDEX artikal_odsjek_naziv ON artikal_odsjek ((OdNaziv" + collate +
                u"), (OdSifra" + collate + u")) WHERE Kolona = 1",
            QStringLiteral("CREATE TABLE artikal_komad (Kolona integer NOT NULL, Komad text NOT "
                           "NULL, Odsjek bigint NOT NULL, PRIMARY KEY (Kolona, Komad, Odsjek))"),
            u"CREATE OR REPLACE FUNCTION artikal_komadi_novi() RETURNS trigger LANGUAGE plpgsql AS "
            u"$$ "
            u"BEGIN " +
                markingStatement(QStringLiteral("nova")) + u"; RETURN NULL; END $$",
            u"CREATE OR REPLACE FUNCTION artikal_komadi_izmijenjeni() RETURNS trigger LANGUAGE "
            u"plpgsql AS "
            u"$$ BEGIN " +
                markingStatement(
                    QStringLiteral("(SELECT NEW.SifArt AS SifArt, NEW.NazArt AS NazArt)")) +
                u"; RETURN NULL; END $$",
            QStringLiteral("CREATE TRIGGER artikal_komadi_insert AFTER INSERT ON Artikal "
                           "REFERENCING NEW TABLE AS nova FOR EACH STATEMENT EXECUTE FUNCTION "
                           "artikal_komadi_novi()"),
            QStringLiteral("CREATE TRIGGER artikal_komadi_update AFTER UPDATE OF SifArt, NazArt "
                           "ON Artikal FOR EACH ROW WHEN (OLD.SifArt IS DISTINCT FROM NEW.SifArt "
                           "OR OLD.NazArt IS DISTINCT FROM NEW.NazArt) EXECUTE FUNCTION "
                           "artikal_komadi_izmijenjeni()")};
    }
    return {QStringLiteral("CREATE TABLE artikal_odsjek (id INTEGER PRIMARY KEY, Kolona INTEGER "
                           "NOT NULL, OdNaziv BLOB, OdSifra BLOB NOT NULL, Broj INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX artikal_odsjek_sifra ON artikal_odsjek (OdSifra) "
                           "WHERE Kolona = 0"),
            QStringLiteral("CREATE INDEX artikal_odsjek_naziv ON artikal_odsjek (OdNaziv, "
                           "OdSifra) WHERE Kolona = 1"),
            QStringLiteral("CREATE TABLE artikal_komad (Kolona INTEGER NOT NULL, Komad TEXT NOT "
                           "NULL, Odsjek INTEGER NOT NULL, PRIMARY KEY (Kolona, Komad, Odsjek)) "
                           "WITHOUT ROWID")};
}

} // namespace zazo
