#include "reports/reportstream.h"

#include "data/connection.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/rowreader.h"
#include "data/transactionguard.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zazo::reports {

namespace {

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &params = {})
{
    RowReader rows(db, sql, params, RowReader::Rows::Few);
    return rows.next() ? rows.value(0) : QVariant();
}

// Article names by the code's UTF-8 text, in one open-addressed table: a report looks one up
// for each of up to a million lines, and a table of nodes costs a chase through memory each.
// Each name is read once for all its lines, which share its text, held by the table (no count
// of users to update).
class NamesByCode
{
public:
    // FNV-1a: codes are short.
    static quint32 hashOf(std::string_view code)
    {
        quint32 hash = 2166136261u;
        for (const char c : code)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return hash;
    }

    const QVariant *find(std::string_view code) const { return find(code, hashOf(code)); }

    const QVariant *find(std::string_view code, quint32 hash) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t at = slotOf(hash);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[at];
            if (slot.entry == 0)
                return nullptr;
            const Entry &entry = m_entries[slot.entry - 1];
            if (slot.hash == hash && keyOf(entry) == code)
                return &entry.name;
        }
    }

    // The code must not be in the table yet. The name stays where it is until the next add; its
    // text stays until the table goes.
    const QVariant &add(std::string_view code, QVariant name)
    {
        keepText(name);
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        const auto keyAt = static_cast<quint32>(m_keys.size());
        m_keys.append(code);
        m_entries.push_back({keyAt, static_cast<quint32>(code.size()), std::move(name)});
        place(hashOf(code), static_cast<quint32>(m_entries.size()));
        return m_entries.back().name;
    }

    // The memory a look-up of the hash reads, asked for ahead in three steps, each after the
    // one before has arrived: its slot, its entry, the code's text. A look-up reads a random
    // one of many entries and would wait for each.
    void prefetchSlot(quint32 hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[slotOf(hash)]);
    }

    void prefetchEntry(quint32 hash) const
    {
        if (const Entry *entry = firstEntry(hash)) {
            __builtin_prefetch(entry);
            __builtin_prefetch(reinterpret_cast<const char *>(entry) + sizeof(Entry) - 1);
        }
    }

    void prefetchKey(quint32 hash) const
    {
        if (const Entry *entry = firstEntry(hash))
            __builtin_prefetch(m_keys.data() + entry->keyAt);
    }

private:
    struct Slot
    {
        quint32 hash = 0;
        quint32 entry = 0; // 1 + its index in m_entries; 0 for a free slot
    };
    // The key's place first: a look-up reads it before the name.
    struct Entry
    {
        quint32 keyAt;
        quint32 keyLength;
        QVariant name;
    };

    // A text of the table's own in place of the value's string: lines share it without the
    // string's count of users written on both threads for each line.
    void keepText(QVariant &value)
    {
        if (value.metaType() != QMetaType::fromType<QString>())
            return;
        const auto *text = static_cast<const QString *>(value.constData());
        const qsizetype length = text->size();
        if (length == 0)
            return;
        if (m_blocks.empty() || m_blockUsed + length > blockLength) {
            m_blocks.push_back(std::make_unique<QChar[]>(std::max(length, blockLength)));
            m_blockUsed = 0;
        }
        QChar *kept = m_blocks.back().get() + m_blockUsed;
        std::copy_n(text->constData(), length, kept);
        m_blockUsed += length;
        value = QString::fromRawData(kept, length);
    }

    // The entry in the hash's first slot, if any.
    const Entry *firstEntry(quint32 hash) const
    {
        if (m_slots.empty())
            return nullptr;
        const Slot &slot = m_slots[slotOf(hash)];
        return slot.entry == 0 ? nullptr : &m_entries[slot.entry - 1];
    }

    size_t slotOf(quint32 hash) const
    {
        return static_cast<size_t>((hash * 2654435769u) >> (32 - m_bits));
    }

    std::string_view keyOf(const Entry &entry) const
    {
        return std::string_view(m_keys).substr(entry.keyAt, entry.keyLength);
    }

    void place(quint32 hash, quint32 entry)
    {
        size_t at = slotOf(hash);
        while (m_slots[at].entry != 0)
            at = (at + 1) & (m_slots.size() - 1);
        m_slots[at] = {hash, entry};
    }

    void grow()
    {
        m_bits = m_slots.empty() ? 10 : m_bits + 1;
        m_slots.assign(size_t(1) << m_bits, Slot());
        for (size_t i = 0; i < m_entries.size(); ++i)
            place(hashOf(keyOf(m_entries[i])), static_cast<quint32>(i + 1));
    }

    static constexpr qsizetype blockLength = 32768;
    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    std::string m_keys;
    int m_bits = 0;
    std::vector<std::unique_ptr<QChar[]>> m_blocks;
    qsizetype m_blockUsed = 0;
};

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
    {}

    const NamesByCode &table() const { return m_names; }

    // The name of the code's article, the code spelt in UTF-8 as the lines' text column has
    // it; valid until the next call.
    const QVariant &of(std::string_view key, quint32 hash)
    {
        if (const QVariant *found = m_names.find(key, hash))
            return *found;
        if (!m_all && ++m_misses > m_singleLookups) {
            readAll();
            if (const QVariant *found = m_names.find(key, hash))
                return *found;
        }
        // Not spelt as in the catalogue, or no longer there: the engine's own comparison
        // of codes decides, as in the join.
        const QString code = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        QVariant name =
            scalar(m_db, QStringLiteral("SELECT NazArt FROM Artikal WHERE SifArt = ?"), {code});
        return m_names.add(key, std::move(name));
    }

