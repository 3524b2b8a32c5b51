#include "reports/reportstream.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/rowreader.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zazo::reports {

namespace {

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query = forwardQuery(db, sql, params);
    return query.next() ? query.value(0) : QVariant();
}

// The article names of the lines, each read once, found by the code's spelling without a
// text made per line. Lines of articles taken out of the catalogue get none, as with the
// join. The rows are read below QtSql, which leaves the connection free between them:
// the names come over the report's own connection, in its snapshot.
class ArticleNames
{
public:
    ArticleNames(const QSqlDatabase &db, int singleLookups)
        : m_db(db)
        , m_singleLookups(singleLookups)
        , m_engine(dialect::engineOf(db))
    {}

    // The name of the code spelt as given in UTF-8.
    const QVariant &of(QByteArrayView code)
    {
        const std::string_view key(code.data(), static_cast<size_t>(code.size()));
        auto found = m_names.find(key);
        if (found != m_names.end())
            return found->second;
        if (!m_all && ++m_misses > m_singleLookups) {
            readAll();
            found = m_names.find(key);
            if (found != m_names.end())
                return found->second;
        }
        // Not spelt as in the catalogue, or no longer there: the engine's own comparison
        // of codes decides, as in the join.
        QSqlQuery &one = prepared();
        one.addBindValue(QString::fromUtf8(code));
        if (!one.exec())
            throw dialect::failureFrom(one.lastError(), m_engine);
        QVariant name = one.next() ? one.value(0) : QVariant();
        one.finish();
        return m_names.emplace(key, std::move(name)).first->second;
    }

private:
    // Codes are looked up by their UTF-8 text as the row reader gives it.
    struct CodeHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view code) const
        {
            return std::hash<std::string_view>()(code);
        }
    };

    // One article's name by its code; prepared when first used.
    QSqlQuery &prepared()
    {
        if (!m_one) {
            m_one.emplace(m_db);
            m_one->setForwardOnly(true);
            if (!m_one->prepare(QStringLiteral("SELECT NazArt FROM Artikal WHERE SifArt = ?")))
                throw dialect::failureFrom(m_one->lastError(), m_engine);
        }
        return *m_one;
    }

    void readAll()
    {
        m_all = true;
        RowReader all(m_db, QStringLiteral("SELECT SifArt, NazArt FROM Artikal"));
        while (all.next()) {
            QVariant name = all.value(1);
            const QByteArrayView code = all.text(0);
            m_names.insert_or_assign(std::string(code.data(), static_cast<size_t>(code.size())),
                                     std::move(name));
        }
    }

    QSqlDatabase m_db;
    int m_singleLookups;
    Engine m_engine;
    std::optional<QSqlQuery> m_one;
    std::unordered_map<std::string, QVariant, CodeHash, std::equal_to<>> m_names;
    int m_misses = 0;
    bool m_all = false;
};

// The first and the last document with lines in the range. The date and document index
// gives both for a day in one probe each, so the days with lines are visited one after
// the other rather than every line of the range read.
QString documentBounds(const QDate &from, const QDate &to)
{
    const QString last = dialect::dateLiteral(to);
    return u"WITH RECURSIVE dan (d) AS (SELECT MIN(Datum) FROM Stavke WHERE Datum BETWEEN " +
           dialect::dateLiteral(from) + u" AND " + last +
           u" UNION ALL SELECT (SELECT MIN(Datum) FROM Stavke WHERE Datum > dan.d AND Datum <= " +
           last +
           u") FROM dan WHERE dan.d IS NOT NULL) "
           u"SELECT MIN(prvi), MAX(zadnji) FROM (SELECT "
           u"(SELECT MIN(BrDok) FROM Stavke WHERE Datum = dan.d) AS prvi, "
           u"(SELECT MAX(BrDok) FROM Stavke WHERE Datum = dan.d) AS zadnji "
           u"FROM dan WHERE dan.d IS NOT NULL) AS dani";
}

