// Times the import of an old database's sale lines into a new SQLite database file.
//   bench_mdbimport [LINES] [DATABASE_FILE]
// LINES defaults to 1 000 000; the file (default: a temporary one) must not exist yet.
// PostgreSQL: set ZAZO_BENCH_PG_HOST, ZAZO_BENCH_PG_PORT, ZAZO_BENCH_PG_USER and
// ZAZO_BENCH_PG_DB to an empty database.

#include "data/connection.h"
#include "data/failure.h"
#include "data/mdbimport.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>

namespace {

// Lines made up as they are read, so that the source itself takes no memory or time to
// speak of: 250 lines a receipt, 100 receipts a document.
class GeneratedShop : public zazo::RowSource
{
public:
    // Zero lines is valid: the seller and the articles are still produced, only the sale lines are
    // missing.
    explicit GeneratedShop(qint64 lines)
        : m_lines(lines)
    {}

    QStringList tables() const override
    {
        return {QStringLiteral("Prodavac"), QStringLiteral("Artikal"), QStringLiteral("Stavke")};
    }

    // The order of the names is a contract with readRows, which hands over bare values by
    // position. A column added or moved here must be added or moved there too.
    QStringList columnNames(const QString &table) const override
    {
        if (table == u"Prodavac")
            return {QStringLiteral("Sifra"),  QStringLiteral("Naziv"),   QStringLiteral("Mjesto"),
                    QStringLiteral("Adresa"), QStringLiteral("PDVBroj"), QStringLiteral("NemaPDV")};
        if (table == u"Artikal")
            return {QStringLiteral("SifArt"),       QStringLiteral("NazArt"),
                    QStringLiteral("JedMjere"),     QStringLiteral("CijenaSaPDV"),
                    QStringLiteral("CijenaBezPDV"), QStringLiteral("StopaPDV"),
                    QStringLiteral("Zaduzenje"),    QStringLiteral("Promet"),
                    QStringLiteral("Inventura")};
        // Any table other than the two above is answered as Stavke, and readRows falls through in
        // the same way.
        return {QStringLiteral("BrDok"),        QStringLiteral("BrBlok"),
                QStringLiteral("BrStavka"),     QStringLiteral("Datum"),
                QStringLiteral("Vrijeme"),      QStringLiteral("SifArt"),
                QStringLiteral("Kolicina"),     QStringLiteral("CijenaJed"),
                QStringLiteral("CijenaSaPDV"),  QStringLiteral("StopaPDV"),
                QStringLiteral("Odobren"),      QStringLiteral("Operater"),
                QStringLiteral("Prodavac"),     QStringLiteral("IznosGotovina"),
                QStringLiteral("IznosKartica"), QStringLiteral("IznosCek"),
                QStringLiteral("IznosVirman")};
    }

    // Rows are built one at a time and handed to onRow, so memory use does not grow with the
    // number of lines. The work done inside onRow runs within this call.
    void readRows(const QString &table,
                  const std::function<void(const QVariantList &row)> &onRow) const override
    {
        if (table == u"Prodavac") {
            onRow({QStringLiteral("1"), QStringLiteral("Trgovina"), QStringLiteral("Tuzla"),
                   QStringLiteral("Trg 1"), QStringLiteral("4200000000001"), QString()});
            return;
        }
        if (table == u"Artikal") {
            // Codes run from 1000 to 2999 and prices from 1.5 to 50.5, repeating every 50
            // articles. The sale lines derive code and price by the same formulas, so each line
            // refers to an existing article at its own price.
            for (int i = 0; i < articles; ++i)
                onRow({QString::number(1000 + i), QString(u"Artikal " + QString::number(i)),
                       QStringLiteral("kom"), 1.5f + static_cast<float>(i % 50), 1.0f, 17.0f, 100.0,
                       0.0, 0.0f});
            return;
        }
        const QDate start(2020, 1, 1);
        for (qint64 n = 0; n < m_lines; ++n) {
            const qint64 receipt = n / 250;
            const int article = static_cast<int>(n % articles);
            const float quantity = static_cast<float>(1 + n % 5);
            const float price = 1.5f + static_cast<float>(article % 50);
            // A document covers 25 000 lines and one day, so the default 1 000 000 lines fill 40
            // documents. The time wraps after 36 000 seconds, which keeps it between 08:00:00 and
            // 17:59:59 and never past midnight.
            onRow({static_cast<int>(1 + receipt / 100), static_cast<int>(1 + receipt % 100),
                   static_cast<int>(1 + n % 250), start.addDays(receipt / 100),
                   QTime(8, 0).addSecs(static_cast<int>(n % 36000)),
                   QString::number(1000 + article), quantity, price, quantity * price, 17.0,
                   QStringLiteral("1"), QStringLiteral("Operater"), QStringLiteral("1"), 1, 0, 0,
                   0});
        }
    }

private:
    static constexpr int articles = 2000;
    qint64 m_lines;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0, which imports no sale lines.
    const qint64 lines = args.size() > 1 ? args[1].toLongLong() : 1000000;
    QTemporaryDir dir;
    zazo::ConnectionSettings settings;
    const QByteArray pgHost = qgetenv("ZAZO_BENCH_PG_HOST");
    // The host variable alone decides the engine. With it set, a file given as the second argument
    // is ignored.
    if (pgHost.isEmpty()) {
        settings.driver = QStringLiteral("QSQLITE");
        settings.name = args.size() > 2 ? args[2] : dir.filePath(QStringLiteral("bench.sqlite"));
    } else {
        settings.driver = QStringLiteral("QPSQL");
        settings.host = QString::fromLocal8Bit(pgHost);
        settings.port = qEnvironmentVariableIntValue("ZAZO_BENCH_PG_PORT");
        settings.user = qEnvironmentVariable("ZAZO_BENCH_PG_USER");
        settings.name = qEnvironmentVariable("ZAZO_BENCH_PG_DB");
    }
    QTextStream out(stdout);
    try {
        zazo::Connection::create(settings);
        const GeneratedShop shop(lines);
        QElapsedTimer timer;
        // The clock starts after the connection is set up, so connecting is not counted.
        // Generating the rows is, because the import pulls them from the shop while it runs.
        timer.start();
        const zazo::ImportResult result = zazo::importOldDatabase(shop, zazo::prepareConnection());
        const qint64 elapsed = timer.elapsed();
        out << result.summary() << settings.driver << ": " << lines << " lines imported in "
            << elapsed << " ms\n";
    } catch (const zazo::Failure &failure) {
        // Only zazo::Failure is turned into a message and exit code 1; no timing is printed then.
        QTextStream(stderr) << failure.description() << '\n';
        return 1;
    }
    return 0;
}
