/*
 * Tests the import of an old shop's tables Prodavac, Artikal and Stavke into the till's database.
 * Most tests build a small shop in a MemorySource, change one thing in it, run importOldDatabase
 * and read the result back with SQL or a RecordSet. Others go through importAccessFile, which gets
 * its rows from a separate reader process, or make the disk fail under SQLite. The rule behind
 * nearly all of them is that an import comes over whole or leaves the database as it was. The rows
 * built by shop() are addressed by position and their totals are written into the tests, so a
 * change there reaches many of them.
 */
#include "data/connection.h"
#include "data/failure.h"
#include "data/mdbimport.h"
#include "data/recordset.h"
#include "powercutvfs.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <atomic>

#include <sqlite3.h>

using namespace zazo;

namespace {

// Tables held in memory, standing in for an old database file.
class MemorySource : public RowSource
{
public:
    // A row holds its values in the order of columns; nothing here checks that the two have the
    // same length.
    struct Table
    {
        QString name;
        QStringList columns;
        QList<QVariantList> rows;
    };

    // In the order in which the tables were added.
    QStringList tables() const override
    {
        QStringList names;
        for (const Table &table : m_tables)
            names << table.name;
        return names;
    }

    // Like the other lookups by name, fails with ItemNotFound for a table that is not there.
    QStringList columnNames(const QString &table) const override { return find(table).columns; }

    // Hands the rows over in stored order, so the row at index 2 is the third one the import sees
    // and reports as "red 3".
    void readRows(const QString &table,
                  const std::function<void(const QVariantList &row)> &onRow) const override
    {
        for (const QVariantList &row : find(table).rows)
            onRow(row);
    }

    // Gives write access through the same lookup the const methods use. The cast is allowed
    // because this method can only be called on a source that is not const. The reference holds
    // until a table is added or removed.
    Table &table(const QString &name) { return const_cast<Table &>(find(name)); }
    void add(Table table) { m_tables << std::move(table); }
    void remove(const QString &name)
    {
        m_tables.removeIf([&](const Table &table) { return table.name == name; });
    }

    // Sets one value, found by the column's name.
    void set(const QString &tableName, int row, const QString &column, const QVariant &value)
    {
        // The row counts from 0. The column must be spelled exactly as in the table, since indexOf
        // gives -1 for an unknown name and that is no valid index.
        Table &t = table(tableName);
        t.rows[row][t.columns.indexOf(column)] = value;
    }

private:
    // Compares names exactly, case included, and returns a reference into m_tables rather than a
    // copy, which table() relies on for its changes.
    const Table &find(const QString &name) const
    {
        for (const Table &table : m_tables)
            if (table.name == name)
                return table;
        throw Failure(FailureCode::ItemNotFound, name);
    }