// Walks a report's rows in pieces along the index of its first sort key: each piece a
// range of key values, read in the report's own order.
class PieceReader
{
public:
    PieceReader(const QSqlDatabase &db, const ReportQuery &query, QString columns,
                const QDate &from, const QDate &to, int piecePositions)
        : m_db(db)
        , m_piecePositions(piecePositions)
        , m_engine(dialect::engineOf(db))
        , m_query(query)
        , m_columns(std::move(columns))
    {
        if (query.dated)
            m_dates = u"Stavke.Datum BETWEEN " + dialect::dateLiteral(from) + u" AND " +
                      dialect::dateLiteral(to);
        // Lines are dated; the documents that hold the range's dates bound the walk, from a
        // join-free aggregate.
        if (query.dated && query.pieceKey == u"Stavke.BrDok") {
            QSqlQuery bounds = forwardQuery(db, documentBounds(from, to));
            if (bounds.next()) {
                m_low = bounds.value(0);
                m_high = bounds.value(1);
            }
            m_keyNeverNull = true;
            m_empty = m_low.isNull();
        }
        // Keys without a value sort first on SQLite and last on PostgreSQL.
        m_nullPieceDone = m_keyNeverNull || m_engine != Engine::Sqlite;
    }

    // The first and last document of the walk; Null when it is not bounded by documents.
    const QVariant &firstDocument() const { return m_low; }
    const QVariant &lastDocument() const { return m_high; }

    // The rest of the rows in one last piece: once the first page is out, one statement
    // reads faster than many.
    void restInOnePiece() { m_restInOne = true; }

    // The next piece's rows; nothing when there are no more pieces.
    std::optional<RowReader> next()
    {
        // The rows are counted once the first page is out, or the first pieces have not
        // finished it: the first page does not wait for the count.
        if (m_restInOne || ++m_piecesRead > 2)
            countRows();
        if (!m_nullPieceDone) {
            m_nullPieceDone = true;
            return select(m_query.pieceKey + u" IS NULL", {});
        }
        if (m_empty || m_finished) {
            if (!m_keyNeverNull && !m_lastNullPieceDone && m_engine != Engine::Sqlite) {
                m_lastNullPieceDone = true;
                return select(m_query.pieceKey + u" IS NULL", {});
            }
            return std::nullopt;
        }
        QStringList conditions;
        QVariantList params;
        if (m_previous.isValid()) {
            conditions << m_query.pieceKey + u" > ?";
            params << m_previous;
        } else if (!m_low.isNull()) {
            conditions << m_query.pieceKey + u" >= ?";
            params << m_low;
        } else {
            conditions << m_query.pieceKey + u" IS NOT NULL";
        }
        const QVariant boundary = m_restInOne ? QVariant() : nextBoundary(conditions, params);
        if (boundary.isNull()) {
            m_finished = true;
            if (!m_high.isNull()) {
                conditions << m_query.pieceKey + u" <= ?";
                params << m_high;
            }
        } else {
            conditions << m_query.pieceKey + u" <= ?";
            params << boundary;
            m_previous = boundary;
            m_finished = !m_high.isNull() && boundary.toLongLong() >= m_high.toLongLong();
        }
        return select(conditions.join(u" AND "), params);
    }

    // The share of the rows read, against the rows in the walk's range of keys (the dated
    // lines among them may be fewer); short of 1 until the report is complete, and 0 until
    // the rows are counted.
    double done(double rowsRead) const
    {
        return m_total > 0 ? std::min(0.99, rowsRead / m_total) : 0.0;
    }

private:
    // Counted between pieces, since a PostgreSQL connection streams one result at a time.
    void countRows()
    {
        if (m_total < 0) {
            QString sql = u"SELECT COUNT(*) FROM " + m_query.table;
            QVariantList params;
            if (!m_high.isNull()) {
                sql += u" WHERE " + m_query.pieceKey + u" BETWEEN ? AND ?";
                params << m_low << m_high;
            }
            m_total = scalar(m_db, sql, params).toDouble();
        }
    }

    QVariant nextBoundary(const QStringList &conditions, const QVariantList &params) const
    {
        return scalar(m_db,
                      u"SELECT " + m_query.pieceKey + u" FROM " + m_query.table + u" WHERE " +
                          conditions.join(u" AND ") + u" ORDER BY " + m_query.pieceKey +
                          u" LIMIT 1 OFFSET " + QString::number(m_piecePositions),
                      params);
    }

    RowReader select(const QString &condition, const QVariantList &params) const
    {
        QString sql = u"SELECT " + m_columns + u" FROM " + m_query.table + u" WHERE " + condition;
        if (!m_dates.isEmpty())
            sql += u" AND " + m_dates;
        return RowReader(m_db, sql + u" ORDER BY " + m_query.order, params);
    }

