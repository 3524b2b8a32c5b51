#include "data/articlekey.h"
#include "data/connection.h"
#include "data/failure.h"
#include "data/settings.h"
#include "powercutvfs.h"
#include "storedlines.h"
#include "till/tillsession.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace zazo;
using zazo::test::PowerCutVfs;

// Power cuts simulated where SQLite talks to the disk: whatever was not yet synced is
// lost, kept or torn. A commit the connection acknowledged survives every cut, and the
// file the next start finds is sound.
class TestPowerCut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acknowledgedCommitsSurvive_data()
    {
        QTest::addColumn<int>("checkpointEvery");
        QTest::newRow("commits") << 0;
        QTest::newRow("commits and checkpoints") << 3;
    }

    void acknowledgedCommitsSurvive()
    {
        QFETCH(int, checkpointEvery);
        const int cuts = 100 * reliability::scale();
        QRandomGenerator random(20261220 + checkpointEvery);

        // The writes and syncs of a whole run, so cuts land anywhere in it.
        const std::uint64_t span = [&] {
            QTemporaryDir dir;
            ProbeRun dry(dir.path());
            dry.commit(commitsPerRun, checkpointEvery);
            return dry.operations();
        }();
        QVERIFY(span > commitsPerRun);

        for (int cut = 0; cut < cuts; ++cut) {
            QTemporaryDir dir;
            QVector<int> acknowledged;
            {
                ProbeRun run(dir.path());
                PowerCutVfs::armCut(1 + random.bounded(quint64(span)));
                acknowledged = run.commit(commitsPerRun, checkpointEvery);
                QVERIFY(PowerCutVfs::cutHappened());
            }
            PowerCutVfs::applyCut(random.generate());

            const QString survivor = u"survivor"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, survivor);
                db.setDatabaseName(dir.filePath(u"shop.db"_s));
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec(u"PRAGMA integrity_check"_s) && query.next());
                QCOMPARE(query.value(0).toString(), u"ok"_s);
                QVERIFY2(query.exec(u"SELECT k FROM probe ORDER BY k"_s),
                         qPrintable(u"cut %1: %2"_s.arg(cut).arg(query.lastError().text())));
                QVector<int> stored;
                while (query.next())
                    stored.append(query.value(0).toInt());
                // Every acknowledged commit is there; at most the one in flight beyond.
                QVERIFY2(stored.size() >= acknowledged.size() &&
                             stored.mid(0, acknowledged.size()) == acknowledged &&
                             stored.size() <= acknowledged.size() + 1,
                         qPrintable(u"cut %1: %2 acknowledged, %3 stored"_s.arg(cut)
                                        .arg(acknowledged.size())
                                        .arg(stored.size())));
            }
            QSqlDatabase::removeDatabase(survivor);
        }
    }

    // The till's own session entering, printing and closing receipts, the power cut
    // anywhere in it (WAL checkpoints included): after the reboot every line it reported
    // stored is there, Promet is the sum of the lines, a closing is whole or not done, and
    // the till opening again never files a line under a printed receipt.
    void tillSurvivesCuts()
    {
        const int cuts = 100 * reliability::scale();
        QRandomGenerator random(19970301);
        // The same day's sales every time, so the cuts spread over all of its writes.
        const quint32 sales = random.generate();
        const std::uint64_t span = [&] {
            QTemporaryDir dir;
            TillRun dry(dir.path());
            dry.sell(sales);
            return dry.operations();
        }();
        QVERIFY(span > 100);

        int cutWhileSelling = 0;
        for (int cut = 0; cut < cuts; ++cut) {
            QTemporaryDir dir;
            TillRun::Acknowledged acknowledged;
            {
                TillRun run(dir.path());
                PowerCutVfs::armCut(1 + random.bounded(quint64(span)));
                acknowledged = run.sell(sales);
                cutWhileSelling += PowerCutVfs::cutHappened();
            }
            // A run that ended first has its power cut after the last sale.
            PowerCutVfs::applyCut(random.generate());
            const QString failure = TillRun::disagreementAfterReboot(dir.path(), acknowledged);
            QVERIFY2(failure.isEmpty(), qPrintable(u"cut %1: %2"_s.arg(cut).arg(failure)));
        }
        QVERIFY(cutWhileSelling > cuts / 2);
    }

    void injectedFaultsAreReportedAndPass_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("code");
        QTest::newRow("write fails") << int(PowerCutVfs::Operation::Write) << SQLITE_IOERR_WRITE;
        QTest::newRow("disk full") << int(PowerCutVfs::Operation::Write) << SQLITE_FULL;
        QTest::newRow("sync fails") << int(PowerCutVfs::Operation::Sync) << SQLITE_IOERR_FSYNC;
    }

    // A commit that meets a failing disk is not acknowledged and leaves nothing; once the
    // fault is gone the next commit goes through.
    void injectedFaultsAreReportedAndPass()
    {
        QFETCH(int, operation);
        QFETCH(int, code);
        QTemporaryDir dir;
        ProbeRun run(dir.path());
        QCOMPARE(run.commit(2, 0), (QVector<int>{1, 2}));
        PowerCutVfs::injectFault(PowerCutVfs::Operation(operation), 1, code);
        QCOMPARE(run.commit(1, 0), QVector<int>{});
        QVERIFY(PowerCutVfs::faultHappened());
        PowerCutVfs::clearFault();
        QCOMPARE(run.commit(1, 0), QVector<int>{4});
        QCOMPARE(run.storedKeys(), (QVector<int>{1, 2, 4}));
    }