private:
    void readAll()
    {
        m_all = true;
        RowReader all(m_db, QStringLiteral("SELECT SifArt, NazArt FROM Artikal"));
        while (all.next()) {
            QVariant name = all.value(1);
            const QByteArrayView code = all.text(0);
            const std::string_view key(code.data(), static_cast<size_t>(code.size()));
            // A code looked up alone before has its name already.
            if (!m_names.find(key))
                m_names.add(key, std::move(name));
        }
    }

    QSqlDatabase m_db;
    int m_singleLookups;
    NamesByCode m_names;
    int m_misses = 0;
    bool m_all = false;
};

// The lines' articles looked up a few lines at a time, each step of the look-ups asked for
// ahead for all of them: a line's article is a random one of many, and one by one each
// look-up would wait for memory.
class ArticleLookups
{
public:
    ArticleLookups(ArticleNames &names, int nameColumn)
        : m_names(names)
        , m_nameColumn(nameColumn)
    {}

    // The code of a row of the batch; the row gets its article's name by the next settle().
    void add(QByteArrayView code, int row)
    {
        Line &line = m_lines[m_count++];
        line.code.assign(code.data(), static_cast<size_t>(code.size()));
        line.hash = NamesByCode::hashOf(line.code);
        line.row = row;
    }

    bool full() const { return m_count == m_lines.size(); }

    void settle(RowBatch &batch)
    {
        const NamesByCode &table = m_names.table();
        for (size_t i = 0; i < m_count; ++i)
            table.prefetchSlot(m_lines[i].hash);
        for (size_t i = 0; i < m_count; ++i)
            table.prefetchEntry(m_lines[i].hash);
        for (size_t i = 0; i < m_count; ++i)
            table.prefetchKey(m_lines[i].hash);
        for (size_t i = 0; i < m_count; ++i) {
            const Line &line = m_lines[i];
            batch.setValue(line.row, m_nameColumn, m_names.of(line.code, line.hash));
        }
        m_count = 0;
    }

private:
    struct Line
    {
        std::string code;
        quint32 hash = 0;
        int row = 0;
    };
    ArticleNames &m_names;
    int m_nameColumn;
    std::array<Line, 16> m_lines;
    size_t m_count = 0;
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

// The part of a walk over keys that are not dated: the keys after one split key (all from the
// first when Null) up to and including the next (all to the last when Null); keys without a
// value go with the part they sort in. Rows: the rows of the whole walk when counted already,
// else negative.
struct KeyRange
{
    QVariant after;
    QVariant upTo;
    double rows = -1;
};

// Walks a report's rows in pieces along the index of its first sort key: each piece a
// range of key values, read in the report's own order.
class PieceReader
{
public:
    PieceReader(const QSqlDatabase &db, const ReportQuery &query, QString columns,
                const QDate &from, const QDate &to, int piecePositions, const KeyRange &range)
        : m_db(db)
        , m_piecePositions(piecePositions)
        , m_engine(dialect::engineOf(db))
        , m_query(query)
        , m_columns(std::move(columns))
        , m_total(range.rows)
    {
        m_upTo = range.upTo;
        if (!range.after.isNull())
            m_previous = range.after;
        if (query.dated)
            m_dates = u"Stavke.Datum BETWEEN " + dialect::dateLiteral(from) + u" AND " +
                      dialect::dateLiteral(to);
        // Lines are dated; the documents that hold the range's dates bound the walk, from a
        // join-free aggregate.
        if (query.dated && query.pieceKey == u"Stavke.BrDok") {
            RowReader bounds(db, documentBounds(from, to), {}, RowReader::Rows::Few);
            if (bounds.next()) {
                m_low = bounds.value(0);
                m_high = bounds.value(1);
            }
            m_keyNeverNull = true;
            m_empty = m_low.isNull();
        }
        // Keys without a value sort first on SQLite and last on PostgreSQL.
        m_nullPieceDone = m_keyNeverNull || m_engine != Engine::Sqlite || !range.after.isNull();
        m_lastNullPieceDone = !range.upTo.isNull();
    }