    QSqlDatabase m_db;
    int m_piecePositions;
    Engine m_engine;
    const ReportQuery &m_query;
    QString m_columns;
    QString m_dates;
    QVariant m_low;
    QVariant m_high;
    QVariant m_previous;
    bool m_keyNeverNull = false;
    bool m_empty = false;
    bool m_finished = false;
    bool m_nullPieceDone = false;
    bool m_lastNullPieceDone = false;
    bool m_restInOne = false;
    int m_piecesRead = 0;
    double m_total = -1;
};

// The items of a select list, split at the commas outside parentheses.
QStringList selectItems(const QString &columns)
{
    QStringList items;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QChar c = columns.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            items << columns.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    items << columns.mid(start).trimmed();
    return items;
}

// The name an item gives its column: its alias, or the column's own name.
QString itemName(const QString &item)
{
    const qsizetype alias = item.lastIndexOf(u" AS ", -1, Qt::CaseInsensitive);
    if (alias >= 0)
        return item.mid(alias + 4).trimmed();
    return item.mid(item.lastIndexOf(u'.') + 1).trimmed();
}

// Each group printed on page 1 prints a footer at least: page 1 shows no more groups than
// fit in its body one footer after the other. None when a footer prints nothing.
int groupsOnOnePage(const Report &report)
{
    int lowest = pageHeightTwips;
    for (const Section &section : report.sectionsInPrintingOrder()) {
        if (section.kind() == SectionKind::GroupFooter)
            lowest = std::min(lowest, section.height());
    }
    if (lowest <= 0)
        return 0;
    return (pageHeightTwips - pageTopMarginTwips - pageBottomMarginTwips) / lowest + 2;
}

// The count-th document after the given one, or the last one there is: one probe of the
// line key per document.
QVariant documentAfter(const QSqlDatabase &db, const QVariant &document, int count)
{
    return scalar(db, u"WITH RECURSIVE dok (d, k) AS (SELECT MIN(BrDok), 1 FROM Stavke WHERE "
                      u"BrDok > " +
                          QString::number(document.toLongLong()) +
                          u" UNION ALL SELECT (SELECT MIN(BrDok) FROM Stavke WHERE BrDok > "
                          u"dok.d), dok.k + 1 FROM dok WHERE dok.d IS NOT NULL AND dok.k < " +
                          QString::number(count) + u") SELECT MAX(d) FROM dok");
}

// Page 1 of a report whose pages print totals of groups of lines only, laid out from a
// join-free aggregate of the lines (one row per group rather than every line of it) and
// told to progress before the lines are read; the lines then lay out page 1 again and the
// rest. The aggregate goes over a few documents at a time, as many more each time, so
// that it reads not much more than page 1 shows. Nothing is told when the groups do not
// fill page 1. False when progress stopped the report.
bool firstPageFromTotals(const QSqlDatabase &db, const ReportQuery &query, Report report,
                         const QDate &from, const QDate &to, const PieceReader &pieces,
                         const ReportProgress &progress)
{
    const int groups = groupsOnOnePage(report);
    if (!query.groupColumns || pieces.firstDocument().isNull() || groups == 0)
        return true;
    const QString range =
        u"BETWEEN " + dialect::dateLiteral(from) + u" AND " + dialect::dateLiteral(to);
    const QString columns = query.groupColumns(dialect::engineOf(db));
    QStringList names;
    for (const QString &item : selectItems(columns))
        names << itemName(item);
    ReportLayout layout(report, names);
    const QString sql = u"SELECT " + columns +
                        u" FROM Stavke WHERE Stavke.BrDok > ? AND Stavke.BrDok <= ? AND "
                        u"Stavke.Datum " +
                        range + u" GROUP BY " + query.groupBy + u" ORDER BY " + query.groupOrder;
    const qint64 last = pieces.lastDocument().toLongLong();
    qint64 done = pieces.firstDocument().toLongLong() - 1;
    int laidOut = 0;
    for (int documents = 4; layout.finishedPages() == 0 && done < last && laidOut < groups;
         documents *= 2) {
        // Each document adds one group at least.
        const int needed = std::min(documents, groups - laidOut);
        const qint64 upTo = std::min(last, documentAfter(db, done, needed).toLongLong());
        QSqlQuery totals = forwardQuery(db, sql, {done, upTo});
        while (layout.finishedPages() == 0 && totals.next()) {
            QVariantList row(names.size());
            for (int i = 0; i < static_cast<int>(names.size()); ++i) {
                if (layout.reads(i))
                    row[i] = totals.value(i);
            }
            layout.add(std::move(row));
            ++laidOut;
        }
        if (totals.lastError().isValid())
            throw dialect::failureFrom(totals.lastError(), dialect::engineOf(db));
        done = upTo;
    }
    return layout.finishedPages() == 0 || progress(layout, 0.0);
}

} // namespace

