/*
 * Runs RecordSet and the functions around it against a test database: moving through rows, reading
 * columns by name, binding values, writing through openTable and reusing kept statements. Qt Test
 * calls init() before each slot and each data row, so every case starts on a freshly opened
 * database. Rows are put in by addLine or testdb::addArticle, without RecordSet, and then read or
 * changed through prepareConnection(). Cases that must fail go through expectFailure, which
 * compares the failure code.
 */
#include "data/connection.h"
#include "data/failure.h"
#include "data/recordset.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QTest>

using namespace zazo;

class TestRecordSet : public QObject
{
    Q_OBJECT

private:
    // Runs the action and compares the code of the Failure it raises; other exceptions pass
    // through to the test framework. A mismatch returns only from this helper, so the calling slot
    // goes on, though it is already marked as failed.
    static void expectFailure(qint32 code, const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
            return;
        }
        QFAIL("no failure was raised");
    }

    // The three numbers together must be new in the table: databaseRefusals shows that a second
    // line with the same three is refused.
    static void addLine(int brdok, int brblok, int brstavka, const QString &code, float quantity)
    {
        testdb::exec(QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, "
                                    "Kolicina, Odobren) VALUES (?, ?, ?, ?, ?, '')"),
                     {brdok, brblok, brstavka, code, quantity});
    }

