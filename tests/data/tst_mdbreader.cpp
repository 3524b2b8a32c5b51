/*
 * Checks how MdbReader reads sample Jet 3 and Jet 4 databases: format name, tables, columns, row
 * counts, typed cell values and the refusal of damaged files. Functions ending in _data build rows
 * of input and expected results, and Qt Test runs the function of the same name once for each row.
 * The samples are only read; a test that needs other bytes writes a changed copy into a temporary
 * directory that goes away with the test. Refusals are expected as a thrown Failure, whose code
 * and text are then compared. The tests share no state, so they can run in any order.
 */
#include "data/failure.h"
#include "data/mdbreader.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using zazo::Failure;
using zazo::MdbReader;
namespace FailureCode = zazo::FailureCode;

// The expected values are those mdbtools' own mdb-export prints for the same files.
class TestMdbReader : public QObject
{
    Q_OBJECT

private:
    // ZAZO_MDB_SAMPLES has to be a string literal, since it is joined to the slash at compile
    // time.
    static QString sample(const QString &name)
    {
        return QStringLiteral(ZAZO_MDB_SAMPLES "/") + name;
    }

    // Opens a reader of its own on every call and gathers the callback's rows in the order they
    // arrive, so that tests can address a cell as at(row).at(column), both counted from 0. A
    // Failure from the reader passes through to the caller.
    static QList<QVariantList> rowsOf(const QString &file, const QString &table)
    {
        const MdbReader reader(sample(file));
        QList<QVariantList> rows;
        reader.readRows(table, [&](const QVariantList &row) { rows << row; });
        return rows;
    }

private Q_SLOTS:
    void formatAndTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("tables");
        // The lists are compared element by element, so the order of the tables counts too. It is
        // not alphabetical: Shippers comes before Categories.
        QTest::newRow("Jet 4") << QStringLiteral("DateTestDatabase.mdb") << QStringLiteral("Jet 4")
                               << QStringList{QStringLiteral("DateTest")};
        QTest::newRow("Jet 3") << QStringLiteral("nwind.mdb") << QStringLiteral("Jet 3")
                               << QStringList{
                                      QStringLiteral("Order Details"), QStringLiteral("Orders"),
                                      QStringLiteral("Products"),      QStringLiteral("Shippers"),
                                      QStringLiteral("Categories"),    QStringLiteral("Customers"),
                                      QStringLiteral("Employees"),     QStringLiteral("Suppliers"),
                                      QStringLiteral("Ums\u00e4tze")};
    }

    void formatAndTables()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QStringList, tables);
        const MdbReader reader(sample(file));
        QCOMPARE(reader.formatName(), format);
        QCOMPARE(reader.tables(), tables);
    }

    void columns()
    {
        const MdbReader reader(sample(QStringLiteral("nwind.mdb")));
        // The name is given in lower case on purpose: the lookup has to find "Order Details"
        // whatever the case.
        const QList<MdbReader::Column> columns = reader.columns(QStringLiteral("order details"));
        // The size has to be settled first, because the loop below uses the index of a column to
        // reach into the five expected types. QCOMPARE leaves the function on a mismatch, so the
        // loop never runs past them.
        QCOMPARE(columns.size(), 5);
        const QList<MdbReader::Type> types{MdbReader::Type::Int32, MdbReader::Type::Int32,
                                           MdbReader::Type::Currency, MdbReader::Type::Int16,
                                           MdbReader::Type::Float4};
        for (qsizetype i = 0; i < columns.size(); ++i)
            QCOMPARE(columns[i].type, types[i]);
        QCOMPARE(reader.columnNames(QStringLiteral("Order Details")),
                 (QStringList{QStringLiteral("OrderID"), QStringLiteral("ProductID"),
                              QStringLiteral("UnitPrice"), QStringLiteral("Quantity"),
                              QStringLiteral("Discount")}));
        const MdbReader jet4(sample(QStringLiteral("DateTestDatabase.mdb")));
        // Positions count from 0, so at(3) is the fourth column of DateTest.
        QCOMPARE(jet4.columns(QStringLiteral("DateTest")).at(3).type, MdbReader::Type::DateTime);
        QCOMPARE(jet4.columns(QStringLiteral("DateTest")).at(4).type, MdbReader::Type::Memo);
        QCOMPARE(reader.columns(QStringLiteral("Employees")).at(14).type, MdbReader::Type::Ole);
    }

    void rowCount_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        QTest::newRow("DateTest") << QStringLiteral("DateTestDatabase.mdb")
                                  << QStringLiteral("DateTest") << 6;
        QTest::newRow("Products") << QStringLiteral("nwind.mdb") << QStringLiteral("Products")
                                  << 77;
        // At 2155 rows this count comes out right only if reading goes on from one data page to
        // the next without skipping or repeating any.
        QTest::newRow("Order Details spans many pages")
            << QStringLiteral("nwind.mdb") << QStringLiteral("Order Details") << 2155;
        QTest::newRow("non-ASCII table name")
            << QStringLiteral("nwind.mdb") << QStringLiteral("Ums\u00e4tze") << 830;
        QTest::newRow("memo and OLE columns")
            << QStringLiteral("nwind.mdb") << QStringLiteral("Employees") << 9;
    }

    // Counts the rows actually handed to the callback, so a row that is dropped or delivered twice
    // shows up here.
    void rowCount()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(int, rows);
        QCOMPARE(rowsOf(file, table).size(), rows);
    }

    // Each line names a file, a table, a row and a column, both counted from 0, and the value
    // expected there. The values are wrapped in QVariant explicitly because Qt Test wants the
    // streamed type to be exactly that of the column.
    void values_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        const QString dates = QStringLiteral("DateTestDatabase.mdb");
        const QString dateTest = QStringLiteral("DateTest");
        const QString nwind = QStringLiteral("nwind.mdb");
        QTest::newRow("long integer") << dates << dateTest << 0 << 0 << QVariant(1);
        // A day count without a fraction has to become a QDate, not a QDateTime at midnight; the
        // type check in values() tells the two apart.
        QTest::newRow("date without time")
            << dates << dateTest << 0 << 1 << QVariant(QDate(2021, 12, 2));
        // mdb-export prints years it cannot format as "1900-01-00"; these follow from the
        // stored day counts.
        QTest::newRow("year 9999") << dates << dateTest << 1 << 2 << QVariant(QDate(9999, 1, 1));
        // Day 0 is 30 December 1899, so this date is stored as a negative count: 363 days back to
        // 1 January 1899 and 365 more make -728. The 1 January 1900 of the next line is day 2.
        QTest::newRow("before 1899") << dates << dateTest << 2 << 1 << QVariant(QDate(1898, 1, 1));
        QTest::newRow("1900") << dates << dateTest << 2 << 3 << QVariant(QDate(1900, 1, 1));
        QTest::newRow("before 1000") << dates << dateTest << 3 << 1 << QVariant(QDate(632, 1, 1));
        // The doubled backslashes stand for single ones in the text: this field holds the
        // characters \r\n spelled out, while the next line expects a real carriage return and line
        // feed. Together they show that the reader neither escapes nor unescapes text.
        QTest::newRow("memo") << dates << dateTest << 4 << 4
                              << QVariant(QStringLiteral("Escaped new line \\r\\n in field"));
        QTest::newRow("memo with line break")
            << dates << dateTest << 5 << 4 << QVariant(QStringLiteral("New line\r\nin field"));
        QTest::newRow("short text")
            << dates << dateTest << 1 << 5 << QVariant(QStringLiteral("Year 1999"));
        QTest::newRow("Jet 3 text")
            << nwind << QStringLiteral("Products") << 0 << 1 << QVariant(QStringLiteral("Chai"));
        // Currency is expected as a double. The integer below comes as an int although its column
        // is Int16, and the single as a float, so each literal's C++ type matters as much as its
        // number.
        QTest::newRow("currency") << nwind << QStringLiteral("Order Details") << 1 << 2
                                  << QVariant(9.8);
        QTest::newRow("integer") << nwind << QStringLiteral("Order Details") << 1 << 3
                                 << QVariant(10);
        QTest::newRow("single") << nwind << QStringLiteral("Order Details") << 6 << 4
                                << QVariant(0.15f);
        // A stored zero has to stay a float that is not null. The same holds for the false of the
        // yes/no column below.
        QTest::newRow("single zero")
            << nwind << QStringLiteral("Order Details") << 0 << 4 << QVariant(0.0f);
        QTest::newRow("yes/no") << nwind << QStringLiteral("Products") << 0 << 9 << QVariant(false);
        QTest::newRow("accented letters") << nwind << QStringLiteral("Customers") << 1 << 5
                                          << QVariant(QStringLiteral("M\u00e9xico D.F."));
        QTest::newRow("Nordic letters") << nwind << QStringLiteral("Customers") << 4 << 5
                                        << QVariant(QStringLiteral("Lule\u00e5"));
        // An empty QVariant has no type, so a null text must arrive as just that. A QVariant
        // holding an empty or null QString would fail the type check.
        QTest::newRow("null text") << nwind << QStringLiteral("Customers") << 0 << 6 << QVariant();
        QTest::newRow("Jet 3 date")
            << nwind << QStringLiteral("Employees") << 0 << 5 << QVariant(QDate(1948, 12, 8));
        QTest::newRow("row of the non-ASCII table")
            << nwind << QStringLiteral("Ums\u00e4tze") << 0 << 9
            << QVariant(QStringLiteral("Carrera 52 con Ave. Bol\u00edvar #65-98 Llano Largo"));
    }

    void values()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        const QVariant actual = rowsOf(file, table).at(row).at(column);
        // The type is compared first because QVariant's own equality converts between numeric
        // types: an int 10 equals a double 10.0, so a changed type would otherwise go unnoticed.
        QCOMPARE(actual.typeId(), expected.typeId());
        QCOMPARE(actual.isNull(), expected.isNull());
        QCOMPARE(actual, expected);
    }

    // Calls the conversion directly with day counts. The result type depends on the value: a
    // fraction of day 0 gives a QTime, a whole day a QDate, and a day with a fraction a QDateTime
    // in UTC.
    void dateTimeValue_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QVariant>("expected");
        // Zero could also be read as the date 30 December 1899; it has to come out as a time.
        QTest::newRow("zero date is midnight") << 0.0 << QVariant(QTime(0, 0));
        QTest::newRow("time of day") << 0.5 << QVariant(QTime(12, 0));
        // The sum is 33330 seconds, and 33330 / 86400 has no exact binary form. Without rounding
        // the result could fall just short of 9:15:30.
        QTest::newRow("rounded to the millisecond")
            << (9 * 3600 + 15 * 60 + 30) / 86400.0 << QVariant(QTime(9, 15, 30));
        QTest::newRow("date") << 45352.0 << QVariant(QDate(2024, 3, 1));
        QTest::newRow("date and time")
            << 45352.25 << QVariant(QDateTime(QDate(2024, 3, 1), QTime(6, 0), Qt::UTC));
        // Before the zero date the fraction still counts forward from midnight.
        QTest::newRow("before the zero date")
            << -1.25 << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
        // The missing 0.0000000001 day is about 9 microseconds, less than half a millisecond.
        // Rounding therefore carries into day 45353, and with no time left the result is a plain
        // QDate.
        QTest::newRow("just before midnight rounds to the next day")
            << 45352.9999999999 << QVariant(QDate(2024, 3, 2));
    }

    void dateTimeValue()
    {
        QFETCH(double, days);
        QFETCH(QVariant, expected);
        const QVariant actual = MdbReader::dateTimeValue(days);
        QCOMPARE(actual.typeId(), expected.typeId());
        QCOMPARE(actual, expected);
    }

    // A Jet 3 file written on a Central European Windows: the same sample with code page
    // 1250 in its header, so its "å" (0xE5) reads as that code page's "ĺ".
    void jet3CodePageFromTheHeader()
    {
        QFile nwind(sample(QStringLiteral("nwind.mdb")));
        QVERIFY(nwind.open(QIODevice::ReadOnly));
        QByteArray content = nwind.readAll();
        // The header is stored masked with a fixed key stream; these bytes unmask to 1250.
        content[0x3c] = '\x99';
        // The code page is a 16-bit number, so both bytes have to be replaced together.
        content[0x3d] = '\x46';
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cp1250.mdb"));
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(content);
        // Closing writes out what QFile still buffers; the reader opens the file by its path and
        // would otherwise find it incomplete.
        copy.close();
        const MdbReader reader(path);
        QString city;
        int row = 0;
        reader.readRows(QStringLiteral("Customers"), [&](const QVariantList &values) {
            // Picks row 4, column 5 of Customers, the cell that values() expects as "Luleå" in the
            // unchanged file. If the table ended earlier, city would stay empty and the comparison
            // would fail.
            if (row++ == 4)
                city = values.at(5).toString();
        });
        QCOMPARE(city, QStringLiteral("Lule\u013a"));
    }

    void oleObject()
    {
        const QByteArray photo = rowsOf(QStringLiteral("nwind.mdb"), QStringLiteral("Employees"))
                                     .at(0)
                                     .at(14)
                                     .toByteArray();
        // The object is far larger than a Jet 3 page of 2048 bytes: 21626 bytes need at least 11
        // pages, so the right size shows that the pieces were joined to the end.
        QCOMPARE(photo.size(), 21626);
        QVERIFY(photo.contains("Bitmap Image"));
    }

    void failures_data()
    {
        // An empty array cannot stand for an empty file here, since failures() then creates none.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<qint32>("code");
        QFile nwind(sample(QStringLiteral("nwind.mdb")));
        QVERIFY(nwind.open(QIODevice::ReadOnly));
        const QByteArray whole = nwind.readAll();
        QTest::newRow("missing file") << QByteArray() << FailureCode::FileNotFound;
        QTest::newRow("not an Access file")
            << QByteArray("Artikal;Stavke\n") << FailureCode::CannotOpenDatabase;
        // 1000000 bytes are 488 pages of 2048 bytes and 576 bytes more, so the cut falls inside a
        // page. A cut on a page boundary is a different case, covered by damagedCatalogue().
        QTest::newRow("cut short") << whole.left(1000000) << FailureCode::CannotOpenDatabase;
        // A Jet 4 table definition keeps the page and row of its usage map (the list of its
        // data pages) at 0x37; row 255 of page 3 holds no map, which the library would take
        // as a null one. Page 2 defines the catalogue, page 18 the table DateTest.
        QFile dates(sample(QStringLiteral("DateTestDatabase.mdb")));
        QVERIFY(dates.open(QIODevice::ReadOnly));
        const QByteArray sound = dates.readAll();
        for (const int page : {2, 18}) {
            // Every case starts from the sound bytes again, so each file carries just one kind of
            // damage.
            QByteArray content = sound;
            // The first byte is the row, 255, and the other three are the page, 3, lowest byte
            // first. The length 4 is passed because the literal contains zero bytes; without it
            // the array would end after two bytes, and the replacement would shift the rest of the
            // file. For page 18 the offset is 18 * 4096 + 55 = 73783.
            content.replace(page * 4096 + 0x37, 4, QByteArray("\xff\x03\x00\x00", 4));
            QTest::addRow("definition on page %d without a usage map", page)
                << content << FailureCode::CannotOpenDatabase;
        }
        // The column count of a Jet 4 definition is at 0x2d.
        QByteArray manyColumns = sound;
        // Stored lowest byte first, fe ff is 0xfffe, which is 65534.
        manyColumns.replace(18 * 4096 + 0x2d, 2, QByteArray("\xfe\xff", 2));
        QTest::newRow("definition claiming 65 534 columns")
            << manyColumns << FailureCode::CannotOpenDatabase;
    }

    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint32, code);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.mdb"));
        // The inner block closes the file, and so writes it out, before the reader opens it.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Opening, listing and reading all stand inside the try, because damage may surface at any
        // of these steps. A broken catalogue concerns the whole file, a broken definition of
        // DateTest only that table.
        try {
            const MdbReader reader(path);
            const QStringList tables = reader.tables();
            for (const QString &table : tables)
                reader.readRows(table, [](const QVariantList &) {});
            QFAIL("the file was read");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
            // The message has to name the file, here by the full path the reader was given.
            QVERIFY2(failure.description().contains(path), qPrintable(failure.description()));
        }
    }

    // Damage in the catalogue's object properties, which the reader leaves unread: the
    // library's own catalogue reading went past a buffer or ate memory on these
    // (tests/data/mdb/README.md). The tables read as in the sound file, and a table whose
    // pages are cut off is refused.
    void damagedCatalogue_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("soundFile");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("readable");
        const QString dates = QStringLiteral("DateTestDatabase.mdb");
        const QString nwind = QStringLiteral("nwind.mdb");
        QTest::newRow("property value read past a buffer")
            << QStringLiteral("damaged/overread.mdb") << dates << QStringLiteral("DateTest")
            << true;
        QTest::newRow("zero bytes in a property value")
            << QStringLiteral("damaged/zero-bytes.mdb") << dates << QStringLiteral("DateTest")
            << true;
        QTest::newRow("cut at a page boundary, table before the cut")
            << QStringLiteral("damaged/nwind-cut.mdb") << nwind << QStringLiteral("Employees")
            << true;
        QTest::newRow("cut at a page boundary, table past the cut")
            << QStringLiteral("damaged/nwind-cut.mdb") << nwind << QStringLiteral("Ums\u00e4tze")
            << false;
    }

    void damagedCatalogue()
    {
        QFETCH(QString, file);
        QFETCH(QString, soundFile);
        QFETCH(QString, table);
        QFETCH(bool, readable);
        // Opening stands outside the try: even the cut file has to open and list all its tables,
        // including the one whose rows are gone. Only reading that table may fail.
        const MdbReader reader(sample(file));
        QCOMPARE(reader.tables(), MdbReader(sample(soundFile)).tables());
        if (readable) {
            // Compares all rows at once, so a missing row, another order or a single changed value
            // fails the test.
            QCOMPARE(rowsOf(file, table), rowsOf(soundFile, table));
            return;
        }
        try {
            reader.readRows(table, [](const QVariantList &) {});
            QFAIL("a table past the end of the file was read");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::CannotOpenDatabase);
            QVERIFY2(failure.description().contains(sample(file)),
                     qPrintable(failure.description()));
        }
    }

    void missingTable()
    {
        const MdbReader reader(sample(QStringLiteral("nwind.mdb")));
        try {
            reader.readRows(QStringLiteral("Stavke"), [](const QVariantList &) {});
            QFAIL("a missing table was read");
        } catch (const Failure &failure) {
            // A missing table has its own code, so callers can tell a wrong name from a damaged
            // file, and the text repeats the name that was asked for.
            QCOMPARE(failure.code(), FailureCode::ItemNotFound);
            QVERIFY(failure.description().contains(u"Stavke"));
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMdbReader)
#include "tst_mdbreader.moc"