    Engine engine() const { return m_engine; }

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
        if (!m_upTo.isNull()) {
            conditions << m_query.pieceKey + u" <= ?";
            params << m_upTo;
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

    // The rows in the walk's range of keys (the dated lines among them may be fewer); negative
    // until they are counted.
    double rowsInWalk() const { return m_total; }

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
        // The reading thread's statements between rows are RowReaders too.
        return RowReader(m_db, sql + u" ORDER BY " + m_query.order, params, RowReader::Rows::Ahead);
    }

    QSqlDatabase m_db;
    int m_piecePositions;
    Engine m_engine;
    const ReportQuery &m_query;
    QString m_columns;
    QString m_dates;
    QVariant m_low;
    QVariant m_high;
    QVariant m_upTo;
    QVariant m_previous;
    bool m_keyNeverNull = false;
    bool m_empty = false;
    bool m_finished = false;
    bool m_nullPieceDone = false;
    bool m_lastNullPieceDone = false;
    bool m_restInOne = false;
    int m_piecesRead = 0;
    double m_total;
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

// The share of the rows read, against the rows in the walk's range of keys: short of 1 until
// the report is complete, and 0 until the rows are counted.
double shareRead(double rowsRead, double rowsInWalk)
{
    return rowsInWalk > 0 ? std::min(0.99, rowsRead / rowsInWalk) : 0.0;
}

// Rows as the layout takes them, read on a thread of their own while the layout lays out
// the ones before: reading and laying out take about as long each. The reading thread is
// the only one to use the connection meanwhile, and keeps at most a few batches ahead.
class RowPipe
{
public:
    explicit RowPipe(size_t batchesAhead = 4)
        : m_batchesAhead(batchesAhead)
    {}

    // The rows packed, with no allocation per row or text: rows allocated here and freed on
    // the layout's thread took the allocator's lock of this thread on both sides, row by row.
    struct Batch
    {
        std::shared_ptr<const RowBatch> rows;
        bool pieceEnds = false;
        double rowsInWalk = -1;
    };

    // Waits while the layout is enough batches behind; false when it stopped.
    bool push(Batch batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_batches.size() < m_batchesAhead; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }

    // The reading is over, with its failure if it failed.
    void finish(std::exception_ptr failure)
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_failure = std::move(failure);
        m_changed.notify_all();
    }

    // The next batch; false after the last. Throws what the reading failed with.
    bool pop(Batch &batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished || !m_batches.empty(); });
        if (m_batches.empty()) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            return false;
        }
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }

    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

private:
    size_t m_batchesAhead;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    bool m_finished = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
};

// A column of the layout's rows added up from others of the same row.
struct RowSum
{
    int column;
    std::vector<int> of;
};

// Which selected columns go where in the layout's rows.
struct RowShape
{
    int columns = 0;
    std::vector<int> columnOfSelected; // -1: selected for the article's name only
    int codeSelected = -1;
    int nameColumn = -1;
    std::vector<RowSum> sums;
    // The layout whose rows' texts the reading thread writes, if it does (never with names
    // looked up, which come in after the row).
    const ReportLayout *textWriter = nullptr;
};

