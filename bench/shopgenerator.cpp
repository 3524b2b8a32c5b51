/*
 * Fills a shop database with a seeded random catalogue and receipts of a requested size. Articles
 * are written first and their prices kept in memory, since the receipt lines copy them; the sold
 * quantities and the journal import come last, because they rest on the finished lines. Rows
 * travel through a batching inserter that holds them until a batch is full, so each table needs a
 * closing flush before later SQL reads it. The whole run is one transaction, and a failed
 * statement throws and undoes it. The same seed and size repeat the same draws, but the dates
 * count back from today.
 */
#include "shopgenerator.h"

#include "data/articlekey.h"
#include "data/articlesearch.h"
#include "data/dialect.h"
#include "data/failure.h"
#include "journal/journal.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTime>

namespace zazo::bench {

namespace {

// The 18 words and 9 qualifiers make only 162 pairs, so generateShop appends the article's number
// to keep names distinct.
const QStringList nameWords = {
    QStringLiteral("Mlijeko"),    QStringLiteral("Hljeb"),  QStringLiteral("Šećer"),
    QStringLiteral("Kafa"),       QStringLiteral("Čaj"),    QStringLiteral("Sok"),
    QStringLiteral("Voda"),       QStringLiteral("Burek"),  QStringLiteral("Sir"),
    QStringLiteral("Jogurt"),     QStringLiteral("Đevrek"), QStringLiteral("Žito"),
    QStringLiteral("Brašno"),     QStringLiteral("Ulje"),   QStringLiteral("Sapun"),
    QStringLiteral("Deterdžent"), QStringLiteral("Keks"),   QStringLiteral("Čokolada"),
};
const QStringList nameQualifiers = {
    QStringLiteral("1 l"),    QStringLiteral("0,5 l"),  QStringLiteral("1 kg"),
    QStringLiteral("500 g"),  QStringLiteral("bijeli"), QStringLiteral("crni"),
    QStringLiteral("domaći"), QStringLiteral("extra"),  QStringLiteral("mini"),
};

void run(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw dialect::failureFrom(query.lastError(), dialect::engineOf(db));
}

// Inserts rows many at a time: one statement per batch keeps generation of a million
// lines to seconds on both engines.
class BatchInsert
{
public:
    BatchInsert(QSqlDatabase db, QString table, QStringList columns, int rowsPerStatement)
        : m_db(std::move(db))
        , m_table(std::move(table))
        , m_columns(std::move(columns))
        , m_rowsPerStatement(rowsPerStatement)
    {}

    // The row's values are appended one by one to a flat list, so they must come in the order of
    // the columns given to the constructor, one for each.
    void add(const QVariantList &row)
    {
        m_pending.append(row);
        if (++m_rows == m_rowsPerStatement)
            flush();
    }

    // Callers must call this after their last add: there is no destructor that writes the
    // remainder, and a partly filled batch would be lost silently.
    void flush()
    {
        if (m_rows == 0)
            return;
        // A full batch reuses one prepared statement; only the last, shorter one is
        // parsed anew.
        QSqlQuery &query = m_rows == m_rowsPerStatement ? m_fullBatch : m_lastBatch;
        // A shorter batch always gets a new statement, as its number of placeholders differs; a
        // full one is prepared only the first time.
        if (m_rows != m_rowsPerStatement || !m_fullBatchPrepared) {
            query = QSqlQuery(m_db);
            if (!query.prepare(statementFor(m_rows)))
                throw dialect::failureFrom(query.lastError(), dialect::engineOf(m_db));
            m_fullBatchPrepared = m_fullBatchPrepared || m_rows == m_rowsPerStatement;
        }
        const Engine engine = dialect::engineOf(m_db);
        // Placeholders are numbered straight through the rows: with 9 columns, the second row's
        // first value is at position 9.
        for (int i = 0; i < m_pending.size(); ++i)
            query.bindValue(i, dialect::bindable(engine, m_pending.at(i)));
        if (!query.exec())
            throw dialect::failureFrom(query.lastError(), engine);
        m_pending.clear();
        m_rows = 0;
    }

private:
    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QString statementFor(int rows) const
    {
        // Two rows of three columns end in (?,?,?),(?,?,?). The table and column names are joined
        // in as they stand, so they must be fixed names from the code.
        const QString marks =
            u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
        return u"INSERT INTO " + m_table + u" (" + m_columns.join(u", ") + u") VALUES " +
               QStringList(rows, marks).join(u',');
    }

