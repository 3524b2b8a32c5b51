#include "app/startup.h"
#include "data/connection.h"
#include "opentill.h"
#include "postgrescluster.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// A cashier is told within this many seconds that the server does not answer.
constexpr qint64 longestWaitMs = 10000;

// Answers every box with the button of the given objectName (OK when there is none), and
// keeps "title | text" of each and when the first one of the server's came.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QString button = {})
        : m_button(std::move(button))
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { answer(); });
        m_timer.start();
    }

    void restartClock() { m_clock.start(); }

    QStringList texts;
    QList<QStringList> buttons;
    qint64 firstServerMessageMs = -1;
    std::function<void()> beforeAnswer;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const QString text = box->windowTitle() + u" | " + box->text();
        if (firstServerMessageMs < 0 && text.contains(u"Server baze podataka"_s))
            firstServerMessageMs = m_clock.elapsed();
        texts << text;
        QStringList captions;
        const QList<QAbstractButton *> offered = box->buttons();
        for (const QAbstractButton *button : offered)
            captions << button->text();
        buttons << captions;
        if (beforeAnswer)
            beforeAnswer();
        auto *named = m_button.isEmpty() ? nullptr : box->findChild<QPushButton *>(m_button);
        if (named)
            named->click();
        else
            box->accept();
    }

    QString m_button;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Takes connections on a thread of its own and never says a word: a PostgreSQL server