// The sum of the values left to right as the engine adds numbers: Null when one is; on SQLite
// whole numbers added as whole numbers unless they overflow, and a result that is not a number
// is Null. The values are the engine's own results, so the sum is the one it would give.
QVariant engineSum(Engine engine, const RowBatch &batch, int row, const std::vector<int> &of)
{
    bool whole = false;
    qlonglong wholeSum = 0;
    double sum = 0;
    for (size_t i = 0; i < of.size(); ++i) {
        const QVariant value = batch.value(row, of[i]);
        if (value.isNull())
            return value;
        const bool wholeValue = engine == Engine::Sqlite && value.typeId() == QMetaType::LongLong;
        if (i == 0) {
            whole = wholeValue;
            wholeSum = wholeValue ? value.toLongLong() : 0;
            sum = wholeValue ? 0.0 : value.toDouble();
            continue;
        }
        qlonglong added = 0;
        if (whole && wholeValue && !qAddOverflow(wholeSum, value.toLongLong(), &added)) {
            wholeSum = added;
            continue;
        }
        sum = (whole ? static_cast<double>(wholeSum) : sum) + value.toDouble();
        whole = false;
        if (engine == Engine::Sqlite && std::isnan(sum))
            return QVariant(QMetaType::fromType<QString>());
    }
    if (whole)
        return wholeSum;
    return sum;
}

// Reads the pieces' rows into the pipe until the last or until the layout stops; on the
// reading thread. restInOne: the first page is out.
void readRows(RowPipe &pipe, PieceReader &pieces, const RowShape &shape,
              std::optional<ArticleNames> &names, const std::atomic<bool> &restInOne)
{
    const Engine engine = pieces.engine();
    std::optional<ArticleLookups> lookups;
    if (names)
        lookups.emplace(*names, shape.nameColumn);
    // The selected columns read in one pass per row, cells[i] the value of selected column i.
    std::vector<int> read(shape.columnOfSelected.size());
    std::iota(read.begin(), read.end(), 0);
    std::vector<RowReader::Cell> cells(read.size());
    // Small batches first, so that page 1 waits for few rows.
    int batchRows = 64;
    auto rowsOfBatch = std::make_shared<RowBatch>(shape.columns, batchRows);
    const auto push = [&](bool pieceEnds) {
        if (lookups)
            lookups->settle(*rowsOfBatch);
        RowPipe::Batch batch{std::exchange(rowsOfBatch, {}), pieceEnds, pieces.rowsInWalk()};
        rowsOfBatch = std::make_shared<RowBatch>(shape.columns, batchRows);
        return pipe.push(std::move(batch));
    };
    while (true) {
        if (restInOne)
            pieces.restInOnePiece();
        std::optional<RowReader> rows = pieces.next();
        if (!rows)
            return;
        while (rows->next()) {
            rowsOfBatch->addRow();
            // Amounts, whole numbers and texts, the most of what is read, without a QVariant;
            // texts stay the engine's UTF-8 until the layout writes them.
            rows->read(read, cells);
            for (size_t i = 0; i < read.size(); ++i) {
                const RowReader::Cell &cell = cells[i];
                const int column = shape.columnOfSelected[i];
                if (column < 0)
                    continue;
                switch (cell.kind) {
                case RowReader::Cell::Kind::Double:
                    rowsOfBatch->setDouble(column, cell.number);
                    break;
                case RowReader::Cell::Kind::LongLong:
                    rowsOfBatch->setLongLong(column, cell.longLong);
                    break;
                case RowReader::Cell::Kind::Text:
                    rowsOfBatch->setText(column, cell.text);
                    break;
                case RowReader::Cell::Kind::Other:
                    rowsOfBatch->setValue(column, rows->value(read[i]));
                    break;
                }
            }
            const int row = rowsOfBatch->count() - 1;
            for (const RowSum &sum : shape.sums)
                rowsOfBatch->setValue(sum.column, engineSum(engine, *rowsOfBatch, row, sum.of));
            if (shape.textWriter)
                shape.textWriter->writeRowTexts(*rowsOfBatch, row);
            if (lookups) {
                // The code as read above when it is a text, else as the engine spells it.
                const RowReader::Cell &code = cells[static_cast<size_t>(shape.codeSelected)];
                if (code.kind == RowReader::Cell::Kind::Text)
                    lookups->add(code.text, row);
                else if (!rows->isNull(shape.codeSelected))
                    lookups->add(rows->text(shape.codeSelected), row);
                if (lookups->full())
                    lookups->settle(*rowsOfBatch);
            }
            if (rowsOfBatch->count() == batchRows) {
                batchRows = std::min(batchRows * 2, 1024);
                if (!push(false))
                    return;
            }
        }
        if (!push(true))
            return;
    }
}