    QList<Table> m_tables;
};

// line() fills its values in this order, so the two must change together. Kolicina at index 6 is
// also addressed by number in columnNamesMatchWithoutRegardToCase.
const QStringList stavkeColumns{
    QStringLiteral("BrDok"),    QStringLiteral("BrBlok"),        QStringLiteral("BrStavka"),
    QStringLiteral("Datum"),    QStringLiteral("Vrijeme"),       QStringLiteral("SifArt"),
    QStringLiteral("Kolicina"), QStringLiteral("CijenaJed"),     QStringLiteral("CijenaSaPDV"),
    QStringLiteral("StopaPDV"), QStringLiteral("Odobren"),       QStringLiteral("Operater"),
    QStringLiteral("Prodavac"), QStringLiteral("IznosGotovina"), QStringLiteral("IznosKartica"),
    QStringLiteral("IznosCek"), QStringLiteral("IznosVirman"),   QStringLiteral("Napomena")};

// The amount CijenaSaPDV is worked out here as quantity times price, in float. A null cash flag
// stands for a receipt not yet paid and makes all four payment flags null; otherwise the other
// three are 0.
QVariantList line(int brDok, int brBlok, int brStavka, const QVariant &datum, const QString &code,
                  float kolicina, float cijena, const QString &odobren, const QVariant &cash)
{
    return {brDok,
            brBlok,
            brStavka,
            datum,
            QTime(9, 15, 30),
            code,
            kolicina,
            cijena,
            kolicina * cijena,
            17.0,
            odobren,
            QStringLiteral("Ana Kova\u010devi\u0107"),
            QStringLiteral("1"),
            cash,
            cash.isNull() ? QVariant() : QVariant(0),
            cash.isNull() ? QVariant() : QVariant(0),
            cash.isNull() ? QVariant() : QVariant(0),
            QStringLiteral("note")};
}

// A small shop: one closed document, and an open one whose last receipt is not printed.
MemorySource shop()
{
    MemorySource source;
    source.add(
        {QStringLiteral("Prodavac"),
         {QStringLiteral("Sifra"), QStringLiteral("Naziv"), QStringLiteral("Mjesto"),
          QStringLiteral("Adresa"), QStringLiteral("PDVBroj"), QStringLiteral("NemaPDV")},
         {{QStringLiteral("1"), QStringLiteral("Trgovina \u0160ljiva"), QStringLiteral("Bijeljina"),
           QStringLiteral("\u017Dupanijska 3"), QStringLiteral("4200000000001"), QString()}}});
    // Tests use these rows by index: 1 is the article 101 and 2 is KA1. The ID column has no place
    // in the till's database and is there to be reported as skipped. Some values are null on
    // purpose, to see that they do not turn into 0.
    source.add(
        {QStringLiteral("Artikal"),
         {QStringLiteral("ID"), QStringLiteral("SifArt"), QStringLiteral("NazArt"),
          QStringLiteral("JedMjere"), QStringLiteral("CijenaSaPDV"), QStringLiteral("CijenaBezPDV"),
          QStringLiteral("StopaPDV"), QStringLiteral("Zaduzenje"), QStringLiteral("Promet"),
          QStringLiteral("Inventura")},
         {{1, QStringLiteral("1"), QStringLiteral("Pi\u0107e"), QVariant(), 0.0f, 0.0f, 17.0f,
           QVariant(), QVariant(), 0.0f},
          {2, QStringLiteral("101"), QStringLiteral("\u010Cokolada \u0111umbir"),
           QStringLiteral("kom"), 11.7f, 10.0f, 17.0f, 100.5, 3.0, 0.0f},
          {3, QStringLiteral("KA1"), QStringLiteral("Ana Kova\u010devi\u0107"), QVariant(), 0.0f,
           0.0f, 0.0f, QVariant(), 0.0, 0.0f}}});
    // The quantities 2 - 1 + 1.5 + 3 add up to the 5.5 that the tests expect. The last line has
    // neither a date nor payment flags, and its article 202 is not in Artikal, which the import
    // accepts.
    source.add(
        {QStringLiteral("Stavke"),
         stavkeColumns,
         {line(7, 1, 1, QDate(2024, 3, 1), QStringLiteral("101"), 2.0f, 11.7f, QStringLiteral("1"),
               1),
          line(7, 2, 1, QDate(2024, 3, 1), QStringLiteral("101"), -1.0f, 11.7f, QStringLiteral("1"),
               1),
          line(8, 1, 1, QDate(2024, 3, 2), QStringLiteral("101"), 1.5f, 11.7f, QString(), 1),
          line(8, 2, 1, QVariant(), QStringLiteral("202"), 3.0f, 0.1f, QString(), QVariant())}});
    // A table the import does not take; its column is not listed among the skipped ones either.
    source.add({QStringLiteral("Kupci"), {QStringLiteral("Naziv")}, {{QStringLiteral("x")}}});
    return source;
}

// A null result comes out as 0, so a check against 0 does not tell an empty answer from a real
// zero.
int number(const QString &sql)
{
    return testdb::scalar(sql).toInt();
}

// The name goes into the statement as it is, so pass only fixed table names.
qint64 count(const QString &table)
{
    return testdb::scalar(u"SELECT COUNT(*) FROM " + table).toLongLong();
}

// One article and one line, enough for the database to count as used. The tests recognise this
// data by the code OLD and the document number 3.
void addExistingData()
{
    testdb::addArticle(QStringLiteral("OLD"), QStringLiteral("Staro"));
    testdb::exec(QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, Kolicina, "
                                "Odobren) VALUES (3, 4, 5, 'OLD', 1, '')"));
}

} // namespace

class TestMdbImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once, before the first init. Only the folder of the given path is used; the
    // file itself need not exist.
    void initTestCase()
    {
        // The disk under the SQLite file can be made to fail (diskFailsUnderTheImport).
        if (testdb::engine() == Engine::Sqlite)
            test::PowerCutVfs::install(
                QFileInfo(testdb::tempPath(QStringLiteral("zazo-test.ini"))).absolutePath());
    }

    // QTest calls this before each test and again before each data row, so none of them sees rows
    // left by another.
    void init() { testdb::openFresh(); }

    void importsValuesWithTheirTypes()
    {
        // Columns without a counterpart do not stop the import; they are named in the result as
        // table and column.
        const ImportResult result = importOldDatabase(shop(), prepareConnection());
        QCOMPARE(result.skippedColumns,
                 (QStringList{QStringLiteral("Artikal.ID"), QStringLiteral("Stavke.Napomena")}));

        RecordSet article = RecordSet::open(
            prepareConnection(), QStringLiteral("SELECT * FROM Artikal WHERE SifArt = '101'"));
        QCOMPARE(article.text(QStringLiteral("NazArt")),
                 QStringLiteral("\u010Cokolada \u0111umbir"));
        QCOMPARE(article.float4(QStringLiteral("CijenaSaPDV")), 11.7f);
        QCOMPARE(article.float8(QStringLiteral("Zaduzenje")), 100.5);
        RecordSet category = RecordSet::open(
            prepareConnection(), QStringLiteral("SELECT * FROM Artikal WHERE SifArt = '1'"));
        // Null must stay null here; article 101 above shows that a filled number in the same table
        // comes over as one.
        QVERIFY(category.isNull(QStringLiteral("Promet")));
        QVERIFY(category.isNull(QStringLiteral("JedMjere")));

        RecordSet printed =
            RecordSet::open(prepareConnection(),
                            QStringLiteral("SELECT * FROM Stavke WHERE BrDok = 7 AND BrBlok = 2"));
        QCOMPARE(printed.date(QStringLiteral("Datum")), QDate(2024, 3, 1));
        QCOMPARE(printed.time(QStringLiteral("Vrijeme")), QTime(9, 15, 30));
        QCOMPARE(printed.float4(QStringLiteral("Kolicina")), -1.0f);
        QCOMPARE(printed.float4(QStringLiteral("CijenaSaPDV")), -11.7f);
        QCOMPARE(printed.float8(QStringLiteral("StopaPDV")), 17.0);
        QCOMPARE(printed.int16(QStringLiteral("IznosGotovina")), 1);
        QCOMPARE(printed.text(QStringLiteral("Operater")),
                 QStringLiteral("Ana Kova\u010devi\u0107"));

        // An unprinted receipt keeps its empty payment flags and its missing date.
        RecordSet open =
            RecordSet::open(prepareConnection(),
                            QStringLiteral("SELECT * FROM Stavke WHERE BrDok = 8 AND BrBlok = 2"));
        QVERIFY(open.isNull(QStringLiteral("Datum")));
        QVERIFY(open.isNull(QStringLiteral("IznosGotovina")));
        QVERIFY(open.isNull(QStringLiteral("IznosVirman")));
        // Odobren was unset text in the source and must arrive as empty text, not as null: the
        // comparison Odobren = '' in highestDocumentAndItsStateComeOver would not find a null.
        QVERIFY(!open.isNull(QStringLiteral("Odobren")));
        QCOMPARE(open.text(QStringLiteral("Odobren")), QString());

        QCOMPARE(testdb::scalar(QStringLiteral("SELECT Naziv FROM Prodavac WHERE Sifra = '1'"))
                     .toString(),
                 QStringLiteral("Trgovina \u0160ljiva"));
    }

    void summaryComparesSourceAndDatabase()
    {
        const ImportResult result = importOldDatabase(shop(), prepareConnection());
        // The totals of the source and those of the database are held to the same numbers, so a
        // row lost on the way shows up in one of them.
        for (const ImportTotals &totals : {result.source, result.imported}) {
            QCOMPARE(totals.articles, 3);
            QCOMPARE(totals.lines, 4);
            QCOMPARE(totals.sellers, 1);
            QCOMPARE(totals.maxBrDok, 8);
            QCOMPARE(totals.maxBrBlok, 2);
            // The quantities can be added exactly in binary. The amounts, such as 11.7, cannot be
            // held exactly in a 4-byte float, so the check below allows a wider difference around
            // 29.55.
            QVERIFY(qAbs(totals.sumKolicina - 5.5) < 1e-9);
            QVERIFY(qAbs(totals.sumCijenaSaPDV - (2 * 11.7f - 11.7f + 1.5f * 11.7f + 3 * 0.1f)) <
                    1e-5);
        }
        QVERIFY(result.summary().contains(u"Najveci BrDok"));
        QVERIFY(result.summary().contains(u"Stavke.Napomena"));
    }

    // The till takes the highest document and whether it is closed from Stavke.
    void highestDocumentAndItsStateComeOver()
    {
        // Document 8 has the highest number and both its lines are not yet approved; document 7 is
        // closed, with both lines at '1'.
        importOldDatabase(shop(), prepareConnection());
        QCOMPARE(number(QStringLiteral("SELECT MAX(BrDok) FROM Stavke")), 8);
        QCOMPARE(number(QStringLiteral("SELECT MAX(BrBlok) FROM Stavke WHERE BrDok = 8")), 2);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Stavke WHERE BrDok = 8 AND "
                                       "Odobren = ''")),
                 2);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Stavke WHERE BrDok = 7 AND "
                                       "Odobren = '1'")),
                 2);
    }

    // More lines than one insert statement carries, so full and partial batches are both used.
    void manyLines()
    {
        MemorySource source = shop();
        QList<QVariantList> &rows = source.table(QStringLiteral("Stavke")).rows;
        rows.clear();
        // 300 receipts to a document, one line each: documents 1 to 3 are full and document 4 gets
        // the last 100. No key occurs twice.
        for (int i = 0; i < 1000; ++i)
            rows << line(1 + i / 300, 1 + i % 300, 1, QDate(2024, 1, 1), QStringLiteral("101"),
                         static_cast<float>(i % 7), 0.5f, QStringLiteral("1"), 1);
        const ImportResult result = importOldDatabase(source, prepareConnection());
        QCOMPARE(result.imported.lines, 1000);
        QCOMPARE(count(QStringLiteral("Stavke")), 1000);
        // Document 3, receipt 100 is the row with i = 600 + 99 = 699, and 699 % 7 is 6. A row out
        // of place between two batches would show here.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT Kolicina FROM Stavke WHERE BrDok = 3 AND "
                                               "BrBlok = 100"))
                     .toDouble(),
                 static_cast<double>(699 % 7));
        // Document 4 only reaches receipt 100, so 300 shows that the highest BrBlok is taken over
        // all documents and not just the last.
        QCOMPARE(result.imported.maxBrDok, 4);
        QCOMPARE(result.imported.maxBrBlok, 300);
    }

    void refusesDatabaseWithData()
    {
        // Without the replace argument, existing sale lines must stop the import before anything
        // changes.
        addExistingData();
        try {
            importOldDatabase(shop(), prepareConnection());
            QFAIL("a database with sale lines was overwritten");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::IntegrityViolation);
            // The message tells the user how many lines are in the way.
            QVERIFY(failure.description().contains(u"stavki: 1"));
        }
        QCOMPARE(count(QStringLiteral("Stavke")), 1);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT SifArt FROM Artikal")).toString(),
                 QStringLiteral("OLD"));
    }

    // The file read by the reader process (a stand-in serving a small shop): the rows come
    // over, with the progress told per table.
    void importsThroughTheReaderProcess()
    {
        // Must be set before the import, which starts the reader. It stays set for the rest of the
        // program, so the next test sets it again itself.
        qputenv("ZAZO_MDBREADER", ZAZO_FAKE_MDBREADER);
        QStringList told;
        const ImportResult result =
            importAccessFile(QStringLiteral("shop"), prepareConnection(), false,
                             [&](const QString &table, qint64 rows) {
                                 told << table + u' ' + QString::number(rows);
                             });
        QCOMPARE(result.imported.lines, 1500);
        QCOMPARE(count(QStringLiteral("Stavke")), 1500);
        // Each report carries a table and the rows done so far. The first comes with 0 as Prodavac
        // begins; the 1500 lines of Stavke are reported on the way at 1000 and once more at the
        // end.
        QCOMPARE(told.first(), QStringLiteral("Prodavac 0"));
        QVERIFY(told.contains(QStringLiteral("Stavke 1000")));
        QCOMPARE(told.last(), QStringLiteral("Stavke 1500"));
    }

    void failingReaderLeavesTheDatabaseAsItWas_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("cancelled");
        // Cancelled after 1000 lines were written, while the reader sends no more.
        QTest::newRow("cancelled in the middle of Stavke") << QStringLiteral("stall") << true;
        QTest::newRow("reader crashes") << QStringLiteral("crash") << false;
        QTest::newRow("row without all its values") << QStringLiteral("badrow") << false;
    }

    // The old data stays, replaced or not, and the reader is gone.
    void failingReaderLeavesTheDatabaseAsItWas()
    {
        QFETCH(QString, file);
        QFETCH(bool, cancelled);
        qputenv("ZAZO_MDBREADER", ZAZO_FAKE_MDBREADER);
        addExistingData();
        // The import gets a pointer to this flag and has to notice it even while it waits for a
        // reader that has gone quiet.
        std::atomic_bool cancel = false;
        // Sets the flag from within the import's own report, so by then 1000 lines have been
        // written and must be taken back.
        const auto progress = [&](const QString &table, qint64 rows) {
            if (table == u"Stavke" && rows == 1000)
                cancel = true;
        };
        // Cancelling is told apart from an error by its own exception type. Replacing is switched
        // on in both cases, so the old rows were due to be removed.
        if (cancelled)
            QVERIFY_THROWS_EXCEPTION(
                Cancelled, importAccessFile(file, prepareConnection(), true, progress, &cancel));
        else
            QVERIFY_THROWS_EXCEPTION(
                Failure, importAccessFile(file, prepareConnection(), true, progress, &cancel));
        // The old line and article are still there and no seller has come in, so neither the
        // removal nor the new rows lasted.
        QCOMPARE(count(QStringLiteral("Stavke")), 1);
        QCOMPARE(count(QStringLiteral("Prodavac")), 0);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT SifArt FROM Artikal")).toString(),
                 QStringLiteral("OLD"));
    }

    void replaceKeepsOldDataWhenTheImportFails()
    {
        addExistingData();
        MemorySource broken = shop();
        // 40000 does not fit into 2 bytes. It stands in the last line of Stavke, behind lines that
        // are good, so the import cannot fail on the first row it looks at.
        broken.set(QStringLiteral("Stavke"), 3, QStringLiteral("BrBlok"), 40000);
        QVERIFY_THROWS_EXCEPTION(Failure, importOldDatabase(broken, prepareConnection(), true));
        QCOMPARE(count(QStringLiteral("Stavke")), 1);
        QCOMPARE(count(QStringLiteral("Artikal")), 1);
        QCOMPARE(number(QStringLiteral("SELECT BrDok FROM Stavke")), 3);

        // The same call with a good source does replace: the article OLD is gone and only the
        // shop's rows are left.
        importOldDatabase(shop(), prepareConnection(), true);
        QCOMPARE(count(QStringLiteral("Stavke")), 4);
        QCOMPARE(count(QStringLiteral("Artikal")), 3);
        QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM Artikal WHERE SifArt = 'OLD'")), 0);
    }

    // Each row puts one value into the shop from shop(); row counts from 0 there, and code is the
    // failure the import must report.
    void valueThatDoesNotFit_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint32>("code");
        const QString stavke = QStringLiteral("Stavke");
        const QString artikal = QStringLiteral("Artikal");
        QTest::newRow("document number above 32767")
            << stavke << 2 << QStringLiteral("BrDok") << QVariant(40000) << FailureCode::Overflow;
        // 2 bytes hold -32768 to 32767, so this is the first number below the range.
        QTest::newRow("negative beyond 2 bytes") << stavke << 0 << QStringLiteral("BrStavka")
                                                 << QVariant(-32769) << FailureCode::Overflow;
        QTest::newRow("line number missing") << stavke << 1 << QStringLiteral("BrStavka")
                                             << QVariant() << FailureCode::InvalidUseOfNull;
        // A fraction must be refused, not cut down to 0.
        QTest::newRow("fraction in a flag") << stavke << 0 << QStringLiteral("IznosKartica")
                                            << QVariant(0.5) << FailureCode::TypeMismatch;
        QTest::newRow("text as quantity")
            << stavke << 3 << QStringLiteral("Kolicina") << QVariant(QStringLiteral("dva"))
            << FailureCode::TypeMismatch;
        // The largest 4-byte float is about 3.4e38. Without a check 1e39 would become infinity.
        QTest::newRow("quantity beyond a 4-byte float")
            << stavke << 3 << QStringLiteral("Kolicina") << QVariant(1e39) << FailureCode::Overflow;
        // Datum takes a date alone and Vrijeme a time alone. The part that does not belong must
        // not be dropped silently.
        QTest::newRow("date with a time")
            << stavke << 0 << QStringLiteral("Datum")
            << QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC))
            << FailureCode::TypeMismatch;
        QTest::newRow("time with a date")
            << stavke << 0 << QStringLiteral("Vrijeme")
            << QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC))
            << FailureCode::TypeMismatch;
        QTest::newRow("article without code") << artikal << 1 << QStringLiteral("SifArt")
                                              << QVariant() << FailureCode::InvalidUseOfNull;
        // Gives the third article the code 101 of the second.
        QTest::newRow("code repeated")
            << artikal << 2 << QStringLiteral("SifArt") << QVariant(QStringLiteral("101"))
            << FailureCode::DuplicateKey;
        // The second line becomes 7, 1, 1 like the first, so document, receipt and line number are
        // the same twice.
        QTest::newRow("line key repeated")
            << stavke << 1 << QStringLiteral("BrBlok") << QVariant(1) << FailureCode::DuplicateKey;
    }

    void valueThatDoesNotFit()
    {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(qint32, code);
        MemorySource source = shop();
        source.set(table, row, column, value);
        try {
            importOldDatabase(source, prepareConnection());
            QFAIL("the value was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
            // The message counts rows from 1: index 2 in Stavke gives "Tabela Stavke, red 3". It
            // must also name the column, so that the user can find the value in the old database.
            const QString place = u"Tabela " + table + u", red " + QString::number(row + 1);
            QVERIFY2(failure.description().startsWith(place), qPrintable(failure.description()));
            QVERIFY2(failure.description().contains(column), qPrintable(failure.description()));
        }
        // All three tables are empty, although the tables and rows without the bad value would
        // have fitted.
        QCOMPARE(count(QStringLiteral("Prodavac")), 0);
        QCOMPARE(count(QStringLiteral("Artikal")), 0);
        QCOMPARE(count(QStringLiteral("Stavke")), 0);
    }

    void missingTableOrColumn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column"); // empty: the whole table is missing
        QTest::newRow("no Prodavac") << QStringLiteral("Prodavac") << QString();
        QTest::newRow("no Stavke") << QStringLiteral("Stavke") << QString();
        QTest::newRow("no Kolicina") << QStringLiteral("Stavke") << QStringLiteral("Kolicina");
        QTest::newRow("no SifArt") << QStringLiteral("Artikal") << QStringLiteral("SifArt");
    }

    void missingTableOrColumn()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        MemorySource source = shop();
        if (column.isEmpty()) {
            source.remove(table);
        } else {
            MemorySource::Table &t = source.table(table);
            // The name and its value in each row go together; otherwise the values behind it would
            // slide under the wrong columns.
            const qsizetype index = t.columns.indexOf(column);
            t.columns.removeAt(index);
            for (QVariantList &row : t.rows)
                row.removeAt(index);
        }
        try {
            importOldDatabase(source, prepareConnection());
            QFAIL("the import went on");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::ItemNotFound);
            QVERIFY(failure.description().contains(table));
            // For a missing table the column is empty and this check passes by itself; the table's
            // name above is what counts then.
            QVERIFY(failure.description().contains(column));
        }
        QCOMPARE(count(QStringLiteral("Prodavac")), 0);
    }

    // The SQLite code is what the disk layer returns, and reported is what the import must make of
    // it: a full disk has its own code, while failed writes and syncs share DeviceIo. The
    // operation travels as an int, so its enum need not be registered with Qt.
    void diskFailsUnderTheImport_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint32>("reported");
        const int write = int(test::PowerCutVfs::Operation::Write);
        QTest::newRow("write fails") << write << SQLITE_IOERR_WRITE << FailureCode::DeviceIo;
        QTest::newRow("disk full") << write << SQLITE_FULL << FailureCode::DatabaseDiskFull;
        QTest::newRow("sync fails") << int(test::PowerCutVfs::Operation::Sync) << SQLITE_IOERR_FSYNC
                                    << FailureCode::DeviceIo;
    }

    // At every write and sync of the import in turn: the failure is the disk's, and the
    // database is left as it was; once the disk works the import goes through.
    void diskFailsUnderTheImport()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("the disk under the SQLite file");
        QFETCH(int, operation);
        QFETCH(int, code);
        QFETCH(qint32, reported);
        using test::PowerCutVfs;
        int failedPoints = 0;
        // point is the operation that fails, counted from 1. If the import makes 12 writes, points
        // 1 to 12 each fail it and 13 is never reached, so that import succeeds and ends the loop.
        for (int point = 1;; ++point) {
            // Ends the test should the import never get through.
            QVERIFY2(point < 200, "the import still writes after many writes");
            PowerCutVfs::injectFault(PowerCutVfs::Operation(operation), point, code);
            try {
                const ImportResult result = importOldDatabase(shop(), prepareConnection());
                // An import that succeeds although its fault struck has swallowed a disk error.
                QVERIFY(!PowerCutVfs::faultHappened());
                PowerCutVfs::clearFault();
                QCOMPARE(result.imported.lines, 4);
                break;
            } catch (const Failure &failure) {
                // Cleared first, so that the counts below read from a working disk. This does not
                // reset faultHappened, which the next check still asks.
                PowerCutVfs::clearFault();
                // A failure without the fault has some other cause, whose text is then shown.
                QVERIFY2(PowerCutVfs::faultHappened(), failure.what());
                QCOMPARE(failure.code(), reported);
                ++failedPoints;
            }
            // The next round needs the tables empty as well: it imports without replacing, and
            // would be refused if lines had stayed.
            QCOMPARE(count(QStringLiteral("Artikal")) + count(QStringLiteral("Stavke")) +
                         count(QStringLiteral("Prodavac")),
                     0);
        }
        // If no operation had ever failed, the loop would have ended at once and shown nothing.
        QVERIFY(failedPoints > 0);
    }

    void columnNamesMatchWithoutRegardToCase()
    {
        MemorySource source = shop();
        // Index 6 is Kolicina. Had the column not been recognised, the import would have failed as
        // it does for a missing one; the sum of 5.5 shows that its values came over too.
        source.table(QStringLiteral("Stavke")).columns[6] = QStringLiteral("KOLICINA");
        QCOMPARE(importOldDatabase(source, prepareConnection()).imported.sumKolicina, 5.5);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestMdbImport, QCoreApplication)
#include "tst_mdbimport.moc"