private Q_SLOTS:
    void init() { testdb::openFresh(); }

    void countIsExactAndSetStartsOnFirstRow()
    {
        addLine(1, 1, 1, QStringLiteral("A"), 1.0f);
        addLine(1, 2, 1, QStringLiteral("B"), 2.0f);
        addLine(2, 1, 1, QStringLiteral("C"), 3.0f);
        // Sorted downwards the rows come as C, B, A, the reverse of how they were added, so a set
        // that ignored the order would not start on C.
        RecordSet set = RecordSet::open(prepareConnection(),
                                        QStringLiteral("SELECT * FROM Stavke ORDER BY BrDok DESC, "
                                                       "BrBlok DESC"));
        QCOMPARE(set.recordCount(), 3);
        QVERIFY(!set.eof());
        // Column names are found whatever their case: sifart, SifArt and BRBLOK are all accepted.
        QCOMPARE(set.text(QStringLiteral("sifart")), QStringLiteral("C"));
        set.moveNext();
        QCOMPARE(set.int16(QStringLiteral("BRBLOK")), 2);
        set.moveLast();
        QCOMPARE(set.text(QStringLiteral("SifArt")), QStringLiteral("A"));
        // Stepping off the last row is allowed and leads to eof(). Reading there fails, but the
        // set isn't spent, since moveFirst() makes the first row current again.
        set.moveNext();
        QVERIFY(set.eof());
        expectFailure(FailureCode::NoCurrentRecord, [&] { set.value(QStringLiteral("SifArt")); });
        set.moveFirst();
        QCOMPARE(set.text(QStringLiteral("SifArt")), QStringLiteral("C"));
    }

    void emptySetFailsOnRead()
    {
        RecordSet set =
            RecordSet::open(prepareConnection(), QStringLiteral("SELECT * FROM Stavke"));
        QCOMPARE(set.recordCount(), 0);
        QVERIFY(set.eof());
        expectFailure(FailureCode::NoCurrentRecord, [&] { set.value(QStringLiteral("BrDok")); });
        // An empty set is at its end from the start, so there is no row to step off and moveNext()
        // fails, unlike the step from the last row above.
        expectFailure(FailureCode::NoCurrentRecord, [&] { set.moveNext(); });
    }

    void unknownColumnAndNull()
    {
        testdb::addArticle(QStringLiteral("X1"), QStringLiteral("Kifla"), {}, 0.3f, 17.0f,
                           std::nullopt);
        RecordSet set =
            RecordSet::open(prepareConnection(), QStringLiteral("SELECT * FROM Artikal"));
        expectFailure(FailureCode::ItemNotFound, [&] { set.value(QStringLiteral("nema")); });
        // The last argument of addArticle left this column null. Null isn't read as zero: float8()
        // raises a failure, so a caller who expects nulls has to ask isNull() first.
        QVERIFY(set.isNull(QStringLiteral("promet")));
        expectFailure(FailureCode::InvalidUseOfNull, [&] { set.float8(QStringLiteral("Promet")); });
        QCOMPARE(set.float4(QStringLiteral("CijenaSaPDV")), 0.3f);
    }

    void parametersAreNeverQueryText_data()
    {
        QTest::addColumn<QString>("code");
        // Pasted into the SQL, this apostrophe would end the string after the O, and the next row
        // would begin a statement of its own. As bound values both are just codes to look up.
        QTest::newRow("apostrophe") << QStringLiteral("O'Neil");
        QTest::newRow("comment") << QStringLiteral("x'; DROP TABLE Artikal; --");
        QTest::newRow("percent") << QStringLiteral("%");
        QTest::newRow("letters") << QStringLiteral("ČćŽšđ");
    }

    void parametersAreNeverQueryText()
    {
        QFETCH(QString, code);
        testdb::addArticle(code, QStringLiteral("Test"));
        RecordSet set = RecordSet::open(
            prepareConnection(), QStringLiteral("SELECT * FROM Artikal WHERE SifArt = ?"), {code});
        QCOMPARE(set.recordCount(), 1);
        QCOMPARE(set.text(QStringLiteral("SifArt")), code);
    }

    // The article is stored as K7 and sought as k7. The query uses a plain equals sign and does
    // nothing about case itself.
    void textComparesWithoutCase()
    {
        testdb::addArticle(QStringLiteral("K7"), QStringLiteral("Amra"));
        RecordSet set = RecordSet::open(prepareConnection(),
                                        QStringLiteral("SELECT * FROM Artikal WHERE SifArt = ?"),
                                        {QStringLiteral("k7")});
        QCOMPARE(set.recordCount(), 1);
        QCOMPARE(set.text(QStringLiteral("NazArt")), QStringLiteral("Amra"));
    }

    // The text has to match the number exactly as it would be written: 7 finds the line, while 07
    // and a 7 after a space don't, though both would convert to 7. Text that is no number, or too
    // large for the column, must give no rows and no failure.
    void numbersComparedAsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("same text") << QStringLiteral("7") << 1;
        QTest::newRow("leading zero") << QStringLiteral("07") << 0;
        QTest::newRow("spaces") << QStringLiteral(" 7") << 0;
        QTest::newRow("not a number") << QStringLiteral("x") << 0;
        QTest::newRow("beyond two bytes") << QStringLiteral("99999") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void numbersComparedAsText()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        addLine(7, 1, 1, QStringLiteral("A"), 1.0f);
        // The condition and its values come from two functions that belong together: the first
        // decides which placeholders the SQL has, the second fills them.
        RecordSet set =
            RecordSet::open(prepareConnection(),
                            u"SELECT * FROM Stavke WHERE " + dialect::numberEqualsText(u"BrDok"),
                            dialect::numberEqualsTextParams(text));
        QCOMPARE(set.recordCount(), rows);
    }

    void changeAddDeleteAreWrittenAtOnce()
    {
        addLine(1, 1, 1, QStringLiteral("A"), 1.0f);
        addLine(1, 1, 2, QStringLiteral("B"), 2.0f);
        const QString sql =
            QStringLiteral("SELECT * FROM Stavke WHERE BrDok = 1 ORDER BY BrStavka");
        // The table is named besides the query so that the set can write its changes back.
        RecordSet set = RecordSet::openTable(prepareConnection(), QStringLiteral("Stavke"), sql);
        set.setValue(QStringLiteral("kolicina"), 5.5f);
        set.update();
        // Asks the database with a separate query, since the set itself would show the new value
        // even if nothing had been written. 5.5 is exact in binary, so the comparison isn't
        // disturbed by rounding.
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT Kolicina FROM Stavke WHERE SifArt = 'A'"))
                     .toDouble(),
                 5.5);

        set.addNew();
        set.setValue(QStringLiteral("BrDok"), 1);
        set.setValue(QStringLiteral("BrBlok"), 1);
        set.setValue(QStringLiteral("BrStavka"), 3);
        set.setValue(QStringLiteral("SifArt"), QStringLiteral("C"));
        set.setValue(QStringLiteral("Datum"), QDate(2026, 12, 20));
        set.setValue(QStringLiteral("Vrijeme"), QTime(9, 5, 7));
        set.update();
        // After addNew() and update() the new row belongs to the set and is the current one: the
        // count goes from two to three, and the code read is C instead of A.
        QCOMPARE(set.recordCount(), 3);
        QCOMPARE(set.text(QStringLiteral("SifArt")), QStringLiteral("C"));

        // A second set reads the row from the database, so the date and time are checked as stored
        // and not as they were handed to the first set.
        RecordSet check = RecordSet::open(
            prepareConnection(), QStringLiteral("SELECT * FROM Stavke WHERE SifArt = 'C'"));
        QCOMPARE(check.date(QStringLiteral("Datum")), QDate(2026, 12, 20));
        QCOMPARE(check.time(QStringLiteral("Vrijeme")), QTime(9, 5, 7));

        // Deleting walks on like the classic cursor: delete, move next, delete.
        set.moveFirst();
        // deleteCurrent() must leave the position where the deleted row was, so that moveNext()
        // leads to the row after it. If deleting moved on by itself, this loop would skip every
        // second row and the counts below would not be zero.
        while (!set.eof()) {
            set.deleteCurrent();
            set.moveNext();
        }
        QCOMPARE(set.recordCount(), 0);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT COUNT(*) FROM Stavke")).toInt(), 0);
    }

    void updateOfRowDeletedElsewhere()
    {
        addLine(1, 1, 1, QStringLiteral("A"), 1.0f);
        RecordSet set = RecordSet::openTable(prepareConnection(), QStringLiteral("Stavke"),
                                             QStringLiteral("SELECT * FROM Stavke"));
        // The row disappears behind the set's back, and the set still holds it. update() then
        // finds nothing to change and must say so, or the change would be lost unnoticed.
        testdb::exec(QStringLiteral("DELETE FROM Stavke"));
        set.setValue(QStringLiteral("Kolicina"), 2.0f);
        expectFailure(FailureCode::RowNoLongerFound, [&] { set.update(); });
    }

    // A statement kept prepared on its connection reads what was written since its last run,
    // by this connection or another, and serves again after its connection was opened anew
    // or lost: the server forgets prepared statements with the session.
    void keptStatementsFollowTheDatabase_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("another connection writes") << QStringLiteral("other writer");
        QTest::newRow("connection opened again") << QStringLiteral("reopened");
        QTest::newRow("server ended the session") << QStringLiteral("session ended");
    }

    void keptStatementsFollowTheDatabase()
    {
        QFETCH(QString, between);
        const QString count = QStringLiteral("SELECT COUNT(*) AS n FROM Stavke WHERE SifArt = ?");
        const QString correct = QStringLiteral("UPDATE Stavke SET Kolicina = ? WHERE SifArt = ?");
        addLine(1, 1, 1, QStringLiteral("A"), 1.0f);
        // Two runs, so that the second one uses the statement the first left prepared.
        for (int run = 0; run < 2; ++run)
            QCOMPARE(RecordSet::openKept(prepareConnection(), count, {QStringLiteral("A")})
                         .int16(QStringLiteral("n")),
                     1);
        // executeKept returns the number of rows changed: one here, two after the second line has
        // been added.
        QCOMPARE(executeKept(prepareConnection(), correct, {2.0, QStringLiteral("A")}), 1);

        if (between == u"other writer") {
            {
                // The inner block destroys this handle before the connection is closed, because Qt
                // expects no QSqlDatabase copy to be in use when its connection is removed.
                const QSqlDatabase other =
                    Connection::openAlongside(testdb::settings(), QStringLiteral("other"));
                execute(other,
                        QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka, SifArt, "
                                       "Kolicina, Odobren) VALUES (1, 1, 2, 'A', 1, '')"));
            }
            Connection::close(QStringLiteral("other"));
        } else if (between == u"reopened") {
            // Nothing is said to the kept statements here; they have to notice by themselves that
            // the connection they were prepared on is gone.
            Connection::close();
            Connection::open(testdb::settings());
            addLine(1, 1, 2, QStringLiteral("A"), 1.0f);
        } else {
            if (testdb::engine() != Engine::Postgres)
                QSKIP("a server's session: PostgreSQL only");
            // Gives the server process behind the test's own connection. A second connection then
            // ends that process, as a restart of the server would.
            const QVariant session = testdb::scalar(QStringLiteral("SELECT pg_backend_pid()"));
            {
                const QSqlDatabase other =
                    Connection::openAlongside(testdb::settings(), QStringLiteral("other"));
                RecordSet::open(other, QStringLiteral("SELECT pg_terminate_backend(?)"), {session});
            }
            Connection::close(QStringLiteral("other"));
            // The till learns of the lost session from its next statement, which fails.
            expectFailure(FailureCode::CannotOpenDatabase, [&] {
                RecordSet::openKept(prepareConnection(), count, {QStringLiteral("A")});
            });
            // One failure is all the lost session may cost: this insert and both kept statements
            // below must work again.
            addLine(1, 1, 2, QStringLiteral("A"), 1.0f);
        }

        // Each branch added a second line for A, so an outdated result would still give 1. The
        // update then sets both quantities to 3, which makes the sum 6.
        QCOMPARE(RecordSet::openKept(prepareConnection(), count, {QStringLiteral("A")})
                     .int16(QStringLiteral("n")),
                 2);
        QCOMPARE(executeKept(prepareConnection(), correct, {3.0, QStringLiteral("A")}), 2);
        QCOMPARE(testdb::scalar(QStringLiteral("SELECT SUM(Kolicina) FROM Stavke")).toDouble(),
                 6.0);
    }

    void databaseRefusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::newRow("duplicate code, other case")
            << QStringLiteral("INSERT INTO Artikal (SifArt, SifArtKljuc) VALUES ('abc', 'abc')")
            << int(FailureCode::DuplicateKey);
        QTest::newRow("duplicate line key")
            << QStringLiteral("INSERT INTO Stavke (BrDok, BrBlok, BrStavka) VALUES (1, 1, 1)")
            << int(FailureCode::IntegrityViolation);
        QTest::newRow("broken query")
            << QStringLiteral("SELECT nothing FROM nowhere") << int(FailureCode::CommandFailed);
    }

    void databaseRefusals()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        testdb::addArticle(QStringLiteral("ABC"), QStringLiteral("Prvi"));
        addLine(1, 1, 1, QStringLiteral("ABC"), 1.0f);
        expectFailure(code, [&] { execute(prepareConnection(), sql); });
    }

    void conversionsBeforeWriting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("failure");
        QTest::newRow("plain") << QStringLiteral("7") << 7 << 0;
        // The target is a signed two-byte number, so 32767 is the last value taken and 32768 must
        // fail instead of wrapping round to a negative one.
        QTest::newRow("highest") << QStringLiteral("32767") << 32767 << 0;
        QTest::newRow("overflow") << QStringLiteral("32768") << 0 << int(FailureCode::Overflow);
        // A half goes to the even neighbour, so 2,5 gives 2 and not 3.
        QTest::newRow("half to even") << QStringLiteral("2,5") << 2 << 0;
        QTest::newRow("letters") << QStringLiteral("x") << 0 << int(FailureCode::TypeMismatch);
        // Empty text is refused like letters are; it doesn't count as zero.
        QTest::newRow("empty") << QString() << 0 << int(FailureCode::TypeMismatch);
    }

    void conversionsBeforeWriting()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(int, failure);
        // A failure of 0 marks the rows that must convert. In the others the expected number is
        // only a filler and isn't looked at.
        if (failure) {
            expectFailure(failure, [&] { textToInt16(text); });
            return;
        }
        QCOMPARE(int(textToInt16(text)), expected);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestRecordSet, QCoreApplication)

#include "tst_recordset.moc"
