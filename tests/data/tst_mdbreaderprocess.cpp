/*
 * Checks the Access reader that runs as a separate process by comparing it with the library called
 * directly, by feeding it bad files and by putting a misbehaving program in its place. An
 * environment variable picks the program to start; it is shared by the whole test process, so it
 * is set again before each test and each data row. The confinement test works differently: it
 * forks, confines the child and reads the result from the child's exit status. The failure tests
 * expect the constructor or a later read to throw, and then check the code and text of what was
 * thrown.
 */
#include "data/failure.h"
#include "data/mdbreader.h"
#include "data/mdbreaderprocess.h"
#include "data/mdbsandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace zazo;

// The program's side of the Access reader process: sound files come through exactly as
// the library reads them, and a reader that fails in any way ends in a Failure that
// names the file, never in a hang or a crash of the program.
class TestMdbReaderProcess : public QObject
{
    Q_OBJECT

private:
    static QString sample(const QString &name)
    {
        return QStringLiteral(ZAZO_MDB_SAMPLES "/") + name;
    }

    static void useReader(const char *program) { qputenv("ZAZO_MDBREADER", program); }

    static QList<QVariantList> rowsOf(const RowSource &source, const QString &table)
    {
        QList<QVariantList> rows;
        source.readRows(table, [&](const QVariantList &row) { rows << row; });
        return rows;
    }

    // The text must start with the file as it was given to the reader and go on with the reason.
    // For the file "hang" that is "hang: datoteka je oštećena ili nije Access baza (", with "ne
    // odgovara" somewhere in the whole.
    static void expectDamaged(const std::function<void()> &read, const QString &file,
                              const QString &why)
    {
        try {
            read();
            QFAIL("the reader's failure went unnoticed");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::CannotOpenDatabase);
            QVERIFY2(failure.description().startsWith(
                         file + u": datoteka je oštećena ili nije Access baza ("),
                     qPrintable(failure.description()));
            QVERIFY2(failure.description().contains(why), qPrintable(failure.description()));
        }
    }