// hung after accepting, or a wrong service at its address.
class SilentListener
{
public:
    SilentListener()
    {
        m_thread.start();
        m_server.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_server,
            [this] {
                m_server.listen(QHostAddress::LocalHost);
                QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
                    // Kept open and unread until the listener goes.
                    while (QTcpSocket *socket = m_server.nextPendingConnection())
                        socket->setParent(&m_server);
                });
            },
            Qt::BlockingQueuedConnection);
    }
    ~SilentListener()
    {
        QMetaObject::invokeMethod(
            &m_server, [this] { m_server.close(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_server.serverPort(); }

private:
    QThread m_thread;
    QTcpServer m_server;
};

} // namespace

// A PostgreSQL server that takes the connection and stays silent, or freezes in the middle
// of a sale: the till tells the cashier in Bosnian within seconds, keeps every line it
// acknowledged, and goes on once the server answers again.
class TestPgSilence : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_cluster.available())
            QSKIP("no PostgreSQL server on this machine");
        QVERIFY(m_cluster.createShop());
        AppSettings::store().setValue(u"files/receipt"_s, testdb::tempPath(u"racun.txt"_s));
        AppSettings::store().setValue(u"files/closing"_s, testdb::tempPath(u"zakljucak.txt"_s));
    }

    void cleanupTestCase() { Connection::close(); }

    // The start-up names the server that did not answer, in Bosnian, within the connection
    // timeout, and offers to try again.
    void silentServerAtStart()
    {
        const SilentListener listener;
        ConnectionSettings silent = m_cluster.settings();
        silent.host = u"127.0.0.1"_s;
        silent.port = listener.port();
        silent.connectTimeout = 2;
        BoxAnswerer answerer(u"cmdIzlaz"_s);
        QCOMPARE(openShopDatabase(silent, false, false), std::optional<bool>());
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.firstServerMessageMs >= 0 &&
                     answerer.firstServerMessageMs < longestWaitMs,
                 qPrintable(QString::number(answerer.firstServerMessageMs)));
        QVERIFY2(answerer.texts.constFirst().startsWith(
                     u"Zazo | Server baze podataka 127.0.0.1:"_s + QString::number(silent.port) +
                     u" (baza „postgres“"),
                 qPrintable(answerer.texts.constFirst()));
        QCOMPARE(answerer.buttons.constFirst(), (QStringList{u"Pokušaj ponovo"_s, u"Izađi"_s}));
    }

    // A server that refuses the connection is named; "Pokušaj ponovo" once it is back opens
    // the shop.
    void refusedServerIsTriedAgain()
    {
        Connection::close();
        QVERIFY(m_cluster.stop());
        ConnectionSettings settings = m_cluster.settings();
        BoxAnswerer answerer(u"cmdPokusajPonovo"_s);
        answerer.beforeAnswer = [this] { QVERIFY(m_cluster.start()); };
        QCOMPARE(openShopDatabase(settings, false, false), std::optional<bool>(false));
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts.constFirst().startsWith(u"Zazo | Server baze podataka "_s +
                                                        settings.host + u':'),
                 qPrintable(answerer.texts.constFirst()));
        QVERIFY2(answerer.texts.constFirst().contains(u"nije odgovorio ili je odbio vezu"_s),
                 qPrintable(answerer.texts.constFirst()));
        QVERIFY(prepareConnection().isOpen());
    }

    // A statement of the till that waits on the server (here for the writers' lock, held by
    // another program) is cancelled by the server after the statement timeout, and the
    // cashier told; once the lock is let go the same line is written.
    void serverCancelsAStatementThatWaitsTooLong()
    {
        ConnectionSettings settings = m_cluster.settings();
        settings.statementTimeout = 1;
        Connection::open(settings);
        testdb::exec(u"DELETE FROM Stavke"_s);
        QSqlDatabase holder = Connection::openAlongside(m_cluster.settings(), u"holder"_s);
        QSqlQuery lock(holder);
        // The key of the lock that all writers share.
        QVERIFY(lock.exec(u"SELECT pg_advisory_lock(1514232399)"_s));
        BoxAnswerer answerer;
        const OpenTill till;
        till.enterLine(u"100"_s);
        const QStringList told = answerer.texts.filter(u"Server baze podataka"_s);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.constFirst().contains(u"statement timeout"_s), qPrintable(told.constFirst()));
        QVERIFY(lock.exec(u"SELECT pg_advisory_unlock(1514232399)"_s));
        answerer.texts.clear();
        till.enterLine(u"100"_s);
        QCOMPARE(answerer.texts, QStringList());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 1);
        lock.finish();
        holder.close();
        Connection::close(u"holder"_s);
    }

    void frozenServer_data()
    {
        QTest::addColumn<QString>("step");
        // Seconds; the line entry keeps the settings' defaults.
        QTest::addColumn<int>("timeout");
        const int defaults = ConnectionSettings().statementTimeout;
        QTest::newRow("line entry") << u"line"_s << defaults;
        QTest::newRow("printing") << u"print"_s << 2;
        QTest::newRow("closing") << u"close"_s << 2;
    }

    // The server's processes stopped (SIGSTOP) in the middle of a step, with a line on the
    // receipt: after the article was looked up, at the print, after the closing's word was
    // typed. The step is reported within seconds, the line before it stays, and the same
    // step succeeds once the server goes on.
    void frozenServer()
    {
        QFETCH(QString, step);
        QFETCH(int, timeout);
        ConnectionSettings settings = m_cluster.settings();
        if (timeout != settings.statementTimeout)
            settings.statementTimeout = settings.connectTimeout = timeout;
        Connection::open(settings);
        testdb::exec(u"DELETE FROM Stavke"_s);
        testdb::exec(u"UPDATE Artikal SET Promet = 0"_s);
        BoxAnswerer answerer;
        const OpenTill till;
        // The step up to where the server freezes, and from there.
        const auto beginStep = [&] {
            if (step == u"line") {
                till.typeCode(u"200"_s);
            } else if (step == u"close") {
                till.click(u"Command61"_s);
                till.field(u"txtOperater"_s)->setText(u"z"_s);
            }
        };
        const auto finishStep = [&] {
            if (step == u"line")
                till.till()->setLineQuantity();
            else
                till.click(step == u"print" ? u"CmdStampa"_s : u"cmdZakljucak"_s);
        };
        till.enterLine(u"100"_s);
        QCOMPARE(answerer.texts, QStringList());
        const QString document = till.field(u"txtBrdok"_s)->text();

        beginStep();
        answerer.texts.clear();
        QVERIFY(m_cluster.freeze());
        answerer.restartClock();
        finishStep();
        QVERIFY(m_cluster.thaw());
        QVERIFY2(answerer.firstServerMessageMs >= 0 &&
                     answerer.firstServerMessageMs < longestWaitMs,
                 qPrintable(answerer.texts.join(u'\n')));
        const QStringList told = answerer.texts.filter(u"Server baze podataka"_s);
        QVERIFY2(told.constFirst().startsWith(u"Unexpected Error | Error: 3051\r\nServer baze "
                                              u"podataka "_s),
                 qPrintable(told.constFirst()));
        QVERIFY2(told.constFirst().contains(u"ne odgovara"_s), qPrintable(told.constFirst()));
        QCOMPARE(testdb::scalar(u"SELECT Kolicina FROM Stavke WHERE SifArt = '100'"_s).toDouble(),
                 1.0);

        answerer.texts.clear();
        if (step == u"print") {
            // The receipt is printed as it stands once the server answers.
            till.signIn();
        }
        beginStep();
        finishStep();
        QCOMPARE(answerer.texts.filter(u"Error"_s), QStringList());
        QCOMPARE(testdb::scalar(u"SELECT Kolicina FROM Stavke WHERE SifArt = '100'"_s).toDouble(),
                 1.0);
        if (step == u"line") {
            QCOMPARE(testdb::scalar(u"SELECT SUM(Kolicina) FROM Stavke WHERE SifArt = '200'"_s)
                         .toDouble(),
                     1.0);
            QCOMPARE(till.field(u"txtBrstavka"_s)->text(), u"3"_s);
        } else if (step == u"print") {
            QCOMPARE(till.field(u"txtBrblok"_s)->text(), u"2"_s);
        } else {
            QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke WHERE COALESCE(Odobren, '') "
                                    u"<> '1'"_s)
                         .toInt(),
                     0);
            QCOMPARE(till.field(u"txtBrdok"_s)->text(), QString::number(document.toInt() + 1));
        }
    }

private:
    PostgresCluster m_cluster;
};

QTEST_MAIN(TestPgSilence)

#include "tst_pgsilence.moc"