    // Holds m_rows times the number of columns values between calls; flush empties both together.
    QVariantList m_pending;
    int m_rows = 0;
    QSqlQuery m_fullBatch;
    // Kept apart from m_fullBatch so that writing a short batch does not discard the prepared full
    // statement.
    QSqlQuery m_lastBatch;
    bool m_fullBatchPrepared = false;
};

} // namespace

// The zero padding makes text order follow number order up to 999999: 42 gives A000042. Larger
// numbers are not cut, only longer.
QString articleCode(int n)
{
    return u'A' + QString::number(n).rightJustified(6, u'0');
}

void generateShop(const QSqlDatabase &database, ShopSize size, quint32 seed)
{
    // transaction, commit and rollback are not const, hence the copy; it is a handle to the same
    // connection.
    QSqlDatabase db = database;
    QRandomGenerator random(seed);
    // Stands outside the try block: if no transaction began, there is nothing to roll back.
    if (!db.transaction())
        throw dialect::failureFrom(db.lastError(), dialect::engineOf(db));
    try {
        run(db, QStringLiteral("INSERT INTO Prodavac (Sifra, Naziv, Mjesto, Adresa, PDVBroj, "
                               "NemaPDV) VALUES ('1', 'Velika radnja', 'Zenica', 'Glavna 10', "
                               "'218000000000', 'PDV obveznik')"));

        BatchInsert articles(db, QStringLiteral("Artikal"),
                             {QStringLiteral("SifArt"), QStringLiteral("NazArt"),
                              QStringLiteral("JedMjere"), QStringLiteral("CijenaSaPDV"),
                              QStringLiteral("CijenaBezPDV"), QStringLiteral("StopaPDV"),
                              QStringLiteral("Zaduzenje"), QStringLiteral("Promet"),
                              QStringLiteral("Inventura")},
                             500);
        // The names Operater 1 to 5 match those drawn for the receipt lines below.
        for (int k = 1; k <= 5; ++k)
            articles.add({QString(u'K' + QString::number(k)),
                          QString(u"Operater " + QString::number(k)), QString(), 0.0f, 0.0f, 0.0f,
                          0.0, 0.0, 0.0f});
        for (int c = 0; c < 10; ++c) {
            articles.add({QString::number(c), QString(u"Kategorija " + QString::number(c)),
                          QString(), 0.0f, 0.0f, 0.0f, 0.0, 0.0, 0.0f});
            // Categories differ in size, from 12 buttons in category 0 to 39 in category 9. The
            // slot takes two digits, so codes run from 001 to 939.
            for (int slot = 1; slot <= 12 + c * 3; ++slot)
                articles.add(
                    {QString(QString::number(c) + QString::number(slot).rightJustified(2, u'0')),
                     QString(u"Dugme " + QString::number(c) + u'/' + QString::number(slot)),
                     QStringLiteral("kom"), 1.5f, 1.28f, 17.0f, 100.0, 0.0, 0.0f});
        }
        // Indexed by article number, which starts at 1; element 0 is unused.
        std::vector<float> prices(static_cast<size_t>(size.articles) + 1);
        for (int n = 1; n <= size.articles; ++n) {
            // The upper bound is exclusive, so prices run from 0.10 to 49.99.
            const float price = static_cast<float>(random.bounded(10, 5000)) / 100.0f;
            prices[static_cast<size_t>(n)] = price;
            const QString name = nameWords.at(random.bounded(nameWords.size())) + u' ' +
                                 nameQualifiers.at(random.bounded(nameQualifiers.size())) + u' ' +
                                 QString::number(n);
            // About one article in ten has a zero rate. The net price is taken out of the gross
            // one: 11.70 at 17 % gives 10.00, and at 0 % it stays 11.70.
            const float rate = random.bounded(10) == 0 ? 0.0f : 17.0f;
            articles.add({articleCode(n), name, QStringLiteral("kom"), price,
                          price * 100.0f / (100.0f + rate), rate, 1000.0, 0.0, 0.0f});
        }
        // The two calls below get only the connection, so rows still waiting in the batch would be
        // out of their reach.
        articles.flush();
        writeMissingCodeKeys(db);
        writeMissingOrderKeys(db);

        BatchInsert lines(
            db, QStringLiteral("Stavke"),
            {QStringLiteral("BrDok"), QStringLiteral("BrBlok"), QStringLiteral("BrStavka"),
             QStringLiteral("Datum"), QStringLiteral("Vrijeme"), QStringLiteral("SifArt"),
             QStringLiteral("Kolicina"), QStringLiteral("CijenaJed"), QStringLiteral("CijenaSaPDV"),
             QStringLiteral("StopaPDV"), QStringLiteral("Odobren"), QStringLiteral("Operater"),
             QStringLiteral("Prodavac"), QStringLiteral("IznosGotovina"),
             QStringLiteral("IznosKartica"), QStringLiteral("IznosCek"),
             QStringLiteral("IznosVirman")},
            400);
        constexpr int linesPerDocument = 1000;
        // Rounds up: 2500 lines make 3 documents, the last with 500.
        const int documents = (size.lines + linesPerDocument - 1) / linesPerDocument;
        int written = 0;
        for (int document = 1; document <= documents && written < size.lines; ++document) {
            // The last document is dated today and stays open; with three, the first is from two
            // days ago.
            const QDate day = QDate::currentDate().addDays(document - documents);
            const bool closed = document < documents;
            int receipt = 0;
            int inDocument = 0;
            while (inDocument < linesPerDocument && written < size.lines) {
                ++receipt;
                const int receiptLines = static_cast<int>(random.bounded(1, 9));
                const int method = static_cast<int>(random.bounded(4));
                // A receipt of 1 to 8 lines is cut short when its document reaches 1000 lines or
                // the shop its total; the three counters must advance together.
                for (int line = 1;
                     line <= receiptLines && inDocument < linesPerDocument && written < size.lines;
                     ++line, ++inDocument, ++written) {
                    // An empty catalogue skips the draw, and the lines then use number 1 at a
                    // price of 1.0.
                    const int article =
                        size.articles > 0 ? static_cast<int>(random.bounded(size.articles)) + 1 : 1;
                    const float price =
                        size.articles > 0 ? prices[static_cast<size_t>(article)] : 1.0f;
                    // About one line in twenty has quantity -1, which makes its amount negative
                    // too; the others have 1 to 3.
                    const float quantity =
                        random.bounded(20) == 0 ? -1.0f : static_cast<float>(random.bounded(1, 4));
                    lines.add({document, receipt, line, day,
                               QTime(8, 0).addSecs(static_cast<int>(random.bounded(43200))),
                               articleCode(article), quantity, price, quantity * price, 17.0,
                               closed ? QStringLiteral("1") : QString(),
                               QString(u"Operater " + QString::number(random.bounded(1, 6))),
                               QStringLiteral("1"), method == 0 ? 1 : 0, method == 1 ? 1 : 0,
                               method == 2 ? 1 : 0, method == 3 ? 1 : 0});
                }
            }
        }
        lines.flush();
        run(db, QStringLiteral("UPDATE Artikal SET Promet = COALESCE((SELECT SUM(s.Kolicina) "
                               "FROM Stavke s WHERE s.SifArt = Artikal.SifArt), 0)"));
        // The generated lines come in as an import's do: the journal digests their closed
        // documents, so the check of the shop finds it sound.
        journal::recordImport(db, QStringLiteral("generated shop"));
        if (!db.commit())
            throw dialect::failureFrom(db.lastError(), dialect::engineOf(db));
    } catch (...) {
        // A failed commit lands here as well; the original exception goes on to the caller.
        db.rollback();
        throw;
    }
}

} // namespace zazo::bench