// The reading thread of a report, stopped and joined however the layout ends.
class ReadingThread
{
public:
    template <typename Read>
    ReadingThread(RowPipe &pipe, Read read)
        : m_pipe(pipe)
        , m_thread([&pipe, read = std::move(read)] {
            try {
                read();
                pipe.finish(nullptr);
            } catch (...) {
                pipe.finish(std::current_exception());
            }
        })
    {}

    ~ReadingThread() { join(); }
    ReadingThread(const ReadingThread &) = delete;
    ReadingThread &operator=(const ReadingThread &) = delete;

    void join()
    {
        m_pipe.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    RowPipe &m_pipe;
    std::thread m_thread;
};

// A name for a connection of a report's own, unique in the program.
QString connectionName(QStringView purpose)
{
    static std::atomic<int> made = 0;
    return u"zazo-report-" + purpose + u'-' + QString::number(++made);
}

// The writers' lock, taken as every writer takes it (TransactionGuard) on a short-lived
// connection of its own. This SQLite hands no snapshot from one connection to another, and a
// read transaction's state is fixed by its first read: connections that make their first
// reads while the lock is held read one state, since no writer commits meanwhile. A till's
// writer waits for it as for another till's write.
class WritersLock
{
public:
    WritersLock() = default;
    WritersLock(const WritersLock &) = delete;
    WritersLock &operator=(const WritersLock &) = delete;
    ~WritersLock() { release(); }

    // False, with nothing held, when another writer kept the lock for all of the connection's
    // waiting time.
    bool take(const QSqlDatabase &db)
    {
        m_name = connectionName(u"lock");
        try {
            m_held.emplace(Connection::openAlongside(Connection::settingsOf(db), m_name));
            return true;
        } catch (const Failure &) {
            release();
            return false;
        }
    }

    // The guard rolls its transaction back, which wrote nothing, and frees the lock; the
    // connection goes after it.
    void release()
    {
        m_held.reset();
        if (!m_name.isEmpty())
            Connection::close(std::exchange(m_name, {}));
    }

private:
    QString m_name;
    std::optional<TransactionGuard> m_held;
};

// The rows of a later part of the keys, read on a thread of their own over an SQLite connection
// of their own, opened and closed on that thread (a connection serves only the thread that
// opened it), its transaction begun with a first read at once, while the writers' lock is held.
// The layout takes them after the parts before, so its pipe holds more batches, still bounded:
// a large catalogue's later parts are not all held at once.
class LaterPart
{
public:
    LaterPart(const ConnectionSettings &settings, const ReportQuery &query, const QString &columns,
              const RowShape &shape, int piecePositions, const KeyRange &range)
        : m_thread(m_pipe, [=, this, &query, &shape] {
            const QString name = connectionName(u"part");
            const auto closeConnection = qScopeGuard([&] { Connection::close(name); });
            QSqlDatabase db;
            try {
                db = Connection::openAlongside(settings, name);
                runStatement(db, QStringLiteral("BEGIN"));
                scalar(db, u"SELECT 1 FROM " + query.table + u" LIMIT 1");
            } catch (...) {
                m_begun.set_exception(std::current_exception());
                throw;
            }
            m_begun.set_value();
            PieceReader pieces(db, query, columns, {}, {}, piecePositions, range);
            std::optional<ArticleNames> names;
            const std::atomic<bool> restInOne = true;
            readRows(m_pipe, pieces, shape, names, restInOne);
        })
    {}

    // Waits until the connection reads the report's state. Throws Failure.
    void waitUntilBegun() { m_begunFuture.get(); }

    RowPipe &pipe() { return m_pipe; }

private:
    RowPipe m_pipe{64};
    std::promise<void> m_begun;
    std::future<void> m_begunFuture = m_begun.get_future();
    ReadingThread m_thread;
};

} // namespace

