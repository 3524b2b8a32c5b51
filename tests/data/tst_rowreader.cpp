/*
 * Runs the same SQL through QSqlQuery and through RowReader and demands the same outcome of both:
 * value, type, Null and failure code. Rows with ascending numbers then show that reading in
 * batches loses, repeats and swaps nothing, even with other statements run in between. The test
 * methods share one database and its table Stavke, which init() refills with two known lines
 * before each data row; cases rely on those lines, and a method needing other rows clears them
 * first. The QSqlQuery side serves as the yardstick, so most cases state no expected value of
 * their own.
 */
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "data/rowreader.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTime>

#include <array>
#include <functional>

using namespace zazo;

class TestRowReader : public QObject
{
    Q_OBJECT

private:
    // The failure code the action raises; 0 when it raises none.
    static qint32 failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Failure &failure) {
            // Only a Failure becomes a code; any other exception passes through and fails the
            // test.
            return failure.code();
        }
        return 0;
    }

    // The value as QSqlQuery gives it, and as the reader gives it.
    static void compareWithQtSql(const QString &sql, const QVariantList &params)
    {
        QSqlQuery query = forwardQuery(prepareConnection(), sql, params);
        QVERIFY(query.next());
        const QVariant expected = query.value(0);
        // The expected value is already held in a QVariant, so the query can give up its result
        // before the reader runs the same statement.
        query.finish();
        RowReader reader(prepareConnection(), sql, params);
        QVERIFY(reader.next());
        const QVariant read = reader.value(0);
        QCOMPARE(reader.isNull(0), expected.isNull());
        // Types are compared apart from values because QVariant's equality converts between
        // numbers: an int 7 equals a qlonglong 7.
        QCOMPARE(read.metaType(), expected.metaType());
        QCOMPARE(read.isNull(), expected.isNull());
        QCOMPARE(read, expected);
        // Read in one pass with others: the same value, or left to value().
        const std::array columns{0, 0};
        // The one column is asked for twice, so a column repeated in a single pass must fill both
        // cells.
        std::array<RowReader::Cell, 2> cells;
        reader.read(columns, cells);
        for (const RowReader::Cell &cell : cells) {
            switch (cell.kind) {
            case RowReader::Cell::Kind::Other:
                // Leaving a value to value() is allowed here, for a Null or an integer for
                // example; this also skips the Null check after the switch.
                continue;
            case RowReader::Cell::Kind::LongLong:
                // A LongLong cell is right only where QSqlQuery gives a qlonglong. A value it
                // gives as int has to come as Other.
                QCOMPARE(QVariant(cell.longLong).metaType(), expected.metaType());
                QCOMPARE(QVariant(cell.longLong), expected);
                break;
            case RowReader::Cell::Kind::Double:
                QCOMPARE(QVariant(cell.number).metaType(), expected.metaType());
                QCOMPARE(QVariant(cell.number), expected);
                break;
            case RowReader::Cell::Kind::Text:
                QCOMPARE(expected.metaType(), QMetaType::fromType<QString>());
                QCOMPARE(QString::fromUtf8(cell.text), expected.toString());
                break;
            }
            // Only typed cells get here, and they have no way to say Null, so a Null must have
            // come as Other.
            QVERIFY(!expected.isNull());
        }
        // Texts and doubles, the most of what a report reads, are never left to value().
        const bool text = !expected.isNull() && expected.typeId() == QMetaType::QString;
        const bool number = !expected.isNull() && expected.typeId() == QMetaType::Double;
        for (const RowReader::Cell &cell : cells) {
            // Checked both ways: a text must come as Text, and a date, a count or a Null must not.
            QCOMPARE(cell.kind == RowReader::Cell::Kind::Text, text);
            QCOMPARE(cell.kind == RowReader::Cell::Kind::Double, number);
        }
        if (text)
            QCOMPARE(reader.text(0), expected.toString().toUtf8());
        // The statement picks a single line by its BrStavka, so a second row would be a fault of
        // the reader.
        QVERIFY(!reader.next());
    }

