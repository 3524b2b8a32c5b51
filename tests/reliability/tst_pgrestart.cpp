/*
 * Runs a private PostgreSQL cluster in a temporary folder and stops it between two entries of one
 * till window. initTestCase finds the binaries, creates and starts the cluster, then connects the
 * application to it and adds the articles; without binaries everything is skipped. The server
 * tools all go through asOwner, which picks the account, and startServer serves both the first
 * start and the restart, so the connection settings stay valid.
 */
#include "app/frmmdi.h"
#include "app/toolkit.h"
#include "data/connection.h"
#include "data/failure.h"
#include "messagecatcher.h"
#include "testdatabase.h"
#include "till/frmzazo.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// The newest PostgreSQL the machine has, or nothing.
QString postgresBinaries()
{
    QStringList versions =
        QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted as numbers, since as text "9" would come after "16". A name that is not a whole
    // number, such as "9.6", counts as 0 and is tried last.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    // A version folder may lack the server: with 14 and 16 present but pg_ctl only in 14, the
    // result is the bin folder of 14.
    for (auto version = versions.crbegin(); version != versions.crend(); ++version) {
        const QString bin = u"/usr/lib/postgresql/"_s + *version + u"/bin";
        if (QFile::exists(bin + u"/pg_ctl"))
            return bin;
    }
    return {};
}

} // namespace

// A server of its own, stopped while the till has a receipt open and started again.
class TestPgRestart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_bin = postgresBinaries();
        if (m_bin.isEmpty())
            QSKIP("no PostgreSQL server on this machine");
        QVERIFY(m_cluster.isValid());
        // PostgreSQL refuses to run as root.
        if (geteuid() == 0)
            QCOMPARE(QProcess::execute(u"chown"_s, {u"postgres"_s, m_cluster.path()}), 0);
        // Trust authentication lets the till connect without a password; the fixed encoding and
        // locale keep the machine's own settings out of the result.
        QCOMPARE(asOwner(u"initdb"_s, {u"-D"_s, dataFolder(), u"-A"_s, u"trust"_s, u"-U"_s, owner(),
                                       u"-E"_s, u"UTF8"_s, u"--no-locale"_s}),
                 0);
        QCOMPARE(startServer(), 0);
        testdb::useTemporarySettings();
        ConnectionSettings settings;
        settings.driver = u"QPSQL"_s;
        // initdb creates this database itself, so it is there on the first connection.
        settings.name = u"postgres"_s;
        // A host that starts with a slash is taken as the folder of the Unix socket, the one
        // startServer passes with -k.
        settings.host = m_cluster.path();
        settings.port = port;
        settings.user = owner();
        Connection::create(settings);
        testdb::addSeller();
        testdb::addArticle(u"100"_s, u"Kruh"_s, u"kom"_s, 1.15f, 17.0f);
        testdb::addArticle(u"200"_s, u"Mlijeko"_s, u"l"_s, 2.5f, 17.0f);
        testdb::addArticle(u"K7"_s, u"Ana"_s);
    }

    void cleanupTestCase()
    {
        Connection::close();
        // m_bin is empty when the tests were skipped, and then there is no server to stop.
        // Immediate mode skips the orderly shutdown, which is fine for data about to be deleted.
        if (!m_bin.isEmpty())
            asOwner(u"pg_ctl"_s, {u"-D"_s, dataFolder(), u"-m"_s, u"immediate"_s, u"stop"_s});
    }

    // The line entered while the server is away is reported and not stored; the one
    // entered before stays; once the server is back the till goes on, and the failed
    // write is not replayed behind the cashier's back.
    void serverStoppedInTheMiddleOfAReceipt()
    {
        MessageCatcher catcher;
        auto mdi = std::make_unique<FrmMDI>();
        mdi->showMaximized();
        mdi->findChild<QAction *>(u"mnuZazo"_s)->trigger();
        auto *till = qobject_cast<FrmZazo *>(mdi->childWindow(u"frmZazo"_s));
        QVERIFY(till);
        const auto box = [till](const QString &name) {
            return qobject_cast<QLineEdit *>(findControl(till, name));
        };
        QTest::keyClicks(box(u"txtOperater"_s), u"7"_s);
        till->checkOperator();
        const auto enterLine = [&](const QString &code) {
            box(u"txtSifra"_s)->setText(code);
            till->lookUpArticle();
            till->setLineQuantity();
        };
        enterLine(u"100"_s);
        QCOMPARE(catcher.messages, QStringList());

        // Fast mode disconnects clients instead of waiting for the till to leave, and -w returns
        // only once the server is down, so the next entry is sure to miss it.
        QCOMPARE(
            asOwner(u"pg_ctl"_s, {u"-D"_s, dataFolder(), u"-m"_s, u"fast"_s, u"-w"_s, u"stop"_s}),
            0);
        enterLine(u"200"_s);
        QTRY_VERIFY(!catcher.messages.isEmpty());
        QVERIFY2(catcher.messages.first().startsWith(u"Unexpected Error | Error: 3051"_s),
                 qPrintable(catcher.messages.first()));
        catcher.messages.clear();

        QCOMPARE(startServer(), 0);
        // The test does not reconnect; the same window has to get its connection back by itself.
        enterLine(u"200"_s);
        QCOMPARE(catcher.messages, QStringList());
        QCOMPARE(testdb::scalar(u"SELECT COUNT(*) FROM Stavke"_s).toInt(), 2);
        // The count alone would not show a replay that added to the same line: there would still
        // be 2 lines, but with quantity 2.
        QCOMPARE(testdb::scalar(u"SELECT Kolicina FROM Stavke WHERE SifArt = '200'"_s).toDouble(),
                 1.0);
        QCOMPARE(testdb::scalar(u"SELECT Promet FROM Artikal WHERE SifArt = '200'"_s).toDouble(),
                 1.0);
        QCOMPARE(box(u"txtBrstavka"_s)->text(), u"3"_s);
        mdi.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    static constexpr int port = 55491;

    // Also the name of the database superuser, as initdb gets it with -U and the connection logs
    // in with it.
    static QString owner() { return geteuid() == 0 ? u"postgres"_s : qEnvironmentVariable("USER"); }
    QString dataFolder() const { return m_cluster.filePath(u"data"_s); }

    int asOwner(const QString &tool, const QStringList &arguments) const
    {
        const QString program = m_bin + u'/' + tool;
        if (geteuid() != 0)
            return QProcess::execute(program, arguments);
        // The "--" ends runuser's own options, so that -D and the rest reach the tool.
        return QProcess::execute(u"runuser"_s,
                                 QStringList{u"-u"_s, u"postgres"_s, u"--"_s, program} + arguments);
    }

    int startServer() const
    {
        // Empty listen_addresses means no TCP, only the socket in the cluster folder; the port
        // then just forms part of the socket's name.
        return asOwner(u"pg_ctl"_s, {u"-D"_s, dataFolder(), u"-l"_s, m_cluster.filePath(u"log"_s),
                                     u"-w"_s, u"-o"_s,
                                     u"-k "_s + m_cluster.path() + u" -p " + QString::number(port) +
                                         u" -c listen_addresses=''",
                                     u"start"_s});
    }

    QString m_bin;
    // Holds the data, the log and the socket, and is removed with the test object, after
    // cleanupTestCase has stopped the server.
    QTemporaryDir m_cluster;
};

QTEST_MAIN(TestPgRestart)

#include "tst_pgrestart.moc"