private:
    static constexpr int commitsPerRun = 12;

    // A database opened the way the program opens its own, with one table of numbered
    // rows, each committed on its own.
    class ProbeRun
    {
    public:
        explicit ProbeRun(const QString &folder)
        {
            PowerCutVfs::install(folder);
            ConnectionSettings settings;
            settings.driver = u"QSQLITE"_s;
            settings.name = folder + u"/shop.db"_s;
            Connection::create(settings, name);
            db = QSqlDatabase::database(name);
            QSqlQuery(db).exec(u"CREATE TABLE probe (k INTEGER PRIMARY KEY)"_s);
            base = PowerCutVfs::operations();
        }
        ~ProbeRun()
        {
            db = {};
            Connection::close(name);
        }

        // Commits the next keys one by one; returns those whose commit was acknowledged,
        // and stops at the first that was not.
        QVector<int> commit(int count, int checkpointEvery)
        {
            QVector<int> acknowledged;
            for (int i = 0; i < count; ++i) {
                const int key = ++next;
                if (!db.transaction())
                    break;
                QSqlQuery insert(db);
                insert.prepare(u"INSERT INTO probe (k) VALUES (?)"_s);
                insert.addBindValue(key);
                if (!insert.exec() || !db.commit()) {
                    db.rollback();
                    break;
                }
                acknowledged.append(key);
                if (checkpointEvery > 0 && key % checkpointEvery == 0 &&
                    !QSqlQuery(db).exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s))
                    break;
            }
            return acknowledged;
        }

        QVector<int> storedKeys() const
        {
            QVector<int> keys;
            QSqlQuery query(u"SELECT k FROM probe ORDER BY k"_s, db);
            while (query.next())
                keys.append(query.value(0).toInt());
            return keys;
        }

        std::uint64_t operations() const { return PowerCutVfs::operations() - base; }

    private:
        inline static const QString name = u"powercut"_s;
        QSqlDatabase db;
        std::uint64_t base = 0;
        int next = 0;
    };

    // A shop with five articles and an operator, and a till selling in it through its
    // session: receipts of up to five lines, each printed, a day closing every few.
    class TillRun
    {
    public:
        using LineKey = std::tuple<int, int, int>; // document, receipt, line
        struct Acknowledged
        {
            std::map<LineKey, std::pair<QString, double>> lines; // code and quantity
            std::set<std::pair<int, int>> printed;
            std::set<int> closed;
        };

        explicit TillRun(const QString &folder)
        {
            PowerCutVfs::install(folder);
            AppSettings::store().setValue(u"files/receipt"_s, QString(folder + u"/paragon.txt"_s));
            AppSettings::store().setValue(u"files/closing"_s,
                                          QString(folder + u"/zakljucak.txt"_s));
            open(folder, Opening::NewShop);
            QSqlQuery query(db);
            query.exec(u"INSERT INTO Prodavac (Sifra, Naziv, Mjesto, Adresa, PDVBroj, NemaPDV) "
                       u"VALUES ('1', 'Radnja', 'Sarajevo', 'Titova 1', '200000000000', "
                       u"'PDV obveznik')"_s);
            for (const QString &code : codes())
                query.exec(u"INSERT INTO Artikal (SifArt, NazArt, JedMjere, CijenaSaPDV, "
                           u"CijenaBezPDV, StopaPDV, Zaduzenje, Promet, Inventura) VALUES ('"_s +
                           code + u"', 'Artikal', 'kom', 1.5, 1.28, 17, 0, 0, 0)"_s);
            query.exec(u"INSERT INTO Artikal (SifArt, NazArt) VALUES ('K7', 'Ana')"_s);
            // Rows written by hand get their code keys as the program gives them.
            writeMissingCodeKeys(db);
            // Checkpoints every few pages, so cuts meet them as often as commits.
            query.exec(u"PRAGMA wal_autocheckpoint = 8"_s);
            base = PowerCutVfs::operations();
        }
        ~TillRun() { close(); }

        // Sells until the first failure (the cut) or the end of the day's receipts.
        Acknowledged sell(quint32 seed)
        {
            QRandomGenerator random(seed);
            Acknowledged acknowledged;
            till::Session session(db);
            try {
                session.findNumbers();
                session.readSeller();
                for (int receipt = 1; receipt <= 12; ++receipt) {
                    session.signIn(u"7"_s);
                    const int lines = 1 + random.bounded(5);
                    for (int line = 0; line < lines; ++line) {
                        const QString code = codes().at((receipt + line) % codes().size());
                        const int quantity = 1 + random.bounded(9);
                        session.lookUp(code);
                        const till::EnteredLine entered =
                            session.enterLine(code, QString::number(quantity), u"1,50"_s,
                                              till::LineWrite::AddQuantity);
                        acknowledged.lines[{session.numbers().document, session.numbers().receipt,
                                            entered.lineNumber}] = {code, quantity};
                    }
                    const std::pair<int, int> printed{session.numbers().document,
                                                      session.numbers().receipt};
                    session.dropZeroLines();
                    session.markPayment(PaymentMethod::Cash);
                    session.printReceipt({PaymentMethod::Cash, {}, {}});
                    acknowledged.printed.insert(printed);
                    if (receipt % 5 == 0) {
                        const till::Session::Closing closing = session.closeDocument();
                        if (closing.document)
                            acknowledged.closed.insert(*closing.document);
                        session.moveToNextDocument();
                    }
                }
            } catch (const Failure &) {
                // The power is gone: nothing after this reaches the disk.
            }
            return acknowledged;
        }

        std::uint64_t operations() const { return PowerCutVfs::operations() - base; }

        // What the till finds when the shop's computer starts again, against what it
        // reported before the cut; empty when they agree.
        static QString disagreementAfterReboot(const QString &folder, const Acknowledged &before)
        {
            TillRun rebooted;
            rebooted.open(folder, Opening::AfterReboot);
            return rebooted.disagreement(before);
        }

    private:
        TillRun() = default;

        static const QStringList &codes()
        {
            static const QStringList list{u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s};
            return list;
        }

        enum class Opening { NewShop, AfterReboot };
        void open(const QString &folder, Opening opening)
        {
            ConnectionSettings settings;
            settings.driver = u"QSQLITE"_s;
            settings.name = folder + u"/shop.db"_s;
            if (opening == Opening::NewShop)
                Connection::create(settings, name);
            else
                Connection::open(settings, name);
            db = QSqlDatabase::database(name);
        }

        void close()
        {
            db = {};
            Connection::close(name);
        }

        QVariant scalar(const QString &sql, const QVariantList &values = {}) const
        {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (!query.exec() || !query.next())
                return {};
            return query.value(0);
        }

        QString disagreement(const Acknowledged &before) const
        {
            if (scalar(u"PRAGMA integrity_check"_s).toString() != u"ok")
                return u"the file is damaged"_s;
            for (const auto &[key, line] : before.lines) {
                const auto &[document, receipt, number] = key;
                QSqlQuery query(db);
                query.prepare(u"SELECT SifArt, Kolicina FROM Stavke WHERE BrDok = ? AND "
                              u"BrBlok = ? AND BrStavka = ?"_s);
                query.addBindValue(document);
                query.addBindValue(receipt);
                query.addBindValue(number);
                if (!query.exec() || !query.next() || query.value(0).toString() != line.first ||
                    query.value(1).toDouble() != line.second)
                    return u"line %1/%2/%3 lost"_s.arg(document).arg(receipt).arg(number);
            }
            if (scalar(u"SELECT COUNT(*) FROM Artikal a WHERE SifArt LIKE 'A%' AND Promet <> "
                       u"(SELECT COALESCE(SUM(Kolicina), 0) FROM Stavke s WHERE s.SifArt = "
                       u"a.SifArt)"_s)
                    .toInt() != 0)
                return u"Promet differs from the lines"_s;
            if (scalar(u"SELECT COUNT(*) FROM (SELECT BrDok FROM Stavke GROUP BY BrDok HAVING "
                       u"SUM(CASE WHEN Odobren = '1' THEN 1 ELSE 0 END) NOT IN (0, COUNT(*)))"_s)
                    .toInt() != 0)
                return u"a document closed in part"_s;
            for (const int document : before.closed) {
                if (scalar(u"SELECT COUNT(*) FROM Stavke WHERE BrDok = ? AND (Odobren IS NULL "
                           u"OR Odobren <> '1')"_s,
                           {document})
                        .toInt() != 0)
                    return u"closing of document %1 lost"_s.arg(document);
            }
            // The till opening now files its next line after every printed receipt.
            till::Session session(db);
            session.findNumbers();
            for (const auto &[document, receipt] : before.printed) {
                const till::ReceiptNumbers &next = session.numbers();
                if (next.document < document ||
                    (next.document == document && next.receipt <= receipt))
                    return u"receipt %1/%2 would be used again"_s.arg(document).arg(receipt);
            }
            return {};
        }

        inline static const QString name = u"till"_s;
        QSqlDatabase db;
        std::uint64_t base = 0;
    };
};

QTEST_GUILESS_MAIN(TestPowerCut)

#include "tst_powercut.moc"
