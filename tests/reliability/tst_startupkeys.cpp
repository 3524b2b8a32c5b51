#include "app/startup.h"
#include "data/connection.h"
#include "data/outsidekeys.h"
#include "messagecatcher.h"
#include "opentill.h"
#include "testdatabase.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// Rows another program adds in one statement, without any key: more than a batch, so the
// start-up writes their keys on a worker with its progress shown.
constexpr int outsideRows = 6 * outsideKeysBatch;

void addOutsideArticles()
{
    const QString numbers = testdb::engine() == Engine::Postgres
                                ? u"SELECT generate_series(1, %1) AS i"_s
                                : u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                  u"n WHERE i < %1) SELECT i FROM n"_s;
    testdb::exec(u"INSERT INTO Artikal (SifArt, NazArt, JedMjere, CijenaSaPDV, StopaPDV) "
                 u"SELECT 'V' || i, 'Vani ' || i, 'kom', 2.5, 17 FROM ("_s +
                 numbers.arg(outsideRows) + u") AS brojevi"_s);
}

int rowsWhere(const QString &condition)
{
    return testdb::scalar(u"SELECT COUNT(*) FROM Artikal WHERE "_s + condition).toInt();
}

// Watches the start-up's windows: the progress of the keys (cancelled at its first
// progress when asked) and the message boxes, answered with "Izađi".
class StartUpWatcher
{
public:
    explicit StartUpWatcher(bool cancelAtFirstProgress)
        : m_cancel(cancelAtFirstProgress)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
        m_timer.start();
    }

    QString progressText;
    QString cancelText;
    bool progressShownAnswering = false;
    QStringList messages;

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            if (auto *quit = box->findChild<QPushButton *>(u"cmdIzlaz"_s))
                quit->click();
            else
                box->reject();
            return;
        }
        auto *dialog = qobject_cast<QProgressDialog *>(modal);
        if (!dialog || dialog->objectName() != u"dlgKljucevi"_s || !dialog->isVisible())
            return;
        // This timer runs while the keys are written: the window thread answers.
        progressShownAnswering = true;
        progressText = dialog->labelText();
        auto *cancel = dialog->findChild<QPushButton *>();
        cancelText = cancel->text();
        if (m_cancel && !m_hooked) {
            m_hooked = true;
            auto *bar = dialog->findChild<QProgressBar *>();
            QObject::connect(bar, &QProgressBar::valueChanged, cancel, [cancel](int done) {
                if (done > 0)
                    cancel->click();
            });
        }
    }

    bool m_cancel;
    bool m_hooked = false;
    QTimer m_timer;
};

} // namespace

// Articles another program wrote lack their keys; the program's start-up writes them on a
// worker in batches while its window shows the progress and stays answering.
class TestStartUpKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { testdb::useTemporarySettings(); }
    void cleanup() { Connection::close(); }

    void keysWrittenWithProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("all") << false;
        QTest::newRow("cancelled at the first progress") << true;
    }

    // All rows keyed; or, cancelled, only whole batches, and the till still sells an
    // article left without a key by its code.
    void keysWrittenWithProgress()
    {
        QFETCH(bool, cancel);
        testdb::openFresh();
        testdb::addSeller();
        testdb::addArticle(u"K7"_s, u"Ana"_s);
        addOutsideArticles();
        ConnectionSettings settings = testdb::settings();
        Connection::close();

        std::optional<bool> opened;
        {
            const StartUpWatcher watcher(cancel);
            opened = openShopDatabase(settings, false, false);
            QVERIFY(watcher.progressShownAnswering);
            QCOMPARE(watcher.progressText,
                     u"Upisuju se ključevi artikala upisanih izvan programa..."_s);
            QCOMPARE(watcher.cancelText, u"Odustani"_s);
            QCOMPARE(watcher.messages, QStringList());
        }
        QCOMPARE(opened, std::optional<bool>(false));

        const bool orderKeys = testdb::engine() == Engine::Sqlite;
        const int codeKeyed = outsideRows - rowsWhere(u"SifArtKljuc IS NULL"_s);
        const int orderKeyed = orderKeys ? outsideRows - rowsWhere(u"SifArtRed IS NULL"_s) : 0;
        if (!cancel) {
            QCOMPARE(codeKeyed, outsideRows);
            if (orderKeys)
                QCOMPARE(orderKeyed, outsideRows);
            return;
        }
        QVERIFY2(codeKeyed > 0 && codeKeyed < outsideRows && codeKeyed % outsideKeysBatch == 0,
                 qPrintable(QString::number(codeKeyed)));
        if (orderKeys)
            QCOMPARE(orderKeyed, codeKeyed);

        MessageCatcher catcher;
        const OpenTill till;
        const QString last = QString::number(outsideRows);
        QCOMPARE(till.typeCode(u"V"_s + last), u"Vani "_s + last);
        QCOMPARE(catcher.messages, QStringList());
        QCOMPARE(rowsWhere(u"SifArtKljuc IS NULL"_s), 0);
    }

    // A code among them that differs from the shop's own only in case is refused before
    // any key is written, as every opening refuses it. PostgreSQL's citext refuses the row
    // itself.
    void caseDuplicateRefusedUntouched()
    {
        if (testdb::engine() != Engine::Sqlite)
            QSKIP("PostgreSQL refuses such a code when it is written");
        testdb::openFresh();
        testdb::addArticle(u"Č1"_s, u"Kruh"_s);
        addOutsideArticles();
        testdb::exec(u"INSERT INTO Artikal (SifArt, NazArt, JedMjere, CijenaSaPDV, StopaPDV) "
                     u"VALUES ('č1', 'Tuđi kruh', 'kom', 9, 17)"_s);
        ConnectionSettings settings = testdb::settings();
        Connection::close();

        const StartUpWatcher watcher(false);
        QCOMPARE(openShopDatabase(settings, false, false), std::nullopt);
        QCOMPARE(watcher.messages.size(), 1);
        QVERIFY2(watcher.messages.constFirst().contains(
                     u"razlikuju samo po velikim i malim slovima: Č1 i č1"_s) &&
                     watcher.messages.constFirst().contains(u"Baza nije mijenjana."_s),
                 qPrintable(watcher.messages.constFirst()));

        // Looked at without a schema step, which would refuse the file again.
        const QString name = u"pregled"_s;
        {
            QSqlQuery unkeyed(Connection::openAlongside(settings, name));
            QVERIFY(unkeyed.exec(u"SELECT COUNT(*) FROM Artikal WHERE SifArtKljuc IS NULL "
                                 u"OR SifArtRed IS NULL"_s));
            QVERIFY(unkeyed.next());
            QCOMPARE(unkeyed.value(0).toInt(), outsideRows + 1);
        }
        Connection::close(name);
    }
};

ZAZO_DATABASE_TEST_MAIN(TestStartUpKeys, QApplication)

#include "tst_startupkeys.moc"
