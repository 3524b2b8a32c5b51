#include "data/connection.h"
#include "data/failure.h"
#include "data/settings.h"
#include "testdatabase.h"

#include <QSqlDriver>
#include <QTest>

#include <libpq-fe.h>

using namespace Qt::StringLiterals;
using namespace zazo;

namespace {

// The value libpq itself holds for one of a connection's options.
QString libpqOption(const QSqlDatabase &db, const char *keyword)
{
    PGconn *connection = *static_cast<PGconn *const *>(db.driver()->handle().constData());
    PQconninfoOption *options = PQconninfo(connection);
    QString value;
    for (PQconninfoOption *option = options; option && option->keyword; ++option)
        if (qstrcmp(option->keyword, keyword) == 0 && option->val)
            value = QString::fromLocal8Bit(option->val);
    PQconninfoFree(options);
    return value;
}

} // namespace

class TestPostgresTls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (testdb::engine() != Engine::Postgres)
            QSKIP("TLS settings are PostgreSQL's");
        testdb::openFresh();
    }

    // What database/sslmode and database/sslrootcert say is what libpq connects with, on
    // the main connection and on one opened beside it from its settings (as the
    // background work opens its own). The test server's socket carries no TLS, so the
    // options show in libpq rather than in a handshake.
    void settingsReachLibpq_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rootCert");
        QTest::newRow("verify-full") << u"verify-full"_s << u"/etc/zazo/shop-ca.crt"_s;
        QTest::newRow("quotes in the path") << u"require"_s << u"/srv/o'brien ca\\x.crt"_s;
        QTest::newRow("disable") << u"disable"_s << QString();
    }

    void settingsReachLibpq()
    {
        QFETCH(QString, mode);
        QFETCH(QString, rootCert);
        ConnectionSettings settings = testdb::settings();
        settings.sslMode = mode;
        settings.sslRootCert = rootCert;
        AppSettings::setConnection(settings);
        const ConnectionSettings read = AppSettings::connection();
        QCOMPARE(read.sslMode, mode);
        QCOMPARE(read.sslRootCert, rootCert);

        const QSqlDatabase db = Connection::openAlongside(read, u"tls"_s);
        QCOMPARE(libpqOption(db, "sslmode"), mode);
        if (!rootCert.isEmpty())
            QCOMPARE(libpqOption(db, "sslrootcert"), rootCert);
        const ConnectionSettings again = Connection::settingsOf(db);
        QCOMPARE(again.sslMode, mode);
        QCOMPARE(again.sslRootCert, rootCert);
        Connection::close(u"tls"_s);
    }

    void unknownModeIsRefused()
    {
        ConnectionSettings settings = testdb::settings();
        settings.sslMode = u"verify_full"_s;
        try {
            Connection::add(settings, u"wrong"_s);
            QFAIL("an unknown sslmode was taken");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), FailureCode::BadFileMode);
            QVERIFY(failure.description().contains(u"database/sslmode"_s));
        }
        QVERIFY(!QSqlDatabase::contains(u"wrong"_s));
    }
};

ZAZO_DATABASE_TEST_MAIN(TestPostgresTls, QCoreApplication)
#include "tst_postgrestls.moc"
