/*
 * Checks what AppSettings returns for keys that are missing or present in its ini file, and which
 * file it picks when no path is passed. AppSettings is reached through static calls, so each test
 * first points it at a path in a temporary directory of its own and only then reads.
 */
#include "data/settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace zazo;

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsWhenTheFileIsEmpty()
    {
        QTemporaryDir dir;
        // Nothing here writes empty.ini; the path only names it, so the getters find no stored
        // value.
        AppSettings::initialise(dir.filePath(QStringLiteral("empty.ini")));
        const ConnectionSettings c = AppSettings::connection();
        QCOMPARE(c.driver, QStringLiteral("QSQLITE"));
        // Only the ending is compared, so the directory in front may differ.
        QVERIFY(c.name.endsWith(u"zazo.db"));
        QCOMPARE(AppSettings::receiptFile(), QStringLiteral("TEST_PARAGON.TXT"));
        QCOMPARE(AppSettings::closingFile(), QStringLiteral("TEST_ZAKLJUCAK.TXT"));
        QCOMPARE(AppSettings::labelFile(), QStringLiteral("TEST_NALJEPNICA.TXT"));
        QCOMPARE(AppSettings::printerPort(), QStringLiteral("/dev/usb/lp0"));
    }

    void valuesFromTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.ini"));
        {
            // The inner block matters: the QSettings destructor writes pending values to disk, so
            // it must run before AppSettings opens the same path.
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("database/driver"), QStringLiteral("QPSQL"));
            file.setValue(QStringLiteral("database/name"), QStringLiteral("radnja"));
            file.setValue(QStringLiteral("database/host"), QStringLiteral("/run/postgresql"));
            file.setValue(QStringLiteral("database/port"), 5433);
            file.setValue(QStringLiteral("files/receipt"), QStringLiteral("/var/tmp/racun.txt"));
        }
        AppSettings::initialise(path);
        const ConnectionSettings c = AppSettings::connection();
        QCOMPARE(c.driver, QStringLiteral("QPSQL"));
        QCOMPARE(c.name, QStringLiteral("radnja"));
        QCOMPARE(c.host, QStringLiteral("/run/postgresql"));
        QCOMPARE(c.port, 5433);
        QCOMPARE(AppSettings::receiptFile(), QStringLiteral("/var/tmp/racun.txt"));
    }

    void environmentNamesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("env.ini"));
        qputenv("ZAZO_CONFIG", path.toLocal8Bit());
        AppSettings::initialise();
        // Unset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the variable set for later code.
        qunsetenv("ZAZO_CONFIG");
        QCOMPARE(AppSettings::iniPath(), path);
    }
};

QTEST_GUILESS_MAIN(TestSettings)

#include "tst_settings.moc"