std::optional<PageModel> layOutReport(const QSqlDatabase &db, const CatalogueEntry &entry,
                                      const QDate &from, const QDate &to, CallerTexts caller,
                                      const ReportProgress &progress, Reading reading)
{
    if (!openAgainIfClosed(db))
        throw Failure(FailureCode::CannotOpenDatabase, QStringLiteral("The database is not open"));
    // All pieces read one state of the database: lines written meanwhile are in none.
    QSqlDatabase handle = db;
    const bool snapshot = handle.transaction();
    const auto endSnapshot = qScopeGuard([&] {
        if (snapshot)
            handle.rollback();
    });
    if (snapshot && dialect::engineOf(db) == Engine::Postgres) {
        QSqlQuery isolation(db);
        if (!isolation.exec(
                QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
            throw dialect::failureFrom(isolation.lastError(), Engine::Postgres);
    }
    const ReportQuery query = entry.query();
    Report report = entry.layout(caller);
    // Only the columns the layout prints are asked for: the engine computes no other.
    const QStringList items = selectItems(query.columns);
    QStringList columns;
    for (const QString &item : items)
        columns << itemName(item);
    const int nameColumn = query.articleName ? static_cast<int>(columns.size()) : -1;
    if (query.articleName)
        columns << QStringLiteral("NazArt");
    ReportLayout layout(report, columns);
    const bool wantNames = nameColumn >= 0 && layout.reads(nameColumn);
    QStringList selected;
    std::vector<int> columnOfSelected;
    int codeSelected = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const bool code = wantNames && columns.at(i).compare(u"SifArt", Qt::CaseInsensitive) == 0;
        if (!layout.reads(i) && !code)
            continue;
        if (code)
            codeSelected = static_cast<int>(selected.size());
        selected << items.at(i);
        columnOfSelected.push_back(layout.reads(i) ? i : -1);
    }
    if (selected.isEmpty())
        selected << QStringLiteral("1");
    PieceReader pieces(db, query, selected.join(u", "), from, to, reading.piecePositions);
    if (!firstPageFromTotals(db, query, entry.layout(std::move(caller)), from, to, pieces,
                             progress))
        return std::nullopt;
    std::optional<ArticleNames> names;
    int finishedPages = 0;
    constexpr int rowsBetweenProgress = 1000;
    int rowsSinceProgress = 0;
    double rowsRead = 0;
    // Lays a row out; false when progress stopped the report.
    const auto add = [&](QVariantList row) {
        layout.add(std::move(row));
        ++rowsRead;
        ++rowsSinceProgress;
        if (layout.finishedPages() != finishedPages) {
            finishedPages = layout.finishedPages();
            pieces.restInOnePiece();
        } else if (rowsSinceProgress < rowsBetweenProgress) {
            return true;
        }
        // Told often enough that a stop is heard at once, also where a page holds
        // thousands of lines.
        rowsSinceProgress = 0;
        return progress(layout, pieces.done(rowsRead));
    };
    while (std::optional<RowReader> rows = pieces.next()) {
        if (wantNames && !names)
            names.emplace(db, reading.singleLookups);
        while (rows->next()) {
            QVariantList row(columns.size());
            for (size_t i = 0; i < columnOfSelected.size(); ++i) {
                if (columnOfSelected[i] >= 0)
                    row[columnOfSelected[i]] = rows->value(static_cast<int>(i));
            }
            if (names && !rows->isNull(codeSelected))
                row[nameColumn] = names->of(rows->text(codeSelected));
            if (!add(std::move(row)))
                return std::nullopt;
        }
        if (!progress(layout, pieces.done(rowsRead)))
            return std::nullopt;
    }
    layout.finish();
    progress(layout, 1.0);
    return layout.takeModel();
}

} // namespace zazo::reports