std::optional<PageModel> layOutReport(const QSqlDatabase &db, const CatalogueEntry &entry,
                                      const QDate &from, const QDate &to, CallerTexts caller,
                                      const ReportProgress &progress, Reading reading)
{
    if (!openAgainIfClosed(db))
        throw Failure(FailureCode::CannotOpenDatabase, QStringLiteral("The database is not open"));
    const ReportQuery query = entry.query();
    const Engine engine = dialect::engineOf(db);
    // On SQLite a catalogue's rows (one table, not dated, no names looked up) are read in up to
    // eight parts at once over as many connections when there are enough of them: the reading,
    // not the layout, is the longer side. Not on PostgreSQL: there a further connection and its
    // first statement take several times as long as the first page, and a report stopped after
    // it waits for them. The count decides it and gives the share told. It
    // comes before the snapshot: the snapshot's first read must come after the writers' lock is
    // taken, and the lock only when the split is used.
    KeyRange range;
    bool split = false;
    WritersLock writersLock;
    if (!query.dated && !query.articleName && engine == Engine::Sqlite) {
        range.rows = scalar(db, u"SELECT COUNT(*) FROM " + query.table).toDouble();
        split = range.rows >= reading.splitRows && writersLock.take(db);
    }
    // All pieces read one state of the database: lines written meanwhile are in none.
    QSqlDatabase handle = db;
    const bool snapshot = handle.transaction();
    const auto endSnapshot = qScopeGuard([&] {
        if (snapshot)
            handle.rollback();
    });
    if (snapshot && engine == Engine::Postgres) {
        QSqlQuery isolation(db);
        if (!isolation.exec(
                QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")))
            throw dialect::failureFrom(isolation.lastError(), Engine::Postgres);
    }
    // The keys that end each part but the last. Each reading thread writes its rows' texts
    // too, and the layout lays out a part's rows in a fraction of the time they take to read:
    // the first part, which the layout takes as it is read, has half as many rows as each of
    // the others, read meanwhile. The first key is the snapshot's first read, made while the
    // lock is held; each goes on from the one before along the key's index.
    std::vector<QVariant> splits;
    if (split && snapshot) {
        constexpr qlonglong mostParts = 8;
        const auto rows = static_cast<qlonglong>(range.rows);
        const qlonglong parts = std::min(mostParts, 1 + rows / reading.splitRows);
        qlonglong position = -1;
        for (qlonglong part = 1; part < parts; ++part) {
            const qlonglong end = rows * (2 * part - 1) / (2 * parts - 1);
            QString sql = u"SELECT " + query.pieceKey + u" FROM " + query.table + u" WHERE " +
                          query.pieceKey + u" IS NOT NULL";
            QVariantList params;
            if (!splits.empty()) {
                sql += u" AND " + query.pieceKey + u" > ?";
                params << splits.back();
            }
            params << end - position - 1;
            const QVariant key =
                scalar(db, sql + u" ORDER BY " + query.pieceKey + u" LIMIT 1 OFFSET ?", params);
            if (key.isNull())
                break;
            splits.push_back(key);
            position = end;
        }
    }
    split = !splits.empty();
    if (!split)
        writersLock.release();
    Report report = entry.layout(caller);
    // Only the columns the layout prints are asked for: the engine computes no other.
    const QStringList items = selectItems(query.columns);
    QStringList columns;
    for (const QString &item : items)
        columns << itemName(item);
    const int nameColumn = query.articleName ? static_cast<int>(columns.size()) : -1;
    if (query.articleName)
        columns << QStringLiteral("NazArt");
    // The lines share the names' texts, which outlive every row the layout holds.
    std::optional<ArticleNames> names;
    ReportLayout layout(report, columns);
    const bool wantNames = nameColumn >= 0 && layout.reads(nameColumn);
    QStringList selected;
    RowShape shape;
    shape.columns = static_cast<int>(columns.size());
    shape.nameColumn = nameColumn;
    const auto columnNamed = [&](const QString &name) {
        const auto found = std::find_if(columns.cbegin(), columns.cend(), [&](const QString &c) {
            return c.compare(name, Qt::CaseInsensitive) == 0;
        });
        return found == columns.cend() ? -1 : static_cast<int>(found - columns.cbegin());
    };
    // A sum of columns the layout reads anyway is added up as they are read.
    for (const ReportQuery::Sum &sum : query.sums) {
        RowSum rowSum{columnNamed(sum.column), {}};
        for (const QString &column : sum.of)
            rowSum.of.push_back(columnNamed(column));
        if (rowSum.column >= 0 && layout.reads(rowSum.column) &&
            std::all_of(rowSum.of.cbegin(), rowSum.of.cend(),
                        [&](int column) { return column >= 0 && layout.reads(column); }))
            shape.sums.push_back(std::move(rowSum));
    }
    const auto added = [&](int column) {
        return std::any_of(shape.sums.cbegin(), shape.sums.cend(),
                           [&](const RowSum &sum) { return sum.column == column; });
    };
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const bool code = wantNames && columns.at(i).compare(u"SifArt", Qt::CaseInsensitive) == 0;
        if ((!layout.reads(i) && !code) || added(i))
            continue;
        if (code)
            shape.codeSelected = static_cast<int>(selected.size());
        selected << items.at(i);
        shape.columnOfSelected.push_back(layout.reads(i) ? i : -1);
    }
    // A catalogue's rows are read on several threads at once on SQLite and wait for the server
    // on PostgreSQL, and the layout of one article a row would be the longer side: the reading
    // threads write the rows' texts. Of the lines, the reading is the longer side already.
    if (!query.dated && !wantNames)
        shape.textWriter = &layout;
    if (selected.isEmpty())
        selected << QStringLiteral("1");
    const QString selectList = selected.join(u", ");
    if (split)
        range.upTo = splits.front();
    PieceReader pieces(db, query, selectList, from, to, reading.piecePositions, range);
    if (!firstPageFromTotals(db, query, entry.layout(std::move(caller)), from, to, pieces,
                             progress))
        return std::nullopt;
    if (wantNames)
        names.emplace(db, reading.singleLookups);
    std::atomic<bool> restInOne = false;
    RowPipe pipe;
    ReadingThread reader(pipe, [&] { readRows(pipe, pieces, shape, names, restInOne); });
    std::deque<LaterPart> laterParts;
    if (split) {
        if (reading.beforeLaterPartsRead)
            reading.beforeLaterPartsRead();
        for (size_t part = 0; part < splits.size(); ++part)
            laterParts.emplace_back(
                Connection::settingsOf(db), query, selectList, shape, reading.piecePositions,
                KeyRange{splits[part], part + 1 < splits.size() ? splits[part + 1] : QVariant(),
                         range.rows});
        // Writers wait no longer than until every connection has begun.
        for (LaterPart &part : laterParts)
            part.waitUntilBegun();
        writersLock.release();
    }
    int finishedPages = 0;
    constexpr int rowsBetweenProgress = 1000;
    int rowsSinceProgress = 0;
    double rowsRead = 0;
    RowPipe::Batch batch;
    // False when progress stopped the report.
    const auto layOutFrom = [&](RowPipe &rows) {
        while (rows.pop(batch)) {
            for (int row = 0; row < batch.rows->count(); ++row) {
                layout.add(batch.rows, row);
                ++rowsRead;
                ++rowsSinceProgress;
                if (layout.finishedPages() != finishedPages) {
                    finishedPages = layout.finishedPages();
                    restInOne = true;
                } else if (rowsSinceProgress < rowsBetweenProgress) {
                    continue;
                }
                // Told often enough that a stop is heard at once, also where a page holds
                // thousands of lines.
                rowsSinceProgress = 0;
                if (!progress(layout, shareRead(rowsRead, batch.rowsInWalk)))
                    return false;
            }
            if (batch.pieceEnds && !progress(layout, shareRead(rowsRead, batch.rowsInWalk)))
                return false;
        }
        return true;
    };
    try {
        if (!layOutFrom(pipe))
            return std::nullopt;
    } catch (const Failure &failure) {
        // A server lost while the reading thread read is reconnected here, on the
        // connection's own thread.
        reader.join();
        if (failure.code() == FailureCode::CannotOpenDatabase)
            reopenIfLost(db,
                         QSqlError(QString(), failure.description(), QSqlError::ConnectionError));
        throw;
    }
    // A failure of a later part's own connection fails the report as it is.
    for (LaterPart &part : laterParts) {
        if (!layOutFrom(part.pipe()))
            return std::nullopt;
    }
    layout.finish();
    progress(layout, 1.0);
    return layout.takeModel();
}

} // namespace zazo::reports