private Q_SLOTS:
    // One database for the whole test: a fresh PostgreSQL database takes a second, and the
    // cases change nothing but the lines.
    void initTestCase() { testdb::openFresh(); }

    void init()
    {
        testdb::exec(QStringLiteral("DELETE FROM Stavke"));
        // The values are chosen to be awkward: 1.1 has no exact binary form, so a 4-byte float
        // widened to a double reads 1.10000002; Č and ž take two bytes each in UTF-8; and the
        // empty Operater must stay distinct from Null.
        testdb::exec(QStringLiteral(
            "INSERT INTO Stavke (BrDok, BrBlok, BrStavka, Datum, Vrijeme, SifArt, Kolicina, "
            "CijenaJed, StopaPDV, Operater) VALUES (7, 1, 1, '2026-03-09', '14:05:33', "
            "'Čaj-ž 1', 1.1, 0.3, 17.5, '')"));
        testdb::exec(QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka) "
                                    "VALUES (7, 1, 2)"));
    }

    // Every type a report reads, and the Null of each, as QSqlQuery reads them.
    void valuesAsQtSqlReadsThem_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("line");
        QTest::addColumn<QVariantList>("params");
        const auto row = [](const char *name, const char *expression, int line = 1,
                            const QVariantList &params = {}) {
            QTest::newRow(name) << QString::fromLatin1(expression) << line << params;
        };
        row("2-byte integer", "BrDok");
        row("4-byte float", "Kolicina");
        row("4-byte float read exactly", "CijenaJed");
        row("8-byte float", "StopaPDV");
        row("text", "SifArt");
        row("empty text", "Operater");
        row("date", "Datum");
        row("time of day", "Vrijeme");
        row("text Null", "SifArt", 2);
        row("2-byte integer Null", "IznosKartica", 2);
        row("4-byte float Null", "Kolicina", 2);
        row("8-byte float Null", "StopaPDV", 2);
        row("date Null", "Datum", 2);
        row("time Null", "Vrijeme", 2);
        // 7 * 3000000000 is 21000000000, far beyond the 2147483647 a 4-byte integer holds.
        row("8-byte integer", "CAST(BrDok AS BIGINT) * 3000000000");
        row("negative 8-byte integer", "CAST(BrDok AS BIGINT) * -3000000000");
        row("4-byte integer", "CAST(BrDok AS INTEGER) * 100000");
        // OVER () makes these window functions, computed after WHERE, so they see one line: the
        // sum is 1.1, the average 7 and the count 1.
        row("sum of floats", "SUM(Kolicina) OVER ()");
        row("average", "AVG(BrDok) OVER ()");
        row("count", "COUNT(*) OVER ()");
        row("comparison", "BrDok > 5");
        row("float as read", "CAST(CAST(Kolicina AS TEXT) AS DOUBLE PRECISION)");
        row("bound whole number", "BrDok + ?", 1, {5});
        row("bound fraction", "Kolicina * ?", 1, {2.5});
        row("bound text", "SifArt || ?", 1, {QStringLiteral("-ćevap")});
        row("bound date", "CASE WHEN Datum = ? THEN 1 ELSE 0 END", 1, {QDate(2026, 3, 9)});
        row("bound Null", "COALESCE(?, SifArt)", 1, {QVariant()});
    }

    void valuesAsQtSqlReadsThem()
    {
        QFETCH(QString, expression);
        QFETCH(int, line);
        QFETCH(QVariantList, params);
        params << line;
        compareWithQtSql(u"SELECT " + expression + u" FROM Stavke WHERE BrStavka = ?", params);
    }

    // Rows read in batches, inside a transaction or not, the next batch asked for ahead or
    // not, come all and in order, and the connection serves other statements between them:
    // any statement while no batch is on its way, other readers' while one is. A reader left
    // with its next batch on the way leaves the connection serving.
    void everyRowInOrder_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("ahead");
        for (const int rows : {0, 256, 1500}) {
            for (const bool inTransaction : {false, true}) {
                for (const bool ahead : {false, true})
                    QTest::addRow("%d rows%s%s", rows, inTransaction ? " in a transaction" : "",
                                  ahead ? ", batches ahead" : "")
                        << rows << inTransaction << ahead;
            }
        }
    }

    void everyRowInOrder()
    {
        QFETCH(int, rows);
        QFETCH(bool, inTransaction);
        QFETCH(bool, ahead);
        testdb::exec(QStringLiteral("DELETE FROM Stavke"));
        // The recursion yields 1 even when no rows are wanted; the outer WHERE i <= 0 then drops
        // it and leaves the table empty. BrDok runs from 1 to rows without gaps.
        testdb::exec(QStringLiteral("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i < ?) INSERT INTO Stavke (BrDok, BrBlok, "
                                    "BrStavka) SELECT i, 1, 1 FROM n WHERE i <= ?"),
                     {std::max(rows, 1), rows});
        QSqlDatabase db = prepareConnection();
        if (inTransaction)
            QVERIFY(db.transaction());
        const QString sql = QStringLiteral("SELECT BrDok FROM Stavke ORDER BY BrDok");
        const RowReader::Rows kind = ahead ? RowReader::Rows::Ahead : RowReader::Rows::Many;
        int read = 0;
        {
            RowReader reader(db, sql, {}, kind);
            QCOMPARE(reader.columnCount(), 1);
            while (reader.next()) {
                ++read;
                // The n-th row holds n, so a row skipped, repeated or out of place fails at once.
                QCOMPARE(reader.value(0).toInt(), read);
                // The value asked for changes each time, so an answer left from an earlier
                // statement cannot pass.
                if (read % 100 == 0)
                    QCOMPARE(ahead ? readerScalar(db, read) : forwardQueryScalar(db, read), read);
                // Reached at rows 700 and 1400, so only in the cases of 1500 rows: a second reader
                // goes through the whole table while the first is midway.
                if (ahead && read % 700 == 0) {
                    RowReader all(db, sql);
                    int inner = 0;
                    while (all.next())
                        QCOMPARE(all.value(0).toInt(), ++inner);
                    QCOMPARE(inner, rows);
                }
            }
        }
        {
            // With 1500 rows the reader is destroyed after 300 with the rest unread; with 256 or
            // none, next() ends the loop first.
            RowReader left(db, sql, {}, kind);
            for (int i = 0; i < 300 && left.next(); ++i)
                left.value(0);
        }
        QCOMPARE(forwardQueryScalar(db, 7), 7);
        if (inTransaction)
            QVERIFY(db.rollback());
        // Rows missing at the end show only here, as the checks in the loop pass for however many
        // rows did come.
        QCOMPARE(read, rows);
    }

    // A failing statement, one failing while its rows are read, and a lost server are
    // reported as QSqlQuery's failure would be; the connection serves again after.
    void failuresAsQtSqlReportsThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("no such column") << QStringLiteral("SELECT NoSuchColumn FROM Stavke");
        // Both lines have BrDok 7, so PostgreSQL divides by zero. SQLite gives Null for that, so
        // there abs() is given the smallest 8-byte integer, which has no positive counterpart and
        // overflows. Both statements are valid and fail only when run.
        QTest::newRow("fails while read")
            << (testdb::engine() == Engine::Postgres
                    ? QStringLiteral("SELECT 1 / (BrDok - 7) FROM Stavke")
                    : QStringLiteral(
                          "SELECT abs(-9223372036854775807 - 1 + (BrDok - 7)) FROM Stavke"));
        QTest::newRow("lost server") << QString();
    }

    void failuresAsQtSqlReportsThem()
    {
        QFETCH(QString, sql);
        const QSqlDatabase db = prepareConnection();
        // The reader is made inside the lambda, so a failure on opening is caught as well as one
        // in next().
        const auto read = [&] {
            RowReader reader(db, sql.isEmpty() ? QStringLiteral("SELECT BrDok FROM Stavke") : sql);
            while (reader.next())
                reader.value(0);
        };
        if (sql.isEmpty()) {
            if (testdb::engine() != Engine::Postgres)
                QSKIP("a server's session: PostgreSQL only");
            // pg_backend_pid() names the process of the session that asks, so it must not be asked
            // over the other connection.
            const QVariant session = testdb::scalar(QStringLiteral("SELECT pg_backend_pid()"));
            {
                // The handle lives only in this block: Qt wants no handle left when a connection
                // is removed.
                const QSqlDatabase other =
                    Connection::openAlongside(testdb::settings(), QStringLiteral("other"));
                RecordSet::open(other, QStringLiteral("SELECT pg_terminate_backend(?)"), {session});
            }
            Connection::close(QStringLiteral("other"));
            QCOMPARE(failureOf(read), FailureCode::CannotOpenDatabase);
        } else {
            const qint32 expected = failureOf([&] {
                QSqlQuery query = forwardQuery(db, sql);
                while (query.next())
                    query.value(0);
                // next() returns false at the end of the rows and on an error alike; only
                // lastError() tells them apart.
                if (query.lastError().isValid())
                    throw dialect::failureFrom(query.lastError(), testdb::engine());
            });
            // Without this, two statements that both succeed would agree on 0 and prove nothing.
            QVERIFY(expected != 0);
            QCOMPARE(failureOf(read), expected);
        }
        RowReader again(prepareConnection(), QStringLiteral("SELECT COUNT(*) FROM Stavke"));
        QVERIFY(again.next());
        // The two lines written by init() are still there.
        QCOMPARE(again.value(0).toInt(), 2);
    }

private:
    // Gives -1 when no row comes, which no caller asks for, so a missing row cannot pass as the
    // value.
    static int readerScalar(const QSqlDatabase &db, int value)
    {
        RowReader reader(db, QStringLiteral("SELECT ?"), {value}, RowReader::Rows::Few);
        return reader.next() ? reader.value(0).toInt() : -1;
    }

    static int forwardQueryScalar(const QSqlDatabase &db, int value)
    {
        QSqlQuery query = forwardQuery(db, QStringLiteral("SELECT ?"), {value});
        return query.next() ? query.value(0).toInt() : -1;
    }
};

// The class with Q_OBJECT is declared in a .cpp, so moc's output has to be included after it.
ZAZO_DATABASE_TEST_MAIN(TestRowReader, QCoreApplication)
#include "tst_rowreader.moc"