private Q_SLOTS:
    // Undoes the switch to the fake reader made by an earlier test, which would otherwise last
    // into the next one.
    void init() { useReader(ZAZO_MDBREADER); }

    // A reader confined as the reader program confines itself goes on reading its file,
    // but every socket, every other file (to read or to make) and every other program is
    // refused. Each refusal that fails to happen sets a bit of the exit status.
    void confinedReaderReachesNothingElse()
    {
        const QByteArray file = QFile::encodeName(sample(u"nwind.mdb"_s));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must leave through _exit on every path: returning from here would let a second
        // copy of the test program run the remaining tests.
        if (child == 0) {
            int escaped = 0;
            try {
                MdbReader reader(QFile::decodeName(file), [] {
                    if (!mdbsandbox::confineToOpenFiles())
                        ::_exit(100);
                });
                if (reader.tables().isEmpty() || reader.columns(reader.tables().first()).isEmpty())
                    escaped |= 1;
            } catch (...) {
                escaped |= 1;
            }
            // Only EACCES counts as a refusal. A call that succeeds, or fails for another reason
            // such as a missing file, sets its bit.
            const auto refused = [](int result) { return result < 0 && errno == EACCES; };
            if (!refused(::socket(AF_INET, SOCK_STREAM, 0)))
                escaped |= 2;
            if (!refused(::socket(AF_UNIX, SOCK_STREAM, 0)))
                escaped |= 4;
            if (!refused(::open("/etc/passwd", O_RDONLY)))
                escaped |= 8;
            // The very file being read may not be opened again by its path; the child keeps only
            // the descriptor it already holds.
            if (!refused(::open(file.constData(), O_RDONLY)))
                escaped |= 16;
            if (!refused(::open("/tmp/zazo-reader-wrote-this", O_WRONLY | O_CREAT, 0600)))
                escaped |= 32;
            // A program that starts all the same ends the child with status 128.
            char *const arguments[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                                       const_cast<char *>("exit 128"), nullptr};
            // Comes last because a successful execv replaces the child and its collected bits are
            // lost. The seven bits add up to at most 127, so 128 cannot be mistaken for them.
            if (!refused(::execv("/bin/sh", arguments)))
                escaped |= 64;
            ::_exit(escaped);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status to decode. In a normal exit, 10 would be 2
        // + 8: the internet socket and /etc/passwd were both reached.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void sameValuesAsTheLibrary_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 4") << u"DateTestDatabase.mdb"_s;
        QTest::newRow("Jet 3, OLE objects, non-ASCII names") << u"nwind.mdb"_s;
    }

    // Every value of every table, its type included, crosses the pipe unchanged.
    void sameValuesAsTheLibrary()
    {
        QFETCH(QString, file);
        const MdbReader direct(sample(file));
        const MdbReaderProcess child(sample(file));
        QCOMPARE(child.formatName(), direct.formatName());
        QCOMPARE(child.tables(), direct.tables());
        for (const QString &table : direct.tables()) {
            QCOMPARE(child.columnNames(table), direct.columnNames(table));
            const QList<QVariantList> expected = rowsOf(direct, table);
            const QList<QVariantList> actual = rowsOf(child, table);
            // The row counts must agree before the loop indexes both lists by the same row.
            QCOMPARE(actual.size(), expected.size());
            for (qsizetype row = 0; row < expected.size(); ++row)
                for (qsizetype column = 0; column < expected[row].size(); ++column) {
                    const QVariant &want = expected[row][column];
                    const QVariant &got = actual[row][column];
                    // Type and null state are compared separately, since QVariant's own equality
                    // converts between numeric types: an int 3 equals a double 3.0.
                    QCOMPARE(got.typeId(), want.typeId());
                    QCOMPARE(got.isNull(), want.isNull());
                    QCOMPARE(got, want);
                }
        }
    }

    void readerRefusals_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<qint32>("code");
        QTest::newRow("missing file") << QByteArray() << FailureCode::FileNotFound;
        QTest::newRow("not an Access file")
            << QByteArray("Artikal;Stavke\n") << FailureCode::CannotOpenDatabase;
    }

    // What the reader refuses itself comes through with its own code and text.
    void readerRefusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint32, code);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"old.mdb"_s);
        // The folder is new, so writing nothing leaves the path missing. Otherwise the file closes
        // at the end of this block, which flushes its content before the reader looks at it.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        try {
            const MdbReaderProcess reader(path);
            QFAIL("the file was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), code);
            QVERIFY2(failure.description().contains(path), qPrintable(failure.description()));
        }
    }

    void missingTableLeavesTheReaderServing()
    {
        const MdbReaderProcess reader(sample(u"nwind.mdb"_s));
        try {
            reader.readRows(u"Stavke"_s, [](const QVariantList &) {});
            QFAIL("a missing table was read");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::ItemNotFound);
        }
        // The same reader object is used after the refusal, so an error answer must leave the
        // exchange ready for the next request.
        QCOMPARE(rowsOf(reader, u"Shippers"_s).size(), 3);
    }

    // Each row keeps the limits it does not test wide, so that the expected one trips first:
    // "hangs" waits 300 ms with 300 s of processor time, "loops" gets 1 s of processor time with a
    // 60 s wait.
    void misbehavingReader_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("cpuSeconds");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("why");
        QTest::newRow("hangs") << u"hang"_s << 300 << 300 << u"ne odgovara"_s;
        QTest::newRow("loops") << u"spin"_s << 1 << 60000 << u"procesorsko vrijeme"_s;
        QTest::newRow("eats memory") << u"eatmemory"_s << 300 << 60000 << u"srusio"_s;
        QTest::newRow("crashes") << u"crash"_s << 300 << 60000 << u"srusio"_s;
        QTest::newRow("sends garbage") << u"garbage"_s << 300 << 60000 << u"neispravan odgovor"_s;
        QTest::newRow("announces a huge frame")
            << u"oversized"_s << 300 << 60000 << u"okvir je prevelik"_s;
        QTest::newRow("row without all its values")
            << u"badrow"_s << 300 << 60000 << u"red nema onoliko vrijednosti"_s;
    }

    void misbehavingReader()
    {
        QFETCH(QString, mode);
        QFETCH(int, cpuSeconds);
        QFETCH(int, timeoutMs);
        QFETCH(QString, why);
        useReader(ZAZO_FAKE_MDBREADER);
        MdbReaderLimits limits;
        limits.memoryBytes = qint64(128) * 1024 * 1024;
        limits.cpuSeconds = cpuSeconds;
        limits.answerTimeoutMs = timeoutMs;
        expectDamaged(
            [&] {
                // The mode goes in where the file path belongs, which is why it is also the name
                // expected in the message. Construction, table list and rows are all inside the
                // callable, so the failure may come at any of these stages.
                const MdbReaderProcess reader(mode, limits);
                for (const QString &table : reader.tables())
                    reader.readRows(table, [](const QVariantList &) {});
            },
            mode, why);
    }

    // A cancel ends the wait for a reader that never answers, and the reader with it.
    void cancelWhileTheReaderHangs()
    {
        useReader(ZAZO_FAKE_MDBREADER);
        // Already set before the reader is built, so no second thread is needed and the
        // constructor itself has to throw Cancelled.
        const std::atomic_bool cancel = true;
        QVERIFY_THROWS_EXCEPTION(Cancelled, MdbReaderProcess(u"hang"_s, {}, &cancel));
    }
};

QTEST_GUILESS_MAIN(TestMdbReaderProcess)
#include "tst_mdbreaderprocess.moc"
